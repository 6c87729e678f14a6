// The read-only file browser: a window over a file of any size with a cursor, search, a
// block (written to a file or printed), four markers, jump to line, hex display, high-bit
// stripping and tab expansion. It keeps its own status line and asks its questions through
// routines the program may replace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/color_set.h"
#include "toolkit/component_status.h"
#include "toolkit/command_table.h"
#include "toolkit/file_window.h"
#include "toolkit/kit.h"
#include "toolkit/screen.h"

namespace vz::toolkit {

enum class BrowserCommand : int {
  kNone = 0,
  kUp,
  kDown,
  kLeft,
  kRight,
  kLineStart,
  kLineEnd,
  kLeft10,
  kRight10,
  kPageUp,
  kPageDown,
  kScrollUp,
  kScrollDown,
  kTopOfFile,
  kEndOfFile,
  kTopOfScreen,
  kBottomOfScreen,
  kQuit,  // Esc, Ctrl+Break, right button: this file is done
  kReadNewFile,
  kMouseSelect,
  kHelp,
  kSearch,
  kSearchAgain,
  kBlockBegin,
  kBlockEnd,
  kBlockEndBottom,
  kToggleBlock,
  kJumpBlockBegin,
  kJumpBlockEnd,
  kWriteBlock,
  kPrintBlock,
  kJumpToLine,
  kSetMarker0,
  kSetMarker1,
  kSetMarker2,
  kSetMarker3,
  kJumpMarker0,
  kJumpMarker1,
  kJumpMarker2,
  kJumpMarker3,
  kToggleHex,
  kToggleStrip,
  kToggleTabs,
  kClose,  // a command a program binds to end its browsing altogether
  kError,  // the file could not be read on
};

// What the browser asks and tells through; each has a plain default on row 1.
struct BrowserRoutines {
  // Shows a message and waits for a key.
  std::function<void(std::string_view text)> message;
  // A one-line question; false when cancelled.
  std::function<bool(std::string_view prompt, int length, std::string& text)> ask_text;
  // A file name; false when cancelled or refused (must_exist: the file has to be there;
  // confirm_overwrite: an existing file needs a yes).
  std::function<bool(std::string_view prompt, int length, bool must_exist,
                     bool confirm_overwrite, std::string& name)>
      ask_file_name;
  // Sends bytes of a printed block; false when the printer did not take them. done() ends
  // the printout.
  std::function<bool(std::string_view bytes)> print;
  std::function<void()> print_done;
};

class FileBrowser {
 public:
  // window: the text rows and columns. The status line stands on the row above it.
  FileBrowser(Kit& kit, const Rect& window, const ColorSet& colors);
  ~FileBrowser();
  FileBrowser(const FileBrowser&) = delete;
  FileBrowser& operator=(const FileBrowser&) = delete;

  int status() const { return status_; }
  CommandTable& commands() { return commands_; }
  BrowserRoutines& routines() { return routines_; }
  // The frame around the window: a vertical scroll bar on its right edge, a horizontal one on
  // its bottom edge.
  void SetFrame(const Rect& frame) { frame_ = frame; }
  void SetScrollBars(bool vertical, bool horizontal) {
    vertical_bar_ = vertical;
    horizontal_bar_ = horizontal;
  }
  void SetStatusRow(int row) { status_row_ = row; }

  // Opens a file (a DOS name). The error is DOS's, or kAccessDenied for a folder or device.
  pc::DosError OpenFile(std::string_view name);
  pc::DosError CloseFile();
  bool file_open() const { return window_file_.is_open(); }
  const std::string& file_name() const { return window_file_.name(); }

  // Draws and runs until a command leaves: kQuit, kClose, kHelp, kError or a user command.
  int Run();
  int last_command() const { return last_command_; }
  void Draw();
  // Blanks the window, its frame and the status line.
  void Erase();

  // For tests and the status line.
  uint64_t cursor_offset();
  std::optional<uint64_t> cursor_line();
  int cursor_column() const { return col_ + 1; }
  bool hex() const { return hex_; }
  std::optional<uint64_t> block_begin() const { return block_begin_; }
  std::optional<uint64_t> block_end() const { return block_end_; }
  FileWindow& file() { return window_file_; }

 private:
  struct Shown {  // one row of the text window as drawn
    uint64_t start = 0, text_end = 0, next = 0;
    bool exists = false;
  };
  int TextRows() const { return window_.height(); }
  int TextCols() const { return window_.width(); }
  bool Apply(int command);
  void Layout();
  void DrawStatus();
  void DrawTextRow(int index, const Shown& row);
  void DrawHexRow(int index, uint64_t start);
  void DrawBars();
  // Text expanded for the screen and the byte offset of each screen column.
  void Expand(const Shown& row, std::string& cells, std::vector<uint64_t>& offsets);
  int ColumnOf(const Shown& row, uint64_t pos);
  uint64_t OffsetAtColumn(const Shown& row, int col);
  void MoveDown(int rows);
  void MoveUp(int rows);
  void ScrollDown(int rows);
  void ScrollUp(int rows);
  void GoTo(uint64_t pos, bool put_on_top);
  void KeepCursorVisible();
  void CheckFile();
  bool StopScan();
  void Search(bool again);
  void WriteBlock();
  void PrintBlock();
  void JumpToLine();
  void ReadNewFile();
  void Message(std::string_view text);
  bool HaveBlock() const;
  void DefaultBindings();

  Kit& kit_;
  Rect window_;
  Rect frame_;
  ColorSet colors_;
  int status_ = 0;
  int status_row_ = 0;
  bool vertical_bar_ = false, horizontal_bar_ = false;
  CommandTable commands_;
  BrowserRoutines routines_;
  FileWindow window_file_;
  int last_command_ = 0;

  // The view: the top row's start, the cursor's row in the window and its screen column.
  uint64_t top_ = 0;
  std::optional<uint64_t> top_line_;  // line number of the top row's line, when known
  int row_ = 0;
  int col_ = 0;
  int left_ = 0;  // first column shown
  bool hex_ = false, strip_ = false, tabs_ = true, show_block_ = true;
  std::optional<uint64_t> block_begin_, block_end_;
  std::array<std::optional<uint64_t>, 4> markers_{};
  std::string search_text_;
  std::optional<uint64_t> match_;
  uint64_t known_size_ = 0;
  bool told_deleted_ = false;
  std::vector<Shown> shown_;
};

}  // namespace vz::toolkit
