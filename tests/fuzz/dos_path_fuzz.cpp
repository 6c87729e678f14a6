// Fuzz target for the drive seal. Drive C: holds a folder, a file, a link inside the drive,
// and links out of it: to the folder above, to a file outside, and dangling ones that point
// outside (where a create through them would make a file) and inside. The input is a list of
// DOS operations on paths it chooses: create, create-new, open and write, rename, erase,
// make and remove a folder, set attributes, find, full path. Whatever they do, nothing
// outside the drive's folder may change: the files and folders there are compared with a
// listing taken before. The drive is set up again for every input.
// Built by CMake with -DVZ_FUZZ=ON (scripts/fuzz).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "pc/dos.h"

namespace {

namespace fs = std::filesystem;

// Every entry below folder (links not followed): its kind and, for a file, its bytes.
std::map<std::string, std::string> Listing(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    const auto status = fs::symlink_status(p, ec);
    std::string what;
    if (fs::is_symlink(status)) {
      what = "link " + fs::read_symlink(p, ec).string();
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(p, std::ios::binary);
      what = "file " + std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      what = "kind " + std::to_string(static_cast<int>(status.type()));
    }
    out[fs::relative(p, folder, ec).string()] = what;
  }
  return out;
}

struct World {
  World() {
    base = fs::temp_directory_path() / ("vz-dos-fuzz-" + std::to_string(::getpid()));
    outside = base / "outside";
    root = base / "c";
    fs::create_directories(outside / "deep");
    std::ofstream(outside / "secret") << "outside";
    std::ofstream(outside / "deep" / "Other.hex") << "90 3C 40 ";
    before = Listing(outside);
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  // A fresh drive C: with its links, and a fresh DOS over it.
  void SetUpDrive() {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "MIDI" / "Sub");
    std::ofstream(root / "MIDI" / "Song.hex") << "F0 F7 ";
    fs::create_directory_symlink(base, root / "Up", ec);
    fs::create_directory_symlink(outside, root / "Out", ec);
    fs::create_symlink(outside / "secret", root / "Secret", ec);
    fs::create_symlink(outside / "made.txt", root / "Dangle", ec);
    fs::create_symlink(outside / "deep" / "new", root / "MIDI" / "Deep", ec);
    fs::create_symlink(root / "MIDI" / "nothing", root / "Inside", ec);
    fs::create_directory_symlink(root / "MIDI", root / "In", ec);
    dos = std::make_unique<vz::pc::Dos>();
    dos->Mount('C', root);
    dos->SetCurrentDrive('C');
    dos->ChDir("C:\\MIDI");
  }

  fs::path base, outside, root;
  std::map<std::string, std::string> before;
  std::unique_ptr<vz::pc::Dos> dos;
};

// Takes the next path: up to a NUL or the end, at most 80 bytes.
std::string NextPath(const uint8_t*& data, std::size_t& size) {
  std::string path;
  while (size > 0 && path.size() < 80) {
    const char c = static_cast<char>(*data++);
    --size;
    if (c == '\0') break;
    path += c;
  }
  return path;
}

void Run(vz::pc::Dos& dos, uint8_t op, const std::string& a, const uint8_t*& data,
         std::size_t& size) {
  using vz::pc::DosError;
  uint16_t handle = 0;
  std::size_t done = 0;
  switch (op % 10) {
    case 0:
      if (dos.Create(a, handle) == DosError::kNone) {
        dos.Write(handle, "new", 3, done);
        dos.Close(handle);
      }
      break;
    case 1:
      if (dos.CreateNew(a, handle) == DosError::kNone) {
        dos.Write(handle, "new", 3, done);
        dos.Close(handle);
      }
      break;
    case 2:
      if (dos.Open(a, vz::pc::OpenMode::kReadWrite, handle) == DosError::kNone) {
        char buf[4];
        dos.Read(handle, buf, sizeof buf, done);
        dos.Write(handle, "changed", 7, done);
        dos.Write(handle, "", 0, done);  // truncates here
        dos.Close(handle);
      }
      break;
    case 3:
      dos.Rename(a, NextPath(data, size));
      break;
    case 4:
      dos.Erase(a);
      break;
    case 5:
      dos.MkDir(a);
      break;
    case 6:
      dos.RmDir(a);
      break;
    case 7:
      dos.SetAttributes(a, static_cast<uint8_t>(op >> 4) & 0x27);
      break;
    case 8: {
      vz::pc::DosSearch search;
      for (auto e = dos.FindFirst(a, op & 0x3F, search); e == DosError::kNone;
           e = dos.FindNext(search)) {
      }
      break;
    }
    default: {
      std::string full;
      dos.FullPath(a, full);
      dos.ChDir(a);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static World world;
  world.SetUpDrive();
  for (int ops = 0; size > 0 && ops < 8; ++ops) {
    const uint8_t op = *data++;
    --size;
    const std::string path = NextPath(data, size);
    Run(*world.dos, op, path, data, size);
  }
  world.dos.reset();
  if (Listing(world.outside) != world.before) std::abort();  // the seal was broken
  // The folder above the drive holds only the drive and the outside folder.
  std::error_code ec;
  int entries = 0;
  for (auto it = fs::directory_iterator(world.base, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ++entries;
  }
  if (entries != 2) std::abort();
  return 0;
}
