// The text editor: blocks, markers, case changes, indenting, reformatting and centring.
#include <algorithm>
#include <cctype>

#include "pc/keys.h"
#include "toolkit/text_editor.h"

namespace vz::toolkit {

using Cmd = EditorCommand;

namespace {

// Letters, digits, the underscore and every byte from 0x80 up count as word characters, so
// accented letters of an 8-bit code page stay inside a word. Letters are tested with the <cctype>
// functions.
bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || u == '_' || u >= 0x80;
}

// Blanks are space and tab only. Line ends are not blanks here; ReformatParagraph tests '\r' and
// '\n' itself.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Accepts plain decimal digits only, with no sign or spaces. It takes at most nine digits, so n
// stays below 10^9 and fits an int. out is left untouched on any failure. For example, "12" with
// 1..16 gives 12, "20" fails the range, and "" fails.
bool ParseNumber(const std::string& text, int low, int high, int& out) {
  if (text.empty() || text.size() > 9) return false;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  out = n;
  return true;
}

}  // namespace

// Both ends must be set, begin must come strictly before end, and the block must not be hidden.
// With begin at or after end the positions stay stored, but no block counts as marked.
bool TextEditor::BlockMarked() const {
  return !block_hidden_ && block_begin_ != TextBuffer::npos && block_end_ != TextBuffer::npos &&
         block_begin_ < block_end_;
}

// The bytes from begin up to, but not including, end; empty when no block is marked.
std::string TextEditor::BlockText() const {
  return BlockMarked() ? buffer_.Text(block_begin_, block_end_ - block_begin_) : std::string();
}

// Guard for the block commands: it shows the notice itself, so callers just return on false.
bool TextEditor::NeedBlock() {
  if (BlockMarked()) return true;
  Message("No block defined");
  return false;
}

// A copy inserts the block's text at the cursor and the copy becomes the new block, with the
// cursor at its start. A move deletes the block first, then inserts it at the cursor's shifted
// position.
void TextEditor::CopyBlock(bool move) {
  if (!NeedBlock()) return;
  const std::string text = BlockText();
  const size_t at = cursor_;
  if (move) {
    // A cursor strictly inside the block is refused. At either edge the move leaves the text as it
    // was.
    if (at > block_begin_ && at < block_end_) {
      Message("Cannot move a block into itself");
      return;
    }
    // The deletion shifts everything after the block left by its length. For example, a block
    // 10..15 (length 5) with the cursor at 30 gives target 25, where the cursor's text now lies.
    const size_t begin = block_begin_, length = block_end_ - block_begin_;
    const size_t target = at >= block_end_ ? at - length : at;
    // Both edits are recorded with the same group_, since nothing starts a new group between them,
    // so one undo takes back the whole move.
    Replace(begin, length, "");
    if (!Replace(target, 0, text)) return;
    // Set by hand because the deletion collapsed both ends onto begin through Adjust.
    block_begin_ = target;
    block_end_ = target + text.size();
    SetCursor(target);
    return;
  }
  if (!Replace(at, 0, text)) return;
  block_begin_ = at;
  block_end_ = at + text.size();
  SetCursor(at);
}

void TextEditor::DeleteBlock() {
  if (!NeedBlock()) return;
  // Once the text is gone, both ends are cleared, so the block is unset rather than left empty.
  Replace(block_begin_, block_end_ - block_begin_, "");
  block_begin_ = block_end_ = TextBuffer::npos;
  SetCursor(cursor_);
}

// how: 0 makes letters capitals, 1 makes them small, 2 swaps the case of each letter. The change
// goes byte by byte with the <cctype> functions.
void TextEditor::ChangeCase(int how) {
  if (!NeedBlock()) return;
  std::string text = BlockText();
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (how == 0 || (how == 2 && std::islower(u))) {
      c = static_cast<char>(std::toupper(u));
    } else if (how == 1 || (how == 2 && std::isupper(u))) {
      c = static_cast<char>(std::tolower(u));
    }
  }
  // The whole block goes back as one recorded edit of the same length. The block ends and the
  // cursor are then restored to what they were.
  const size_t begin = block_begin_, end = block_end_, at = cursor_;
  Replace(begin, end - begin, text);
  block_begin_ = begin;
  block_end_ = end;
  SetCursor(at);
}

void TextEditor::IndentBlock(bool in) {
  if (!NeedBlock()) return;
  // At least one space per level, whatever the option holds. Indenting adds spaces only;
  // unindenting removes only leading spaces, never tabs.
  const size_t level = static_cast<size_t>(std::max(1, options_.indent_level));
  const size_t begin = block_begin_;
  size_t end = block_end_;
  // Each line that starts inside the block (and the block's first line).
  size_t line = buffer_.LineStart(begin);
  while (line < end || line == buffer_.LineStart(begin)) {
    if (in) {
      // Empty lines get no spaces, so indenting creates no lines of blanks only.
      if (buffer_.LineTextEnd(line) > line) {
        Replace(line, 0, std::string(level, ' '));
        // end is moved by hand with each edit, so the loop stops at the same text however many
        // lines grew or shrank. For example, level 2 over three non-empty lines grows end by 6.
        end += level;
      }
    } else {
      size_t n = 0;
      while (n < level && line + n < buffer_.size() && buffer_.At(line + n) == ' ') ++n;
      Replace(line, n, "");
      end -= n;
    }
    // The text's last line has no following line to step to.
    if (buffer_.LineEnd(line) >= buffer_.size()) break;
    line = buffer_.NextLine(line);
  }
  // Begin is pulled back to its line's start, so the block covers whole lines after the change.
  block_begin_ = buffer_.LineStart(begin);
  block_end_ = end;
  SetCursor(cursor_);
}

// Scans left and right from the cursor over word characters, so the cursor may sit inside the word
// or just after it. For example, in "foo bar" with the cursor at 3, the block becomes 0..3. The
// new block is shown even if blocks were hidden.
void TextEditor::MarkWord() {
  size_t b = cursor_, e = cursor_;
  while (b > 0 && IsWordChar(buffer_.At(b - 1))) --b;
  while (e < buffer_.size() && IsWordChar(buffer_.At(e))) ++e;
  if (b == e) {
    Message("No word at the cursor");
    return;
  }
  block_begin_ = b;
  block_end_ = e;
  block_hidden_ = false;
}

// pos is in and out. On return it is the start of the line after the paragraph, or the text's size
// at the end, which lets global reformat step from paragraph to paragraph.
void TextEditor::ReformatParagraph(size_t& pos) {
  // A paragraph runs from this line (empty lines before it skipped) to the next empty line.
  size_t start = buffer_.LineStart(pos);
  // If only empty lines remain, pos goes to the end and nothing changes.
  while (buffer_.LineTextEnd(start) == start) {
    if (buffer_.LineEnd(start) >= buffer_.size()) {
      pos = buffer_.size();
      return;
    }
    start = buffer_.NextLine(start);
  }
  // Only a line with no text at all ends the paragraph; a line of blanks belongs to it.
  size_t last = start;
  while (buffer_.LineEnd(last) < buffer_.size()) {
    const size_t next = buffer_.NextLine(last);
    if (buffer_.LineTextEnd(next) == next) break;
    last = next;
  }
  // Stops before the last line's line end, so that line end stays where it is.
  const size_t stop = buffer_.LineTextEnd(last);
  const std::string text = buffer_.Text(start, stop - start);
  // The first line's leading blanks become the indent of every line written out.
  std::string indent;
  for (const char c : text) {
    if (!IsBlank(c)) break;
    indent += c;
  }
  // Words of the paragraph, joined again up to the right margin.
  std::vector<std::string> words;
  // Splitting on blanks and line ends drops the old line breaks and the indent.
  std::string word;
  for (const char c : text) {
    if (IsBlank(c) || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  // A word goes to a new line when one space plus the word would pass the margin. For example,
  // with margin 10, "abc defg" reaches column 8, and "hi" would reach 11, so it starts a new line.
  // A word longer than the margin sits alone on its line.
  const size_t margin = static_cast<size_t>(std::max(2, options_.right_margin));
  std::string out = indent;
  size_t col = indent.size();
  bool first = true;
  for (const auto& w : words) {
    if (!first && col + 1 + w.size() > margin) {
      out += newline_ + indent;
      col = indent.size();
      first = true;
    }
    if (!first) {
      out += ' ';
      ++col;
    }
    out += w;
    col += w.size();
    first = false;
  }
  // An unchanged paragraph is not rewritten, so it leaves no undo record and no modification.
  if (out != text) Replace(start, stop - start, out);
  const size_t after = start + out.size();
  // after is the last line's line end in the new text, so NextLine from there is the next
  // paragraph's search start.
  pos = after < buffer_.size() ? buffer_.NextLine(after) : buffer_.size();
}

// The snapshot lets restore-line bring the old line back. Leading and trailing blanks are dropped,
// then the text is padded on the left with half the room left before the margin. For example,
// margin 20 and 7 bytes of text give 6 spaces; text as wide as the margin or wider gets none.
// Width is counted in bytes.
void TextEditor::CenterLine() {
  SnapshotLine();
  const size_t start = buffer_.LineStart(cursor_);
  const size_t end = buffer_.LineTextEnd(start);
  size_t b = start, e = end;
  while (b < e && IsBlank(buffer_.At(b))) ++b;
  while (e > b && IsBlank(buffer_.At(e - 1))) --e;
  const std::string text = buffer_.Text(b, e - b);
  const size_t margin = static_cast<size_t>(std::max(2, options_.right_margin));
  const size_t pad = text.size() < margin ? (margin - text.size()) / 2 : 0;
  Replace(start, end - start, std::string(pad, ' ') + text);
  SetCursor(start + pad);
}

// True when the command belongs to this group; false lets the caller try another group.
bool TextEditor::Blocks(EditorCommand command) {
  switch (command) {
    // Setting either end also shows the block again.
    case Cmd::kBlockBegin:
      block_begin_ = cursor_;
      block_hidden_ = false;
      break;
    case Cmd::kBlockEnd:
      block_end_ = cursor_;
      block_hidden_ = false;
      break;
    case Cmd::kMarkWord:
      MarkWord();
      break;
    case Cmd::kToggleBlock:
      block_hidden_ = !block_hidden_;
      break;
    case Cmd::kJumpBlockBegin:
      if (block_begin_ == TextBuffer::npos) {
        Message("Block begin not set");
      } else {
        JumpTo(block_begin_);
      }
      break;
    case Cmd::kJumpBlockEnd:
      if (block_end_ == TextBuffer::npos) {
        Message("Block end not set");
      } else {
        JumpTo(block_end_);
      }
      break;
    case Cmd::kCopyBlock:
      CopyBlock(false);
      break;
    case Cmd::kMoveBlock:
      CopyBlock(true);
      break;
    case Cmd::kDeleteBlock:
      DeleteBlock();
      break;
    case Cmd::kReadBlock:
      ReadBlockCommand();
      break;
    case Cmd::kWriteBlock:
      WriteBlockCommand();
      break;
    case Cmd::kPrintBlock:
      // PrintBlock runs only after NeedBlock has found a block.
      if (NeedBlock()) PrintBlock();
      break;
    case Cmd::kUpperBlock:
      ChangeCase(0);
      break;
    case Cmd::kLowerBlock:
      ChangeCase(1);
      break;
    case Cmd::kToggleCaseBlock:
      ChangeCase(2);
      break;
    case Cmd::kIndentBlock:
      IndentBlock(true);
      break;
    case Cmd::kUnindentBlock:
      IndentBlock(false);
      break;
    case Cmd::kSetMarker0:
    case Cmd::kSetMarker1:
    case Cmd::kSetMarker2:
    case Cmd::kSetMarker3:
      // The enumerators kSetMarker0..3 are consecutive, so the offset picks marker 0 to 3. Markers
      // then move with the text through AdjustAfter.
      markers_[static_cast<size_t>(static_cast<int>(command) -
                                   static_cast<int>(Cmd::kSetMarker0))] = cursor_;
      break;
    case Cmd::kJumpMarker0:
    case Cmd::kJumpMarker1:
    case Cmd::kJumpMarker2:
    case Cmd::kJumpMarker3: {
      const size_t at = markers_[static_cast<size_t>(static_cast<int>(command) -
                                                     static_cast<int>(Cmd::kJumpMarker0))];
      if (at == TextBuffer::npos) {
        Message("Marker not set");
      } else {
        JumpTo(at);
      }
      break;
    }
    case Cmd::kToggleMarkers:
      show_markers_ = !show_markers_;
      break;
    default:
      return false;
  }
  return true;
}

// Same convention as Blocks: false means the command is not a layout command.
bool TextEditor::Layout(EditorCommand command) {
  std::string text;
  int value = 0;
  switch (command) {
    case Cmd::kReformat: {
      size_t pos = cursor_;
      ReformatParagraph(pos);
      SetCursor(pos);
      break;
    }
    case Cmd::kGlobalReformat: {
      // Reformats paragraph by paragraph from the start. Breaking when pos fails to advance keeps
      // the loop from running forever.
      size_t pos = 0;
      while (pos < buffer_.size()) {
        const size_t before = pos;
        ReformatParagraph(pos);
        if (pos <= before) break;
      }
      SetCursor(std::min(cursor_, buffer_.size()));
      break;
    }
    case Cmd::kCenterLine:
      CenterLine();
      break;
    case Cmd::kToggleSmartTabs:
      options_.smart_tabs = !options_.smart_tabs;
      break;
    case Cmd::kToggleIndent:
      options_.auto_indent = !options_.auto_indent;
      break;
    case Cmd::kToggleWrap:
      options_.word_wrap = !options_.word_wrap;
      break;
    case Cmd::kTabSize:
      // The current value is proposed as the answer, and a first typed character clears it. Esc,
      // or an invalid number, leaves the option as it was.
      text = std::to_string(options_.tab_size);
      if (AskText("Tab size (1-16): ", 2, text)) {
        if (ParseNumber(text, 1, 16, value)) {
          options_.tab_size = value;
          // Display columns depend on the tab size, so the cursor is placed again.
          SetCursor(cursor_);
        } else {
          Message("Invalid tab size");
        }
      }
      break;
    case Cmd::kRightMargin:
      text = std::to_string(options_.right_margin);
      if (AskText("Right margin (2-255): ", 3, text)) {
        if (ParseNumber(text, 2, 255, value)) {
          options_.right_margin = value;
        } else {
          Message("Invalid right margin");
        }
      }
      break;
    case Cmd::kIndentLevel:
      text = std::to_string(options_.indent_level);
      if (AskText("Block indent level (1-32): ", 2, text)) {
        if (ParseNumber(text, 1, 32, value)) {
          options_.indent_level = value;
        } else {
          Message("Invalid indent level");
        }
      }
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace vz::toolkit
