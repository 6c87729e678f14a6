// Fuzz target for DOS paths: any text as a path, a search pattern or a mask must resolve
// without a crash, and a path that resolves must stay inside its drive's folder.
// Build with clang: clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -Isrc
//   tests/fuzz/dos_path_fuzz.cpp src/pc/dos_*.cpp -o dos_path_fuzz
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/dos.h"

namespace {

namespace fs = std::filesystem;

// A small drive C: with a subfolder, a file, a link inside and a link out of the drive.
struct Drive {
  Drive() {
    base = fs::temp_directory_path() / ("vz-dos-fuzz-" + std::to_string(::getpid()));
    root = base / "c";
    fs::create_directories(root / "MIDI" / "Sub");
    std::ofstream(root / "MIDI" / "Song.hex") << "F0 F7 ";
    std::ofstream(base / "secret") << "outside";
    std::error_code ec;
    fs::create_directory_symlink(base, root / "out", ec);
    fs::create_directory_symlink(root / "MIDI", root / "in", ec);
    dos.Mount('C', root);
    dos.SetCurrentDrive('C');
    dos.ChDir("C:\\MIDI");
    root = fs::canonical(root);
  }
  ~Drive() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  fs::path base, root;
  vz::pc::Dos dos;
};

bool Inside(const fs::path& root, const fs::path& host) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(host, ec);
  if (ec) return false;
  auto r = root.begin();
  auto h = real.begin();
  for (; r != root.end(); ++r, ++h) {
    if (h == real.end() || *r != *h) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Drive drive;
  if (size == 0) return 0;
  const uint8_t attr = data[0] & 0x3F;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  vz::pc::Dos& dos = drive.dos;

  fs::path host;
  if (dos.HostPath(text, host) == vz::pc::DosError::kNone && !Inside(drive.root, host)) {
    std::abort();  // a path left its drive
  }
  std::string full;
  dos.FullPath(text, full);
  uint8_t attributes = 0;
  dos.GetAttributes(text, attributes);
  dos.PlainFileExists(text);
  vz::pc::DosSearch search;
  for (auto e = dos.FindFirst(text, attr, search); e == vz::pc::DosError::kNone;
       e = dos.FindNext(search)) {
  }
  const std::size_t cut = text.find('\0');
  if (cut != std::string::npos) {
    vz::pc::MatchesDosMask(text.substr(0, cut), text.substr(cut + 1));
  }
  return 0;
}
