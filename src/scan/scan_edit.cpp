// ScanEdit: the HEX-line editor and its block commands.
#include "scan/scan_edit.h"

#include <algorithm>

#include "console/standard_colors.h"
#include "files/editor_help.h"
#include "files/editor_routines.h"
#include "pc/keys.h"
#include "toolkit/screen.h"

namespace vz::scan {

namespace {

namespace keys = pc::keys;
using toolkit::EditorCommand;

constexpr size_t kBufferBytes = 65521;
constexpr toolkit::Rect kTextWindow{16, 6, 63, 21};
constexpr toolkit::Rect kEditorFrame{15, 5, 65, 22};
constexpr toolkit::Rect kOuterFrame{14, 4, 65, 23};
constexpr uint8_t kLegendAttr = 0x2E;
constexpr uint8_t kOuterAttr = 0x20;
constexpr char kCtrlZ = 0x1A;

// The legend stands on the row two above the bottom, except where that row is the outer
// frame's bottom edge (25 rows): there it goes on the row below the frame, whole.
int LegendRow(int rows) {
  return std::max(rows - 2, kOuterFrame.bottom + 1);
}

void DrawSurroundings(console::Console& console) {
  toolkit::Screen& screen = console.screen();
  screen.FastCenter(kScanEditLegend, LegendRow(screen.Rows()), kLegendAttr);
  screen.Box(kOuterFrame, toolkit::frames::kSingle, kOuterAttr, " MoxScanEdit ", kOuterAttr);
}

// The question before leaving with changes: true to leave (saved, or not wanted), false to
// go on editing.
bool MayLeave(console::Console& console, toolkit::TextEditor& editor) {
  if (!editor.modified()) return true;
  switch (files::YesNoQuestion(console, "File modified. Save it?", true, false)) {
    case toolkit::YesNo::kYes:
      return editor.Save() == pc::DosError::kNone;
    case toolkit::YesNo::kNo:
      return true;
    default:
      return false;
  }
}

bool IsConsoleName(const std::string& name) {
  const size_t cut = name.find_last_of("\\:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (const size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
  for (char& c : base) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  return base == "CON";
}

}  // namespace

void BlockBulkDump(ScanEditContext& context, toolkit::TextEditor& editor, int16_t& byte_delay,
                   int16_t& f7_delay, const std::string& proposed_name) {
  console::Console& console = context.console;
  if (!editor.BlockMarked()) {
    files::EditorMessage(console, "No block defined");
    return;
  }
  std::string name = proposed_name;
  if (!files::FileNameQuestion(console, "File to write to: ", "", 79, false, true, name)) return;
  if (IsConsoleName(name)) {
    files::EditorMessage(console, "Cannot write file to screen");
    return;
  }
  // The block goes into a file beside the target and replaces it only when complete, so a
  // failing write never leaves a half block under the name BulkDump is about to send.
  pc::Dos& dos = console.machine().dos;
  const std::string beside = name + ".$$$";
  uint16_t handle = 0;
  if (dos.Create(beside, handle) != pc::DosError::kNone) {
    files::EditorMessage(console, "Unable to open file");
    return;
  }
  const std::string block = editor.BlockText() + kCtrlZ;
  size_t done = 0;
  const bool written =
      dos.Write(handle, block.data(), block.size(), done) == pc::DosError::kNone &&
      done == block.size();
  const bool closed = dos.Close(handle) == pc::DosError::kNone;
  bool placed = written && closed;
  if (placed && dos.PlainFileExists(name)) placed = dos.Erase(name) == pc::DosError::kNone;
  if (placed) placed = dos.Rename(beside, name) == pc::DosError::kNone;
  if (!placed) {
    dos.Erase(beside);
    files::EditorMessage(console, !written ? "Error writing to file"
                                  : !closed ? "Error closing file"
                                            : "Unable to open file");
    return;  // nothing is sent that is not the whole block
  }
  toolkit::Screen& screen = console.screen();
  screen.FillRect(kTextWindow, ' ', editor.colors().text);
  tools::BulkDump(console, context.driver, context.card, context.logged_drive, name, f7_delay,
                  byte_delay, context.quick_pick);
}

void ScanEdit(ScanEditContext& context, int16_t& byte_delay, int16_t& f7_delay,
              const std::string& file_name) {
  console::Console& console = context.console;
  std::string& editor_file_name = console.editor_file_name;
  editor_file_name = file_name.substr(0, 79);
  pc::Machine& machine = console.machine();
  if (!machine.dos.PlainFileExists(editor_file_name)) return;
  editor_file_name = files::UpperName(editor_file_name);

  toolkit::TextEditor editor(console.kit, kTextWindow, console::StandardColors, kBufferBytes);
  toolkit::CommandTable& table = editor.commands();
  table.Bind(keys::kCtrlF2, EditorCommand::kSaveExit);
  table.Bind(keys::kAltX, EditorCommand::kAbandon);
  table.Bind(keys::kF1, EditorCommand::kHelp);
  table.Bind(keys::kMouseBoth, EditorCommand::kHelp);
  const int write_block = table.AddUserCommand(keys::kF4);
  const int bulk_dump = table.AddUserCommand(keys::kF5);
  const int print_block = table.AddUserCommand(keys::kF6);
  if (editor.status() != toolkit::component_status::kOk) {
    files::MessageOnClearedScreen(console, "Insufficient memory");
    return;
  }
  editor.SetFrame(kEditorFrame);
  toolkit::Screen::ScrollBarLook look;
  look.bar_char = 0xB0;
  look.slider_char = 0xB2;
  look.bar_attr = console::StandardColors.Attr(toolkit::ColorRole::kScrollBar, machine.video);
  look.slider_attr = console::StandardColors.Attr(toolkit::ColorRole::kSlider, machine.video);
  editor.SetScrollBars(true, false, look);
  DrawSurroundings(console);
  editor.options().load_cut = true;
  editor.options().join_on_delete = true;
  files::InstallEditorRoutines(console, editor, editor_file_name);
  files::PrinterOutput& printer = context.printer;
  editor.routines().print = [&printer](std::string_view bytes) {
    const bool ok = printer.Write(bytes);
    printer.Flush();
    return ok;
  };
  if (editor.Load(editor_file_name) != pc::DosError::kNone) {
    files::MessageOnClearedScreen(console, "Error reading " + editor_file_name);
    console.input().ReadKeyOrButton();  // the line stays until it was read
    console.screen().ClearScreen();
    DrawSurroundings(console);
  }
  editor.ClearFileNameChanged();
  editor.Draw();
  files::ClearMessageLine(console);
  machine.mouse.Show();

  const auto redraw = [&] {
    DrawSurroundings(console);
    editor.Draw();
    files::ClearMessageLine(console);
  };
  for (bool leave = false; !leave;) {
    const EditorCommand command = editor.Run();
    const int user = command == EditorCommand::kNone ? editor.last_user_command() : 0;
    if (command == EditorCommand::kHelp || user == bulk_dump) {
      // Both need the screen kept; when it cannot be, ask before leaving instead of losing
      // the changes.
      toolkit::SavedScreen saved(console.screen());
      if (!saved.ok()) {
        leave = MayLeave(console, editor);
        if (!leave) redraw();
        continue;
      }
      if (command == EditorCommand::kHelp) {
        files::EditorHelp(console);
      } else {
        BlockBulkDump(context, editor, byte_delay, f7_delay, kBlockDumpName);
      }
      saved.Restore();
      continue;
    }
    if (user == print_block) {
      editor.PrintBlock();
    } else if (user == write_block) {
      if (!editor.BlockMarked()) {
        files::EditorMessage(console, "No block defined");
        continue;
      }
      std::string name;
      if (files::FileNameQuestion(console, "File to write to: ", "", 79, false, true, name) &&
          !name.empty()) {
        editor.WriteBlock(name, true);
      }
    } else if (command == EditorCommand::kQuit || command == EditorCommand::kAbandon) {
      leave = MayLeave(console, editor);
    } else if (command == EditorCommand::kSaveExit) {
      leave = true;
    }
  }
  machine.mouse.Hide();
  editor.Erase();
}

}  // namespace vz::scan
