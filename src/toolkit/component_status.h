// Status numbers the kit's components report when they cannot be created, and how a run of a
// component ended (its last command).
#pragma once

namespace vz::toolkit {

namespace component_status {
constexpr int kOk = 0;
constexpr int kBadWindow = 1;      // empty or inverted window, or its frame off the screen
constexpr int kItemOutside = 2;    // an item lies outside its window or is wider than it
constexpr int kItemsOverlap = 3;   // two items share cells
constexpr int kBadPickLetter = 4;  // a pick letter outside its item's text
constexpr int kNoItems = 5;        // a list or a menu without items
constexpr int kWindowOverlap = 6;  // a submenu covers the menu bar's items
constexpr int kBadItemWidth = 7;   // list items wider than the window, or narrower than 1
constexpr int kNoMemory = 8;       // the screen under the component could not be saved
}  // namespace component_status

// How a component's run ended.
enum class LastCommand : int {
  kNone = 0,     // not run yet
  kSelect,       // an item was chosen (Enter, pick letter, mouse)
  kEscape,       // Esc (or the right button) at the outermost level
  kUserCommand,  // a key the caller added as a user command
  kError,        // the run could not go on (the screen could not be saved, bad status)
};

}  // namespace vz::toolkit
