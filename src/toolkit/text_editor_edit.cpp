// The text editor: changing the text (with undo and redo), cursor movement and typing.
#include <algorithm>

#include "pc/keys.h"
#include "toolkit/text_editor.h"

namespace vz::toolkit {

using Cmd = EditorCommand;

namespace {

// The same rule as in the blocks file, written with explicit ASCII ranges rather than <cctype>, so
// it does not depend on the locale.
bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
         u >= 0x80;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Positions at or before a change stay; those after it move with the text.
void Adjust(size_t& p, size_t pos, size_t removed, size_t inserted) {
  // Unset positions (npos) stay unset, and positions inside the removed range collapse to pos. For
  // example, with pos 10, 4 removed and 2 inserted, 20 becomes 18, 12 becomes 10, and 10 stays.
  if (p == TextBuffer::npos || p <= pos) return;
  if (p >= pos + removed) {
    p = p - removed + inserted;
  } else {
    p = pos;
  }
}

}  // namespace

// With no LF but some CR, CR is the buffer's line end; otherwise LF is. newline_, what Enter
// inserts, follows the first LF: "\n" when that LF is bare, "\r\n" after a CR, and "\r\n" also
// when the text has no line ends at all. For example, "a\nb" gives "\n".
void TextEditor::SetText(std::string_view text) {
  char eol = '\n';
  if (text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos) {
    eol = '\r';
  }
  buffer_.Assign(text, eol);
  const size_t lf = text.find('\n');
  newline_ = eol == '\r'                                                           ? "\r"
             : (lf != std::string_view::npos && (lf == 0 || text[lf - 1] != '\r')) ? "\n"
                                                                                   : "\r\n";
  // Every position is reset and the history cleared. version_ equal to saved_version_ makes the
  // new text count as unmodified.
  cursor_ = 0;
  cur_line_ = 1;
  top_ = 0;
  top_line_ = 1;
  left_col_ = 0;
  want_col_ = 0;
  prev_position_ = 0;
  block_begin_ = block_end_ = TextBuffer::npos;
  markers_.fill(TextBuffer::npos);
  undo_.clear();
  redo_.clear();
  version_ = saved_version_ = 0;
  snapshot_line_ = 0;
}

bool TextEditor::Replace(size_t pos, size_t count, std::string_view text, bool record) {
  // pos and count are clamped into the text. count ≤ size, so the size test below cannot
  // underflow.
  pos = std::min(pos, buffer_.size());
  count = std::min(count, buffer_.size() - pos);
  if (buffer_.size() - count + text.size() > options_.max_bytes) {
    Message("Text buffer full");
    return false;
  }
  const std::string removed = buffer_.Text(pos, count);
  const size_t before = cursor_;
  buffer_.Erase(pos, count);
  // If the insertion fails, the removed bytes are put back and nothing is adjusted or recorded.
  if (!buffer_.Insert(pos, text)) {
    buffer_.Insert(pos, removed);
    Message("Not enough memory");
    return false;
  }
  // cursor_before is taken before this adjustment and cursor_after after it, so undo and redo can
  // return the cursor either way.
  AdjustAfter(pos, count, removed, text.size());
  if (record) {
    // A new recorded edit drops the redo list. version_ takes the edit's id; ids only grow, so
    // modified() is false only at the saved point.
    redo_.clear();
    Edit edit{pos, removed, std::string(text), before, cursor_, next_id_++, group_};
    undo_.push_back(std::move(edit));
    version_ = undo_.back().id;
  }
  return true;
}

void TextEditor::AdjustAfter(size_t pos, size_t removed, std::string_view removed_text,
                             size_t inserted) {
  // Line numbers are kept by counting line ends. Removed ones come from the removed text; inserted
  // ones are counted in the buffer, which already holds the new text.
  const size_t removed_eols =
      static_cast<size_t>(std::count(removed_text.begin(), removed_text.end(), buffer_.eol()));
  const size_t inserted_eols = buffer_.CountEols(pos, pos + inserted);
  // Cursor and top of the view keep their line numbers in step.
  const auto move = [&](size_t& p, size_t& line) {
    if (p <= pos) return;
    if (p >= pos + removed) {
      p = p - removed + inserted;
      // Unsigned arithmetic: a wrap in the middle cancels out whenever the true line number is not
      // negative.
      line = line + inserted_eols - removed_eols;
    } else {
      const size_t cut = p - pos;
      line -= static_cast<size_t>(std::count(
          removed_text.begin(), removed_text.begin() + static_cast<long>(cut), buffer_.eol()));
      p = pos;
    }
  };
  move(cursor_, cur_line_);
  move(top_, top_line_);
  // A change can leave the top in the middle of a line, for example when a line end before it was
  // removed, so it is moved back to its line's start.
  top_ = buffer_.LineStart(top_);
  Adjust(block_begin_, pos, removed, inserted);
  Adjust(block_end_, pos, removed, inserted);
  Adjust(prev_position_, pos, removed, inserted);
  for (auto& m : markers_) Adjust(m, pos, removed, inserted);
}

void TextEditor::Undo() {
  if (undo_.empty()) {
    Message("Nothing to undo");
    return;
  }
  // Takes back the whole last group, newest edit first. Each undone edit moves to redo, and the
  // cursor ends where the group's oldest edit found it.
  const uint64_t group = undo_.back().group;
  while (!undo_.empty() && undo_.back().group == group) {
    Edit edit = std::move(undo_.back());
    undo_.pop_back();
    buffer_.Erase(edit.pos, edit.inserted.size());
    buffer_.Insert(edit.pos, edit.removed);
    // The roles are swapped here: the inserted text is what goes away.
    AdjustAfter(edit.pos, edit.inserted.size(), edit.inserted, edit.removed.size());
    SetCursor(edit.cursor_before);
    redo_.push_back(std::move(edit));
  }
  // After undoing everything, version_ 0 matches the saved_version_ that SetText sets, so the text
  // counts as unmodified.
  version_ = undo_.empty() ? 0 : undo_.back().id;
}

void TextEditor::Redo() {
  if (redo_.empty()) {
    Message("Nothing to redo");
    return;
  }
  // Undo pushed the group newest first, so redo pops the oldest first and replays the edits in
  // their original order. The cursor ends after each edit's inserted text.
  const uint64_t group = redo_.back().group;
  while (!redo_.empty() && redo_.back().group == group) {
    Edit edit = std::move(redo_.back());
    redo_.pop_back();
    buffer_.Erase(edit.pos, edit.removed.size());
    buffer_.Insert(edit.pos, edit.inserted);
    AdjustAfter(edit.pos, edit.removed.size(), edit.removed, edit.inserted.size());
    SetCursor(edit.pos + edit.inserted.size());
    version_ = edit.id;
    undo_.push_back(std::move(edit));
  }
}

void TextEditor::SnapshotLine() {
  // Only the first edit on a line takes a snapshot, so later edits keep the line as it was before
  // editing began there. Lines are told apart by number; SetText resets the number to 0, which no
  // line has.
  if (snapshot_line_ == cur_line_) return;
  const size_t start = buffer_.LineStart(cursor_);
  line_snapshot_ = buffer_.Text(start, buffer_.LineTextEnd(start) - start);
  snapshot_line_ = cur_line_;
}

void TextEditor::RestoreLine() {
  // Works only while the cursor is still on the snapshot's line number. It replaces the line's
  // text but not its line end, keeps the display column, and is recorded, so it can be undone.
  if (snapshot_line_ != cur_line_) return;
  const size_t start = buffer_.LineStart(cursor_);
  const size_t col = ColumnOf(cursor_);
  Replace(start, buffer_.LineTextEnd(start) - start, line_snapshot_);
  SetCursor(PosAtColumn(buffer_.LineStart(cursor_), col));
}

void TextEditor::TypeChar(uint8_t ch) {
  SnapshotLine();
  // Typing runs one undo step until another command comes.
  if (!typing_) NewGroup();
  typing_ = true;
  const char c = static_cast<char>(ch);
  const size_t end = buffer_.LineTextEnd(cursor_);
  // Overwrite replaces a byte only before the line end, so at the end of a line it adds text
  // instead of eating the line break.
  const size_t over = (!options_.insert && cursor_ < end) ? 1 : 0;
  if (!Replace(cursor_, over, std::string_view(&c, 1))) return;
  SetCursor(cursor_ + 1);
  if (options_.word_wrap) WrapIfNeeded();
}

// Word wrap: when the cursor's line runs past the right margin, it breaks at the last blank
// within the margin and what is beyond goes to the start of the next line of the paragraph
// (a following line that is not empty and starts at the paragraph's indent), which may run
// over in turn: typing anywhere in a paragraph keeps it within the margin, as reformatting
// it would. One long word is left as it stands. The line's end is carried along rather than
// looked for again, so a line of a megabyte costs one pass over it.
void TextEditor::WrapIfNeeded() {
  // Tabs advance the column to the next multiple of the tab size. The margin is at least 2.
  const size_t margin = static_cast<size_t>(std::max(2, options_.right_margin));
  const size_t tab = static_cast<size_t>(std::max(1, options_.tab_size));
  size_t start = buffer_.LineStart(cursor_);
  size_t end = buffer_.LineTextEnd(start);
  std::string indent;
  // The indent is used only with auto-indent. It is what each new line gets and what a following
  // line must start with to count as part of the paragraph.
  if (options_.auto_indent) {
    for (size_t p = start; p < end && IsBlank(buffer_.At(p)); ++p) indent += buffer_.At(p);
  }
  // The cursor is followed through each edit in this local copy and set once at the end.
  size_t cursor = cursor_;
  for (;;) {
    // The first position past the margin, or the line's end when it fits.
    size_t over = start;
    for (size_t col = 0; over < end; ++over) {
      // For example, with margin 10 and tab 8, "\tabc" gives the tab column 8, a 9, b 10 and c 11,
      // so over stops at c.
      col = buffer_.At(over) == '\t' ? (col / tab + 1) * tab : col + 1;
      if (col > margin) break;
    }
    if (over >= end) break;
    size_t first = start;  // the line's first word
    while (first < end && IsBlank(buffer_.At(first))) ++first;
    size_t cut = over;
    while (cut > first && !IsBlank(buffer_.At(cut))) --cut;
    if (cut <= first) break;  // one long word: leave it
    size_t word = cut;
    while (word < end && IsBlank(buffer_.At(word))) ++word;
    // Blanks before the break are trimmed as well, so the line ends with no trailing blanks. The
    // blanks after it, up to word, are dropped.
    size_t blanks_from = cut;
    while (blanks_from > first && IsBlank(buffer_.At(blanks_from - 1))) --blanks_from;
    const std::string line_break = newline_ + indent;
    if (!Replace(blanks_from, word - blanks_from, line_break)) break;
    const size_t next_start = blanks_from + newline_.size();
    // A cursor at or beyond the next word shifts by the change in length. A cursor among the
    // removed blanks moves to the start of the new line's text.
    if (cursor >= word) {
      cursor = cursor - (word - blanks_from) + line_break.size();
    } else if (cursor > blanks_from) {
      cursor = next_start + indent.size();  // a blank typed at the margin: on to the next line
    }
    // Nothing but blanks followed the break, so the new line is empty and there is nothing to
    // carry on.
    const bool overflow_empty = word == end;
    end = end - (word - blanks_from) + line_break.size();
    start = next_start;
    if (overflow_empty) break;
    if (buffer_.LineEnd(end) >= buffer_.size()) continue;  // the text's last line
    // The next line joins the words carried over when it belongs to the paragraph; the line
    // they are on now is looked at again either way (it may run over itself).
    const size_t next = buffer_.NextLine(end);
    const size_t next_end = buffer_.LineTextEnd(next);
    size_t text = next;
    while (text < next_end && IsBlank(buffer_.At(text))) ++text;
    if (text == next_end || buffer_.Text(next, text - next) != indent) continue;
    // The line end and the next line's indent become one space, so the carried words run into that
    // line's text. For example, with end 50, next 52, text 54 and next_end 60, 4 bytes become 1
    // and end becomes 57.
    if (!Replace(end, text - end, " ")) break;
    end = next_end - (text - end) + 1;
  }
  SetCursor(cursor);
}

// move true is Enter: the cursor goes to the new line, after the copied indent. false inserts a
// line and leaves the cursor before the break. Only blanks before the cursor are copied as indent.
void TextEditor::NewLine(bool move) {
  SnapshotLine();
  std::string text = newline_;
  if (options_.auto_indent && move) {
    const size_t start = buffer_.LineStart(cursor_);
    for (size_t p = start; p < cursor_ && IsBlank(buffer_.At(p)); ++p) text += buffer_.At(p);
  }
  const size_t at = cursor_;
  if (!Replace(at, 0, text)) return;
  SetCursor(move ? at + text.size() : at);
}

void TextEditor::InsertTab() {
  SnapshotLine();
  const size_t col = ColumnOf(cursor_);
  // The next tab stop after the cursor's column. For example, with tab 8, column 5 gives 8 and
  // column 8 gives 16.
  size_t target = (col / static_cast<size_t>(std::max(1, options_.tab_size)) + 1) *
                  static_cast<size_t>(std::max(1, options_.tab_size));
  if (options_.smart_tabs && cur_line_ > 1) {
    // To the start of the next word of the line above.
    const size_t above = buffer_.PrevLine(buffer_.LineStart(cursor_));
    const size_t end = buffer_.LineTextEnd(above);
    // Starts from the same display column on the line above, skips the rest of a word there, then
    // the blanks. When no word follows, the plain tab stop stays.
    size_t p = PosAtColumn(above, col);
    while (p < end && !IsBlank(buffer_.At(p))) ++p;
    while (p < end && IsBlank(buffer_.At(p))) ++p;
    if (p < end) target = ColumnOf(p);
  }
  // Overwrite mode only moves the cursor. Insert mode adds spaces, never a tab byte.
  if (!options_.insert) {
    SetCursor(PosAtColumn(buffer_.LineStart(cursor_), target));
    return;
  }
  const std::string blanks(target - col, ' ');
  if (Replace(cursor_, 0, blanks)) SetCursor(cursor_ + blanks.size());
}

void TextEditor::DeleteChar() {
  SnapshotLine();
  const size_t end = buffer_.LineTextEnd(cursor_);
  if (cursor_ < end) {
    Replace(cursor_, 1, "");
  } else if (options_.join_on_delete && end < buffer_.size()) {
    Replace(cursor_, buffer_.NextLine(cursor_) - cursor_, "");
  }
  SetCursor(cursor_);
}

void TextEditor::Backspace() {
  SnapshotLine();
  if (cursor_ == 0) return;
  const size_t start = buffer_.LineStart(cursor_);
  if (cursor_ > start) {
    Replace(cursor_ - 1, 1, "");
    SetCursor(cursor_);
    return;
  }
  // start - 1 lies in the previous line's line end, so everything from that line's text end to
  // start goes at once, whether one byte or two.
  const size_t prev_end = buffer_.LineTextEnd(start - 1);
  Replace(prev_end, start - prev_end, "");
  SetCursor(prev_end);
}

void TextEditor::DeleteWord() {
  SnapshotLine();
  const size_t end = buffer_.LineTextEnd(cursor_);
  // At a line end, the next line is joined whatever join_on_delete says.
  if (cursor_ >= end) {
    if (end < buffer_.size()) Replace(cursor_, buffer_.NextLine(cursor_) - cursor_, "");
    SetCursor(cursor_);
    return;
  }
  size_t p = cursor_;
  // Removes a run of word characters, or a single other non-blank byte, then the blanks after it
  // on the same line. For example, "foo  bar" with the cursor at 0 loses "foo  ".
  if (IsWordChar(buffer_.At(p))) {
    while (p < end && IsWordChar(buffer_.At(p))) ++p;
  } else if (!IsBlank(buffer_.At(p))) {
    ++p;
  }
  while (p < end && IsBlank(buffer_.At(p))) ++p;
  Replace(cursor_, p - cursor_, "");
  SetCursor(cursor_);
}

void TextEditor::JumpTo(size_t pos) {
  // The old position is remembered so kPrevPosition can come back to it.
  RememberPosition();
  SetCursor(pos);
}

bool TextEditor::Movement(EditorCommand command) {
  // A page is one line less than the window, so one line stays in view; it is at least 1.
  const long page = std::max(1, Rows() - 1);
  switch (command) {
    case Cmd::kUp:
      MoveLines(-1);
      break;
    case Cmd::kDown:
      MoveLines(1);
      break;
    case Cmd::kLeft:
      if (cursor_ > 0) {
        const size_t start = buffer_.LineStart(cursor_);
        // From a line's start, Left goes to the end of the previous line's text, past its line-end
        // bytes.
        SetCursor(cursor_ > start ? cursor_ - 1 : buffer_.LineTextEnd(start - 1));
      }
      break;
    case Cmd::kRight:
      if (cursor_ < buffer_.LineTextEnd(cursor_)) {
        SetCursor(cursor_ + 1);
      } else if (buffer_.LineEnd(cursor_) < buffer_.size()) {
        SetCursor(buffer_.NextLine(cursor_));
      }
      break;
    case Cmd::kLineStart:
      SetCursor(buffer_.LineStart(cursor_));
      break;
    case Cmd::kLineEnd:
      SetCursor(buffer_.LineTextEnd(cursor_));
      break;
    case Cmd::kWordLeft: {
      size_t p = cursor_;
      const auto skip_eol = [&] {
        while (p > 0 && (buffer_.At(p - 1) == '\n' || buffer_.At(p - 1) == '\r')) --p;
      };
      // Skips back over non-word bytes, line ends included, then over the word before them,
      // landing at that word's start.
      if (p > 0 && !IsWordChar(buffer_.At(p - 1))) {
        while (p > 0 && !IsWordChar(buffer_.At(p - 1))) --p;
      }
      skip_eol();
      while (p > 0 && IsWordChar(buffer_.At(p - 1))) --p;
      SetCursor(p);
      break;
    }
    case Cmd::kWordRight: {
      size_t p = cursor_;
      const size_t n = buffer_.size();
      while (p < n && IsWordChar(buffer_.At(p))) ++p;
      while (p < n && !IsWordChar(buffer_.At(p))) ++p;
      SetCursor(p);
      break;
    }
    case Cmd::kPageUp:
    case Cmd::kPageDown: {
      const long delta = command == Cmd::kPageUp ? -page : page;
      const size_t before = cur_line_;
      MoveLines(delta);
      // The view moves with the cursor by the same number of lines.
      const long moved = static_cast<long>(cur_line_) - static_cast<long>(before);
      // The view moves by the lines the cursor actually moved, so the cursor keeps its row. The
      // view's own stepping stops at the text's first and last lines.
      long view = moved;
      size_t start = top_;
      for (; view < 0 && start > 0; ++view, --top_line_) start = buffer_.PrevLine(start);
      for (; view > 0 && buffer_.LineEnd(start) < buffer_.size(); --view, ++top_line_) {
        start = buffer_.NextLine(start);
      }
      top_ = start;
      break;
    }
    case Cmd::kScrollUp:
    case Cmd::kScrollDown: {
      if (command == Cmd::kScrollUp && top_ > 0) {
        top_ = buffer_.PrevLine(top_);
        --top_line_;
        // The view moves one line, and the cursor is pulled along by one line when it would leave
        // the window.
        if (cur_line_ >= top_line_ + static_cast<size_t>(Rows())) MoveLines(-1);
      } else if (command == Cmd::kScrollDown && buffer_.LineEnd(top_) < buffer_.size()) {
        top_ = buffer_.NextLine(top_);
        ++top_line_;
        if (cur_line_ < top_line_) MoveLines(1);
      }
      break;
    }
    case Cmd::kFileStart:
      JumpTo(0);
      break;
    case Cmd::kFileEnd:
      JumpTo(buffer_.size());
      break;
    case Cmd::kScreenTop:
      MoveLines(static_cast<long>(top_line_) - static_cast<long>(cur_line_));
      break;
    case Cmd::kScreenBottom: {
      // The last row is limited to the text's last line when the text ends inside the window.
      const size_t last =
          std::min(top_line_ + static_cast<size_t>(Rows()) - 1, buffer_.line_count());
      MoveLines(static_cast<long>(last) - static_cast<long>(cur_line_));
      break;
    }
    case Cmd::kPrevPosition: {
      // Swaps the two, so a second press comes back.
      const size_t back = prev_position_;
      prev_position_ = cursor_;
      SetCursor(back);
      break;
    }
    case Cmd::kJumpToLine: {
      std::string text;
      if (AskText("Line number: ", 10, text)) {
        size_t line = 0;
        // Empty answers, answers with a non-digit, and 0 are rejected.
        bool ok = !text.empty();
        for (const char c : text) {
          if (c < '0' || c > '9') ok = false;
          if (ok) line = line * 10 + static_cast<size_t>(c - '0');
        }
        if (!ok || line == 0) {
          Message("Invalid line number");
        } else {
          RememberPosition();
          GotoLine(line);
        }
      }
      break;
    }
    default:
      return false;
  }
  return true;
}

bool TextEditor::Editing(EditorCommand command) {
  switch (command) {
    case Cmd::kNewLine:
      NewLine(true);
      break;
    case Cmd::kInsertLine:
      NewLine(false);
      break;
    case Cmd::kToggleInsert:
      options_.insert = !options_.insert;
      break;
    case Cmd::kInsertControl: {
      // Reads the next key directly, so a control character is typed rather than taken as a
      // command. A key with no character is ignored.
      const uint16_t key = kit_.input.ReadKey();
      const uint8_t ch = pc::keys::Char(key);
      if (ch != 0) TypeChar(ch);
      typing_ = false;
      break;
    }
    case Cmd::kTab:
      InsertTab();
      break;
    case Cmd::kRestoreLine:
      RestoreLine();
      break;
    case Cmd::kDeleteChar:
      DeleteChar();
      break;
    case Cmd::kBackspace:
      Backspace();
      break;
    case Cmd::kDeleteWord:
      DeleteWord();
      break;
    case Cmd::kDeleteLine: {
      SnapshotLine();
      const size_t start = buffer_.LineStart(cursor_);
      // Removes the line with its line end. The cursor lands on the line that moved up, at the
      // wanted column, which keep_want leaves as it was.
      Replace(start, buffer_.NextLine(cursor_) - start, "");
      SetCursor(PosAtColumn(buffer_.LineStart(cursor_), want_col_), true);
      break;
    }
    case Cmd::kDeleteToEnd:
      SnapshotLine();
      // Removes the rest of the line's text but leaves its line end.
      Replace(cursor_, buffer_.LineTextEnd(cursor_) - cursor_, "");
      break;
    case Cmd::kUndo:
      Undo();
      break;
    case Cmd::kRedo:
      Redo();
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace vz::toolkit
