// A colour set: 31 pairs of (colour attribute, monochrome attribute) from which every
// component takes its colours, and the roles of the pairs in the kit's order.
#pragma once

#include <array>
#include <cstdint>

#include "pc/video.h"

namespace vz::toolkit {

struct ColorPair {
  uint8_t colour;
  uint8_t mono;
};

// What each pair of a colour set is used for (the pair number, counted from 1).
enum class ColorRole : int {
  kText = 1,                 // plain text inside windows, editor and browser text
  kControlChar = 2,          // control characters in a field, shown as letters
  kFrame = 3,                // frames of menus and lists
  kStatusLine = 4,           // the editor's status line
  kItem = 5,                 // menu and list items
  kError = 6,                // error messages of components
  kMessageLine = 7,          // message and question row, browser status line
  kPrompt = 8,               // prompt text of the line editor
  kSelectedPrompt = 9,       // prompt of the field being edited among several
  kSelectedPickLetter = 10,  // pick letter of the highlighted item
  kField = 11,               // characters of an edited field
  kSelectedField = 12,       // a field's characters while marked
  kHotSpot = 13,             // mouse hot spots (close box, scroll arrows)
  kPickLetter = 14,          // pick letter of an item
  kScrollBar = 15,           // scroll bar track
  kWarning = 16,             // warnings
  kHelp = 17,                // help text
  kBlock = 18,               // the marked block of the editor
  kMarkedItem = 19,          // marked items of a pick list
  kSearchMatch = 20,         // a found search text
  kSelectedItem = 21,        // the highlighted menu or list item
  kSelectedMarkedItem = 22,  // a marked item while highlighted
  kSlider = 23,              // scroll bar slider
  kHeader = 24,              // frame headers
  kInactive = 25,            // items that cannot be chosen
  kSecondHeader = 26,        // a second frame header (a banner)
  kMenuHeader = 27,          // header of the menu bar
  kShadow = 28,              // shadows
  kDisabledItem = 29,        // disabled items
  kHelpHeader = 30,          // header of help windows
  kMousePointer = 31,        // the mouse pointer
};

class ColorSet {
 public:
  static constexpr int kPairs = 31;
  constexpr explicit ColorSet(const std::array<ColorPair, kPairs>& pairs) : pairs_(pairs) {}

  // Pair n, counted from 1 (1..31).
  constexpr const ColorPair& Pair(int n) const { return pairs_[static_cast<size_t>(n - 1)]; }
  // The attribute of pair n for this display: colour or monochrome.
  constexpr uint8_t Attr(int n, bool colour) const {
    return colour ? Pair(n).colour : Pair(n).mono;
  }
  uint8_t Attr(int n, const pc::Video& video) const { return Attr(n, video.colour()); }
  uint8_t Attr(ColorRole role, const pc::Video& video) const {
    return Attr(static_cast<int>(role), video.colour());
  }

 private:
  std::array<ColorPair, kPairs> pairs_;
};

}  // namespace vz::toolkit
