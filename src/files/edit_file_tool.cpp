// The Text Editor command.
#include "files/edit_file_tool.h"

#include "console/standard_colors.h"
#include "files/editor_help.h"
#include "files/editor_routines.h"
#include "pc/keys.h"
#include "toolkit/text_editor.h"

namespace vz::files {

namespace {

using toolkit::EditorCommand;

// The buffer the editor starts with; it grows to the file's size as it is read.
constexpr size_t kBufferBytes = 65521;

}  // namespace

void EditFileTool(console::Console& console, const std::string& name) {
  std::string& editor_file_name = console.editor_file_name;
  editor_file_name = name.substr(0, 79);
  pc::Machine& machine = console.machine();
  if (!machine.dos.PlainFileExists(editor_file_name)) return;
  editor_file_name = UpperName(editor_file_name);

  toolkit::Screen& screen = console.screen();
  const int rows = screen.Rows(), cols = screen.Cols();
  toolkit::TextEditor editor(console.kit, {1, 3, cols - 1, rows - 1}, console::StandardColors,
                             kBufferBytes);
  if (editor.status() != toolkit::component_status::kOk) {
    MessageOnClearedScreen(console, "Insufficient memory");
    return;
  }
  // The program's keys on top of the editor's own.
  toolkit::CommandTable& keys = editor.commands();
  keys.Bind(pc::keys::kCtrlF2, EditorCommand::kSaveExit);
  keys.Bind(pc::keys::kAltX, EditorCommand::kAbandon);
  keys.Bind(pc::keys::kF1, EditorCommand::kHelp);
  keys.Bind(pc::keys::kMouseBoth, EditorCommand::kHelp);

  // The frame is the whole screen: the text window leaves its last column and last row to the
  // scroll bars.
  editor.SetFrame({1, 1, cols, rows});
  toolkit::Screen::ScrollBarLook look;
  look.bar_char = 0xB0;
  look.slider_char = 0xB2;
  look.bar_attr = console::StandardColors.Attr(toolkit::ColorRole::kScrollBar, machine.video);
  look.slider_attr = console::StandardColors.Attr(toolkit::ColorRole::kSlider, machine.video);
  editor.SetScrollBars(true, true, look);
  editor.options().load_cut = true;
  editor.options().join_on_delete = true;
  // The routines go in before the file is read, so a file too large for memory is reported on
  // the message row.
  InstallEditorRoutines(console, editor, editor_file_name);

  if (editor.Load(editor_file_name) != pc::DosError::kNone) {
    MessageOnClearedScreen(console, "Error reading " + editor_file_name);
    console.input().ReadKeyOrButton();  // the line stays until it was read
  }
  editor.ClearFileNameChanged();

  editor.Draw();
  ClearMessageLine(console);
  machine.mouse.Show();
  for (bool leave = false; !leave;) {
    switch (editor.Run()) {
      case EditorCommand::kHelp:
        if (!EditorHelp(console)) {
          editor.Draw();
          ClearMessageLine(console);
        }
        break;
      case EditorCommand::kQuit:
      case EditorCommand::kAbandon:
        if (!editor.modified()) {
          leave = true;
          break;
        }
        switch (YesNoQuestion(console, "File modified. Save it?", true, false)) {
          case toolkit::YesNo::kYes:
            // A save that failed has said why; the text stays in the editor.
            leave = editor.Save() == pc::DosError::kNone;
            break;
          case toolkit::YesNo::kNo:
            leave = true;
            break;
          default:
            break;
        }
        break;
      case EditorCommand::kSaveExit:
        leave = true;
        break;
      default:
        break;
    }
  }
  machine.mouse.Hide();
  editor.Erase();
}

}  // namespace vz::files
