// The pull-down menu: a horizontal bar in a framed window with nested vertical submenus that
// open with a growing frame and a see-through shadow, chosen by keys, pick letters and mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/color_set.h"
#include "toolkit/command_table.h"
#include "toolkit/component_status.h"
#include "toolkit/kit.h"
#include "toolkit/screen.h"

namespace vz::toolkit {

// One item of the bar or of a submenu. Positions count from 1 inside the window: the column
// on the bar, the row in a submenu. pick_letter is the 1-based index of the character that
// chooses the item and is highlighted (0: none). An item with submenu items owns a submenu in
// window (its interior; the frame lies one cell outside), opened with a growing frame that
// waits stage_delay_ms between stages; such an item is never returned, so its key is unused.
struct MenuItem {
  MenuItem(std::string text_, int position_, int pick_letter_, int key_)
      : text(std::move(text_)), position(position_), pick_letter(pick_letter_), key(key_) {}
  MenuItem(std::string text_, int position_, int pick_letter_, int key_, const Rect& window_,
           const FrameStyle& frame_, std::vector<MenuItem> items_, int stage_delay_ms_ = 0)
      : text(std::move(text_)),
        position(position_),
        pick_letter(pick_letter_),
        key(key_),
        items(std::move(items_)),
        window(window_),
        frame(frame_),
        stage_delay_ms(stage_delay_ms_) {}

  std::string text;
  int position = 1;
  int pick_letter = 1;
  int key = 0;
  std::vector<MenuItem> items;  // the submenu, empty for none
  Rect window{};
  FrameStyle frame = frames::kStyleA;
  int stage_delay_ms = 0;
};

// The bar: its window (interior, one row), frame, header on the frame's top edge, items.
struct MenuBar {
  Rect window{};
  FrameStyle frame = frames::kStyleA;
  std::string header;
  std::vector<MenuItem> items;
};

// The attributes a menu draws with, and the colour-set pairs they come from.
struct MenuColors {
  uint8_t frame;                 // pair 3: frames of the bar and the submenus
  uint8_t item;                  // pair 5: item texts and the submenus' empty cells
  uint8_t pick_letter;           // pair 14: the pick letter of an item
  uint8_t selected;              // pair 21: the highlighted item
  uint8_t selected_pick_letter;  // pair 25: the pick letter of the highlighted item
  uint8_t header;                // pair 27: the header on the bar's frame
  uint8_t shadow = 0x08;         // see-through shadow: the cells keep their characters
  static MenuColors From(const ColorSet& colors, const pc::Video& video);
};

enum class MenuCommand : int {
  kNone = 0,
  kLeft,
  kRight,
  kUp,
  kDown,
  kFirst,   // Home
  kLast,    // End
  kSelect,  // Enter
  kEscape,  // Esc, the right button
  kHelp,    // F1
  kClick,   // the left button
};

class PullDownMenu {
 public:
  // Called for keys that mean nothing in the menu, with a number and a message.
  using ErrorRoutine = std::function<void(int error, std::string_view message)>;
  using HelpRoutine = std::function<void()>;
  static constexpr int kErrorBadKey = 1;
  static constexpr int kErrorNoMemory = 2;

  // Checks the tree against the screen: status() is 0 or a component_status number (a window
  // empty or with its frame off the screen, an item outside its window, items sharing cells, a
  // pick letter outside its text, a submenu covering the bar's row, no items). Mouse input
  // follows the kit's menu mouse flag (commands().mouse_enabled).
  PullDownMenu(Kit& kit, MenuBar bar, const ColorSet& colors);
  ~PullDownMenu();
  PullDownMenu(const PullDownMenu&) = delete;
  PullDownMenu& operator=(const PullDownMenu&) = delete;

  int status() const { return status_; }
  // The keys: callers add user commands (AddUserCommand), which end the run wherever the
  // menu waits, with every open submenu staying open.
  CommandTable& commands() { return commands_; }
  MenuColors& colors() { return colors_; }
  // The help key's routine, run with the menu on the screen; the menu then goes on.
  void SetHelpRoutine(HelpRoutine help) { help_ = std::move(help); }
  // Replaces the default error routine (the kit's short error beep).
  void SetErrorRoutine(ErrorRoutine error) { error_ = std::move(error); }

  // Draws the bar and reopens the submenus that were open when the last run ended, then works
  // until an item without a submenu is chosen (kSelect, chosen_key()), a user command
  // (kUserCommand, user_command()), Esc on the bar (kEscape) or an error (kError). Keys:
  // Left/Right move along the bar and, from a first-level submenu, to the neighbouring bar
  // item with its submenu open (both wrap round); Up/Down move in a submenu (wrapping), Down
  // on the bar opens the item's submenu; Home/End go to the first/last item; Right opens an
  // item's submenu; Enter and an item's pick letter (either case) choose it or open its
  // submenu (a letter several items share highlights them in turn, press by press, and Enter
  // chooses); Left in a second-level submenu and Esc in any submenu close it back to its parent.
  // Mouse: a click on an item chooses it (or opens its submenu), a click outside the menu
  // closes the submenus, the right button is Esc. The menu stays drawn afterwards.
  LastCommand Run();
  LastCommand last_command() const { return last_command_; }
  int chosen_key() const { return chosen_key_; }
  int user_command() const { return user_command_; }

  // Puts back what was under the submenus and the bar. The current items stay for the next run.
  void Erase();

  // The bar item and, in each open submenu, the item highlighted (indices from 0 in the order
  // the items are shown, by position): the path the next run opens.
  std::vector<int> CurrentPath() const;

  // The rectangles a growing frame passes through on its way to frame, smallest first; the
  // last is frame itself.
  static std::vector<Rect> GrowingStages(const Rect& frame);

 private:
  struct Entry {
    std::string text;
    int position;
    int pick_letter;
    int key;
    int child;  // node index of the submenu, -1 for none
  };
  struct Node {
    Rect window;
    FrameStyle frame;
    int stage_delay_ms;
    bool bar;
    std::vector<Entry> entries;
    int current = 0;
    int parent = -1;
  };
  int AddNode(const Rect& window, const FrameStyle& frame, int stage_delay_ms, bool bar,
              const std::vector<MenuItem>& items, int parent);
  int Check() const;
  int CheckNode(const Node& node) const;

  Rect FrameOf(const Node& node) const;
  void DrawNode(int node) const;
  void DrawEntry(const Node& node, int index, bool highlighted) const;
  void SetCurrent(int node, int index);
  bool OpenSubmenu(int node);  // false when the screen under it could not be saved
  void CloseDeepest();
  void CloseTo(int depth);  // leave open_ with depth nodes (the bar counts)
  int Deepest() const { return open_.back(); }
  // What choosing the current item of the deepest node does: opens its submenu, or ends the
  // run (true) with it as the choice.
  bool Activate();
  bool MoveAlongBar(int step);
  bool HandleClick(int row, int col);  // true when the run ends
  // The items of node whose pick letter is ch (either case), in the order shown.
  std::vector<int> PickLetterMatches(const Node& node, uint8_t ch) const;
  void Fail(int error, std::string_view message);

  Kit& kit_;
  MenuColors colors_;
  std::string header_;
  std::vector<Node> nodes_;  // node 0 is the bar
  int status_ = component_status::kOk;
  CommandTable commands_;
  HelpRoutine help_;
  ErrorRoutine error_;
  std::vector<int> open_;  // the bar and the open submenus, outermost first
  std::vector<std::unique_ptr<SavedScreen>> under_;  // parallel to open_
  std::vector<int> resume_;  // nodes open when the last run ended (the bar first)
  LastCommand last_command_ = LastCommand::kNone;
  int chosen_key_ = 0;
  int user_command_ = CommandTable::kNone;
};

}  // namespace vz::toolkit
