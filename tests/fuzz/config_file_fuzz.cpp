// Fuzz target for MOX_IME.CFG. Any file content is read through the DOS services of a real
// drive without a crash; what reads as two texts, written and read again, is the same two
// texts. The parse rules agree with themselves: a parsed address written as hex digits (or
// followed by blanks) parses to the same value, a parsed IRQ written in decimal (or between
// blanks) too. Built by CMake with -DVZ_FUZZ=ON (scripts/fuzz).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "pc/dos.h"
#include "shell/config_text.h"

namespace {

namespace fs = std::filesystem;

struct Drive {
  Drive() {
    root = fs::temp_directory_path() / ("vz-config-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root);
    dos.Mount('C', root);
    dos.SetCurrentDrive('C');
  }
  ~Drive() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  vz::pc::Dos dos;
};

void CheckParseRules(std::string_view text) {
  using vz::shell::ParseAddress;
  using vz::shell::ParseIrq;
  if (const auto address = ParseAddress(text)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", *address);
    if (ParseAddress(hex) != address) std::abort();
    if (ParseAddress(std::string(text) + "  ") != address) std::abort();
  }
  if (const auto irq = ParseIrq(text)) {
    if (ParseIrq(std::to_string(*irq)) != irq) std::abort();
    if (ParseIrq(" " + std::string(text) + " ") != irq) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Drive drive;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckParseRules(bytes);

  std::ofstream(drive.root / "MOX_IME.CFG", std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::string address, irq;
  using vz::shell::ConfigRead;
  if (vz::shell::ReadConfigFile(drive.dos, 'C', address, irq) != ConfigRead::kRead) return 0;
  if (address.size() > 255 || irq.size() > 255) std::abort();
  CheckParseRules(address);
  CheckParseRules(irq);

  if (!vz::shell::WriteConfigFile(drive.dos, 'C', address, irq)) std::abort();
  std::string address_again = "unread", irq_again = "unread";
  if (vz::shell::ReadConfigFile(drive.dos, 'C', address_again, irq_again) != ConfigRead::kRead) {
    std::abort();
  }
  if (address_again != address || irq_again != irq) std::abort();
  return 0;
}
