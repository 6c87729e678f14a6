// The file browser driven by keys: movement, search, hex display, modes, markers, jump to
// line, blocks written and printed, and files that change, vanish or are no files at all.
#include "toolkit/file_browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;
using console::StandardColors;

// The constructor registers F9 as a user command. Run returns its id when F9 is read, so each key
// script ends at a known point.
constexpr uint16_t kStop = keys::kF9;  // a user command that hands control back to the test

// 60 lines "line 01" .. "line 60", CR LF; line 07 holds a tab, line 09 a byte with bit 7.
std::string Sixty() {
  std::string text;
  for (int i = 1; i <= 60; ++i) {
    text += std::string("line ") + (i < 10 ? "0" : "") + std::to_string(i);
    if (i == 7) text += "\tT";
    if (i == 9) text += "\xE9";
    text += "\r\n";
  }
  return text;
}

class FileBrowserTest : public ::testing::Test {
 protected:
  // The print routine is replaced with one that appends to printed and reports success, so ^K^P
  // can be checked without a printer.
  FileBrowserTest() {
    stop_ = browser.commands().AddUserCommand(kStop);
    browser.routines().print = [this](std::string_view b) {
      printed += b;
      return true;
    };
  }
  void Open(const std::string& bytes, const std::string& name = "F.TXT") {
    h.drive_c.Write(name, bytes);
    ASSERT_EQ(browser.OpenFile("C:\\" + name), pc::DosError::kNone);
  }
  // Feeds the keys, then the stop; runs the browser and expects it to end on the stop.
  void Keys(const std::vector<uint16_t>& ks, const std::string& typed_after = {}) {
    // All keys are queued before Run. typed_after plus Enter answers a prompt that the keys
    // opened. If Run ends any other way than on the stop, the test fails and shows the screen.
    for (uint16_t k : ks) h.Key(k);
    if (!typed_after.empty()) h.Type(typed_after).Key(keys::kEnter);
    h.Key(kStop);
    ASSERT_EQ(browser.Run(), stop_) << h.Screen();
  }
  // The status line is row 1, just above the window, whose top is row 2.
  std::string Status() const { return h.Row(1); }

  test::Headless h;
  Kit kit{h.machine};
  // The window spans rows 2 to 24, which gives 23 text rows.
  FileBrowser browser{kit, {1, 2, 79, 24}, StandardColors};
  int stop_ = 0;
  std::string printed;
};

struct MoveCase {
  const char* what;
  std::vector<uint16_t> keys;
  int row;                // a window row to look at
  const char* row_text;   // what it starts with
  const char* status;     // text the status line holds
};

TEST_F(FileBrowserTest, MovementKeys) {
  const std::vector<MoveCase> cases = {
      {"first screen", {}, 2, "line 01", "Line 1 "},
      {"down three", {keys::kDown, keys::kDown, keys::kDown}, 2, "line 01", "Line 4 "},
      {"^X and ^E", {keys::Ctrl('X'), keys::Ctrl('X'), keys::Ctrl('E')}, 2, "line 01", "Line 2 "},
      {"page down", {keys::kPgDn}, 2, "line 23", "Line 23 "},
      {"^C then ^R", {keys::Ctrl('C'), keys::Ctrl('R')}, 2, "line 01", "Line 1 "},
      {"scroll window down", {keys::Ctrl('Z'), keys::Ctrl('Z')}, 2, "line 03", "Line 3 "},
      {"end of file", {keys::kCtrlPgDn}, 24, "line 60", "Line 60 "},
      {"^Q^C then ^Q^R", {keys::Ctrl('Q'), keys::Ctrl('C'), keys::Ctrl('Q'), keys::Ctrl('R')},
       2, "line 01", "Line 1 "},
      {"bottom of screen", {keys::kCtrlEnd}, 2, "line 01", "Line 23 "},
      {"^Q^X then ^Q^E", {keys::Ctrl('Q'), keys::Ctrl('X'), keys::Ctrl('Q'), keys::Ctrl('E')},
       2, "line 01", "Line 1 "},
      {"right and 10 columns", {keys::kRight, keys::kCtrlRight, keys::Ctrl('F')}, 2, "line 01",
       "Col 22"},
      {"10 left", {keys::kEnd, keys::kCtrlLeft}, 2, "line 01", "Col 1 "},
      {"end of line", {keys::kEnd}, 2, "line 01", "Col 8 "},
      {"^Q^D then ^Q^S", {keys::Ctrl('Q'), keys::Ctrl('D'), keys::Ctrl('Q'), keys::Ctrl('S')}, 2,
       "line 01", "Col 1 "},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Open(Sixty());
    Keys(c.keys);
    EXPECT_EQ(h.Text(c.row, 1, 7), c.row_text) << h.Screen();
    EXPECT_NE(Status().find(c.status), std::string::npos) << Status();
  }
}

TEST_F(FileBrowserTest, StatusLineShowsNameAndModes) {
  Open(Sixty());
  // Backspace switches to hex and ^Q^H turns on high-bit stripping. "Tabs" appears because tab
  // expansion is on from the start.
  Keys({keys::kBackspace, keys::Ctrl('Q'), keys::Ctrl('H')});
  EXPECT_EQ(Status().substr(0, 9), " C:\\F.TXT");
  EXPECT_NE(Status().find("Offset 0000000000"), std::string::npos);
  EXPECT_NE(Status().find("Hex Strip Tabs"), std::string::npos);
  EXPECT_EQ(h.Attr(1, 1), 0x20);
}

TEST_F(FileBrowserTest, HexDisplayShowsOffsetsBytesAndCharacters) {
  Open(Sixty());
  Keys({keys::kBackspace, keys::kDown, keys::kRight});
  EXPECT_EQ(h.Text(2, 1, 34), "0000000000 6C 69 6E 65 20 30 31 0D");
  EXPECT_EQ(h.Text(2, 62, 7), "line 01");
  EXPECT_EQ(h.Text(3, 1, 10), "0000000010");
  // Down moves 16 bytes and Right moves one more, giving offset 11 hex, which is 17.
  EXPECT_NE(Status().find("Offset 0000000011"), std::string::npos);
  // Back to lines: the cursor stays on the same byte.
  Keys({keys::kBackspace});
  EXPECT_NE(Status().find("Line 2 "), std::string::npos) << Status();
  EXPECT_NE(Status().find("Col 8 "), std::string::npos) << Status();  // on the line end
}

TEST_F(FileBrowserTest, TabExpansionAndHighBitStripping) {
  Open(Sixty());
  Keys({});
  EXPECT_EQ(h.Text(8, 1, 10), "line 07 T ");
  EXPECT_EQ(h.Char(10, 8), 0xE9);
  Keys({keys::Ctrl('Q'), keys::Ctrl('T'), keys::Ctrl('Q'), keys::Ctrl('H')});
  EXPECT_EQ(h.Char(8, 8), 0x09);
  EXPECT_EQ(h.Text(8, 9, 1), "T");
  // Stripping clears bit 7, so E9h shows as 69h.
  EXPECT_EQ(h.Char(10, 8), 0x69);
}

TEST_F(FileBrowserTest, SearchAndSearchAgain) {
  Open(Sixty());
  h.Key(keys::Ctrl('Q')).Key(keys::Ctrl('F'));
  Keys({}, "LINE 4");
  EXPECT_NE(Status().find("Line 40 "), std::string::npos) << Status();
  Keys({keys::Ctrl('L'), keys::Ctrl('L')});
  EXPECT_NE(Status().find("Line 42 "), std::string::npos) << Status();
  // The match stands out.
  const int row = h.machine.video.cursor_row() + 1;
  EXPECT_EQ(h.Attr(row, 1), StandardColors.Pair(20).colour);
  // Not found: the message on row 1, a key, and the view stays.
  h.Key(keys::Ctrl('Q')).Key(keys::Ctrl('F'));
  // The space closes the not-found message before the stop key is read.
  h.Type("absent").Key(keys::kEnter).Key(keys::ForChar(' '));
  Keys({});
  EXPECT_NE(Status().find("Line 42 "), std::string::npos) << Status();
}

TEST_F(FileBrowserTest, JumpToLineAndMarkers) {
  Open(Sixty());
  h.Key(keys::Ctrl('J')).Key(keys::Ctrl('L'));
  Keys({}, "30");
  EXPECT_EQ(h.Text(2, 1, 7), "line 30");
  Keys({keys::kDown, keys::Ctrl('K'), keys::ForChar('2'), keys::Ctrl('Q'), keys::Ctrl('R'),
        keys::Ctrl('Q'), keys::ForChar('2')});
  EXPECT_NE(Status().find("Line 31 "), std::string::npos) << Status();
  // ^Q J, for terminals where Ctrl+J reads as Enter.
  h.Key(keys::Ctrl('Q')).Key(keys::Letter('j'));
  Keys({}, "5");
  EXPECT_EQ(h.Text(2, 1, 7), "line 05");
  // Beyond the end: the last line and a message.
  h.Key(keys::Ctrl('J')).Key(keys::Ctrl('L')).Type("999").Key(keys::kEnter).Key(keys::ForChar(' '));
  Keys({});
  EXPECT_NE(Status().find("Line 60 "), std::string::npos) << Status();
}

TEST_F(FileBrowserTest, BlockWrittenPrintedAndShown) {
  Open(Sixty());
  Keys({keys::kDown, keys::kF7, keys::kDown, keys::kDown, keys::kF8});
  EXPECT_EQ(h.Attr(3, 1), StandardColors.Pair(18).colour);
  EXPECT_EQ(h.Attr(5, 1), StandardColors.Pair(1).colour);
  h.Key(keys::Ctrl('K')).Key(keys::Ctrl('W'));
  Keys({}, "C:\\OUT.TXT");
  EXPECT_EQ(h.drive_c.Read("OUT.TXT"), "line 02\r\nline 03\r\n");
  Keys({keys::Ctrl('K'), keys::Ctrl('P')});
  EXPECT_EQ(printed, "line 02\r\nline 03\r\n");
  // Hidden, the block is neither shown nor printed.
  Keys({keys::Ctrl('K'), keys::Ctrl('H'), keys::Ctrl('K'), keys::Ctrl('P'), keys::ForChar(' ')});
  EXPECT_EQ(h.Attr(3, 1), StandardColors.Pair(1).colour);
  EXPECT_EQ(printed, "line 02\r\nline 03\r\n");
  // The bottom mark takes the block to the end of the screen.
  Keys({keys::Ctrl('K'), keys::Ctrl('H'), keys::Ctrl('B'), keys::Ctrl('K'), keys::Ctrl('Q'),
        keys::Ctrl('K')});
  EXPECT_NE(Status().find("Line 24 "), std::string::npos) << Status();
  Keys({keys::Ctrl('Q'), keys::Ctrl('B')});
  EXPECT_NE(Status().find("Line 2 "), std::string::npos) << Status();
}

TEST_F(FileBrowserTest, BlockWriteToAReadOnlyFileLeavesItAlone) {
  Open(Sixty());
  h.drive_c.Write("RO.TXT", "keep");
  // The host file loses its owner write permission before the browser tries to write the block
  // over it.
  std::filesystem::permissions(h.drive_c.path() / "RO.TXT", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  h.Key(keys::kF7).Key(keys::kDown).Key(keys::kF8).Key(keys::Ctrl('K')).Key(keys::Ctrl('W'));
  // 'y' answers the prompt that follows the name, and the space closes the message that comes
  // after it.
  h.Type("C:\\RO.TXT").Key(keys::kEnter).Key(keys::Letter('y')).Key(keys::ForChar(' '));
  Keys({});
  EXPECT_EQ(h.drive_c.Read("RO.TXT"), "keep");
}

TEST_F(FileBrowserTest, FilesThatChangeOrVanishWhileOpen) {
  Open(Sixty());
  Keys({keys::kCtrlPgDn});
  std::filesystem::resize_file(h.drive_c.path() / "F.TXT", 90);
  h.Key(keys::ForChar(' '));  // closes the message
  h.Key(kStop);
  EXPECT_EQ(browser.Run(), stop_);
  EXPECT_EQ(browser.file().size(), 90u);
  EXPECT_NE(Status().find("Line 10 "), std::string::npos) << Status() << h.Screen();
  std::filesystem::remove(h.drive_c.path() / "F.TXT");
  std::vector<std::string> told;
  // The old message routine is kept so the wrapper still shows the text and the queued space can
  // close it.
  auto shown = browser.routines().message;
  browser.routines().message = [&](std::string_view text) {
    told.emplace_back(text);
    shown(text);
  };
  h.Key(keys::ForChar(' ')).Key(kStop);
  EXPECT_EQ(browser.Run(), stop_);
  EXPECT_EQ(h.Text(2, 1, 6), "line 1");
  ASSERT_EQ(told.size(), 1u);
  // Exactly one message is expected for the deleted file.
  EXPECT_EQ(told[0], "C:\\F.TXT was deleted while open; what is still open can be read");
}

struct OddFile {
  const char* what;
  std::string bytes;
  std::vector<uint16_t> keys;
};

TEST_F(FileBrowserTest, OddFilesBrowseWithoutHarm) {
  const std::vector<OddFile> cases = {
      {"empty", "", {keys::kDown, keys::kCtrlPgDn, keys::kEnd, keys::kBackspace, keys::kDown}},
      {"NULs and binary", std::string("\0\x01\xFF\x1A\0abc", 8) + std::string(5000, '\0'),
       {keys::kCtrlPgDn, keys::kPgUp, keys::kBackspace, keys::kCtrlPgDn}},
      {"one line of a megabyte", std::string(1 << 20, 'x'),
       {keys::kEnd, keys::kCtrlPgDn, keys::kEnd, keys::kCtrlPgUp, keys::kPgDn}},
      {"CR only", "a\rb\rc", {keys::kDown, keys::kDown, keys::kDown, keys::kCtrlPgDn}},
  };
  // Every case reopens on the same browser, so the check after the loop sees the last case. Its
  // lone CRs end lines, putting a, b and c on rows 2 to 4.
  for (const OddFile& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.bytes);
    Keys(c.keys);
  }
  EXPECT_EQ(h.Text(4, 1, 1), "c");
}

TEST_F(FileBrowserTest, FoldersAndDevicesAreRefusedWithAMessage) {
  std::filesystem::create_directory(h.drive_c.path() / "SUB");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\SUB", " C:\\SUB is a folder, not a file. Press any key..."},
      {"C:\\NUL", " C:\\NUL is a device, not a file. Press any key..."},
      {"C:\\NONE.TXT", " C:\\NONE.TXT not found. Press any key..."},
  };
  for (const auto& [name, message] : cases) {
    // The space is queued first, so it closes the refusal message that OpenFile shows. Row 1 still
    // holds the text afterwards.
    h.Key(keys::ForChar(' '));
    EXPECT_NE(browser.OpenFile(name), pc::DosError::kNone);
    EXPECT_EQ(h.Row(1).substr(0, message.size()), message);
    EXPECT_FALSE(browser.file_open());
  }
}

}  // namespace
}  // namespace vz::toolkit

namespace vz::toolkit {
namespace {

TEST(FileBrowserReadError, AFileThatFailsToReadEndsTheRunWithAMessage) {
  // This test builds its own machine because it closes a DOS handle directly under the browser.
  test::Headless h;
  Kit kit{h.machine};
  FileBrowser browser{kit, {1, 2, 79, 24}, StandardColors};
  std::vector<std::string> told;
  browser.routines().message = [&](std::string_view text) { told.emplace_back(text); };
  std::string big;
  while (big.size() < (2u << 20)) big += "a line of the big file\r\n";
  h.drive_c.Write("BIG.TXT", big);
  ASSERT_EQ(browser.OpenFile("C:\\BIG.TXT"), pc::DosError::kNone);
  browser.commands().AddUserCommand(keys::kF9);
  h.Key(keys::kF9);
  // This first run lets the browser read the start of the file. Ending on F9 leaves the file open.
  browser.Run();
  // The handle goes bad under the browser (as a file on a vanished disk does): the next
  // place that needs reading ends the run.
  ASSERT_EQ(h.machine.dos.Close(pc::Dos::kFirstHandle), pc::DosError::kNone);
  h.Key(keys::kCtrlPgDn);
  EXPECT_EQ(browser.Run(), static_cast<int>(BrowserCommand::kError));
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), "Error reading C:\\BIG.TXT");
  // No queued keys are left after the error ends the run.
  EXPECT_TRUE(h.input.Exhausted());
}

}  // namespace
}  // namespace vz::toolkit
