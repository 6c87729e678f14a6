// The DOS shell with its swap file.
#include "shell/dos_shell.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/splash.h"

namespace vz::shell {

namespace {

constexpr uint8_t kShadeAttr = 0x2E;  // yellow on green
constexpr uint8_t kTextAttr = 0x2F;   // bright white on green
constexpr uint8_t kLightShade = 0xB0;
constexpr int kNoRoomForFreeList = -1;
constexpr int kSwapFailed = -5;
constexpr size_t kChunk = 16384;

uint64_t Checksum(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// The swap file may not go to a diskette, a substituted drive counting as its real drive.
bool FloppyDrive(pc::Dos& dos) {
  char real = 0;
  pc::DriveClass kind = dos.ClassifyDrive(0, &real);
  if (kind == pc::DriveClass::kSubstituted && real != 0) kind = dos.ClassifyDrive(real);
  return kind == pc::DriveClass::kFloppy360 || kind == pc::DriveClass::kFloppy720 ||
         kind == pc::DriveClass::kFloppy1200 || kind == pc::DriveClass::kFloppy1440;
}

// Writes the image to the swap file; false (and no file left) when it cannot.
bool SwapOut(pc::Dos& dos, const std::vector<uint8_t>& image) {
  if (FloppyDrive(dos)) return false;
  pc::DiskSpace space;
  if (dos.GetDiskFreeSpace(0, space) != pc::DosError::kNone || space.free_bytes <= image.size()) {
    return false;
  }
  uint16_t handle = 0;
  if (dos.Create(kSwapFileName, handle) != pc::DosError::kNone) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < image.size(); at += kChunk) {
    const size_t count = std::min(kChunk, image.size() - at);
    size_t done = 0;
    ok = dos.Write(handle, image.data() + at, count, done) == pc::DosError::kNone && done == count;
  }
  ok = dos.Close(handle) == pc::DosError::kNone && ok;
  if (!ok) dos.Erase(kSwapFileName);
  return ok;
}

// Reads the image back from the swap file; the DOS error of a failed read, kReadFault when
// the file is short.
pc::DosError SwapIn(pc::Dos& dos, std::vector<uint8_t>& image) {
  uint16_t handle = 0;
  pc::DosError error = dos.Open(kSwapFileName, pc::OpenMode::kRead, handle);
  if (error != pc::DosError::kNone) return error;
  for (size_t at = 0; at < image.size(); at += kChunk) {
    const size_t count = std::min(kChunk, image.size() - at);
    size_t done = 0;
    error = dos.Read(handle, image.data() + at, count, done);
    if (error == pc::DosError::kNone && done != count) error = pc::DosError::kReadFault;
    if (error != pc::DosError::kNone) break;
  }
  dos.Close(handle);
  return error;
}

void ShowBanner(toolkit::Screen& screen) {
  const auto& banner = MakerBanner();
  for (size_t i = 0; i < banner.size(); ++i) {
    screen.FastCenter(banner[i], 19 + static_cast<int>(i), kTextAttr);
  }
}

}  // namespace

void ShellScreens(console::Console& console, int state, uint32_t bytes, bool to_disk) {
  auto& screen = console.screen();
  screen.ClearScreen();
  screen.FullWindow();
  screen.ClearScreen();
  const std::string count = std::to_string(bytes);
  if (state == 0) {
    screen.Fill(1, 1, screen.Cols() * screen.Rows(), kLightShade, kShadeAttr);
    screen.FastCenter(" Type \"Exit\" to Return to VuzOror II ! ", 15, kShadeAttr);
    ShowBanner(screen);
    screen.FastCenter(to_disk ? "    Swapping " + count + " bytes, VuzOror II to Disk ...   "
                              : "    Swapping " + count + " bytes, VuzOror II to EMS ...    ",
                      10, kTextAttr);
    screen.GotoXY(1, 1);
    screen.NormalCursor();
  } else if (state == 2) {
    screen.Fill(1, 1, screen.Cols() * screen.Rows(), kLightShade, kShadeAttr);
    screen.FastCenter(" Returning to VuzOror II ... ", 15, kTextAttr);
    screen.FastCenter(to_disk ? "    Swapping " + count + " bytes, VuzOror II from Disk ...   "
                              : "    Swapping " + count + " bytes, VuzOror II from EMS ...    ",
                      10, kTextAttr);
    ShowBanner(screen);
    console.machine().DelayMs(2000);
  }
}

int RunDosShell(console::Console& console, const std::string& parameters) {
  pc::Machine& machine = console.machine();
  pc::Dos& dos = machine.dos;
  std::vector<uint8_t>& image = machine.programs.image();
  const uint32_t bytes = static_cast<uint32_t>(image.size());

  // The heap's free list stays in memory while the image is away: no room for it, no shell.
  if (machine.facts.FreeHeapBytes() < kFreeListBytes) return kNoRoomForFreeList;
  // Expanded memory when the manager has pages enough, else the swap file.
  // (A handle and a flag rather than an optional: GCC 12 under the thread checker's flags
  // warns, wrongly, that the optional's value may be read uninitialised.)
  uint16_t pages = 0;
  bool in_ems = false;
  if (machine.ems.Present()) {
    if (const auto handle = machine.ems.Allocate(pc::ExpandedMemory::PagesFor(bytes))) {
      pages = *handle;
      in_ems = machine.ems.Write(pages, 0, image.data(), image.size());
      if (!in_ems) machine.ems.Release(pages);
    }
  }
  const bool to_disk = !in_ems;
  if (to_disk && !SwapOut(dos, image)) return kSwapFailed;
  const uint64_t sum = Checksum(image);
  ShellScreens(console, 0, bytes, to_disk);
  machine.Present();
  // The memory is the command processor's while it runs.
  std::fill(image.begin(), image.end(), uint8_t{0});
  std::filesystem::path folder;
  int result = pc::Code(dos.HostPath(dos.CurrentPath(), folder));
  // With a command (the menu always gives one) the screen of the way back shows.
  const bool command = parameters.find_first_not_of(" \t") != std::string::npos;
  if (result == 0) {
    if (!command) ShellScreens(console, 1, bytes, to_disk);
    result = machine.programs.RunCommandProcessor(folder, parameters);
  }

  pc::DosError back = pc::DosError::kNone;
  if (to_disk) {
    back = SwapIn(dos, image);
    dos.Erase(kSwapFileName);
  } else {
    if (!machine.ems.Read(pages, 0, image.data(), image.size())) back = pc::DosError::kReadFault;
    machine.ems.Release(pages);
  }
  if (back != pc::DosError::kNone) {
    result = pc::Code(back);
  } else if (Checksum(image) != sum) {
    result = pc::Code(pc::DosError::kReadFault);
  }
  if (command || result != 0) ShellScreens(console, 2, bytes, to_disk);
  ShellScreens(console, 3, bytes, to_disk);
  return result;
}

}  // namespace vz::shell
