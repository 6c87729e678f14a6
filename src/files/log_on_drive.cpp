// The drive survey screen with its clicks, and the change of drive with its fallback.
#include "files/log_on_drive.h"

#include <cctype>

#include "pc/keys.h"

namespace vz::files {

namespace {

constexpr uint8_t kShade = 0xB0;
constexpr uint8_t kShadeAttr = 0x07;
constexpr uint8_t kTitleAttr = 0x2E;
constexpr uint8_t kQuestionAttr = 0x2F;
constexpr uint8_t kDriveAttr = 0x0E;
constexpr uint8_t kErrorAttr = 0xCE;
constexpr uint8_t kPlainAttr = 0x07;
constexpr int kFirstDriveRow = 6;
constexpr unsigned kClickHz = 4000;
constexpr uint32_t kClickMs = 3;
constexpr uint64_t kFloppy1440Bytes = 1'474'560;

char Upper(uint16_t key) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(pc::keys::Char(key))));
}

}  // namespace

std::string_view DiskClassText(DiskClass disk_class) {
  switch (disk_class) {
    case DiskClass::kFloppy360:
      return "360K Floppy in use        ";
    case DiskClass::kFloppy720:
      return "720K Floppy in use        ";
    case DiskClass::kFloppy1200:
      return "1.2M Floppy in use        ";
    case DiskClass::kFloppy1440:
      return "1.44M Floppy in use       ";
    case DiskClass::kOtherFloppy:
    case DiskClass::kUnknownDisk:
      return "Unknown use               ";
    case DiskClass::kBernoulli:
      return "Bernoulli in use          ";
    case DiskClass::kHardDisk:
      return "HardDisk in use           ";
    case DiskClass::kRamDisk:
      return "Ram Disk in use           ";
    case DiskClass::kAssigned:
      return "Logical drive assigned use";
    case DiskClass::kInvalid:
      break;
  }
  return "Unknown                   ";
}

bool DriveValid(pc::Dos& dos, char letter) {
  const char before = dos.CurrentDrive();
  dos.SetCurrentDrive(letter);
  const bool valid = dos.CurrentDrive() == letter;
  dos.SetCurrentDrive(before);
  return valid;
}

DiskClass ClassifyDisk(pc::Dos& dos, char letter) {
  if (letter < 'A' || letter > 'Z') return DiskClass::kInvalid;
  switch (dos.ClassifyDrive(letter)) {
    case pc::DriveClass::kInvalid:
      return DiskClass::kInvalid;
    case pc::DriveClass::kSubstituted:
      return DiskClass::kAssigned;
    case pc::DriveClass::kRamDisk:
      return DiskClass::kRamDisk;
    case pc::DriveClass::kFloppy360:
      return DiskClass::kFloppy360;
    case pc::DriveClass::kFloppy720:
      return DiskClass::kFloppy720;
    case pc::DriveClass::kFloppy1200:
      return DiskClass::kFloppy1200;
    case pc::DriveClass::kFloppy1440:
      return DiskClass::kFloppy1440;
    case pc::DriveClass::kHardDisk:
      break;
  }
  if (const std::optional<uint64_t> removable = dos.RemovableBytes(letter)) {
    return *removable == kFloppy1440Bytes ? DiskClass::kFloppy1440 : DiskClass::kUnknownDisk;
  }
  return DiskClass::kHardDisk;
}

void LogOnDrive(console::Console& console, char& logged_drive, std::string& current_file) {
  pc::Machine& machine = console.machine();
  pc::Dos& dos = machine.dos;
  auto& screen = console.screen();
  machine.mouse.Hide();
  screen.FullWindow();
  for (int row = 1; row <= screen.Rows(); ++row) {
    screen.Fill(row, 1, screen.Cols(), kShade, kShadeAttr);
  }
  screen.FastCenter(" Testing for DOS Drives... A-Z ", 1, kTitleAttr);
  int row = kFirstDriveRow;
  for (char letter = 'A'; letter <= 'Z'; ++letter, ++row) {
    if (DriveValid(dos, letter) && row <= screen.Rows()) {
      const std::string line = std::string(" ") + letter + "   \x11\xC4 Drive " +
                               std::string(DiskClassText(ClassifyDisk(dos, letter)));
      screen.FastCenter(line, row, kDriveAttr);
    }
    machine.Sound(kClickHz);
    machine.DelayMs(kClickMs);
    machine.NoSound();
  }
  const std::string fallback = dos.CurrentPath();
  screen.FastCenter(" Enter New Drive, press letter to select... ", 1, kQuestionAttr);
  const uint16_t key = console.input().ReadKey();
  const char letter = Upper(key);
  if (key == pc::keys::kEsc || letter < 'A' || letter > 'Z') {
    machine.mouse.Show();
    return;
  }
  const std::string root = std::string(1, letter) + ":\\";
  if (dos.ChDir(root) == pc::DosError::kNone) {
    dos.SetCurrentDrive(letter);
    screen.ClearScreen();
    logged_drive = letter;
    current_file = root;
    logged_drive = dos.CurrentDrive();
    machine.mouse.Show();
    return;
  }
  screen.ClearScreen();
  screen.FastCenter(" Error selecting " + root + " ", 12, kErrorAttr);
  console::Beep(machine, 4);
  screen.FastCenter("press any key or mouse button for default drive...", 14, kPlainAttr);
  console::WaitForKeyOrButton(console);
  console::FlushKeyboard(console);
  // The fallback is the directory that was current; a drive that vanished meanwhile leaves
  // DOS on whatever drive it still has.
  if (!fallback.empty() && dos.ChDir(fallback) == pc::DosError::kNone) {
    dos.SetCurrentDrive(fallback[0]);
  }
  logged_drive = dos.CurrentDrive();
  current_file = fallback.empty() ? dos.CurrentPath() : fallback;
  machine.mouse.Show();
}

}  // namespace vz::files
