// Fuzz target for the parse rules of MOX_IME.CFG: any text must end without a crash, and a
// text that parses must be one the rules allow.
// Build with clang (the parse rules instrumented, the rest from a build directory BUILD):
//   clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -Isrc tests/fuzz/config_file_fuzz.cpp
//   src/shell/config_file.cpp BUILD/libvz_app.a BUILD/libvz_toolkit.a BUILD/libvz_pc.a
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (vz::shell::ParseAddress(text)) {
    std::string_view digits = text;
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (digits.empty()) std::abort();
    for (const char c : digits) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) std::abort();
    }
  }

  if (vz::shell::ParseIrq(text)) {
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    if (rest.empty()) std::abort();
    for (const char c : rest) {
      if (c < '0' || c > '9') std::abort();
    }
  }
  return 0;
}
