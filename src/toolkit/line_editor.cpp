// The one-line editor and single-character input.
#include "toolkit/line_editor.h"

#include <algorithm>

#include "pc/keys.h"
#include "toolkit/cursor_keeper.h"
#include "toolkit/modal_loop.h"

namespace vz::toolkit {

namespace keys = pc::keys;
using Cmd = LineEditCommand;

namespace {

bool IsPrintable(uint8_t ch) {
  return ch >= 0x20;
}

uint8_t Upper(uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch;
}

bool IsWordChar(char c) {
  return c != ' ';
}

}  // namespace

LineEditorColors LineEditorColors::From(const ColorSet& colors, const pc::Video& video) {
  return {colors.Attr(ColorRole::kPrompt, video), colors.Attr(ColorRole::kField, video),
          colors.Attr(ColorRole::kControlChar, video)};
}

LineEditor::LineEditor(Kit& kit, const LineEditorColors& colors) : kit_(kit), colors_(colors) {
  commands_.Bind(keys::kLeft, Cmd::kLeft);
  commands_.Bind(keys::Ctrl('S'), Cmd::kLeft);
  commands_.Bind(keys::kRight, Cmd::kRight);
  commands_.Bind(keys::Ctrl('D'), Cmd::kRight);
  commands_.Bind(keys::kHome, Cmd::kHome);
  commands_.Bind(keys::kEnd, Cmd::kEnd);
  commands_.Bind(keys::kCtrlLeft, Cmd::kWordLeft);
  commands_.Bind(keys::Ctrl('A'), Cmd::kWordLeft);
  commands_.Bind(keys::kCtrlRight, Cmd::kWordRight);
  commands_.Bind(keys::Ctrl('F'), Cmd::kWordRight);
  commands_.Bind(keys::kBackspace, Cmd::kBackspace);
  commands_.Bind(keys::kDel, Cmd::kDelete);
  commands_.Bind(keys::Ctrl('G'), Cmd::kDelete);
  commands_.Bind(keys::kCtrlEnd, Cmd::kDeleteToEnd);
  commands_.Bind(keys::Ctrl('K'), Cmd::kDeleteToEnd);
  commands_.Bind(keys::Ctrl('Y'), Cmd::kClear);
  commands_.Bind(keys::kIns, Cmd::kInsertToggle);
  commands_.Bind(keys::Ctrl('V'), Cmd::kInsertToggle);
  commands_.Bind(keys::Ctrl('R'), Cmd::kRestore);
  commands_.Bind(keys::Ctrl('P'), Cmd::kLiteral);
  commands_.Bind(keys::kEnter, Cmd::kAccept);
  commands_.Bind(keys::kEsc, Cmd::kCancel);
}

int LineEditor::FieldColumns(int max_length, int width) {
  return width >= max_length ? max_length + 1 : std::max(width, 1);
}

void LineEditor::Draw(int row, int field_col, int columns, const std::string& text, int cursor,
                      int& offset) {
  if (cursor < offset) offset = cursor;
  if (cursor - offset >= columns) offset = cursor - columns + 1;
  auto& screen = kit_.screen;
  screen.Fill(row, field_col, std::min(columns, screen.Cols() - field_col + 1), ' ', colors_.field);
  for (int i = 0; i < columns && offset + i < static_cast<int>(text.size()); ++i) {
    const auto ch = static_cast<uint8_t>(text[static_cast<size_t>(offset + i)]);
    if (ch < 0x20) {
      screen.FastWrite(std::string(1, static_cast<char>(ch + 0x40)), row, field_col + i,
                       colors_.control);
    } else {
      screen.FastWrite(std::string(1, static_cast<char>(ch)), row, field_col + i, colors_.field);
    }
  }
  const int cursor_col = std::min(field_col + cursor - offset, screen.Cols());
  kit_.machine.video.SetCursor(row - 1, cursor_col - 1);
}

LineEditCommand LineEditor::Read(std::string_view prompt, int row, int col, int max_length,
                                 int width, std::string& text) {
  CursorKeeper keep_cursor(kit_.machine.video);
  auto& screen = kit_.screen;
  max_length = std::max(max_length, 0);
  const int columns = FieldColumns(max_length, width);
  const int field_col = col + static_cast<int>(prompt.size());
  screen.FastWrite(prompt, row, col, colors_.prompt);

  const std::string proposal = text.substr(0, static_cast<size_t>(max_length));
  std::string edit = proposal;
  int cursor = options_.cursor_at_end ? static_cast<int>(edit.size()) : 0;
  int offset = 0;
  bool insert = options_.insert;
  bool first_key = true;
  last_user_command_ = CommandTable::kNone;

  const auto put_char = [&](uint8_t ch) {
    if (options_.upper_case) ch = Upper(ch);
    const auto at = static_cast<size_t>(cursor);
    if (insert || at >= edit.size()) {
      if (static_cast<int>(edit.size()) >= max_length) return false;
      edit.insert(at, 1, static_cast<char>(ch));
    } else {
      edit[at] = static_cast<char>(ch);
    }
    ++cursor;
    return true;
  };

  Cmd result = Cmd::kNone;
  const auto before_read = [&] {
    if (insert) {
      screen.NormalCursor();
    } else {
      screen.BlockCursor();
    }
    Draw(row, field_col, columns, edit, cursor, offset);
  };
  const auto apply = [&](const CommandTable::Result& read) {
    const auto command = static_cast<Cmd>(read.command);
    const uint8_t ch = keys::Char(read.key);
    const bool was_first = first_key;
    first_key = false;

    if (read.command == CommandTable::kNone) {
      if (read.prefix == 0 && IsPrintable(ch)) {
        if (was_first && options_.clear_on_first_char) {
          edit.clear();
          cursor = 0;
          offset = 0;
        }
        if (!put_char(ch)) ErrorBeep(kit_.machine);
      } else {
        ErrorBeep(kit_.machine);
      }
      return LoopStep::kContinue;
    }
    if (commands_.IsUserCommand(read.command)) {
      last_user_command_ = read.command;
      text = edit;
      result = Cmd::kNone;
      return LoopStep::kStop;
    }
    const int size = static_cast<int>(edit.size());
    switch (command) {
      case Cmd::kLeft:
        cursor = std::max(cursor - 1, 0);
        break;
      case Cmd::kRight:
        cursor = std::min(cursor + 1, size);
        break;
      case Cmd::kHome:
        cursor = 0;
        break;
      case Cmd::kEnd:
        cursor = size;
        break;
      case Cmd::kWordLeft:
        while (cursor > 0 && !IsWordChar(edit[static_cast<size_t>(cursor - 1)])) --cursor;
        while (cursor > 0 && IsWordChar(edit[static_cast<size_t>(cursor - 1)])) --cursor;
        break;
      case Cmd::kWordRight:
        while (cursor < size && IsWordChar(edit[static_cast<size_t>(cursor)])) ++cursor;
        while (cursor < size && !IsWordChar(edit[static_cast<size_t>(cursor)])) ++cursor;
        break;
      case Cmd::kBackspace:
        if (cursor > 0) {
          edit.erase(static_cast<size_t>(--cursor), 1);
        } else {
          ErrorBeep(kit_.machine);
        }
        break;
      case Cmd::kDelete:
        if (cursor < size) {
          edit.erase(static_cast<size_t>(cursor), 1);
        } else {
          ErrorBeep(kit_.machine);
        }
        break;
      case Cmd::kDeleteToEnd:
        edit.erase(static_cast<size_t>(cursor));
        break;
      case Cmd::kClear:
        edit.clear();
        cursor = 0;
        break;
      case Cmd::kInsertToggle:
        insert = !insert;
        break;
      case Cmd::kRestore:
        edit = proposal;
        cursor = static_cast<int>(edit.size());
        break;
      case Cmd::kLiteral: {
        const uint8_t literal = keys::Char(kit_.input.ReadKey());
        if (literal == 0 || !put_char(literal)) ErrorBeep(kit_.machine);
        break;
      }
      case Cmd::kAccept: {
        if (options_.trim_blanks) {
          const auto first = edit.find_first_not_of(' ');
          edit = first == std::string::npos
                     ? std::string()
                     : edit.substr(first, edit.find_last_not_of(' ') - first + 1);
        }
        text = edit;
        result = Cmd::kAccept;
        return LoopStep::kStop;
      }
      case Cmd::kCancel:
        result = Cmd::kCancel;
        return LoopStep::kStop;
      case Cmd::kNone:
        break;
    }
    return LoopStep::kContinue;
  };
  // User commands end the edit like Enter, keeping the text: the step sees them itself.
  ModalLoop loop(kit_.input, commands_, ModalLoopOptions{.stop_on_user_command = false});
  loop.Run(apply, before_read);
  return result;
}

char ReadSingleChar(Kit& kit, const LineEditorColors& colors, std::string_view prompt, int row,
                    int col, std::string_view accepted, char proposal) {
  CursorKeeper keep_cursor(kit.machine.video);
  auto& screen = kit.screen;
  screen.FastWrite(prompt, row, col, colors.prompt);
  const int answer_col = col + static_cast<int>(prompt.size());
  const auto show = [&](char c) {
    screen.FastWrite(std::string(1, c), row, answer_col, colors.field);
    kit.machine.video.SetCursor(row - 1, std::min(answer_col, screen.Cols()) - 1);
  };
  show(proposal);
  screen.NormalCursor();
  for (;;) {
    const uint16_t key = kit.input.ReadKey();
    if (key == keys::kEsc) return kEscape;
    if (key == keys::kEnter && proposal != 0) return proposal;
    const char ch = static_cast<char>(Upper(keys::Char(key)));
    if (ch != 0 && accepted.find(ch) != std::string_view::npos) {
      show(ch);
      return ch;
    }
    ErrorBeep(kit.machine);
  }
}

}  // namespace vz::toolkit
