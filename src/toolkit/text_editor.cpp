// The full-screen text editor: creation, keys, the run on the kit's loop, the view.
#include "toolkit/text_editor.h"

#include <algorithm>

#include "pc/keys.h"

namespace vz::toolkit {

namespace keys = pc::keys;
using Cmd = EditorCommand;

// The braces fill EditorColors member by member, so the order of roles here has to follow the
// order of its fields. Each role is resolved for the current video.
EditorColors EditorColors::From(const ColorSet& colors, const pc::Video& video) {
  return {colors.Attr(ColorRole::kText, video),        colors.Attr(ColorRole::kControlChar, video),
          colors.Attr(ColorRole::kBlock, video),       colors.Attr(ColorRole::kFrame, video),
          colors.Attr(ColorRole::kSearchMatch, video), colors.Attr(ColorRole::kScrollBar, video),
          colors.Attr(ColorRole::kSlider, video)};
}

// The window must lie wholly on the screen. When it does not, no memory is reserved. Either
// failure leaves status_ set, and Run and Draw then do nothing. The scroll bar colours and the key
// table are set up in every case.
TextEditor::TextEditor(Kit& kit, const Rect& window, const ColorSet& colors, size_t buffer_bytes)
    : kit_(kit), window_(window), colors_(EditorColors::From(colors, kit.machine.video)) {
  const Screen& screen = kit_.screen;
  if (window.width() < 1 || window.height() < 1 || window.left < 1 || window.top < 1 ||
      window.right > screen.Cols() || window.bottom > screen.Rows()) {
    status_ = component_status::kBadWindow;
  } else if (!buffer_.Reserve(buffer_bytes)) {
    status_ = component_status::kNoMemory;
  }
  bar_look_.bar_attr = colors_.scroll_bar;
  bar_look_.slider_attr = colors_.slider;
  BindKeys();
}

// Frees the saved cells without putting them back; only Erase restores the screen.
TextEditor::~TextEditor() {
  delete under_;
}

// Three-argument Bind calls are two-key commands whose first key is the prefix K, Q, O or J. Many
// commands get both a PC key and a control letter.
void TextEditor::BindKeys() {
  CommandTable& t = commands_;
  const auto ctrl = [](char c) { return keys::Ctrl(c); };
  const uint16_t K = ctrl('K'), Q = ctrl('Q'), O = ctrl('O'), J = ctrl('J');
  t.Bind(keys::kUp, Cmd::kUp);
  t.Bind(ctrl('E'), Cmd::kUp);
  t.Bind(keys::kDown, Cmd::kDown);
  t.Bind(ctrl('X'), Cmd::kDown);
  t.Bind(keys::kLeft, Cmd::kLeft);
  t.Bind(ctrl('S'), Cmd::kLeft);
  t.Bind(keys::kRight, Cmd::kRight);
  t.Bind(ctrl('D'), Cmd::kRight);
  t.Bind(keys::kHome, Cmd::kLineStart);
  t.Bind(Q, ctrl('S'), Cmd::kLineStart);
  t.Bind(keys::kEnd, Cmd::kLineEnd);
  t.Bind(Q, ctrl('D'), Cmd::kLineEnd);
  t.Bind(keys::kCtrlLeft, Cmd::kWordLeft);
  t.Bind(ctrl('A'), Cmd::kWordLeft);
  t.Bind(keys::kCtrlRight, Cmd::kWordRight);
  t.Bind(ctrl('F'), Cmd::kWordRight);
  t.Bind(keys::kPgUp, Cmd::kPageUp);
  t.Bind(ctrl('R'), Cmd::kPageUp);
  t.Bind(keys::kPgDn, Cmd::kPageDown);
  t.Bind(ctrl('C'), Cmd::kPageDown);
  t.Bind(ctrl('W'), Cmd::kScrollUp);
  t.Bind(ctrl('Z'), Cmd::kScrollDown);
  t.Bind(keys::kCtrlPgUp, Cmd::kFileStart);
  t.Bind(Q, ctrl('R'), Cmd::kFileStart);
  t.Bind(keys::kCtrlPgDn, Cmd::kFileEnd);
  t.Bind(Q, ctrl('C'), Cmd::kFileEnd);
  t.Bind(keys::kCtrlHome, Cmd::kScreenTop);
  t.Bind(Q, ctrl('E'), Cmd::kScreenTop);
  t.Bind(keys::kCtrlEnd, Cmd::kScreenBottom);
  t.Bind(Q, ctrl('X'), Cmd::kScreenBottom);
  t.Bind(Q, ctrl('P'), Cmd::kPrevPosition);
  t.Bind(J, ctrl('L'), Cmd::kJumpToLine);
  // A terminal sends Ctrl+J as a line feed, which reads as Enter: ^Q J reaches the command too.
  t.Bind(Q, keys::Letter('J'), Cmd::kJumpToLine);

  t.Bind(keys::kEnter, Cmd::kNewLine);
  t.Bind(ctrl('N'), Cmd::kInsertLine);
  t.Bind(keys::kIns, Cmd::kToggleInsert);
  t.Bind(ctrl('V'), Cmd::kToggleInsert);
  t.Bind(ctrl('P'), Cmd::kInsertControl);
  t.Bind(keys::kTab, Cmd::kTab);
  t.Bind(Q, ctrl('L'), Cmd::kRestoreLine);
  t.Bind(keys::kDel, Cmd::kDeleteChar);
  t.Bind(ctrl('G'), Cmd::kDeleteChar);
  t.Bind(keys::kBackspace, Cmd::kBackspace);
  t.Bind(keys::kCtrlBackspace, Cmd::kBackspace);
  t.Bind(ctrl('T'), Cmd::kDeleteWord);
  t.Bind(ctrl('Y'), Cmd::kDeleteLine);
  t.Bind(Q, ctrl('Y'), Cmd::kDeleteToEnd);
  // Undo and redo sit on keys the help pages leave free.
  t.Bind(ctrl('U'), Cmd::kUndo);
  t.Bind(keys::Alt('U'), Cmd::kRedo);

  t.Bind(keys::kMouseLeft, Cmd::kMouseSelect);
  t.Bind(keys::kMouseBoth, Cmd::kHelp);
  t.Bind(keys::kF1, Cmd::kHelp);
  t.Bind(keys::kEsc, Cmd::kQuit);

  t.Bind(keys::kF2, Cmd::kSave);
  t.Bind(K, ctrl('S'), Cmd::kSave);
  t.Bind(keys::kF3, Cmd::kReadFile);
  t.Bind(K, ctrl('N'), Cmd::kSaveAs);
  t.Bind(K, ctrl('X'), Cmd::kSaveExit);
  t.Bind(K, ctrl('Q'), Cmd::kAbandon);
  t.Bind(K, ctrl('D'), Cmd::kSaveSwitch);

  t.Bind(Q, ctrl('F'), Cmd::kFind);
  t.Bind(Q, ctrl('A'), Cmd::kReplace);
  t.Bind(ctrl('L'), Cmd::kFindAgain);

  t.Bind(keys::kF7, Cmd::kBlockBegin);
  t.Bind(K, ctrl('B'), Cmd::kBlockBegin);
  t.Bind(keys::kF8, Cmd::kBlockEnd);
  t.Bind(K, ctrl('K'), Cmd::kBlockEnd);
  t.Bind(K, ctrl('T'), Cmd::kMarkWord);
  t.Bind(K, ctrl('H'), Cmd::kToggleBlock);
  t.Bind(K, keys::kBackspace, Cmd::kToggleBlock);  // ^H arrives as BkSp
  t.Bind(Q, ctrl('B'), Cmd::kJumpBlockBegin);
  t.Bind(Q, ctrl('K'), Cmd::kJumpBlockEnd);
  t.Bind(K, ctrl('C'), Cmd::kCopyBlock);
  t.Bind(K, ctrl('Y'), Cmd::kDeleteBlock);
  t.Bind(K, ctrl('V'), Cmd::kMoveBlock);
  t.Bind(K, ctrl('R'), Cmd::kReadBlock);
  t.Bind(K, ctrl('W'), Cmd::kWriteBlock);
  t.Bind(K, ctrl('P'), Cmd::kPrintBlock);
  t.Bind(O, ctrl('U'), Cmd::kUpperBlock);
  t.Bind(O, ctrl('V'), Cmd::kLowerBlock);
  t.Bind(O, ctrl('O'), Cmd::kToggleCaseBlock);
  t.Bind(K, ctrl('I'), Cmd::kIndentBlock);
  t.Bind(K, keys::kTab, Cmd::kIndentBlock);  // ^I arrives as Tab
  t.Bind(K, ctrl('U'), Cmd::kUnindentBlock);
  t.Bind(O, ctrl('B'), Cmd::kIndentLevel);

  // K digit sets marker n and Q digit jumps to it. This relies on kSetMarker0..3 and
  // kJumpMarker0..3 being consecutive enum values.
  for (int n = 0; n < 4; ++n) {
    const uint16_t digit = keys::ForChar(static_cast<char>('0' + n));
    t.Bind(K, digit, static_cast<int>(Cmd::kSetMarker0) + n);
    t.Bind(Q, digit, static_cast<int>(Cmd::kJumpMarker0) + n);
  }
  t.Bind(K, ctrl('M'), Cmd::kToggleMarkers);
  t.Bind(K, keys::kEnter, Cmd::kToggleMarkers);  // ^M arrives as Enter

  t.Bind(ctrl('B'), Cmd::kReformat);
  t.Bind(K, ctrl('G'), Cmd::kGlobalReformat);
  t.Bind(O, ctrl('C'), Cmd::kCenterLine);
  t.Bind(O, ctrl('F'), Cmd::kToggleSmartTabs);
  t.Bind(O, ctrl('T'), Cmd::kTabSize);
  t.Bind(O, ctrl('R'), Cmd::kRightMargin);
  t.Bind(O, ctrl('I'), Cmd::kToggleIndent);
  t.Bind(O, keys::kTab, Cmd::kToggleIndent);
  t.Bind(O, ctrl('W'), Cmd::kToggleWrap);
  // Read again at each Run, so a change to the mouse settings takes effect on the next run.
  t.mouse_enabled = kit_.input.mouse().editor;
}

// The frame is drawn by Draw and bounds the area saved under the editor. Scroll bars are drawn
// only when a frame is set.
void TextEditor::SetFrame(const Rect& frame, const FrameStyle& style) {
  frame_ = frame;
  frame_style_ = style;
  has_frame_ = true;
}

// Replaces the whole look, including the colours the constructor took from the colour set.
void TextEditor::SetScrollBars(bool vertical, bool horizontal, const Screen::ScrollBarLook& look) {
  v_bar_ = vertical;
  h_bar_ = horizontal;
  bar_look_ = look;
}

// --- Routines, with the answers Esc would give when none is installed.

void TextEditor::Message(std::string_view text) {
  // With no message routine the text is dropped and only the error beep sounds.
  if (routines_.message) {
    routines_.message(text);
  } else {
    ErrorBeep(kit_.machine);
  }
}

// False, as from Esc, when no routine is installed. The fourth argument is always false here.
bool TextEditor::AskText(std::string_view prompt, int length, std::string& text, bool clear) {
  if (!routines_.text) return false;
  const bool ok = routines_.text(prompt, length, clear, false, text);
  return ok;
}

// With no routine the answer is kQuit, as Esc would give.
YesNo TextEditor::AskYesNo(std::string_view prompt, bool yes, bool all_quit) {
  return routines_.yes_no ? routines_.yes_no(prompt, yes, all_quit) : YesNo::kQuit;
}

bool TextEditor::AskFileName(std::string_view prompt, bool must_exist, bool confirm,
                             std::string& name) {
  if (!routines_.file_name) return false;
  // Always starts from an empty default name, allowing up to 79 characters.
  return routines_.file_name(prompt, "", 79, must_exist, confirm, name);
}

// --- Status.

EditorStatus TextEditor::Status() const {
  // The capacity reported is two less than the buffer's, and 0 when the buffer holds fewer than 2
  // bytes.
  EditorStatus s;
  s.file_name = file_name_;
  s.line = cur_line_;
  s.column = column();
  s.bytes = buffer_.size();
  s.capacity = buffer_.capacity() >= 2 ? buffer_.capacity() - 2 : 0;
  s.insert = options_.insert;
  s.smart_tabs = options_.smart_tabs;
  s.auto_indent = options_.auto_indent;
  s.word_wrap = options_.word_wrap;
  s.modified = modified();
  return s;
}

// --- Running.

EditorCommand TextEditor::Run() {
  // Cleared first so a failed editor reports no user command. When the loop ends on a user
  // command, that command is kept in last_user_command_ and Run returns kNone.
  last_user_command_ = CommandTable::kNone;
  if (status_ != component_status::kOk) return last_command_ = Cmd::kNone;
  commands_.mouse_enabled = kit_.input.mouse().editor;
  last_command_ = Cmd::kNone;
  ModalLoop loop(kit_.input, commands_);
  const CommandTable::Result ended = loop.Run(*this);
  if (loop.EndedByUserCommand()) {
    last_user_command_ = ended.command;
    last_command_ = Cmd::kNone;
  }
  return last_command_;
}

// The view is scrolled before drawing so DrawText uses the new top_ and left_col_. The cursor is
// placed last so it ends in the text whatever the status routine wrote.
void TextEditor::BeforeRead() {
  EnsureVisible();
  DrawText();
  DrawScrollBars();
  if (routines_.status) routines_.status(*this);
  PlaceCursor();
}

// An unbound key is typed only when no prefix is pending, it is printable (0x20 or above) and it
// is not a mouse button code; anything else beeps. Help, Quit and Abandon stop the loop at once.
// SaveExit stops it only after a successful save.
LoopStep TextEditor::Apply(const CommandTable::Result& read) {
  const auto command = static_cast<Cmd>(read.command);
  if (command == Cmd::kNone) {
    const uint8_t ch = keys::Char(read.key);
    if (read.prefix == 0 && ch >= 0x20 && !IsButtonCode(read.key)) {
      TypeChar(ch);
    } else {
      ErrorBeep(kit_.machine);
    }
    return LoopStep::kContinue;
  }
  typing_ = false;
  switch (command) {
    case Cmd::kHelp:
    case Cmd::kQuit:
    case Cmd::kAbandon:
      last_command_ = command;
      return LoopStep::kStop;
    case Cmd::kSaveExit:
      if (SaveCommand()) {
        last_command_ = command;
        return LoopStep::kStop;
      }
      return LoopStep::kContinue;
    case Cmd::kMouseSelect:
      MouseSelect();
      return LoopStep::kContinue;
    default:
      Do(command);
      return LoopStep::kContinue;
  }
}

// Each handler returns true when it took the command, so the chain stops at the first taker. Only
// commands none of them took reach the switch.
void TextEditor::Do(EditorCommand command) {
  NewGroup();
  if (!Movement(command) && !Editing(command) && !Blocks(command) && !Layout(command)) {
    switch (command) {
      case Cmd::kSave:
        SaveCommand();
        break;
      case Cmd::kSaveAs:
        SaveAsCommand();
        break;
      case Cmd::kReadFile:
        ReadFileCommand(false);
        break;
      case Cmd::kSaveSwitch:
        // The new file is read only once the save has succeeded.
        if (SaveCommand()) ReadFileCommand(true);
        break;
      case Cmd::kFind:
        Find(false);
        break;
      case Cmd::kReplace:
        Replace(false);
        break;
      case Cmd::kFindAgain:
        // Repeats whichever of Replace or Find last_search_ selects.
        if (last_search_ == 2) {
          Replace(true);
        } else {
          Find(true);
        }
        break;
      default:
        break;
    }
  }
  // The line snapshot is dropped once a command leaves the cursor on another line.
  if (snapshot_line_ != cur_line_) snapshot_line_ = 0;
}

// --- The view.

size_t TextEditor::column() const {
  // ColumnOf is 0-based; the status line shows columns from 1.
  return ColumnOf(cursor_) + 1;
}

// Scans from the line start each time. A tab jumps to the next multiple of the tab size, and a
// size below 1 counts as 1. For example, with tab 8 and "ab\tc", a and b reach column 2, the tab
// reaches 8, so c stands at column 8.
size_t TextEditor::ColumnOf(size_t pos) const {
  size_t col = 0;
  const size_t tab = static_cast<size_t>(std::max(1, options_.tab_size));
  buffer_.ForEachPiece(buffer_.LineStart(pos), pos - buffer_.LineStart(pos),
                       [&](std::string_view piece) {
                         for (const char c : piece)
                           col = c == '\t' ? (col / tab + 1) * tab : col + 1;
                       });
  return col;
}

// Stops before the first character that would pass want, so a tab spanning want keeps the cursor
// in front of it. For example, with tab 8 and "\tx", want 3 gives line_start. The scan never goes
// past LineTextEnd, so it never lands on a CR LF.
size_t TextEditor::PosAtColumn(size_t line_start, size_t want) const {
  const size_t end = buffer_.LineTextEnd(line_start);
  const size_t tab = static_cast<size_t>(std::max(1, options_.tab_size));
  size_t col = 0, pos = line_start;
  while (pos < end) {
    const char c = buffer_.At(pos);
    const size_t next = c == '\t' ? (col / tab + 1) * tab : col + 1;
    if (next > want) break;
    col = next;
    ++pos;
  }
  return pos;
}

// cur_line_ follows by counting line ends between the old and new positions, at a cost in
// proportion to the distance. Vertical moves pass keep_want so the wanted column survives short
// lines.
void TextEditor::SetCursor(size_t pos, bool keep_want) {
  pos = std::min(pos, buffer_.size());
  // A cursor never stands between the CR and the LF of a line end.
  if (pos > 0 && pos < buffer_.size() && buffer_.eol() == '\n' && buffer_.At(pos) == '\n' &&
      buffer_.At(pos - 1) == '\r' && buffer_.LineStart(pos) != pos) {
    pos = pos - 1;
  }
  if (pos > cursor_) {
    cur_line_ += buffer_.CountEols(cursor_, pos);
  } else if (pos < cursor_) {
    cur_line_ -= buffer_.CountEols(pos, cursor_);
  }
  cursor_ = pos;
  if (!keep_want) want_col_ = ColumnOf(cursor_);
}

// A negative delta goes up, stopping at the first line; a positive one goes down, stopping at the
// last line. The column comes from want_col_.
void TextEditor::MoveLines(long delta) {
  size_t start = buffer_.LineStart(cursor_);
  for (; delta < 0 && start > 0; ++delta) start = buffer_.PrevLine(start);
  for (; delta > 0; --delta) {
    if (buffer_.LineEnd(start) >= buffer_.size()) break;
    start = buffer_.NextLine(start);
  }
  SetCursor(PosAtColumn(start, want_col_), true);
}

// col counts from 1, and 0 is taken as 1. The cursor serves as the known position, so nearby jumps
// are cheap. want_col_ is set afresh.
void TextEditor::GotoLine(size_t line, size_t col) {
  const size_t start = buffer_.LineStartOf(line, cursor_, cur_line_);
  SetCursor(PosAtColumn(start, col > 0 ? col - 1 : 0));
}

void TextEditor::EnsureVisible() {
  const size_t rows = static_cast<size_t>(Rows());
  if (top_ > buffer_.size()) {
    top_ = buffer_.LineStart(cursor_);
    top_line_ = cur_line_;
  }
  top_ = buffer_.LineStart(top_);
  if (cur_line_ < top_line_) {
    top_ = buffer_.LineStart(cursor_);
    top_line_ = cur_line_;
  } else if (cur_line_ >= top_line_ + rows) {
    size_t start = buffer_.LineStart(cursor_);
    for (size_t n = 1; n < rows; ++n) start = buffer_.PrevLine(start);
    top_ = start;
    top_line_ = cur_line_ - rows + 1;
  }
  const size_t col = ColumnOf(cursor_);
  const size_t cols = static_cast<size_t>(Cols());
  if (col < left_col_) left_col_ = col;
  if (col >= left_col_ + cols) left_col_ = col - cols + 1;
}

// The cells under the frame, or under the window when there is none, are saved only on the first
// Draw. Later draws reuse that copy until Erase.
void TextEditor::Draw() {
  if (status_ != component_status::kOk) return;
  Screen& screen = kit_.screen;
  if (!under_) under_ = new SavedScreen(screen, has_frame_ ? frame_ : window_);
  if (has_frame_) screen.Box(frame_, frame_style_, colors_.frame);
  BeforeRead();
}

// Puts the saved cells back and frees them, so the next Draw saves afresh.
void TextEditor::Erase() {
  if (!under_) return;
  under_->Restore();
  delete under_;
  under_ = nullptr;
}

// Builds each row in row_cells and writes it straight into video memory. Tabs become spaces, and
// columns left of left_col_ are skipped. After the last line, more turns false and the remaining
// rows stay blank.
void TextEditor::DrawText() {
  Screen& screen = kit_.screen;
  const size_t tab = static_cast<size_t>(std::max(1, options_.tab_size));
  const bool block = BlockMarked();
  const size_t cols = static_cast<size_t>(Cols());
  size_t pos = top_;
  bool more = true;
  std::vector<pc::Cell> row_cells(cols);
  for (int r = 0; r < Rows(); ++r) {
    for (auto& cell : row_cells) cell = {' ', colors_.text};
    if (more) {
      const size_t end = buffer_.LineTextEnd(pos);
      size_t col = 0;
      for (size_t p = pos; p < end && col < left_col_ + cols; ++p) {
        const auto c = static_cast<uint8_t>(buffer_.At(p));
        const bool in_block = block && p >= block_begin_ && p < block_end_;
        const size_t next = c == '\t' ? (col / tab + 1) * tab : col + 1;
        for (size_t x = col; x < next; ++x) {
          if (x < left_col_ || x >= left_col_ + cols) continue;
          pc::Cell& cell = row_cells[x - left_col_];
          cell.ch = c == '\t' ? ' ' : c;
          cell.attr = in_block                  ? colors_.block
                      : (c < 0x20 && c != '\t') ? colors_.control
                                                : colors_.text;
        }
        col = next;
      }
      // A block that takes in the line end shows one cell after the text.
      if (block && end >= block_begin_ && end < block_end_ && end < buffer_.size() &&
          col >= left_col_ && col < left_col_ + cols) {
        row_cells[col - left_col_].attr = colors_.block;
      }
      if (show_markers_) {
        for (int m = 0; m < 4; ++m) {
          const size_t at = markers_[static_cast<size_t>(m)];
          // Unset markers and markers outside this line's text (up to and including its text end)
          // are skipped. A marker is drawn as its digit over the cell.
          if (at == TextBuffer::npos || at < pos || at > end) continue;
          const size_t mc = ColumnOf(at);
          if (mc >= left_col_ && mc < left_col_ + cols) {
            row_cells[mc - left_col_] = {static_cast<uint8_t>('0' + m), colors_.marker};
          }
        }
      }
      if (buffer_.LineEnd(pos) >= buffer_.size()) {
        more = false;
      } else {
        pos = buffer_.NextLine(pos);
      }
    }
    const int row = window_.top + r;
    for (size_t x = 0; x < cols; ++x) {
      kit_.machine.video.at(row - 1, window_.left - 1 + static_cast<int>(x)) = row_cells[x];
    }
  }
  (void)screen;
}

// The vertical bar runs down the frame's right edge and places cur_line_ - 1 in 0..line_count - 1.
// The horizontal range is at least 255 and grows with the column: column 301 gives last 300, so
// the slider sits at the end.
void TextEditor::DrawScrollBars() {
  Screen& screen = kit_.screen;
  if (v_bar_ && has_frame_) {
    screen.VerticalScrollBar(frame_.right, window_.top, window_.bottom,
                             static_cast<long>(cur_line_ - 1),
                             static_cast<long>(buffer_.line_count() - 1), bar_look_);
  }
  if (h_bar_ && has_frame_) {
    const long col = static_cast<long>(column() - 1);
    screen.HorizontalScrollBar(frame_.bottom, window_.left, window_.right, col,
                               std::max<long>(255, col), bar_look_);
  }
}

// Relies on EnsureVisible having brought the cursor into the window. Insert mode shows an
// underline and overwrite mode a block.
void TextEditor::PlaceCursor() {
  Screen& screen = kit_.screen;
  const int row = window_.top + static_cast<int>(cur_line_ - top_line_);
  const int col = window_.left + static_cast<int>(ColumnOf(cursor_) - left_col_);
  kit_.machine.video.SetCursor(row - 1, col - 1);
  if (options_.insert) {
    screen.NormalCursor();
  } else {
    screen.BlockCursor();
  }
}

}  // namespace vz::toolkit
