// The editor's and browser's routines on the message row and the status row.
#include "files/editor_routines.h"

#include <algorithm>
#include <cctype>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "toolkit/cursor_keeper.h"
#include "toolkit/line_editor.h"

namespace vz::files {

namespace {

constexpr std::string_view kStatusTemplate =
    "               Line:       Col:           /       Insert Fixed Indent Wrap Save ";
static_assert(kStatusTemplate.size() == 80);

toolkit::LineEditorColors QuestionColors(console::Console& console) {
  return toolkit::LineEditorColors::From(console::StandardColors, console.machine().video);
}

void Put(std::string& line, size_t col1, std::string_view text) {
  for (size_t i = 0; i < text.size() && col1 - 1 + i < line.size(); ++i)
    line[col1 - 1 + i] = text[i];
}

// Capacities beyond seven digits are shown in kilobytes, so the field keeps its width.
std::string CapacityText(size_t capacity) {
  if (capacity <= 9'999'999) return std::to_string(capacity);
  return std::to_string(capacity / 1024) + "K";
}

}  // namespace

uint8_t MessageLineAttr(console::Console& console) {
  return console::StandardColors.Attr(toolkit::ColorRole::kMessageLine, console.machine().video);
}

uint8_t StatusLineAttr(console::Console& console) {
  return console::StandardColors.Attr(toolkit::ColorRole::kStatusLine, console.machine().video);
}

void ClearMessageLine(console::Console& console) {
  console.screen().Fill(kMessageRow, 1, 80, ' ', MessageLineAttr(console));
}

void EditorMessage(console::Console& console, std::string_view text) {
  pc::Video& video = console.machine().video;
  {
    toolkit::CursorKeeper keep(video);
    ClearMessageLine(console);
    console.screen().NormalCursor();
    const std::string line = " " + std::string(text) + ". press a key...";
    console.screen().FastWrite(line, kMessageRow, 1, MessageLineAttr(console));
    video.SetCursor(kMessageRow - 1, std::min(79, static_cast<int>(line.size()) + 1));
    console.input().ReadKeyOrButton();
    ClearMessageLine(console);
  }
}

void BrowserMessage(console::Console& console, std::string_view text) {
  pc::Video& video = console.machine().video;
  toolkit::CursorKeeper keep(video);
  ClearMessageLine(console);
  const std::string line = " " + std::string(text) + ". Press any key...";
  console.screen().FastWrite(line, kMessageRow, 1, MessageLineAttr(console));
  console.screen().NormalCursor();
  video.SetCursor(kMessageRow - 1, std::min(79, static_cast<int>(line.size())));
  console.input().ReadKeyOrButton();
}

void MessageOnClearedScreen(console::Console& console, std::string_view text) {
  toolkit::Screen& screen = console.screen();
  screen.FullWindow();
  screen.SetTextAttr(0x07);
  screen.ClearScreen();
  screen.WriteLine(text);
}

bool TextQuestion(console::Console& console, std::string_view prompt, int field_length,
                  bool clear_on_first_char, bool upper_case, std::string& text) {
  ClearMessageLine(console);
  toolkit::LineEditor editor(console.kit, QuestionColors(console));
  editor.options().clear_on_first_char = clear_on_first_char;
  editor.options().upper_case = upper_case;
  const std::string shown = " " + std::string(prompt);
  const int prompt_length = static_cast<int>(shown.size());
  const int width = prompt_length + field_length > 80 ? 79 - prompt_length : field_length;
  const toolkit::LineEditCommand ended =
      editor.Read(shown, kMessageRow, 1, field_length, std::max(1, width), text);
  ClearMessageLine(console);
  return ended != toolkit::LineEditCommand::kCancel;
}

toolkit::YesNo YesNoQuestion(console::Console& console, std::string_view prompt, bool yes,
                             bool all_quit) {
  ClearMessageLine(console);
  std::string shown(prompt);
  if (all_quit) shown += " (Y/N/A/Q)";
  const char answer =
      toolkit::ReadSingleChar(console.kit, QuestionColors(console), shown, kMessageRow, 1,
                              all_quit ? "YNAQ" : "YN", yes ? 'Y' : 'N');
  ClearMessageLine(console);
  switch (answer) {
    case 'Y':
      return toolkit::YesNo::kYes;
    case 'N':
      return toolkit::YesNo::kNo;
    case 'A':
      return toolkit::YesNo::kAll;
    default:
      return toolkit::YesNo::kQuit;
  }
}

bool FileNameQuestion(console::Console& console, std::string_view prompt, std::string_view,
                      int field_length, bool must_exist, bool confirm_overwrite,
                      std::string& name) {
  if (!TextQuestion(console, prompt, field_length, true, true, name)) return false;
  pc::Dos& dos = console.machine().dos;
  if (confirm_overwrite) {
    if (!dos.PlainFileExists(name)) return true;
    return YesNoQuestion(console, "file exists, overwrite ?", false, false) == toolkit::YesNo::kYes;
  }
  if (must_exist && !dos.PlainFileExists(name)) {
    EditorMessage(console, "file not found!");
    return false;
  }
  return true;
}

void ShowPrefix(console::Console& console, bool pending, uint16_t prefix) {
  std::string two = "  ";
  if (pending) {
    const uint8_t ch = pc::keys::Char(prefix);
    if (ch >= 1 && ch <= 26) {
      two = {'^', static_cast<char>(ch + 64)};
    } else {
      two = "+ ";
    }
  }
  console.screen().FastWrite(two, kMessageRow, 1, MessageLineAttr(console));
}

void PrefixIndicator(void* console, bool pending, uint16_t prefix) {
  ShowPrefix(*static_cast<console::Console*>(console), pending, prefix);
}

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string EditorStatusLine(const toolkit::EditorStatus& s, std::string_view file_name) {
  std::string line(kStatusTemplate);
  Put(line, 2, file_name);
  Put(line, 22, std::to_string(s.line));
  Put(line, 33, std::to_string(s.column));
  const std::string bytes = std::to_string(s.bytes);
  Put(line, bytes.size() > 42 ? 1 : 43 - bytes.size(), bytes);
  Put(line, 43, "/");
  Put(line, 44, CapacityText(s.capacity));
  Put(line, 51, s.insert ? "Insert" : " Over ");
  Put(line, 58, s.smart_tabs ? "Smart " : "Fixed ");
  Put(line, 64, s.auto_indent ? "Indent" : "      ");
  Put(line, 71, s.word_wrap ? "Wrap" : "    ");
  Put(line, 76, s.modified ? "Save" : "    ");
  line.resize(80, ' ');
  return line;
}

void WriteEditorStatus(console::Console& console, toolkit::TextEditor& editor,
                       std::string& editor_file_name) {
  if (editor.file_name_changed()) {
    editor_file_name = UpperName(editor.file_name()).substr(0, 79);
    editor.ClearFileNameChanged();
  }
  const std::string line = EditorStatusLine(editor.Status(), editor_file_name);
  pc::Mouse& mouse = console.machine().mouse;
  const bool shown = mouse.visible();
  if (shown) mouse.Hide();
  console.screen().FastWrite(line, kStatusRow, 1, StatusLineAttr(console));
  if (shown) mouse.Show();
}

void InstallEditorRoutines(console::Console& console, toolkit::TextEditor& editor,
                           std::string& editor_file_name) {
  toolkit::EditorRoutines& r = editor.routines();
  r.status = [&console, &editor_file_name](toolkit::TextEditor& e) {
    WriteEditorStatus(console, e, editor_file_name);
  };
  r.message = [&console](std::string_view text) { EditorMessage(console, text); };
  r.text = [&console](std::string_view prompt, int length, bool clear, bool upper,
                      std::string& text) {
    return TextQuestion(console, prompt, length, clear, upper, text);
  };
  r.yes_no = [&console](std::string_view prompt, bool yes, bool all_quit) {
    return YesNoQuestion(console, prompt, yes, all_quit);
  };
  r.file_name = [&console](std::string_view prompt, std::string_view ext, int length,
                           bool must_exist, bool confirm, std::string& name) {
    return FileNameQuestion(console, prompt, ext, length, must_exist, confirm, name);
  };
  editor.commands().SetPrefixIndicator(&PrefixIndicator, &console);
}

}  // namespace vz::files
