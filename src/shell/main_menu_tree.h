// The main menu's tree: the bar and its submenus with their texts, places, pick letters, item
// keys, windows and frames, and the item keys the dispatch works on. Header only, so the
// pull-down menu's own tests can walk the program's real tree.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolkit/pull_down_menu.h"

namespace vz::shell {

// The number each item returns when chosen.
namespace item_keys {
constexpr int kViewTree = 21, kViewQuick = 12, kViewEnter = 20;
constexpr int kEditTree = 28, kEditQuick = 13, kEditEnter = 27;
constexpr int kLogOnDrive = 25, kNewFile = 44, kMakeDirectory = 51;
constexpr int kCopyTree = 16, kCopyQuick = 23, kCopyEnter = 35;
constexpr int kDeleteTree = 36, kDeleteQuick = 37, kDeleteEnter = 38;
constexpr int kRenameTree = 60, kRenameQuick = 61, kRenameEnter = 62;
constexpr int kScreenSize = 55, kOsShell = 24, kInformation = 17, kQuit = 26;
constexpr int kPrintTree = 41, kPrintQuick = 42, kPrintEnter = 43;
constexpr int kHeading = 30, kSetFont = 32, kResetPrinter = 33, kLinefeed = 9, kFormfeed = 11;
constexpr int kProgChange = 5;
constexpr int kSysExCatch = 57, kSysExOnly = 58;
constexpr int kBulkTree = 52, kBulkQuick = 53, kBulkEnter = 54;
constexpr int kByteDelay = 18, kF7Delay = 19;
constexpr int kReadSave = 7;
constexpr int kCompareTree = 48, kCompareQuick = 49, kCompareEnter = 50;
constexpr int kInterpreter = 39;
constexpr int kScanTree = 45, kScanQuick = 46, kScanEnter = 47;
constexpr int kHexBinChart = 59, kScanEdit = 64;
}  // namespace item_keys

// The banner on the bar's frame.
inline constexpr const char* kMenuBanner = " VuzOror II ";

namespace menu_tree_detail {
inline std::vector<toolkit::MenuItem> Picks(const char* third, int tree, int quick, int enter) {
  return {{"Tree & Pick", 1, 1, tree}, {"Quick Pick", 2, 1, quick}, {third, 3, 1, enter}};
}
inline toolkit::MenuItem Sub(const char* text, int position, int letter, int key,
                             toolkit::Rect window, const toolkit::FrameStyle& frame,
                             std::vector<toolkit::MenuItem> items, int delay_ms = 0) {
  return toolkit::MenuItem(text, position, letter, key, window, frame, std::move(items), delay_ms);
}
}  // namespace menu_tree_detail

// The whole tree. Submenus open with a stage delay of 0 ms, the Text Editor's with 3 ms.
inline toolkit::MenuBar MainMenuTree() {
  using menu_tree_detail::Picks;
  using menu_tree_detail::Sub;
  using toolkit::frames::kStyleA;
  using toolkit::frames::kStyleB;
  using toolkit::frames::kStyleC;
  namespace k = item_keys;
  toolkit::MenuBar bar;
  bar.window = {2, 3, 79, 3};
  bar.frame = kStyleA;
  bar.header = kMenuBanner;
  bar.items = {
      Sub(" OS Options ", 2, 2, 1, {3, 5, 19, 16}, kStyleB,
          {Sub("View File", 1, 1, 22, {17, 6, 33, 8}, kStyleC,
               Picks("Enter Path/File", k::kViewTree, k::kViewQuick, k::kViewEnter)),
           Sub("Text Editor", 2, 1, 29, {16, 7, 32, 9}, kStyleC,
               Picks("Enter Path/File", k::kEditTree, k::kEditQuick, k::kEditEnter), 3),
           {"Log on Drive", 3, 1, k::kLogOnDrive},
           {"New File", 4, 1, k::kNewFile},
           {"Make Directory", 5, 1, k::kMakeDirectory},
           Sub("Copy File", 6, 1, 14, {16, 10, 32, 12}, kStyleC,
               Picks("Enter Path/Name", k::kCopyTree, k::kCopyQuick, k::kCopyEnter)),
           Sub("Delete File", 7, 1, 15, {17, 11, 33, 13}, kStyleC,
               Picks("Enter Path/Name", k::kDeleteTree, k::kDeleteQuick, k::kDeleteEnter)),
           Sub("Rename File", 8, 1, 63, {17, 11, 33, 13}, kStyleC,
               Picks("Enter Path/Name", k::kRenameTree, k::kRenameQuick, k::kRenameEnter)),
           {"Screen Size", 9, 1, k::kScreenSize},
           {"Os Shell", 10, 1, k::kOsShell},
           {"Information", 11, 1, k::kInformation},
           {"Quit VuzOror II", 12, 1, k::kQuit}}),
      Sub(" Print ", 14, 2, 2, {15, 5, 32, 9}, kStyleA,
          {Sub("File to print", 1, 1, 31, {32, 6, 48, 8}, kStyleC,
               Picks("Enter Path/File", k::kPrintTree, k::kPrintQuick, k::kPrintEnter)),
           {"Heading ", 2, 1, k::kHeading},
           {"Set Font (Epson)", 3, 1, k::kSetFont},
           {"Reset Printer", 4, 1, k::kResetPrinter},
           Sub("Adjust Printer", 5, 1, 34, {24, 11, 33, 12}, kStyleA,
               {{"Linefeed", 1, 1, k::kLinefeed}, {"Formfeed", 2, 1, k::kFormfeed}})}),
      {" Prog Change ", 21, 7, k::kProgChange},
      Sub(" SysEx ", 34, 2, 6, {35, 5, 49, 6}, kStyleA,
          {{"SysEx & Catch", 1, 1, k::kSysExCatch}, {"SysEx Only", 2, 1, k::kSysExOnly}}),
      Sub(" BulkDump ", 41, 2, 3, {42, 5, 57, 7}, kStyleA,
          {Sub("Send Bulk Data", 1, 1, 40, {46, 7, 62, 9}, kStyleC,
               Picks("Enter Path/File", k::kBulkTree, k::kBulkQuick, k::kBulkEnter)),
           {"Byte Delay", 2, 1, k::kByteDelay},
           {"F7 Delay", 3, 1, k::kF7Delay}}),
      {" Read/Save ", 52, 2, k::kReadSave},
      Sub(" Midi Options ", 64, 2, 4, {58, 5, 78, 9}, kStyleB,
          {Sub("Compare File (.HEX)", 1, 1, 8, {59, 7, 75, 9}, kStyleC,
               Picks("Enter Path/File", k::kCompareTree, k::kCompareQuick, k::kCompareEnter)),
           {"Midi Interpreter", 2, 1, k::kInterpreter},
           Sub("VuzOrorScan ", 3, 1, 10, {59, 9, 75, 11}, kStyleC,
               Picks("Enter Path/File", k::kScanTree, k::kScanQuick, k::kScanEnter)),
           {"MoxHexBin Chart", 4, 4, k::kHexBinChart},
           {"MoxScanEdit", 5, 4, k::kScanEdit}}),
  };
  return bar;
}

}  // namespace vz::shell
