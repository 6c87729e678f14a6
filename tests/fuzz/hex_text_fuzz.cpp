// Fuzz target for HEX text files. Any file content, read by every rule through a buffer of
// a size the input chooses, ends without a crash or an endless loop, and the tally counts
// the items the reader gives. The same bytes, captured by the writer and read back, give
// back every byte but FFh (never recorded) in order: an item written and read is the same.
// Built by CMake with -DVZ_FUZZ=ON (scripts/fuzz).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "midi_tools/hex_text.h"

namespace {

class MemorySource : public vz::tools::ByteSource {
 public:
  MemorySource(const uint8_t* data, std::size_t size, std::size_t chunk)
      : data_(data), size_(size), chunk_(chunk) {}
  std::size_t Read(uint8_t* buf, std::size_t n) override {
    const std::size_t count = std::min({n, chunk_, size_ - pos_});
    std::copy_n(data_ + pos_, count, buf);
    pos_ += count;
    return count;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

class StringSink : public vz::tools::ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// Captured bytes written as a HEX file and read back are the bytes captured.
void CheckRoundTrip(const uint8_t* data, std::size_t size, std::size_t buffer) {
  StringSink sink;
  vz::tools::HexCaptureWriter writer(sink);
  std::vector<uint8_t> kept;
  for (std::size_t i = 0; i < size; ++i) {
    if (writer.Put(data[i]).written) kept.push_back(data[i]);
  }
  MemorySource source(reinterpret_cast<const uint8_t*>(sink.text.data()), sink.text.size(),
                      sink.text.size() + 1);
  vz::tools::HexItemReader reader(source, buffer);
  std::size_t at = 0;
  while (auto item = reader.Next()) {
    const auto value = vz::tools::BulkDumpValue(*item);
    if (!value || at >= kept.size() || *value != kept[at]) std::abort();
    ++at;
  }
  if (at != kept.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t buffer = 1 + data[0] % 16;
  const std::size_t chunk = 1 + data[0] / 16;
  ++data;
  --size;

  MemorySource for_items(data, size, chunk);
  vz::tools::HexItemReader reader(for_items, buffer);
  std::size_t items = 0;
  while (auto item = reader.Next()) {
    if (item->length < 1 || item->length > 2) std::abort();
    (void)vz::tools::ItemValue(*item);
    (void)vz::tools::BulkDumpValue(*item);
    ++items;
  }
  if (!reader.AtEnd()) std::abort();

  MemorySource for_tally(data, size, chunk);
  if (static_cast<std::size_t>(vz::tools::CountHexItems(for_tally)) != items) std::abort();

  CheckRoundTrip(data, size, buffer);
  return 0;
}
