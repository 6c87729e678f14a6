// The one-line editor (a prompt and a field that scrolls sideways) and single-character input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/color_set.h"
#include "toolkit/command_table.h"
#include "toolkit/kit.h"

namespace vz::toolkit {

struct LineEditorColors {
  uint8_t prompt;   // the prompt text
  uint8_t field;    // the field's characters and its empty cells
  uint8_t control;  // control characters in the field, shown as their letters (^A as A)
  // Pairs 8, 11 and 2 of a colour set, picked for this display.
  static LineEditorColors From(const ColorSet& colors, const pc::Video& video);
};

struct LineEditorOptions {
  bool insert = true;               // insert mode at the start (Ins toggles)
  bool clear_on_first_char = true;  // a printable first key replaces the proposed text
  bool upper_case = false;          // typed letters become capitals
  bool trim_blanks = true;          // leading and trailing blanks leave an accepted text
  bool cursor_at_end = true;        // the cursor starts after the text (else on its start)
};

enum class LineEditCommand : int {
  kNone = 0,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kBackspace,
  kDelete,
  kDeleteToEnd,   // ^K: from the cursor to the end
  kClear,         // ^Y: the whole text
  kInsertToggle,  // Ins, ^V
  kRestore,       // ^R: the proposed text again
  kLiteral,       // ^P: the next key's character goes in as it is (control characters)
  kAccept,        // Enter
  kCancel,        // Esc
};

class LineEditor {
 public:
  LineEditor(Kit& kit, const LineEditorColors& colors);

  LineEditorOptions& options() { return options_; }
  // The editor's keys; a program may add its own (a user command ends the edit like Enter,
  // and Read returns kNone with the command in last_user_command()).
  CommandTable& commands() { return commands_; }

  // Draws the prompt at (row, col) and the field right after it, and edits text until Enter or
  // Esc. The field is max_length + 1 columns wide when width >= max_length, otherwise width
  // columns, scrolling sideways. Enter leaves the edited text in text and returns kAccept;
  // Esc leaves text exactly as it was and returns kCancel. Keys that mean nothing beep.
  LineEditCommand Read(std::string_view prompt, int row, int col, int max_length, int width,
                       std::string& text);
  int last_user_command() const { return last_user_command_; }

  // Field width for a maximum length and a requested width (the rule above).
  static int FieldColumns(int max_length, int width);

 private:
  void Draw(int row, int field_col, int columns, const std::string& text, int cursor, int& offset);
  Kit& kit_;
  LineEditorColors colors_;
  LineEditorOptions options_;
  CommandTable commands_;
  int last_user_command_ = CommandTable::kNone;
};

// Single-character input: draws the prompt at (row, col) in colors.prompt and the proposed
// answer after it in colors.field, and waits for a key whose character (upper-cased) is one of
// accepted. Enter takes the proposal, Esc returns 27 (kEscape). Other keys beep. The prompt
// stays on the screen.
constexpr char kEscape = 27;
char ReadSingleChar(Kit& kit, const LineEditorColors& colors, std::string_view prompt, int row,
                    int col, std::string_view accepted, char proposal);

}  // namespace vz::toolkit
