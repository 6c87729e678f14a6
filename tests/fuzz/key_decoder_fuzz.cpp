// Fuzz target for the terminal key decoder: any bytes, in reads of sizes and at moments the
// input chooses, must decode without a crash into keys that are never 0, mouse cells on the
// screen, and nothing held back once the Esc timeout has passed.
// Build with clang: clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -Isrc
//   tests/fuzz/key_decoder_fuzz.cpp src/host/key_decoder.cpp src/pc/keys.cpp -o key_decoder_fuzz
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using vz::host::InputEvent;
  using vz::host::KeyDecoder;
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  uint64_t now = 1'000'000;
  std::size_t pos = 0;
  while (pos < size) {
    // One control byte: the low nibble picks the read's length, the high one the pause.
    const uint8_t control = data[pos++];
    const std::size_t length = std::min<std::size_t>(1 + (control & 0x0F), size - pos);
    now += (control >> 4) * 4'000u;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + pos), length), now, out);
    pos += length;
  }
  decoder.Tick(now + KeyDecoder::kDefaultEscTimeoutUs, out);
  if (decoder.Deadline()) std::abort();
  for (const InputEvent& e : out) {
    if (e.kind == InputEvent::Kind::kKey && e.key == 0) std::abort();
    if (e.kind == InputEvent::Kind::kMouse &&
        (e.row < 0 || e.row >= KeyDecoder::kMaxRows || e.col < 0 || e.col >= KeyDecoder::kColumns ||
         e.buttons > 3)) {
      std::abort();
    }
  }
  return 0;
}
