// QuickPick and TreePick: the directory list and the directory tree as the file commands
// use them, with the gathering's folder count, its stop key and its limit.
#include "files/file_pickers.h"

#include <string>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "toolkit/directory_list.h"
#include "toolkit/directory_tree.h"
#include "toolkit/pictures.h"

namespace vz::files {

namespace {

namespace keys = pc::keys;
using console::StandardColors;

constexpr toolkit::Rect kListWindow{4, 3, 76, 22};
constexpr toolkit::Rect kTreeWindow{20, 3, 60, 22};
constexpr char kBanner[] = " VuzOror II ";
constexpr uint8_t kGatheringAttr = 0x0F;
constexpr uint8_t kNoticeAttr = 0x4E;
constexpr int kGatheringRow = 3;
constexpr int kCountRow = 4;
// The count is redrawn and Esc looked for after this many folders.
constexpr size_t kProgressStep = 64;

std::string Count(size_t n) {
  std::string text = toolkit::FormatNumber(toolkit::kBigNumberPicture, static_cast<int64_t>(n));
  return text.substr(text.find_first_not_of(' '));
}

std::string DosErrorText(int code) {
  switch (static_cast<pc::DosError>(code)) {
    case pc::DosError::kFileNotFound:
      return "file not found";
    case pc::DosError::kPathNotFound:
      return "path not found";
    case pc::DosError::kAccessDenied:
      return "access denied";
    case pc::DosError::kInvalidDrive:
      return "invalid drive";
    default:
      return "the directory cannot be read";
  }
}

// A notice on the last row that stays until a key or a click, which is discarded.
void NoticeAndWait(console::Console& console, const std::string& text) {
  auto& screen = console.screen();
  console::Beep(console.machine(), 1);
  screen.FastCenter(text, screen.Rows(), kNoticeAttr);
  console::WaitForKeyOrButton(console);
  console::FlushKeyboard(console);
}

// Esc (or the right button) waiting first stops the gathering; other keys stay for the tree.
bool StopWanted(console::Console& console) {
  pc::Machine& machine = console.machine();
  if (machine.KeyWaiting()) {
    if (machine.keyboard.Peek() != keys::kEsc) return false;
    machine.ReadKey();
    return true;
  }
  if (console.input().KeyOrButtonWaiting()) {
    return console.input().ReadKeyOrButton() == keys::kMouseRight;
  }
  return false;
}

}  // namespace

void QuickPick(console::Console& console, char&, std::string& name) {
  auto& screen = console.screen();
  const std::string mask = toolkit::DirectoryPart(name + "*.*");
  toolkit::DirectoryList list(console.kit, kListWindow, StandardColors);
  if (list.status() != toolkit::component_status::kOk) {
    screen.WriteLine("Error initializing ...,  stat= " + std::to_string(list.status()));
    return;
  }
  list.SetMouse(true);
  list.SetSort(toolkit::DirectorySort::kName);
  list.SetSubdirectoryMarker(true);
  list.SetDatePicture("MM/dd/yyyy");
  list.SetTimePicture("Hh:mm te");
  list.SetAttributes(pc::dos_attr::kAll);
  list.SetMask(mask);
  list.SetMaskHeader(true);
  list.SetScrollBar(true);
  list.SetSecondHeader(kBanner);
  for (;;) {
    const toolkit::LastCommand ended = list.Run();
    if (ended == toolkit::LastCommand::kEscape) {
      list.Erase();
      return;
    }
    if (ended == toolkit::LastCommand::kSelect) break;
    if (ended == toolkit::LastCommand::kError) {
      // The error stays readable until a key; the name changes only to an entry that exists.
      screen.FastWrite("Error " + std::to_string(list.error()) + ": " +
                           DosErrorText(list.error()) + " (" + list.MaskText() +
                           "), press any key",
                       screen.Rows(), 1, screen.TextAttr());
      console::Beep(console.machine(), 1);
      console::WaitForKeyOrButton(console);
      console::FlushKeyboard(console);
      break;
    }
  }
  const std::string chosen = list.CurrentName();
  if (!chosen.empty()) name = chosen;
  list.Erase();
  screen.FullWindow();
  screen.ClearScreen();
}

void TreePick(console::Console& console, char& logged_drive, std::string& name) {
  auto& screen = console.screen();
  pc::Dos& dos = console.machine().dos;
  screen.FullWindow();
  screen.ClearScreen();
  const std::string root = std::string(1, logged_drive) + ":\\";
  if (dos.ChDir(root) != pc::DosError::kNone) {
    NoticeAndWait(console, " Drive " + root + " cannot be read, press any key ");
    screen.ClearScreen();
    return;
  }
  screen.FastCenter("Gathering Files...", kGatheringRow, kGatheringAttr);
  toolkit::DirectoryTree tree(console.kit, kTreeWindow, StandardColors, kMaxTreeFolders);
  if (tree.status() != toolkit::component_status::kOk) {
    screen.WriteLine("Error initializing ....,  stat= " + std::to_string(tree.status()));
    return;
  }
  tree.SetDrive(logged_drive);
  tree.SetMouse(true);
  tree.SetScrollBar(true);
  tree.SetHeader(std::string(" Drive: ") + logged_drive + " ");
  tree.SetSecondHeader(kBanner);
  const auto show_count = [&](size_t folders) {
    screen.Fill(kCountRow, 1, screen.Cols(), ' ', 0x07);
    screen.FastCenter(Count(folders) + " folders  (Esc stops)", kCountRow, kGatheringAttr);
  };
  show_count(0);
  const toolkit::GatherEnd gathered = tree.Gather([&](size_t folders) {
    if (folders % kProgressStep != 0) return true;
    show_count(folders);
    return !StopWanted(console);
  });
  if (gathered == toolkit::GatherEnd::kError) {
    screen.WriteLine("Error selecting path, result= " + std::to_string(tree.error()));
    return;
  }
  screen.Fill(kCountRow, 1, screen.Cols(), ' ', 0x07);
  const size_t found = tree.folders() - 1;  // the root is no folder found
  if (gathered == toolkit::GatherEnd::kStopped) {
    screen.FastCenter(" Gathering stopped: " + Count(found) + " folders found ", screen.Rows(),
                      kNoticeAttr);
  } else if (gathered == toolkit::GatherEnd::kLimit) {
    screen.FastCenter(" Folder limit reached: the tree shows the first " + Count(found) +
                          " folders ",
                      screen.Rows(), kNoticeAttr);
  }
  const toolkit::LastCommand ended = tree.Run();
  if (ended == toolkit::LastCommand::kError) {
    screen.WriteLine("Error selecting path, result= " + std::to_string(tree.error()));
    tree.Erase();
    return;
  }
  const std::string path = tree.CurrentPath();
  tree.Erase();
  if (ended != toolkit::LastCommand::kSelect) {
    screen.ClearScreen();
    return;
  }
  screen.ClearScreen();
  std::string picked = path + "\\";
  QuickPick(console, logged_drive, picked);
  // QuickPick leaves picked as it was on Esc: the folder, not a file; the name stays.
  if (picked != path + "\\") name = picked;
}

void PickFile(console::Console& console, PickerKind kind, char& logged_drive, std::string& name) {
  if (kind == PickerKind::kTree) {
    TreePick(console, logged_drive, name);
  } else {
    QuickPick(console, logged_drive, name);
  }
}

}  // namespace vz::files
