// The pick list: a framed, scrolling one-column list of items whose texts come from a routine,
// with one or two frame headers, an optional scroll bar, keys and the mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/color_set.h"
#include "toolkit/command_table.h"
#include "toolkit/component_status.h"
#include "toolkit/kit.h"
#include "toolkit/screen.h"

namespace vz::toolkit {

// The attributes a pick list draws with, and the colour-set pairs they come from.
struct PickListColors {
  uint8_t frame;          // pair 3: the frame
  uint8_t item;           // pair 5: items and the empty rows
  uint8_t selected;       // pair 21: the highlighted item
  uint8_t header;         // pair 24: the first header
  uint8_t second_header;  // pair 26: the second header
  uint8_t scroll_bar;     // pair 15: the scroll bar's track
  uint8_t slider;         // pair 23: the scroll bar's slider
  uint8_t arrows;         // pair 13: the scroll bar's arrows (mouse hot spots)
  static PickListColors From(const ColorSet& colors, const pc::Video& video);
};

enum class PickCommand : int {
  kNone = 0,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kFirst,   // Home, Ctrl-PgUp
  kLast,    // End, Ctrl-PgDn
  kSelect,  // Enter
  kEscape,  // Esc, the right button
  kClick,   // the left button
};

enum class FrameEdge { kTop, kBottom };

class PickList {
 public:
  // Item n (counted from 1 to count) reads as text(n); texts are cut or padded to item_width.
  using ItemText = std::function<std::string(int item)>;

  // window: the interior (left, top)-(right, bottom); the frame lies one cell outside it.
  // status() tells whether the list could be created: the window must be non-empty with its
  // frame on the screen, item_width from 1 to the window's width, count at least 1 and text
  // set. Mouse input follows the kit's pick-list mouse flag (commands().mouse_enabled).
  PickList(Kit& kit, const Rect& window, const ColorSet& colors, int item_width, int count,
           ItemText text, const FrameStyle& frame = frames::kSingle);
  ~PickList();
  PickList(const PickList&) = delete;
  PickList& operator=(const PickList&) = delete;

  int status() const { return status_; }

  // The header centred on the top edge, and a second one centred on the given edge. Two
  // headers on the top edge sit at its left and right ends instead.
  void SetHeader(std::string_view text) { header_ = text; }
  void SetSecondHeader(std::string_view text, FrameEdge edge = FrameEdge::kBottom) {
    second_header_ = text;
    second_edge_ = edge;
  }
  // A vertical scroll bar on the right edge of the frame: arrows (18h, 19h) at its ends that
  // move one item, a track that pages, a slider showing where the highlight is.
  void SetScrollBar(bool on) { scroll_bar_ = on; }
  // The item highlighted when the run starts (clamped to 1..count); 1 unless set.
  void SetCurrent(int item);
  // Keys and buttons; callers add user commands, which end the run.
  CommandTable& commands() { return commands_; }
  PickListColors& colors() { return colors_; }

  // Draws the list (saving the screen under it the first time) and runs it until an item is
  // chosen, Esc, or a user command. Keys: Up/Down, PgUp/PgDn (a window at a time), Home and
  // Ctrl-PgUp (first item), End and Ctrl-PgDn (last item), Enter selects, Esc ends with no
  // choice; a letter or digit jumps to the next item whose text (leading blanks skipped)
  // starts with it. Mouse: a click on an item highlights it and a click on the highlighted
  // item chooses it; the scroll bar's arrows move one item, its track a page; the right button
  // is Esc. Other keys sound the error beep. The list stays on the screen afterwards.
  LastCommand Run();
  LastCommand last_command() const { return last_command_; }
  // The highlighted item (the chosen one after kSelect), from 1.
  int current() const { return current_; }
  std::string CurrentText() const;
  int last_user_command() const { return last_user_command_; }

  // Puts back what was under the list; nothing when it is not drawn.
  void Erase();

  // The frame rectangle (the window grown by one cell).
  Rect FrameRect() const {
    return {window_.left - 1, window_.top - 1, window_.right + 1, window_.bottom + 1};
  }
  // The first item shown on the window's top row.
  int first_shown() const { return top_; }

 private:
  void Draw();
  void DrawItems();
  void DrawScrollBar();
  void MoveTo(int item);
  bool JumpToLetter(uint8_t ch);
  bool Click(int row, int col);  // true when the click chose an item

  Kit& kit_;
  Rect window_;
  PickListColors colors_;
  FrameStyle frame_;
  int item_width_;
  int count_;
  ItemText text_;
  int status_ = component_status::kOk;
  std::string header_;
  std::string second_header_;
  FrameEdge second_edge_ = FrameEdge::kBottom;
  bool scroll_bar_ = false;
  CommandTable commands_;
  int current_ = 1;
  int top_ = 1;
  LastCommand last_command_ = LastCommand::kNone;
  int last_user_command_ = CommandTable::kNone;
  std::unique_ptr<SavedScreen> under_;
};

}  // namespace vz::toolkit
