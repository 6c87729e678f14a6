// Throughput of the HEX text reader (BulkDump's reading) and the capture writer, in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "midi_tools/hex_text.h"

namespace {

class MemorySource : public vz::tools::ByteSource {
 public:
  explicit MemorySource(const std::string& text) : text_(text) {}
  std::size_t Read(uint8_t* buf, std::size_t n) override {
    const std::size_t count = std::min(n, text_.size() - pos_);
    std::copy_n(text_.data() + pos_, count, reinterpret_cast<char*>(buf));
    pos_ += count;
    return count;
  }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

class NullSink : public vz::tools::ByteSink {
 public:
  void Write(std::string_view bytes) override { written += bytes.size(); }
  std::size_t written = 0;
};

// A captured file of 64 KB of items: 48-character lines of 16 items.
std::string CapturedText() {
  std::string text;
  class Collect : public vz::tools::ByteSink {
   public:
    explicit Collect(std::string& out) : out_(out) {}
    void Write(std::string_view bytes) override { out_.append(bytes); }

   private:
    std::string& out_;
  } collect(text);
  vz::tools::HexCaptureWriter writer(collect);
  for (int i = 0; i < 65'536; ++i) writer.Put(static_cast<uint8_t>(i % 255));
  return text;
}

void BM_ReadItemsBulkDump(benchmark::State& state) {
  const std::string text = CapturedText();
  int64_t items = 0;
  for (auto _ : state) {
    MemorySource source(text);
    vz::tools::HexItemReader reader(source);
    unsigned sum = 0;
    while (auto item = reader.Next()) {
      sum += vz::tools::BulkDumpValue(*item).value_or(0);
      ++items;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(items);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadItemsBulkDump);

void BM_CaptureWriter(benchmark::State& state) {
  int64_t items = 0;
  for (auto _ : state) {
    NullSink sink;
    vz::tools::HexCaptureWriter writer(sink);
    for (int i = 0; i < 65'536; ++i) writer.Put(static_cast<uint8_t>(i));
    benchmark::DoNotOptimize(sink.written);
    items += 65'536;
  }
  state.SetItemsProcessed(items);
}
BENCHMARK(BM_CaptureWriter);

}  // namespace

BENCHMARK_MAIN();
