// The main menu's dispatch: each item key to its tool, with the common wrapping.
#include "shell/main_menu_commands.h"

#include <functional>
#include <span>

#include "files/browse_files.h"
#include "files/edit_file_tool.h"
#include "files/file_operations.h"
#include "files/file_pickers.h"
#include "files/font_choice.h"
#include "files/log_on_drive.h"
#include "files/printing.h"
#include "midi_tools/bulk_dump.h"
#include "midi_tools/hex_compare.h"
#include "midi_tools/midi_interpreter.h"
#include "midi_tools/midi_reader.h"
#include "midi_tools/program_change.h"
#include "midi_tools/sysex_command.h"
#include "scan/hex_bin_chart.h"
#include "scan/midi_scan.h"
#include "scan/scan_edit.h"
#include "shell/about_screen.h"
#include "shell/system_panel.h"

namespace vz::shell {

namespace {

namespace k = item_keys;
using tools::ToolCard;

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
  files::PickFile(c.console, IsTreeKey(key) ? files::PickerKind::kTree : files::PickerKind::kQuick,
                  c.settings.LoggedDrive, name);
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
                  [&](char& drive, std::string& picked) { files::QuickPick(c.console, drive, picked); });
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
    files::TreePick(c.console, s.LoggedDrive, s.PrintFile);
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
  files::TreePick(c.console, c.settings.LoggedDrive, name);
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

namespace {

// How a command is framed: most hide the pointer and clear the screen around the tool.
constexpr bool kWrap = true, kBare = false;

MenuOutcome Stay() { return MenuOutcome::kStay; }

ToolCard CardOf(const AppSettings& s) { return {s.MidiAvailable, s.MidiAddress, s.MidiIrq}; }

// One row per item key (hot keys run the row of their item). A row added for a new tool
// touches nothing else.
const MenuCommand kMenuCommands[] = {
    {k::kViewTree, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::BrowseFilesTool(c.console, c.printer, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kViewQuick, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::BrowseFilesTool(c.console, c.printer, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kViewEnter, kWrap, [](MenuContext& c, int) {
       AskAndRun(c, " View File:", [&](std::string& n) { files::BrowseFilesTool(c.console, c.printer, n); });
       return Stay();
     }},
    {k::kEditTree, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::EditFileTool(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kEditQuick, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::EditFileTool(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kEditEnter, kWrap, [](MenuContext& c, int) {
       AskAndRun(c, " Edit File:", [&](std::string& n) { files::EditFileTool(c.console, n); });
       return Stay();
     }},
    {k::kLogOnDrive, kWrap, [](MenuContext& c, int) {
       files::LogOnDrive(c.console, c.settings.LoggedDrive, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kNewFile, kWrap, [](MenuContext& c, int) {
       NewFileCommand(c);
       return Stay();
     }},
    {k::kMakeDirectory, kWrap, [](MenuContext& c, int) {
       MakeDirectoryCommand(c);
       return Stay();
     }},
    {k::kCopyTree, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::CopyFileTool(c.console, c.settings.LoggedDrive, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kCopyQuick, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::CopyFileTool(c.console, c.settings.LoggedDrive, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kCopyEnter, kWrap, [](MenuContext& c, int) {
       files::CopyFileTool(c.console, c.settings.LoggedDrive, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kDeleteTree, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::DeleteFileTool(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kDeleteQuick, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::DeleteFileTool(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kDeleteEnter, kWrap, [](MenuContext& c, int) {
       std::string empty;
       files::DeleteFileTool(c.console, empty);
       return Stay();
     }},
    {k::kRenameTree, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::RenameFileTool(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kRenameQuick, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       files::RenameFileTool(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kRenameEnter, kWrap, [](MenuContext& c, int) {
       files::RenameFileTool(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kScreenSize, kBare, [](MenuContext& c, int) {
       c.console.machine().mouse.Hide();
       ToggleScreenSize(c.console.screen());
       return MenuOutcome::kRebuild;
     }},
    {k::kOsShell, kBare, [](MenuContext&, int) { return MenuOutcome::kShell; }},
    {k::kInformation, kBare, [](MenuContext& c, int) {
       ShowAbout(c.console.screen());
       return Stay();
     }},
    {k::kQuit, kBare, [](MenuContext&, int) { return MenuOutcome::kQuit; }},
    {k::kPrintTree, kWrap, [](MenuContext& c, int key) {
       PrintPicked(c, key);
       return Stay();
     }},
    {k::kPrintQuick, kWrap, [](MenuContext& c, int key) {
       PrintPicked(c, key);
       return Stay();
     }},
    {k::kPrintEnter, kWrap, [](MenuContext& c, int) {
       PrintNamed(c);
       return Stay();
     }},
    {k::kHeading, kBare, [](MenuContext& c, int) {
       c.console.machine().mouse.Hide();
       files::AskHeading(c.console, c.settings.PrintHeading);
       c.console.machine().mouse.Show();
       return Stay();
     }},
    {k::kSetFont, kBare, [](MenuContext& c, int) {
       return files::ChooseFont(c.console, c.printer) == files::FontChoice::kListFailed
                  ? MenuOutcome::kEndNow
                  : Stay();
     }},
    {k::kResetPrinter, kWrap, [](MenuContext& c, int) {
       files::RunPrinterCommand(c.console, c.printer, files::PrinterCommand::kReset);
       return Stay();
     }},
    {k::kLinefeed, kWrap, [](MenuContext& c, int) {
       files::RunPrinterCommand(c.console, c.printer, files::PrinterCommand::kLineFeed);
       return Stay();
     }},
    {k::kFormfeed, kWrap, [](MenuContext& c, int) {
       files::RunPrinterCommand(c.console, c.printer, files::PrinterCommand::kFormFeed);
       return Stay();
     }},
    {k::kProgChange, kWrap, [](MenuContext& c, int) {
       tools::SendProgramChange(c.console, c.driver, CardOf(c.settings));
       return Stay();
     }},
    {k::kSysExCatch, kWrap, [](MenuContext& c, int) {
       tools::SysExCommand(c.console, c.driver, CardOf(c.settings), true, c.settings.LoggedDrive,
                           c.settings.CurrentFile,
                           [&c](const std::string& name) { scan::MidiScan(c.console, name); });
       return Stay();
     }},
    {k::kSysExOnly, kWrap, [](MenuContext& c, int) {
       tools::SysExCommand(c.console, c.driver, CardOf(c.settings), false, c.settings.LoggedDrive,
                           c.settings.CurrentFile);
       return Stay();
     }},
    {k::kBulkTree, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       SendBulk(c, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kBulkQuick, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       SendBulk(c, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kBulkEnter, kWrap, [](MenuContext& c, int) {
       AskAndRun(c, " Send File:", [&](std::string& n) { SendBulk(c, n); });
       return Stay();
     }},
    {k::kByteDelay, kWrap, [](MenuContext& c, int) {
       tools::PickDelay(c.console, c.settings.ByteDelay, "Byte");
       return Stay();
     }},
    {k::kF7Delay, kWrap, [](MenuContext& c, int) {
       tools::PickDelay(c.console, c.settings.F7Delay, " F7 ");
       return Stay();
     }},
    {k::kReadSave, kWrap, [](MenuContext& c, int) {
       tools::MidiReader(c.console, c.driver, CardOf(c.settings), c.settings.LoggedDrive,
                         c.settings.CurrentFile,
                         [&c](const std::string& file) { scan::MidiScan(c.console, file); });
       return Stay();
     }},
    {k::kCompareTree, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       tools::CompareHexFiles(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kCompareQuick, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       tools::CompareHexFiles(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kCompareEnter, kWrap, [](MenuContext& c, int) {
       tools::CompareHexFiles(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kInterpreter, kWrap, [](MenuContext& c, int) {
       tools::MidiInterpreter(c.console, c.driver, CardOf(c.settings));
       return Stay();
     }},
    {k::kScanTree, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       scan::MidiScan(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kScanQuick, kWrap, [](MenuContext& c, int key) {
       Pick(c, key, c.settings.CurrentFile);
       scan::MidiScan(c.console, c.settings.CurrentFile);
       return Stay();
     }},
    {k::kScanEnter, kWrap, [](MenuContext& c, int) {
       ScanNamed(c);
       return Stay();
     }},
    {k::kHexBinChart, kWrap, [](MenuContext& c, int) {
       scan::HexBinChart(c.console.screen(), c.console.input());
       return Stay();
     }},
    {k::kScanEdit, kWrap, [](MenuContext& c, int) {
       AppSettings& s = c.settings;
       scan::ScanEditContext edit{
           c.console, c.driver, c.printer, CardOf(s), s.LoggedDrive,
           [&c](char& drive, std::string& n) { files::QuickPick(c.console, drive, n); }};
       scan::ScanEdit(edit, s.ByteDelay, s.F7Delay, s.CurrentFile);
       return Stay();
     }},
};

}  // namespace

std::span<const MenuCommand> MenuCommands() { return kMenuCommands; }

const MenuCommand* FindMenuCommand(int item_key) {
  for (const MenuCommand& command : kMenuCommands) {
    if (command.item_key == item_key) return &command;
  }
  return nullptr;
}

MenuOutcome RunMenuCommand(MenuContext& c, int key) {
  const MenuCommand* command = FindMenuCommand(key);
  if (command == nullptr) return MenuOutcome::kStay;
  if (!command->wrapped) return command->run(c, key);
  MenuOutcome outcome = MenuOutcome::kStay;
  Wrapped(c, [&] { outcome = command->run(c, key); });
  return outcome;
}

}  // namespace vz::shell
