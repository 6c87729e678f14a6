// Fuzz target for the HEX item reader: any file content, read by every rule, through a
// buffer of a size the input chooses, must end without a crash or an endless loop.
// Build with clang: clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -Isrc
//   tests/fuzz/hex_text_fuzz.cpp src/midi_tools/hex_text.cpp -o hex_text_fuzz
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
  return 0;
}
