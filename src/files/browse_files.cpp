// View File: the browser's front-end, stepping through the files of a mask.
#include "files/browse_files.h"

#include <algorithm>
#include <vector>

#include "console/standard_colors.h"
#include "files/editor_routines.h"
#include "pc/keys.h"

namespace vz::files {

namespace {

namespace keys = pc::keys;
using toolkit::BrowserCommand;

constexpr uint8_t kHelpHeaderAttr = 0x2E;
constexpr uint8_t kHelpTextAttr = 0x0F;
constexpr size_t kMaxDirectory = 64;

// The folder part of a mask with its trailing backslash ("C:\MIDI\" of "C:\MIDI\*.HEX";
// "C:" of "C:*.*"; nothing for a bare name), at most 64 characters.
std::string MaskDirectory(const std::string& mask) {
  const size_t cut = mask.find_last_of("\\:");
  std::string dir = cut == std::string::npos ? std::string() : mask.substr(0, cut + 1);
  if (dir.size() > kMaxDirectory) dir.resize(kMaxDirectory);
  return dir;
}

enum class BrowseEnd { kNext, kClose, kError };

BrowseEnd BrowseOne(console::Console& c, toolkit::FileBrowser& browser, const std::string& name) {
  if (browser.OpenFile(name) != pc::DosError::kNone) return BrowseEnd::kError;
  BrowseEnd end = BrowseEnd::kNext;
  for (;;) {
    const int command = browser.Run();
    if (command == static_cast<int>(BrowserCommand::kHelp)) {
      BrowserHelp(c);
      continue;
    }
    if (command == static_cast<int>(BrowserCommand::kClose)) {
      end = BrowseEnd::kClose;
    } else if (command == static_cast<int>(BrowserCommand::kError)) {
      end = BrowseEnd::kError;
    } else if (command != static_cast<int>(BrowserCommand::kQuit)) {
      continue;
    }
    break;
  }
  if (browser.CloseFile() != pc::DosError::kNone) end = BrowseEnd::kError;
  return end;
}

}  // namespace

void InstallBrowserRoutines(console::Console& console, PrinterOutput& printer,
                            toolkit::FileBrowser& browser) {
  toolkit::BrowserRoutines& r = browser.routines();
  r.message = [&console](std::string_view text) { BrowserMessage(console, text); };
  r.ask_text = [&console](std::string_view prompt, int length, std::string& text) {
    return TextQuestion(console, prompt, length, true, false, text);
  };
  r.ask_file_name = [&console](std::string_view prompt, int length, bool must_exist,
                               bool confirm_overwrite, std::string& name) {
    return FileNameQuestion(console, prompt, "", length, must_exist, confirm_overwrite, name);
  };
  r.print = [&printer](std::string_view bytes) { return printer.Write(bytes); };
  r.print_done = [&printer] { printer.Flush(); };
}

void BrowserHelp(console::Console& console) {
  // The help stands on a page of its own: the browsing screen is kept whole and comes back.
  pc::Video& video = console.machine().video;
  const std::vector<pc::Cell> page(video.cells());
  const int rows = video.rows();
  auto& screen = console.screen();
  video.Clear();
  screen.HideCursor();
  screen.FastCenter(kBrowserHelpHeader, 1, kHelpHeaderAttr);
  for (int i = 0; i < 23; ++i) screen.FastCenter(kBrowserHelpLines[i], i + 2, kHelpTextAttr);
  console::WaitForKeyOrButton(console);
  if (video.rows() == rows) {
    for (int r = 0; r < rows; ++r) {
      for (int col = 0; col < video.columns(); ++col) {
        video.at(r, col) = page[static_cast<size_t>(r * video.columns() + col)];
      }
    }
  }
  screen.NormalCursor();
}

void BrowseFilesTool(console::Console& console, PrinterOutput& printer, std::string mask) {
  auto& screen = console.screen();
  const int rows = screen.Rows(), cols = screen.Cols();
  toolkit::FileBrowser browser(console.kit, {1, 2, cols - 1, rows - 1}, console::StandardColors);
  toolkit::CommandTable& keys_table = browser.commands();
  keys_table.Bind(keys::kF10, BrowserCommand::kClose);
  keys_table.Bind(keys::kAltX, BrowserCommand::kClose);
  keys_table.Bind(keys::kAltH, BrowserCommand::kToggleHex);
  keys_table.Bind(keys::kF1, BrowserCommand::kHelp);
  keys_table.Bind(keys::kMouseBoth, BrowserCommand::kHelp);
  if (browser.status() != toolkit::component_status::kOk) {
    screen.WriteLine("Insufficient memory");
    return;
  }
  browser.SetFrame({1, 1, cols, rows});
  browser.SetScrollBars(true, true);
  browser.SetStatusRow(kMessageRow);
  InstallBrowserRoutines(console, printer, browser);

  const std::string dir = MaskDirectory(mask);
  pc::DosSearch search;
  pc::Dos& dos = console.machine().dos;
  bool tried = false;
  console.machine().mouse.Show();
  for (pc::DosError e = dos.FindFirst(mask, pc::dos_attr::kHidden | pc::dos_attr::kSystem, search);
       e == pc::DosError::kNone; e = dos.FindNext(search)) {
    if (search.found.attr & (pc::dos_attr::kDirectory | pc::dos_attr::kVolumeLabel)) continue;
    tried = true;
    const BrowseEnd end = BrowseOne(console, browser, dir + search.found.name);
    if (end != BrowseEnd::kNext) break;
  }
  console.machine().mouse.Hide();
  if (!tried) {
    screen.WriteLine("no matching files found!");
  } else {
    browser.Erase();
  }
}

}  // namespace vz::files
