// The main menu's dispatch: each item key to its tool, with the common wrapping.
#include "shell/main_menu_commands.h"

#include <functional>

#include "files/browse_files.h"
#include "files/edit_file_tool.h"
#include "files/font_choice.h"
#include "files/printing.h"
#include "midi_tools/bulk_dump.h"
#include "midi_tools/hex_compare.h"
#include "midi_tools/midi_interpreter.h"
#include "midi_tools/midi_reader.h"
#include "midi_tools/program_change.h"
#include "scan/hex_bin_chart.h"
#include "scan/midi_scan.h"
#include "scan/scan_edit.h"
#include "shell/about_screen.h"
#include "shell/pending_tools.h"
#include "shell/system_panel.h"

namespace vz::shell {

namespace {

namespace k = item_keys;

constexpr uint8_t kNotFoundAttr = 0x0F;
constexpr uint8_t kCreatedAttr = 0x2E;
constexpr uint8_t kCantCreateAttr = 0x4F;
constexpr int kMessageRow = 10;
constexpr uint32_t kMessagePauseMs = 1000;

// The prompts for names on row 5: at most 50 characters in a field of 40.
constexpr uint8_t kNamePromptRow = 5, kNamePromptMax = 50, kNamePromptWidth = 40;
// New File and Make Directory ask on the last row: at most 20 characters.
constexpr uint8_t kNewNameMax = 20, kNewNameWidth = 40;

// The pointer hidden and the whole screen cleared before the tool, the screen cleared and
// the pointer shown after it.
void Wrapped(MenuContext& c, const std::function<void()>& tool) {
  auto& screen = c.console.screen();
  c.console.machine().mouse.Hide();
  screen.FullWindow();
  screen.ClearScreen();
  tool();
  screen.FullWindow();
  screen.ClearScreen();
  c.console.machine().mouse.Show();
}

bool Exists(MenuContext& c, const std::string& name) {
  return c.console.machine().dos.PlainFileExists(name);
}

void AskName(MenuContext& c, std::string_view prompt, std::string& name) {
  console::PromptLine(c.console, prompt, name, kNamePromptRow, 1, kNamePromptMax, kNamePromptWidth);
}

bool IsTreeKey(int key) {
  switch (key) {
    case k::kViewTree:
    case k::kEditTree:
    case k::kCopyTree:
    case k::kDeleteTree:
    case k::kRenameTree:
    case k::kPrintTree:
    case k::kBulkTree:
    case k::kCompareTree:
    case k::kScanTree:
      return true;
    default:
      return false;
  }
}

// "Tree & Pick" or "Quick Pick", as the item says.
void Pick(MenuContext& c, int key, std::string& name) {
  if (IsTreeKey(key)) {
    TreePick(c.console, c.settings.LoggedDrive, name);
  } else {
    QuickPick(c.console, c.settings.LoggedDrive, name);
  }
}

// A tool run on CurrentFile after its name was asked for: on the file when it exists,
// otherwise after the not-found fallback.
void AskAndRun(MenuContext& c, std::string_view prompt,
               const std::function<void(std::string&)>& tool) {
  std::string& name = c.settings.CurrentFile;
  AskName(c, prompt, name);
  if (!Exists(c, name)) NotFoundFallback(c, name);
  tool(name);
}

// BulkDump on name with the card and delays of the settings; a name that does not open can
// be picked again from the logged drive.
void SendBulk(MenuContext& c, std::string& name) {
  AppSettings& s = c.settings;
  tools::BulkDump(c.console, c.driver, {s.MidiAvailable, s.MidiAddress, s.MidiIrq}, s.LoggedDrive,
                  name, s.F7Delay, s.ByteDelay,
                  [&](char& drive, std::string& picked) { QuickPick(c.console, drive, picked); });
}

void PrintPicked(MenuContext& c, int key) {
  AppSettings& s = c.settings;
  s.PrintFile = "*.*";
  Pick(c, key, s.PrintFile);
  if (Exists(c, s.PrintFile)) {
    files::PrintTextFile(c.console, c.printer, s.PrintFile, s.PrintHeading);
    s.CurrentFile = s.PrintFile;
  }
}

void PrintNamed(MenuContext& c) {
  AppSettings& s = c.settings;
  s.PrintFile = s.CurrentFile;
  AskName(c, " Print File:", s.PrintFile);
  if (!Exists(c, s.PrintFile)) {
    console::Beep(c.console.machine(), 6);
    c.console.screen().FastCenter("File Not Found !", 3, kNotFoundAttr);
    TreePick(c.console, s.LoggedDrive, s.PrintFile);
  }
  files::PrintTextFile(c.console, c.printer, s.PrintFile, s.PrintHeading);
  s.CurrentFile = s.PrintFile;
}

void ScanNamed(MenuContext& c) {
  c.console.screen().FastCenter("Enter name of file to Scan.  ie. C:\\MIDIFILE.HEX", 2,
                                kNotFoundAttr);
  AskName(c, " Scan File:", c.settings.CurrentFile);
  scan::MidiScan(c.console, c.settings.CurrentFile);
}

}  // namespace

void NotFoundFallback(MenuContext& c, std::string& name) {
  console::Beep(c.console.machine(), 6);
  c.console.screen().FastCenter("File Not Found !", 3, kNotFoundAttr);
  name = std::string(1, c.settings.LoggedDrive) + ":\\*.*";
  TreePick(c.console, c.settings.LoggedDrive, name);
}

void NewFileCommand(MenuContext& c) {
  AppSettings& s = c.settings;
  s.NewFileName = NewFileNameFor(s.LoggedDrive);
  console::PromptLine(c.console, "Enter New File Name:", s.NewFileName,
                      static_cast<uint8_t>(c.console.screen().Rows()), 1, kNewNameMax,
                      kNewNameWidth);
  console::CreateNewFile(c.console, s.NewFileName, s.LoggedDrive, s.CurrentFile);
}

void MakeDirectoryCommand(MenuContext& c) {
  AppSettings& s = c.settings;
  auto& screen = c.console.screen();
  s.NewDirName = NewDirNameFor(s.LoggedDrive);
  console::PromptLine(c.console, "Enter New Directory:", s.NewDirName,
                      static_cast<uint8_t>(screen.Rows()), 1, kNewNameMax, kNewNameWidth);
  if (c.console.machine().dos.MkDir(s.NewDirName) != pc::DosError::kNone) {
    screen.Write("\a");
    screen.FastCenter(" Can't create " + s.NewDirName + " ", kMessageRow, kCantCreateAttr);
  } else {
    screen.FastCenter(" " + s.NewDirName + " created ! ", kMessageRow, kCreatedAttr);
  }
  c.console.machine().DelayMs(kMessagePauseMs);
}

MenuOutcome RunMenuCommand(MenuContext& c, int key) {
  AppSettings& s = c.settings;
  auto& console = c.console;
  auto& driver = c.driver;
  auto wrap = [&c](const std::function<void()>& tool) { Wrapped(c, tool); };
  switch (key) {
    case k::kViewTree:
    case k::kViewQuick:
      wrap([&] {
        Pick(c, key, s.CurrentFile);
        files::BrowseFilesTool(console, c.printer, s.CurrentFile);
      });
      break;
    case k::kViewEnter:
      wrap([&] {
        AskAndRun(c, " View File:",
                  [&](std::string& n) { files::BrowseFilesTool(console, c.printer, n); });
      });
      break;
    case k::kEditTree:
    case k::kEditQuick:
      wrap([&] {
        Pick(c, key, s.CurrentFile);
        files::EditFileTool(console, s.CurrentFile);
      });
      break;
    case k::kEditEnter:
      wrap([&] { AskAndRun(c, " Edit File:", [&](std::string& n) { files::EditFileTool(console, n); }); });
      break;
    case k::kLogOnDrive:
      wrap([&] { LogOnDrive(console, s.LoggedDrive, s.CurrentFile); });
      break;
    case k::kNewFile:
      wrap([&] { NewFileCommand(c); });
      break;
    case k::kMakeDirectory:
      wrap([&] { MakeDirectoryCommand(c); });
      break;
    case k::kCopyTree:
    case k::kCopyQuick:
      wrap([&] {
        Pick(c, key, s.CurrentFile);
        CopyFileTool(console, s.LoggedDrive, s.CurrentFile);
      });
      break;
    case k::kCopyEnter:
      wrap([&] { CopyFileTool(console, s.LoggedDrive, s.CurrentFile); });
      break;
    case k::kDeleteTree:
    case k::kDeleteQuick:
      wrap([&] {
        Pick(c, key, s.CurrentFile);
        DeleteFileTool(console, s.CurrentFile);
      });
      break;
    case k::kDeleteEnter:
      wrap([&] {
        std::string empty;
        DeleteFileTool(console, empty);
      });
      break;
    case k::kRenameTree:
    case k::kRenameQuick:
      wrap([&] {
        Pick(c, key, s.CurrentFile);
        RenameFileTool(console, s.CurrentFile);
      });
      break;
    case k::kRenameEnter:
      wrap([&] { RenameFileTool(console, s.CurrentFile); });
      break;
    case k::kScreenSize:
      console.machine().mouse.Hide();
      ToggleScreenSize(console.screen());
      return MenuOutcome::kRebuild;
    case k::kOsShell:
      return MenuOutcome::kShell;
    case k::kInformation:
      ShowAbout(console.screen());
      break;
    case k::kQuit:
      return MenuOutcome::kQuit;
    case k::kPrintTree:
    case k::kPrintQuick:
      wrap([&] { PrintPicked(c, key); });
      break;
    case k::kPrintEnter:
      wrap([&] { PrintNamed(c); });
      break;
    case k::kHeading:
      console.machine().mouse.Hide();
      files::AskHeading(console, s.PrintHeading);
      console.machine().mouse.Show();
      break;
    case k::kSetFont:
      if (files::ChooseFont(console, c.printer) == files::FontChoice::kListFailed) {
        return MenuOutcome::kEndNow;
      }
      break;
    case k::kResetPrinter:
      wrap([&] { files::RunPrinterCommand(console, c.printer, files::PrinterCommand::kReset); });
      break;
    case k::kLinefeed:
      wrap([&] { files::RunPrinterCommand(console, c.printer, files::PrinterCommand::kLineFeed); });
      break;
    case k::kFormfeed:
      wrap([&] { files::RunPrinterCommand(console, c.printer, files::PrinterCommand::kFormFeed); });
      break;
    case k::kProgChange:
      wrap([&] {
        tools::SendProgramChange(console, driver, {s.MidiAvailable, s.MidiAddress, s.MidiIrq});
      });
      break;
    case k::kSysExCatch:
    case k::kSysExOnly:
      wrap([&] {
        SysExCommand(console, driver, key == k::kSysExCatch, s.LoggedDrive, s.CurrentFile);
      });
      break;
    case k::kBulkTree:
    case k::kBulkQuick:
      wrap([&] {
        Pick(c, key, s.CurrentFile);
        SendBulk(c, s.CurrentFile);
      });
      break;
    case k::kBulkEnter:
      wrap([&] { AskAndRun(c, " Send File:", [&](std::string& n) { SendBulk(c, n); }); });
      break;
    case k::kByteDelay:
      wrap([&] { tools::PickDelay(console, s.ByteDelay, "Byte"); });
      break;
    case k::kF7Delay:
      wrap([&] { tools::PickDelay(console, s.F7Delay, " F7 "); });
      break;
    case k::kReadSave:
      wrap([&] {
        tools::MidiReader(console, driver, {s.MidiAvailable, s.MidiAddress, s.MidiIrq},
                          s.LoggedDrive, s.CurrentFile);
      });
      break;
    case k::kCompareTree:
    case k::kCompareQuick:
      wrap([&] {
        Pick(c, key, s.CurrentFile);
        tools::CompareHexFiles(console, s.CurrentFile);
      });
      break;
    case k::kCompareEnter:
      wrap([&] { tools::CompareHexFiles(console, s.CurrentFile); });
      break;
    case k::kInterpreter:
      wrap([&] {
        tools::MidiInterpreter(console, driver, {s.MidiAvailable, s.MidiAddress, s.MidiIrq});
      });
      break;
    case k::kScanTree:
    case k::kScanQuick:
      wrap([&] {
        Pick(c, key, s.CurrentFile);
        scan::MidiScan(console, s.CurrentFile);
      });
      break;
    case k::kScanEnter:
      wrap([&] { ScanNamed(c); });
      break;
    case k::kHexBinChart:
      wrap([&] { scan::HexBinChart(console.screen(), console.input()); });
      break;
    case k::kScanEdit:
      wrap([&] {
        scan::ScanEditContext edit{console, driver, c.printer,
                                   {s.MidiAvailable, s.MidiAddress, s.MidiIrq}, s.LoggedDrive,
                                   [&](char& drive, std::string& n) { QuickPick(console, drive, n); }};
        scan::ScanEdit(edit, s.ByteDelay, s.F7Delay, s.CurrentFile);
      });
      break;
    default:
      break;
  }
  return MenuOutcome::kStay;
}

}  // namespace vz::shell
