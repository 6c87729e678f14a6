// The kit's full-screen text editor: a text in a gap buffer, a view of it in a window with an
// optional frame and scroll bars, the editing keys of a classic programmer's editor (cursor
// and page movement, blocks, markers, search and replace, word wrap and reformatting, tabs),
// files read and written through the machine's DOS, undo and redo. The program installs its
// own status, message and question routines; the component calls them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/color_set.h"
#include "toolkit/command_table.h"
#include "toolkit/component_status.h"
#include "toolkit/kit.h"
#include "toolkit/modal_loop.h"
#include "toolkit/screen.h"
#include "toolkit/text_buffer.h"

namespace vz::toolkit {

enum class EditorCommand : int {
  kNone = 0,
  // Cursor and view.
  kUp,
  kDown,
  kLeft,
  kRight,
  kLineStart,
  kLineEnd,
  kWordLeft,
  kWordRight,
  kPageUp,
  kPageDown,
  kScrollUp,
  kScrollDown,
  kFileStart,
  kFileEnd,
  kScreenTop,
  kScreenBottom,
  kPrevPosition,
  kJumpToLine,
  // Editing.
  kNewLine,
  kInsertLine,
  kToggleInsert,
  kInsertControl,
  kTab,
  kRestoreLine,
  kDeleteChar,
  kBackspace,
  kDeleteWord,
  kDeleteLine,
  kDeleteToEnd,
  kUndo,
  kRedo,
  // Mouse and help.
  kMouseSelect,
  kHelp,
  // Files and leaving.
  kSave,
  kReadFile,
  kSaveAs,
  kSaveExit,
  kAbandon,
  kSaveSwitch,
  kQuit,
  // Search.
  kFind,
  kReplace,
  kFindAgain,
  // Blocks.
  kBlockBegin,
  kBlockEnd,
  kMarkWord,
  kToggleBlock,
  kJumpBlockBegin,
  kJumpBlockEnd,
  kCopyBlock,
  kDeleteBlock,
  kMoveBlock,
  kReadBlock,
  kWriteBlock,
  kPrintBlock,
  kUpperBlock,
  kLowerBlock,
  kToggleCaseBlock,
  kIndentBlock,
  kUnindentBlock,
  kIndentLevel,
  // Markers.
  kSetMarker0,
  kSetMarker1,
  kSetMarker2,
  kSetMarker3,
  kJumpMarker0,
  kJumpMarker1,
  kJumpMarker2,
  kJumpMarker3,
  kToggleMarkers,
  // Layout.
  kReformat,
  kGlobalReformat,
  kCenterLine,
  kToggleSmartTabs,
  kTabSize,
  kRightMargin,
  kToggleIndent,
  kToggleWrap,
};

// Answers of the yes/no question.
enum class YesNo : int { kNo = 0, kYes = 1, kQuit = 2, kAll = 3 };

class TextEditor;

// Routines the program installs; the component calls them. Without them the component shows
// nothing and every question is answered as Esc would answer it.
struct EditorRoutines {
  std::function<void(TextEditor&)> status;        // at every redraw
  std::function<void(std::string_view)> message;  // a message, waits for a key
  // One-line text question: prompt, field length, two line-editor options (a first typed
  // character clears the proposed text; letters become capitals), the text in and out.
  // False when the answer was Esc.
  std::function<bool(std::string_view, int, bool, bool, std::string&)> text;
  // Yes/no question: prompt, Yes proposed, All and Quit offered.
  std::function<YesNo(std::string_view, bool, bool)> yes_no;
  // File-name question: prompt, default extension, field length, must exist, confirm
  // overwrite, name in and out. False: do not go ahead.
  std::function<bool(std::string_view, std::string_view, int, bool, bool, std::string&)> file_name;
  // Sends the bytes of a block to the printer; false when the printer failed. Without it the
  // block goes to LPT1 of the machine.
  std::function<bool(std::string_view)> print;
};

struct EditorOptions {
  bool insert = true;
  bool smart_tabs = false;
  bool auto_indent = false;
  bool word_wrap = false;
  int tab_size = 8;
  int right_margin = 78;
  int indent_level = 2;
  // A file longer than the editor can hold is loaded cut to fit (with a message) instead of
  // being refused.
  bool load_cut = false;
  // Del at the end of a line joins the next line to it.
  bool join_on_delete = true;
  // The most bytes the text may grow to; the buffer itself grows as needed up to here.
  size_t max_bytes = size_t{1} << 31;
};

struct EditorColors {
  uint8_t text, control, block, frame, marker, scroll_bar, slider;
  static EditorColors From(const ColorSet& colors, const pc::Video& video);
};

// What a status line shows.
struct EditorStatus {
  std::string file_name;
  size_t line = 1, column = 1;  // both from 1
  size_t bytes = 0, capacity = 0;
  bool insert = true, smart_tabs = false, auto_indent = false, word_wrap = false;
  bool modified = false;
};

class TextEditor : public ModalComponent {
 public:
  // window: the text window; buffer_bytes: the buffer made at the start (it grows as needed).
  // status() is not kOk when the window is empty or off the screen, or the memory is short.
  TextEditor(Kit& kit, const Rect& window, const ColorSet& colors, size_t buffer_bytes);
  ~TextEditor() override;
  TextEditor(const TextEditor&) = delete;
  TextEditor& operator=(const TextEditor&) = delete;

  int status() const { return status_; }
  CommandTable& commands() { return commands_; }
  EditorRoutines& routines() { return routines_; }
  EditorOptions& options() { return options_; }
  EditorColors& colors() { return colors_; }

  // The frame the view draws (a box, then scroll bars along the window on its right and
  // bottom edges); the window keeps its place.
  void SetFrame(const Rect& frame, const FrameStyle& style = frames::kSingle);
  void SetScrollBars(bool vertical, bool horizontal, const Screen::ScrollBarLook& look);

  // --- Files, through the machine's DOS. File errors go to the message routine; Load and
  // Save give the DOS error (kNone when all went well).
  pc::DosError Load(std::string_view dos_name);
  pc::DosError Save();
  pc::DosError SaveAs(std::string_view dos_name);
  const std::string& file_name() const { return file_name_; }
  // Set when the file name changed (saved under a new name, another file read); the status
  // routine clears it.
  bool file_name_changed() const { return name_changed_; }
  void ClearFileNameChanged() { name_changed_ = false; }
  // The DOS error of the last file operation (kNone when it went well).
  pc::DosError last_error() const { return last_error_; }
  // True when the file was loaded cut to fit: saving it over its own name asks first.
  bool loaded_in_part() const { return loaded_in_part_; }

  // The text and the whole text as it will be saved (line ends as they are, a trailing
  // Ctrl-Z again when the file had one).
  const TextBuffer& buffer() const { return buffer_; }
  std::string Text() const { return buffer_.Text(); }
  void SetText(std::string_view text);
  bool modified() const { return version_ != saved_version_; }
  EditorStatus Status() const;

  // --- Blocks for callers (ScanEdit's block commands).
  bool BlockMarked() const;  // marked and shown
  size_t block_begin() const { return block_begin_; }
  size_t block_end() const { return block_end_; }
  std::string BlockText() const;
  // Writes the marked block to a DOS file (beside and renamed over), with a Ctrl-Z after it
  // when asked. Errors are shown through the message routine.
  pc::DosError WriteBlock(std::string_view dos_name, bool ctrl_z);
  bool PrintBlock();

  // Shows a notice through the message routine ("No block defined").
  void Notice(std::string_view text) { Message(text); }

  // Draws the whole editor (frame, scroll bars, text, status) and places the cursor.
  void Draw();
  // Puts back what was under the editor's frame when it was first drawn.
  void Erase();

  // Runs the editor until a command leaves it: help, quit, abandon, save-and-exit (after the
  // save succeeded), or a user command of the table.
  EditorCommand Run();
  EditorCommand last_command() const { return last_command_; }
  int last_user_command() const { return last_user_command_; }

  // Applies one command as if its keys were pressed (tests, and the program's own keys).
  void Do(EditorCommand command);
  // Types a character at the cursor (insert or overwrite, with word wrap).
  void TypeChar(uint8_t ch);

  // Cursor, 1-based line and column (the column counts display cells, tabs expanded).
  size_t cursor() const { return cursor_; }
  size_t line() const { return cur_line_; }
  size_t column() const;
  void GotoLine(size_t line, size_t column = 1);

  // ModalComponent.
  void BeforeRead() override;
  LoopStep Apply(const CommandTable::Result& read) override;

 private:
  struct Edit {
    size_t pos;
    std::string removed, inserted;
    size_t cursor_before, cursor_after;
    uint64_t id, group;
  };
  struct Tracked {
    size_t* pos;
  };

  void BindKeys();
  void Message(std::string_view text);
  bool AskText(std::string_view prompt, int length, std::string& text, bool clear = true);
  YesNo AskYesNo(std::string_view prompt, bool yes, bool all_quit);
  bool AskFileName(std::string_view prompt, bool must_exist, bool confirm, std::string& name);

  // Changes the text: removes count bytes at pos and puts text there; records it for undo
  // and keeps the cursor, view, block and markers in place. False when memory is short.
  bool Replace(size_t pos, size_t count, std::string_view text, bool record = true);
  void AdjustAfter(size_t pos, size_t removed, std::string_view removed_text, size_t inserted);
  void Undo();
  void Redo();
  void NewGroup() { ++group_; }
  void SnapshotLine();

  // Cursor and view.
  void SetCursor(size_t pos, bool keep_want = false);
  void MoveLines(long delta);
  void EnsureVisible();
  size_t ColumnOf(size_t pos) const;  // 0-based display column within its line
  size_t PosAtColumn(size_t line_start, size_t col) const;
  size_t TopRowLine() const { return top_line_; }
  int Rows() const { return window_.height(); }
  int Cols() const { return window_.width(); }
  void RememberPosition() { prev_position_ = cursor_; }
  // Left button: a click places the cursor, a drag marks the block it sweeps.
  void MouseSelect();
  // The text position shown at a screen cell (1-based); rows just above or below the window
  // give the line before or after the view. False when the cell is outside.
  bool PosAtCell(int row, int col, size_t& pos) const;
  void DrawText();
  void DrawScrollBars();
  void PlaceCursor();

  // Commands by group.
  bool Movement(EditorCommand command);
  bool Editing(EditorCommand command);
  bool Blocks(EditorCommand command);
  bool Layout(EditorCommand command);
  void NewLine(bool move);
  void InsertTab();
  void DeleteChar();
  void Backspace();
  void DeleteWord();
  void RestoreLine();
  void Find(bool again);
  void Replace(bool again);
  bool SearchNext(size_t from, size_t& at) const;
  void JumpTo(size_t pos);
  void ReadFileCommand(bool save_first);
  bool SaveCommand();
  void SaveAsCommand();
  void ReadBlockCommand();
  void WriteBlockCommand();
  void CopyBlock(bool move);
  void DeleteBlock();
  void ChangeCase(int how);
  void IndentBlock(bool in);
  void MarkWord();
  void ReformatParagraph(size_t& pos);
  void CenterLine();
  void WrapIfNeeded();
  bool NeedBlock();
  pc::DosError LoadFile(std::string_view dos_name);
  pc::DosError WriteFileSafely(std::string_view dos_name,
                               const std::function<bool(pc::Dos&, uint16_t)>& write);
  std::string DosErrorText(pc::DosError error) const;

  Kit& kit_;
  Rect window_;
  Rect frame_{0, 0, 0, 0};
  FrameStyle frame_style_ = frames::kSingle;
  bool has_frame_ = false;
  bool v_bar_ = false, h_bar_ = false;
  Screen::ScrollBarLook bar_look_;
  EditorColors colors_;
  int status_ = 0;
  CommandTable commands_;
  EditorRoutines routines_;
  EditorOptions options_;
  SavedScreen* under_ = nullptr;

  TextBuffer buffer_;
  std::string newline_ = "\r\n";
  bool ctrl_z_ = false;
  std::string file_name_;
  bool name_changed_ = false;
  bool loaded_in_part_ = false;
  pc::DosError last_error_ = pc::DosError::kNone;

  size_t cursor_ = 0, cur_line_ = 1;
  size_t want_col_ = 0;
  size_t top_ = 0, top_line_ = 1;
  size_t left_col_ = 0;
  size_t prev_position_ = 0;

  size_t block_begin_ = TextBuffer::npos, block_end_ = TextBuffer::npos;
  bool block_hidden_ = false;
  std::array<size_t, 4> markers_{TextBuffer::npos, TextBuffer::npos, TextBuffer::npos,
                                 TextBuffer::npos};
  bool show_markers_ = false;

  std::string find_text_, replace_text_, find_options_;
  int last_search_ = 0;  // 0 none, 1 find, 2 replace

  std::string line_snapshot_;
  size_t snapshot_line_ = 0;

  std::vector<Edit> undo_, redo_;
  uint64_t next_id_ = 1, version_ = 0, saved_version_ = 0, group_ = 1;
  bool typing_ = false;

  EditorCommand last_command_ = EditorCommand::kNone;
  int last_user_command_ = CommandTable::kNone;
};

}  // namespace vz::toolkit
