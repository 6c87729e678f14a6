// The read-only file browser: view, movement, search, block, markers and modes.
#include "toolkit/file_browser.h"

#include <algorithm>
#include <cstdio>

#include "pc/keys.h"
#include "toolkit/line_editor.h"
#include "toolkit/modal_loop.h"

namespace vz::toolkit {

namespace {

namespace keys = pc::keys;
using C = BrowserCommand;

// Bytes per hex row. The hex layout puts a 10-digit offset first, then each byte's pair three
// cells apart from column 11, with one extra space after the eighth byte, then the characters.
constexpr int kHexBytes = 16;
// KeepCursorVisible clamps the cursor column to this.
constexpr int kMaxColumn = 65535;
// WriteBlock and PrintBlock read and pass on a block in pieces of at most this size.
constexpr size_t kCopyChunk = 64 * 1024;
// Moving the view further than this from a known line leaves the line number unknown
// rather than counting the whole way.
constexpr uint64_t kCountReach = 32ull << 20;

// DOS device names: they open devices, never files, whatever the extension.
bool IsDeviceName(std::string_view name) {
  // Only the part after the last backslash, slash or colon is tested, so "A:\DIR\con.txt" gives
  // "con.txt" and then "CON" below.
  const size_t slash = name.find_last_of("\\/:");
  std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
  // Everything from the first dot on is dropped, so "NUL.DAT" tests as "NUL".
  if (const size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
  // Only ASCII letters are raised to upper case, to match the list.
  for (char& c : base) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  static constexpr std::string_view kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "LPT1",
                                                  "LPT2", "LPT3", "COM1", "COM2", "COM3",
                                                  "COM4", "CLOCK$"};
  // The test is an exact match after the cuts above, so "COM5" or "CONX" are not treated as
  // devices.
  return std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices);
}

// Puts a comma before each group of three digits counted from the right: 1234567 has 7 digits, and
// commas go before index 1 and index 4, giving "1,234,567". 123 stays "123".
std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

// A window fails with kBadWindow, and Run then returns kError, unless it fits the screen, is at
// least 20 wide and starts on row 2 or lower, leaving a row above it for the status line.
FileBrowser::FileBrowser(Kit& kit, const Rect& window, const ColorSet& colors)
    : kit_(kit), window_(window), frame_(window), colors_(colors), window_file_(kit.machine.dos) {
  if (window.left < 1 || window.top < 2 || window.right > kit.screen.Cols() ||
      window.bottom > kit.screen.Rows() || window.width() < 20 || window.height() < 1) {
    status_ = component_status::kBadWindow;
  }
  // The status and prompt row is the one just above the window; DrawStatus skips it when it is
  // below 1.
  status_row_ = window.top - 1;
  DefaultBindings();
  // These read status_row_ and the colors each time they run, not once here.
  const auto row1 = [this] { return status_row_; };
  const auto attr = [this] { return colors_.Attr(ColorRole::kMessageLine, kit_.machine.video); };
  // The message routine fills the status row, shows the text, and waits for a key or button. It
  // does not restore the row; the next Draw repaints it.
  routines_.message = [this, row1, attr](std::string_view text) {
    kit_.screen.Fill(row1(), 1, kit_.screen.Cols(), ' ', attr());
    kit_.screen.FastWrite(std::string(" ") + std::string(text) + ". Press any key...", row1(), 1,
                          attr());
    kit_.input.ReadKeyOrButton();
  };
  // The prompt's field width is cut so prompt and field fit in 79 columns. " Write block to file:"
  // is 21 cells, so a length of 79 gets a width of 58, while " Search for:" with 60 keeps 60. Only
  // an accepted edit returns true.
  routines_.ask_text = [this, row1, attr](std::string_view prompt, int length, std::string& text) {
    kit_.screen.Fill(row1(), 1, kit_.screen.Cols(), ' ', attr());
    LineEditor editor(kit_, LineEditorColors::From(colors_, kit_.machine.video));
    const std::string shown = " " + std::string(prompt);
    const int width = std::min(length, 79 - static_cast<int>(shown.size()));
    const auto result = editor.Read(shown, row1(), 1, length, width, text);
    kit_.screen.Fill(row1(), 1, kit_.screen.Cols(), ' ', attr());
    return result == LineEditCommand::kAccept;
  };
  // The file-name routine builds on ask_text. must_exist refuses a missing file with a message.
  // confirm_overwrite asks Y/N about an existing file, with N as the default answer.
  routines_.ask_file_name = [this](std::string_view prompt, int length, bool must_exist,
                                   bool confirm_overwrite, std::string& name) {
    // It calls through routines_.ask_text, so a replaced ask_text routine is used here too.
    if (!routines_.ask_text(prompt, length, name)) return false;
    const bool exists = kit_.machine.dos.PlainFileExists(name);
    if (must_exist && !exists) {
      Message("file not found!");
      return false;
    }
    if (confirm_overwrite && exists) {
      kit_.screen.Fill(status_row_, 1, kit_.screen.Cols(), ' ',
                       colors_.Attr(ColorRole::kMessageLine, kit_.machine.video));
      return ReadSingleChar(kit_, LineEditorColors::From(colors_, kit_.machine.video),
                            " file exists, overwrite ?", status_row_, 1, "YN", 'N') == 'Y';
    }
    return true;
  };
}

// The window file is closed even when Run was never called.
FileBrowser::~FileBrowser() {
  window_file_.Close();
}

// Each command has a single key and, where a second form exists, a Ctrl+Q or Ctrl+K prefix
// sequence. The two-key Bind form is told apart from the same second key pressed alone, so Ctrl+S
// moves left while Ctrl+Q Ctrl+S goes to line start.
void FileBrowser::DefaultBindings() {
  CommandTable& t = commands_;
  const auto both = [&t](uint16_t a, uint16_t b, C c) {
    t.Bind(a, c);
    t.Bind(b, c);
  };
  both(keys::kUp, keys::Ctrl('E'), C::kUp);
  both(keys::kDown, keys::Ctrl('X'), C::kDown);
  both(keys::kLeft, keys::Ctrl('S'), C::kLeft);
  both(keys::kRight, keys::Ctrl('D'), C::kRight);
  t.Bind(keys::kHome, C::kLineStart);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('S'), C::kLineStart);
  t.Bind(keys::kEnd, C::kLineEnd);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('D'), C::kLineEnd);
  both(keys::kCtrlLeft, keys::Ctrl('A'), C::kLeft10);
  both(keys::kCtrlRight, keys::Ctrl('F'), C::kRight10);
  both(keys::kPgUp, keys::Ctrl('R'), C::kPageUp);
  both(keys::kPgDn, keys::Ctrl('C'), C::kPageDown);
  t.Bind(keys::Ctrl('W'), C::kScrollUp);
  t.Bind(keys::Ctrl('Z'), C::kScrollDown);
  t.Bind(keys::kCtrlPgUp, C::kTopOfFile);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('R'), C::kTopOfFile);
  t.Bind(keys::kCtrlPgDn, C::kEndOfFile);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('C'), C::kEndOfFile);
  t.Bind(keys::kCtrlHome, C::kTopOfScreen);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('E'), C::kTopOfScreen);
  t.Bind(keys::kCtrlEnd, C::kBottomOfScreen);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('X'), C::kBottomOfScreen);
  t.Bind(keys::kEsc, C::kQuit);
  // Run pushes this same code into the keyboard to end the loop on a read error, so this binding
  // must stay kQuit.
  t.Bind(0x0000, C::kQuit);  // Ctrl+Break
  t.Bind(keys::kMouseRight, C::kQuit);
  t.Bind(keys::kF3, C::kReadNewFile);
  t.Bind(keys::Ctrl('K'), keys::Ctrl('N'), C::kReadNewFile);
  t.Bind(keys::kMouseLeft, C::kMouseSelect);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('F'), C::kSearch);
  t.Bind(keys::Ctrl('L'), C::kSearchAgain);
  t.Bind(keys::kF7, C::kBlockBegin);
  t.Bind(keys::Ctrl('K'), keys::Ctrl('B'), C::kBlockBegin);
  t.Bind(keys::kF8, C::kBlockEnd);
  t.Bind(keys::Ctrl('K'), keys::Ctrl('K'), C::kBlockEnd);
  t.Bind(keys::Ctrl('B'), keys::Ctrl('K'), C::kBlockEndBottom);
  t.Bind(keys::Ctrl('K'), keys::Ctrl('H'), C::kToggleBlock);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('B'), C::kJumpBlockBegin);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('K'), C::kJumpBlockEnd);
  t.Bind(keys::Ctrl('K'), keys::Ctrl('W'), C::kWriteBlock);
  t.Bind(keys::Ctrl('K'), keys::Ctrl('P'), C::kPrintBlock);
  t.Bind(keys::Ctrl('J'), keys::Ctrl('L'), C::kJumpToLine);
  // A terminal's Ctrl+J reads as Enter: ^Q J (and ^Q Enter) jump to a line too.
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('J'), C::kJumpToLine);
  t.Bind(keys::Ctrl('Q'), keys::kEnter, C::kJumpToLine);
  // Ctrl+K n sets and Ctrl+Q n jumps to marker n, for digits 0 to 3. The command numbers are
  // formed by offset from kSetMarker0 and kJumpMarker0, as Apply's cases also rely on.
  for (int i = 0; i < 4; ++i) {
    const uint16_t digit = keys::ForChar(static_cast<char>('0' + i));
    t.Bind(keys::Ctrl('K'), digit, static_cast<int>(C::kSetMarker0) + i);
    t.Bind(keys::Ctrl('Q'), digit, static_cast<int>(C::kJumpMarker0) + i);
  }
  // Backspace switches between the text view and the hex view.
  t.Bind(keys::kBackspace, C::kToggleHex);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('H'), C::kToggleStrip);
  t.Bind(keys::Ctrl('Q'), keys::Ctrl('T'), C::kToggleTabs);
}

// The current file is closed first, so any failure leaves nothing open; ReadNewFile reopens the
// old name. A name that is a device or a folder is refused before opening. Success resets the
// view, block, markers and match, but leaves the hex, strip and tab modes as they were.
pc::DosError FileBrowser::OpenFile(std::string_view name) {
  window_file_.Close();
  const std::string shown(name);
  pc::Dos& dos = kit_.machine.dos;
  if (IsDeviceName(name)) {
    Message(shown + " is a device, not a file");
    return pc::DosError::kAccessDenied;
  }
  // A failed attribute read is ignored here; the Open below then reports the error.
  uint8_t attributes = 0;
  if (dos.GetAttributes(name, attributes) == pc::DosError::kNone &&
      (attributes & pc::dos_attr::kDirectory)) {
    Message(shown + " is a folder, not a file");
    return pc::DosError::kAccessDenied;
  }
  if (const pc::DosError e = window_file_.Open(name); e != pc::DosError::kNone) {
    switch (e) {
      case pc::DosError::kFileNotFound:
      case pc::DosError::kPathNotFound:
        Message(shown + " not found");
        break;
      case pc::DosError::kAccessDenied:
        Message(shown + " may not be read");
        break;
      default:
        Message("Error opening " + shown);
        break;
    }
    return e;
  }
  // CheckFile compares later sizes against this to notice a file cut short.
  known_size_ = window_file_.size();
  told_deleted_ = false;
  top_ = 0;
  top_line_ = 1;
  row_ = col_ = left_ = 0;
  block_begin_.reset();
  block_end_.reset();
  markers_.fill(std::nullopt);
  match_.reset();
  return pc::DosError::kNone;
}

pc::DosError FileBrowser::CloseFile() {
  return window_file_.Close();
}

void FileBrowser::Message(std::string_view text) {
  if (routines_.message) routines_.message(text);
}

// Long scans stop when a key or button is waiting; callers flush input after a stop so that key is
// not taken as a command.
bool FileBrowser::StopScan() {
  return kit_.input.KeyOrButtonWaiting();
}

// --- Layout and drawing.

void FileBrowser::Layout() {
  // Rebuilds the rows on screen from top_. In hex mode every row is left marked as absent, because
  // hex drawing works from offsets alone. An empty file still gets one row at offset 0, so the
  // cursor has a row. Afterwards row_ is pulled up onto the last row that exists.
  shown_.assign(static_cast<size_t>(TextRows()), Shown{});
  if (hex_) return;
  const uint64_t size = window_file_.size();
  uint64_t p = top_;
  for (int i = 0; i < TextRows(); ++i) {
    Shown& s = shown_[static_cast<size_t>(i)];
    // For example, with size 0 and i 0 the row is still laid out, but any later row past the end
    // stops the walk.
    if (p >= size && !(i == 0 && size == 0)) break;
    const FileWindow::Row r = window_file_.RowAt(p);
    s = {r.start, r.text_end, r.next, true};
    // A row that does not advance would repeat for ever, so the walk stops there.
    if (r.next == p) break;
    p = r.next;
  }
  while (row_ > 0 && !shown_[static_cast<size_t>(row_)].exists) --row_;
}

// Turns a row's bytes, from start to text_end, into screen cells. For each cell it records the
// file offset the cell shows. A tab fills cells up to the next multiple of 8, and all of those
// cells map to the tab's offset: "a\tb" gives 'a' at cell 0, cells 1 to 7 for the tab, and 'b' at
// cell 8. Offsets never decrease, which ColumnOf's binary search needs.
void FileBrowser::Expand(const Shown& row, std::string& cells, std::vector<uint64_t>& offsets) {
  cells.clear();
  offsets.clear();
  std::string bytes;
  window_file_.Read(row.start, static_cast<size_t>(row.text_end - row.start), bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    const uint64_t at = row.start + i;
    if (tabs_ && b == '\t') {
      do {
        cells += ' ';
        offsets.push_back(at);
      } while (cells.size() % 8 != 0);
      continue;
    }
    cells += static_cast<char>(strip_ ? (b & 0x7F) : b);
    offsets.push_back(at);
  }
}

// Gives the first cell whose offset is at least pos. In the "a\tb" example, pos start+1 gives
// column 1 and pos start+2 gives column 8. An offset past the text gives the column just after it.
int FileBrowser::ColumnOf(const Shown& row, uint64_t pos) {
  std::string cells;
  std::vector<uint64_t> offsets;
  Expand(row, cells, offsets);
  const auto it = std::lower_bound(offsets.begin(), offsets.end(), pos);
  return static_cast<int>(it - offsets.begin());
}

// The inverse of ColumnOf. Any column past the row's text maps to text_end.
uint64_t FileBrowser::OffsetAtColumn(const Shown& row, int col) {
  std::string cells;
  std::vector<uint64_t> offsets;
  Expand(row, cells, offsets);
  if (col < static_cast<int>(offsets.size())) return offsets[static_cast<size_t>(col)];
  return row.text_end;
}

// In hex mode the cursor byte is top + row*16 + col, clamped to the last byte: top 0x100, row 2,
// col 5 gives 0x125. An empty file gives 0.
uint64_t FileBrowser::cursor_offset() {
  const uint64_t size = window_file_.size();
  if (hex_) {
    const uint64_t at = top_ + static_cast<uint64_t>(row_) * kHexBytes + static_cast<uint64_t>(col_);
    return size == 0 ? 0 : std::min(at, size - 1);
  }
  if (shown_.empty()) Layout();
  return OffsetAtColumn(shown_[static_cast<size_t>(row_)], col_);
}

// The line is unknown in hex mode or when the top row's line is unknown. Otherwise it is the top
// row's line plus one for each row from 1 to row_ that begins a line; rows continuing a line add
// nothing.
std::optional<uint64_t> FileBrowser::cursor_line() {
  if (!top_line_) return std::nullopt;
  if (hex_) return std::nullopt;
  if (shown_.empty()) Layout();
  uint64_t line = *top_line_;
  for (int i = 1; i <= row_; ++i) {
    if (window_file_.IsLineStart(shown_[static_cast<size_t>(i)].start)) ++line;
  }
  return line;
}

// A block is shown only when both ends are set, the block is visible, and begin lies strictly
// before end. The block is taken as [begin, end).
bool FileBrowser::HaveBlock() const {
  return show_block_ && block_begin_ && block_end_ && *block_begin_ < *block_end_;
}

// KeepCursorVisible runs before Layout so the horizontal offset and the cursor are settled before
// rows are drawn. The hardware cursor then goes to the zero-based cell that DrawHexRow uses for
// the byte: col 9 gives 11 + 27 + 1 = 39.
void FileBrowser::Draw() {
  if (!window_file_.is_open()) return;
  KeepCursorVisible();
  Layout();
  for (int i = 0; i < TextRows(); ++i) {
    if (hex_) {
      DrawHexRow(i, top_ + static_cast<uint64_t>(i) * kHexBytes);
    } else {
      DrawTextRow(i, shown_[static_cast<size_t>(i)]);
    }
  }
  DrawBars();
  DrawStatus();
  pc::Video& video = kit_.machine.video;
  int cursor_col = col_ - left_;
  if (hex_) cursor_col = 11 + col_ * 3 + (col_ >= 8 ? 1 : 0);
  video.SetCursor(window_.top - 1 + row_, window_.left - 1 + cursor_col);
  kit_.screen.NormalCursor();
}

// Writes straight into video memory across the full text width. Cells past the row's text, and
// rows that do not exist, are drawn blank. The match colour is applied after the block colour, so
// a match inside a block shows as a match.
void FileBrowser::DrawTextRow(int index, const Shown& row) {
  const int screen_row = window_.top + index;
  const uint8_t text = colors_.Attr(ColorRole::kText, kit_.machine.video);
  const uint8_t block = colors_.Attr(ColorRole::kBlock, kit_.machine.video);
  const uint8_t found = colors_.Attr(ColorRole::kSearchMatch, kit_.machine.video);
  pc::Video& video = kit_.machine.video;
  std::string cells;
  std::vector<uint64_t> offsets;
  if (row.exists) Expand(row, cells, offsets);
  const bool blocked = HaveBlock();
  for (int c = 0; c < TextCols(); ++c) {
    const size_t at = static_cast<size_t>(left_ + c);
    uint8_t ch = ' ';
    uint8_t attr = text;
    if (at < cells.size()) {
      ch = static_cast<uint8_t>(cells[at]);
      const uint64_t off = offsets[at];
      if (blocked && off >= *block_begin_ && off < *block_end_) attr = block;
      if (match_ && off >= *match_ && off < *match_ + search_text_.size()) attr = found;
    }
    // Video cells are zero-based while screen rows and columns are one-based, hence the minus
    // ones.
    pc::Cell& cell = video.at(screen_row - 1, window_.left - 1 + c);
    cell = {ch, attr};
  }
}

// The whole row is cleared first, so a short last row leaves no old cells behind. Only the bytes
// Read returned are drawn, and each byte takes block or match colour from the same ranges as text
// mode.
void FileBrowser::DrawHexRow(int index, uint64_t start) {
  const int screen_row = window_.top + index;
  pc::Video& video = kit_.machine.video;
  const uint8_t text = colors_.Attr(ColorRole::kText, video);
  const uint8_t block = colors_.Attr(ColorRole::kBlock, video);
  const uint8_t found = colors_.Attr(ColorRole::kSearchMatch, video);
  kit_.screen.Fill(screen_row, window_.left, TextCols(), ' ', text);
  const uint64_t size = window_file_.size();
  if (start >= size) return;
  std::string bytes;
  window_file_.Read(start, kHexBytes, bytes);
  char offset[24];
  // Ten upper-case hex digits, zero padded: offset 0x1F0 shows as "00000001F0".
  std::snprintf(offset, sizeof offset, "%010llX", static_cast<unsigned long long>(start));
  kit_.screen.FastWrite(offset, screen_row, window_.left, text);
  const bool blocked = HaveBlock();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint64_t off = start + i;
    uint8_t attr = text;
    if (blocked && off >= *block_begin_ && off < *block_end_) attr = block;
    if (match_ && off >= *match_ && off < *match_ + search_text_.size()) attr = found;
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    char pair[8];
    std::snprintf(pair, sizeof pair, "%02X", b);
    // Byte 8 lands at 11 + 24 + 1 = 36 cells right of the window's left edge; the extra 1 is the
    // gap after the eighth byte.
    const int hex_col = window_.left + 11 + static_cast<int>(i) * 3 + (i >= 8 ? 1 : 0);
    kit_.screen.FastWrite(pair, screen_row, hex_col, attr);
    // The character column starts at 11 + 48 + 2 = 61 cells in; a character is drawn only when its
    // cell is inside the window.
    const int char_col = window_.left + 11 + kHexBytes * 3 + 2 + static_cast<int>(i);
    if (char_col <= window_.right) {
      video.at(screen_row - 1, char_col - 1) = {static_cast<uint8_t>(strip_ ? (b & 0x7F) : b),
                                                attr};
    }
  }
}

// The vertical slider gives the cursor byte in thousandths of the file: offset 500 of 1000 bytes
// gives 500. Each bar is drawn only when the frame leaves a cell outside the window for it. The
// horizontal bar shows col_ out of at least 255.
void FileBrowser::DrawBars() {
  Screen::ScrollBarLook look;
  look.bar_attr = colors_.Attr(ColorRole::kScrollBar, kit_.machine.video);
  look.slider_attr = colors_.Attr(ColorRole::kSlider, kit_.machine.video);
  const uint64_t size = window_file_.size();
  const uint64_t at = cursor_offset();
  const long position = size == 0 ? 0 : static_cast<long>(at * 1000 / size);
  if (vertical_bar_ && frame_.right > window_.right) {
    kit_.screen.VerticalScrollBar(frame_.right, window_.top, window_.bottom, position, 1000, look);
  }
  if (horizontal_bar_ && frame_.bottom > window_.bottom) {
    kit_.screen.HorizontalScrollBar(frame_.bottom, window_.left, window_.right, col_,
                                    std::max(col_, 255), look);
    if (frame_.right > window_.right) {
      kit_.screen.Fill(frame_.bottom, frame_.right, 1, ' ', look.bar_attr);
    }
  }
}

// Builds an 80-cell line: the file name fills the first 35 cells, and position, percent and mode
// flags follow from cell 35 in at most 45 cells. The line is then cut or padded to the screen
// width.
void FileBrowser::DrawStatus() {
  if (status_row_ < 1) return;
  const uint8_t attr = colors_.Attr(ColorRole::kMessageLine, kit_.machine.video);
  std::string line(80, ' ');
  std::string name = " " + window_file_.name();
  // A name that is still longer than 34 cells with its leading space keeps only its last 30
  // characters behind " ...", which is 34 cells.
  if (name.size() > 34) name = " ..." + name.substr(name.size() - 30);
  line.replace(0, name.size(), name);
  char where[64];
  if (hex_) {
    std::snprintf(where, sizeof where, "Offset %010llX",
                  static_cast<unsigned long long>(cursor_offset()));
  } else {
    const auto line_no = cursor_line();
    std::snprintf(where, sizeof where, "Line %-10s Col %d",
                  line_no ? std::to_string(*line_no).c_str() : "?", col_ + 1);
  }
  const uint64_t size = window_file_.size();
  // Counting the cursor byte itself makes the last byte show 100%, and an empty file shows 100
  // too. Size 200 at offset 99 gives 100 * 100 / 200 = 50.
  const int percent =
      size == 0 ? 100 : static_cast<int>((cursor_offset() + 1) * 100 / size);
  char right[96];
  // A mode that is off is printed as blanks of the same width, so the fields stay in place.
  std::snprintf(right, sizeof right, "%-25s %3d%%%s%s%s", where, percent, hex_ ? " Hex" : "    ",
                strip_ ? " Strip" : "      ", tabs_ ? " Tabs" : "     ");
  line.replace(35, std::min<size_t>(45, std::string_view(right).size()), right,
               std::min<size_t>(45, std::string_view(right).size()));
  line.resize(static_cast<size_t>(kit_.screen.Cols()));
  kit_.screen.FastWrite(line, status_row_, 1, attr);
}

void FileBrowser::Erase() {
  const uint8_t attr = 0x07;
  Rect all = frame_;
  // The cleared area reaches up one row further to take in the status row when there is one.
  all.top = std::min(all.top, status_row_ >= 1 ? status_row_ : all.top);
  kit_.screen.FillRect(all, ' ', attr);
}

// --- Movement.

void FileBrowser::KeepCursorVisible() {
  // The column is kept between 0 and kMaxColumn.
  if (col_ < 0) col_ = 0;
  if (col_ > kMaxColumn) col_ = kMaxColumn;
  // In hex mode there is no horizontal scroll, the column stays within 0 to 15, and the cursor row
  // is pulled up off rows that lie past the end of the file.
  if (hex_) {
    left_ = 0;
    if (col_ >= kHexBytes) col_ = kHexBytes - 1;
    const uint64_t size = window_file_.size();
    while (row_ > 0 && top_ + static_cast<uint64_t>(row_) * kHexBytes >= size) --row_;
    return;
  }
  // In text mode left_ shifts so the column is on screen: with 78 text columns, col 100 and left
  // 0, left becomes 23.
  if (col_ < left_) left_ = col_;
  if (col_ >= left_ + TextCols()) left_ = col_ - TextCols() + 1;
}

// Scrolling stops once the screen already shows the end of the file. In text mode the new top is
// the start of the second row, and the line number grows only when that row begins a line.
void FileBrowser::ScrollDown(int rows) {
  const uint64_t size = window_file_.size();
  for (int i = 0; i < rows; ++i) {
    if (hex_) {
      if (top_ + static_cast<uint64_t>(TextRows()) * kHexBytes >= size) return;
      top_ += kHexBytes;
      continue;
    }
    Layout();
    const Shown& last = shown_.back();
    if (!last.exists || last.next >= size) return;
    const uint64_t next = shown_.front().next;
    if (top_line_ && window_file_.IsLineStart(next)) ++*top_line_;
    top_ = next;
  }
}

// Stepping back from a row that begins a line enters the previous line, so the line number drops
// first; it never drops below 1.
void FileBrowser::ScrollUp(int rows) {
  for (int i = 0; i < rows && top_ > 0; ++i) {
    if (hex_) {
      top_ -= kHexBytes;
      continue;
    }
    if (top_line_ && window_file_.IsLineStart(top_) && *top_line_ > 1) --*top_line_;
    top_ = window_file_.PreviousRow(top_);
  }
}

// The cursor moves down within the screen and scrolls when it is on the last row or the next row
// is missing. It stops as soon as a scroll makes no progress, which happens at the end of the
// file.
void FileBrowser::MoveDown(int rows) {
  for (int i = 0; i < rows; ++i) {
    Layout();
    const bool next_exists =
        hex_ ? top_ + static_cast<uint64_t>(row_ + 1) * kHexBytes < window_file_.size()
             : row_ + 1 < TextRows() && shown_[static_cast<size_t>(row_ + 1)].exists;
    if (row_ + 1 < TextRows() && next_exists) {
      ++row_;
    } else {
      const uint64_t before = top_;
      ScrollDown(1);
      if (top_ == before) return;
    }
  }
}

// The cursor moves up within the screen and scrolls once it reaches row 0; it stops at the top of
// the file.
void FileBrowser::MoveUp(int rows) {
  for (int i = 0; i < rows; ++i) {
    if (row_ > 0) {
      --row_;
    } else {
      if (top_ == 0) return;
      ScrollUp(1);
    }
  }
}

// Puts the cursor on byte pos, clamped to the last byte. With put_on_top the byte's row becomes
// the top row. Otherwise the cursor keeps its screen row, at most half the screen down, by
// scrolling back that many rows. In hex mode the top is aligned to 16: pos 0x123 gives top 0x120
// and column 3.
void FileBrowser::GoTo(uint64_t pos, bool put_on_top) {
  const uint64_t size = window_file_.size();
  if (size == 0) {
    top_ = 0;
    top_line_ = 1;
    row_ = col_ = 0;
    return;
  }
  pos = std::min(pos, size - 1);
  const int keep_row = put_on_top ? 0 : std::min(row_, TextRows() / 2);
  if (hex_) {
    top_ = pos / kHexBytes * kHexBytes;
    row_ = 0;
    col_ = static_cast<int>(pos % kHexBytes);
    for (int i = 0; i < keep_row && top_ > 0; ++i) {
      top_ -= kHexBytes;
      ++row_;
    }
    return;
  }
  // The new top row's line number, counted from the nearest known place when near enough.
  const uint64_t start = window_file_.RowStartOf(pos);
  std::optional<uint64_t> line;
  const auto stop = [this] { return StopScan(); };
  if (top_line_ && start >= top_ && start - top_ <= kCountReach) {
    if (auto n = window_file_.CountLineStarts(top_, start, stop)) line = *top_line_ + *n;
  } else if (top_line_ && start < top_ && top_ - start <= kCountReach) {
    if (auto n = window_file_.CountLineStarts(start, top_, stop)) line = *top_line_ - *n;
  } else if (start <= kCountReach) {
    if (auto n = window_file_.CountLineStarts(0, start, stop)) line = 1 + *n;
  }
  top_ = start;
  top_line_ = line;
  row_ = 0;
  Layout();
  col_ = ColumnOf(shown_.front(), pos);
  // Each row scrolled back also moves the cursor down one row, so it stays on pos's row.
  for (int i = 0; i < keep_row && top_ > 0; ++i) {
    ScrollUp(1);
    ++row_;
  }
}

// Runs before each key read. A file that shrank below its last known size is reported, the block
// is clamped to the new size, the match is dropped, and the view is rebuilt near the old top. A
// file that no longer exists is reported once per open.
void FileBrowser::CheckFile() {
  const uint64_t before = window_file_.size();
  window_file_.Refresh();
  const uint64_t now = window_file_.size();
  if (now < before || now < known_size_) {
    Message(window_file_.name() + " was cut short while open: now " + Grouped(now) + " bytes");
    known_size_ = now;
    if (block_end_ && *block_end_ > now) block_end_ = now;
    if (block_begin_ && *block_begin_ > now) block_begin_ = now;
    match_.reset();
    const uint64_t at = std::min(hex_ ? top_ : top_, now);
    top_ = 0;
    top_line_ = 1;
    row_ = 0;
    GoTo(at, true);
  }
  known_size_ = now;
  // told_deleted_ keeps the deletion message to one showing until the next OpenFile.
  if (!told_deleted_ && !kit_.machine.dos.PlainFileExists(window_file_.name())) {
    told_deleted_ = true;
    Message(window_file_.name() + " was deleted while open; what is still open can be read");
  }
}

// --- Commands.

int FileBrowser::Run() {
  // The mouse setting is read afresh on every run.
  commands_.mouse_enabled = kit_.input.mouse().browser;
  if (!window_file_.is_open() || status_ != component_status::kOk) {
    return last_command_ = static_cast<int>(C::kError);
  }
  bool failed = false;
  // Runs before each key is read: it checks the file and redraws. On a read failure it pushes
  // Ctrl+Break, which is bound to kQuit, so the waiting read returns at once and step stops the
  // loop.
  const auto before_read = [this, &failed] {
    CheckFile();
    if (window_file_.read_failed()) {
      failed = true;
      Message("Error reading " + window_file_.name());
      // Leave at once: Ctrl+Break is put in the keyboard for the loop to end on.
      kit_.machine.keyboard.Push(0x0000);
      return;
    }
    Draw();
  };
  ModalLoop loop(kit_.input, commands_);
  // Unbound keys beep and are ignored. kQuit, kClose and kHelp end the run and are returned to the
  // caller, and every other command goes to Apply.
  const auto step = [this, &failed](const CommandTable::Result& read) {
    if (failed) return LoopStep::kStop;
    const int command = read.command;
    if (command == CommandTable::kNone) {
      ErrorBeep(kit_.machine);
      return LoopStep::kContinue;
    }
    if (command == static_cast<int>(C::kQuit) || command == static_cast<int>(C::kClose) ||
        command == static_cast<int>(C::kHelp)) {
      return LoopStep::kStop;
    }
    Apply(command);
    return window_file_.read_failed() ? LoopStep::kStop : LoopStep::kContinue;
  };
  // A read error found before a read ends the run without waiting for a key.
  before_read();
  if (failed) return last_command_ = static_cast<int>(C::kError);
  // The callback skips redrawing once a failure is noted, so a message is not repeated.
  const CommandTable::Result r = loop.Run(step, [&] {
    if (!failed) before_read();
  });
  // Any read failure makes the run's result kError; the message is shown here only if before_read
  // did not already show it.
  if (failed || window_file_.read_failed()) {
    if (!failed) Message("Error reading " + window_file_.name());
    return last_command_ = static_cast<int>(C::kError);
  }
  return last_command_ = r.command;
}

// Returns false only for a command it does not handle. Layout runs first so the row list matches
// the current top.
bool FileBrowser::Apply(int command) {
  const uint64_t size = window_file_.size();
  Layout();
  switch (static_cast<C>(command)) {
    case C::kUp:
      MoveUp(1);
      break;
    case C::kDown:
      MoveDown(1);
      break;
    case C::kLeft:
      if (col_ > 0) {
        --col_;
      } else if (hex_ && (row_ > 0 || top_ > 0)) {
        MoveUp(1);
        col_ = kHexBytes - 1;
      }
      break;
    case C::kRight:
      // Right from the last hex byte goes to the next row's first byte, but only when the cursor
      // could move down.
      if (hex_ && col_ == kHexBytes - 1) {
        const int before = row_;
        const uint64_t top = top_;
        MoveDown(1);
        if (row_ != before || top_ != top) col_ = 0;
      } else {
        ++col_;
      }
      break;
    case C::kLineStart:
      col_ = 0;
      break;
    case C::kLineEnd:
      if (hex_) {
        col_ = kHexBytes - 1;
      } else {
        std::string cells;
        std::vector<uint64_t> offsets;
        Expand(shown_[static_cast<size_t>(row_)], cells, offsets);
        // The cursor goes just past the row's last cell.
        col_ = static_cast<int>(cells.size());
      }
      break;
    case C::kLeft10:
      col_ = std::max(0, col_ - 10);
      break;
    case C::kRight10:
      col_ += 10;
      break;
    case C::kPageUp:
      ScrollUp(TextRows() - 1);
      break;
    case C::kPageDown: {
      const uint64_t before = top_;
      ScrollDown(TextRows() - 1);
      // Near the end, where no scroll is possible, the cursor moves down to the last row instead.
      if (top_ == before) MoveDown(TextRows());
      break;
    }
    case C::kScrollUp:
      if (top_ > 0) {
        ScrollUp(1);
        // The cursor moves down with the text so it stays on the same row of the file, unless it
        // is already on the bottom row.
        if (row_ < TextRows() - 1) ++row_;
      }
      break;
    case C::kScrollDown: {
      const uint64_t before = top_;
      ScrollDown(1);
      if (top_ != before && row_ > 0) --row_;
      break;
    }
    case C::kTopOfFile:
      top_ = 0;
      top_line_ = 1;
      row_ = col_ = 0;
      break;
    case C::kEndOfFile:
      if (size > 0) {
        // The last byte goes to the top, the view steps back a screen less one row, and the cursor
        // then walks down as far as it can. This leaves the file's end at the bottom when the file
        // fills the screen.
        GoTo(size - 1, true);
        ScrollUp(TextRows() - 1);
        row_ = 0;
        MoveDown(TextRows());
        Apply(static_cast<int>(C::kLineEnd));
      }
      break;
    case C::kTopOfScreen:
      row_ = 0;
      break;
    case C::kBottomOfScreen:
      row_ = TextRows() - 1;
      KeepCursorVisible();
      if (!hex_) {
        while (row_ > 0 && !shown_[static_cast<size_t>(row_)].exists) --row_;
      }
      break;
    case C::kReadNewFile:
      ReadNewFile();
      break;
    case C::kMouseSelect: {
      const int r = kit_.input.click_row(), c = kit_.input.click_col();
      if (r >= window_.top && r <= window_.bottom && c >= window_.left && c <= window_.right) {
        row_ = r - window_.top;
        if (hex_) {
          const int x = c - window_.left - 11;
          // x counts cells from the start of the hex pairs. Cells 0 to 48 map to a byte, taking
          // the gap after byte 7 into account: x 25 gives (25 - 1) / 3 = 8.
          if (x >= 0 && x < 49) col_ = std::min(kHexBytes - 1, (x - (x >= 25 ? 1 : 0)) / 3);
        } else {
          col_ = left_ + (c - window_.left);
          // A click below the last row is pulled up onto the last row that exists.
          if (!shown_[static_cast<size_t>(row_)].exists) Layout();
        }
      }
      break;
    }
    case C::kSearch:
      Search(false);
      break;
    case C::kSearchAgain:
      Search(true);
      break;
    case C::kBlockBegin:
      block_begin_ = cursor_offset();
      show_block_ = true;
      break;
    case C::kBlockEnd:
      block_end_ = cursor_offset();
      show_block_ = true;
      break;
    case C::kBlockEndBottom: {
      if (hex_) {
        // The block ends just past the last byte on screen; in text mode that is the end of the
        // last row that exists.
        block_end_ = std::min(size, top_ + static_cast<uint64_t>(TextRows()) * kHexBytes);
      } else {
        uint64_t end = top_;
        for (const Shown& s : shown_) {
          if (s.exists) end = s.next;
        }
        block_end_ = end;
      }
      show_block_ = true;
      break;
    }
    case C::kToggleBlock:
      show_block_ = !show_block_;
      break;
    case C::kJumpBlockBegin:
      if (block_begin_) GoTo(*block_begin_, false);
      break;
    case C::kJumpBlockEnd:
      if (block_end_) GoTo(*block_end_, false);
      break;
    case C::kWriteBlock:
      WriteBlock();
      break;
    case C::kPrintBlock:
      PrintBlock();
      break;
    case C::kJumpToLine:
      JumpToLine();
      break;
    case C::kSetMarker0:
    case C::kSetMarker1:
    case C::kSetMarker2:
    case C::kSetMarker3:
      // Four markers hold file offsets. Jumping to a marker that was never set does nothing.
      markers_[static_cast<size_t>(command - static_cast<int>(C::kSetMarker0))] = cursor_offset();
      break;
    case C::kJumpMarker0:
    case C::kJumpMarker1:
    case C::kJumpMarker2:
    case C::kJumpMarker3: {
      const auto& m = markers_[static_cast<size_t>(command - static_cast<int>(C::kJumpMarker0))];
      if (m) GoTo(*m, false);
      break;
    }
    case C::kToggleHex: {
      const uint64_t at = cursor_offset();
      hex_ = !hex_;
      if (!hex_) {
        // Back to lines: the line number is counted again from the start where that is near.
        top_line_ = std::nullopt;
        top_ = 0;
        top_line_ = 1;
      }
      GoTo(at, false);
      break;
    }
    case C::kToggleStrip:
      strip_ = !strip_;
      break;
    case C::kToggleTabs: {
      const uint64_t at = cursor_offset();
      tabs_ = !tabs_;
      if (!hex_) {
        Layout();
        // Turning tab expansion on or off changes the cells, so the column is worked out again
        // from the same byte.
        col_ = ColumnOf(shown_[static_cast<size_t>(row_)], at);
      }
      break;
    }
    default:
      return false;
  }
  return true;
}

void FileBrowser::Search(bool again) {
  // The user is asked for text on a first search or when there is no earlier text. Cancelling or
  // giving empty text does nothing.
  if (!again || search_text_.empty()) {
    std::string text = search_text_;
    if (!routines_.ask_text("Search for:", 60, text) || text.empty()) return;
    search_text_ = text;
    again = false;
  }
  // A repeat starts just after the last match: a match at 500 makes the next search start at 501,
  // so it is not found again.
  const uint64_t from = again && match_ ? *match_ + 1 : cursor_offset() + (again ? 1 : 0);
  const auto found = window_file_.Find(from, search_text_, true, [this] { return StopScan(); });
  if (found) {
    match_ = *found;
    GoTo(*found, false);
    return;
  }
  match_.reset();
  // The three outcomes are told apart: a key pressed, a read failure, or no match.
  if (window_file_.stopped()) {
    kit_.input.Flush();
    Message("Search stopped");
  } else if (window_file_.read_failed()) {
    Message("Error reading " + window_file_.name());
  } else {
    Message("Search string not found");
  }
}

void FileBrowser::JumpToLine() {
  std::string text;
  if (!routines_.ask_text("Jump to line:", 12, text)) return;
  uint64_t target = 0;
  for (char c : text) {
    // Only decimal digits are accepted. The bound refuses numbers too large to multiply by ten.
    // Empty text leaves 0, which is also refused.
    if (c < '0' || c > '9' || target > UINT64_MAX / 10 - 10) {
      Message("Not a line number: " + text);
      return;
    }
    target = target * 10 + static_cast<uint64_t>(c - '0');
  }
  if (target == 0) {
    Message("Not a line number: " + text);
    return;
  }
  uint64_t from = 0, from_line = 1;
  // Counting starts from the top row when its line is known, is not past the target, and begins a
  // line; otherwise it starts from the file start.
  if (!hex_ && top_line_ && *top_line_ <= target && window_file_.IsLineStart(top_)) {
    from = top_;
    from_line = *top_line_;
  }
  uint64_t reached = 0;
  const auto found =
      window_file_.FindLine(from, from_line, target, [this] { return StopScan(); }, &reached);
  // No result means the scan was stopped by a key.
  if (!found) {
    kit_.input.Flush();
    Message("Jump stopped");
    return;
  }
  if (hex_) {
    GoTo(*found, true);
  } else {
    // In text mode the found line becomes the top row, and its line number is then known.
    top_ = *found;
    top_line_ = reached;
    row_ = col_ = 0;
  }
  // A file shorter than the target ends at its last line, and the user is told how many lines
  // there are.
  if (reached < target) Message("The file has " + Grouped(reached) + " lines");
}

void FileBrowser::WriteBlock() {
  if (!HaveBlock()) {
    Message("No block defined");
    return;
  }
  std::string name;
  // The file need not exist, but an existing one needs a Y before it is replaced.
  if (!routines_.ask_file_name("Write block to file:", 79, false, true, name) || name.empty()) {
    return;
  }
  if (IsDeviceName(name)) {
    Message(name + " is a device, not a file");
    return;
  }
  pc::Dos& dos = kit_.machine.dos;
  uint8_t attributes = 0;
  if (dos.GetAttributes(name, attributes) == pc::DosError::kNone &&
      (attributes & (pc::dos_attr::kDirectory | pc::dos_attr::kReadOnly))) {
    Message(name + ((attributes & pc::dos_attr::kDirectory) ? " is a folder" : " is read-only"));
    return;
  }
  // The block goes into a file beside the target, which replaces the target only when
  // complete: a full disk or a failing write leaves the old file as it was.
  const std::string beside = name + ".$$$";
  uint16_t handle = 0;
  if (dos.Create(beside, handle) != pc::DosError::kNone) {
    Message("Unable to open file " + name);
    return;
  }
  bool ok = true;
  std::string chunk;
  for (uint64_t p = *block_begin_; ok && p < *block_end_;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, *block_end_ - p));
    if (!window_file_.Read(p, n, chunk) || chunk.size() != n) {
      ok = false;
      break;
    }
    size_t done = 0;
    // A short write, such as on a full disk, counts as a failure.
    ok = dos.Write(handle, chunk.data(), chunk.size(), done) == pc::DosError::kNone &&
         done == chunk.size();
    p += n;
  }
  // The handle is closed even after a failed read or write.
  ok = dos.Close(handle) == pc::DosError::kNone && ok;
  if (ok && dos.PlainFileExists(name)) ok = dos.Erase(name) == pc::DosError::kNone;
  if (ok) ok = dos.Rename(beside, name) == pc::DosError::kNone;
  if (!ok) {
    dos.Erase(beside);
    Message("Error writing to file " + name + "; it is left as it was");
  }
}

// The block goes to the print routine in pieces of up to 64 KiB. After each MiB sent, a waiting
// key stops the printing. print_done runs after the loop whether it finished, failed or was
// stopped.
void FileBrowser::PrintBlock() {
  if (!HaveBlock()) {
    Message("No block defined");
    return;
  }
  if (!routines_.print) {
    Message("No printer");
    return;
  }
  std::string chunk;
  uint64_t since_check = 0;
  for (uint64_t p = *block_begin_; p < *block_end_;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, *block_end_ - p));
    if (!window_file_.Read(p, n, chunk) || chunk.size() != n) {
      Message("Error reading " + window_file_.name());
      break;
    }
    if (!routines_.print(chunk)) {
      Message("Printer error");
      break;
    }
    p += n;
    since_check += n;
    if (since_check >= (1u << 20)) {
      since_check = 0;
      if (StopScan()) {
        kit_.input.Flush();
        Message("Printing stopped");
        break;
      }
    }
  }
  if (routines_.print_done) routines_.print_done();
}

void FileBrowser::ReadNewFile() {
  std::string name;
  // The file must exist. Cancelling or giving an empty name keeps the current file.
  if (!routines_.ask_file_name("File to read:", 79, true, false, name) || name.empty()) return;
  const std::string old = window_file_.name();
  const bool old_hex = hex_;
  if (OpenFile(name) != pc::DosError::kNone) {
    // OpenFile closed the old file, so it is reopened. It comes back at its top, with hex mode as
    // it was.
    if (!old.empty()) OpenFile(old);
    hex_ = old_hex;
  }
}

}  // namespace vz::toolkit
