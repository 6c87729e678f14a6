// MidiScan on the headless machine: its screen on 25 and 50 rows, paging with the buffer of
// 20 pages and when it is read again, the labels, the size warning and the failures.
#include "scan/midi_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/printer_output.h"
#include "midi_driver/midi_driver.h"
#include "pc/keys.h"
#include "shell/main_menu_commands.h"
#include "support/failing_file.h"
#include "support/headless.h"

namespace vz::scan {
namespace {

namespace keys = pc::keys;
constexpr unsigned kBeepHz = 4000;
constexpr char kName[] = "C:\\SCAN.HEX";

// Line i of a test file: its number as three items, so every page shows where it came from.
std::string LineText(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X ", i >> 16 & 0xFF, i >> 8 & 0xFF, i & 0xFF);
  return text;
}

std::string FileOfLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += LineText(i) + "\r\n";
  return text;
}

using test::MountFileThatFailsToRead;

struct Scan {
  explicit Scan(int rows = 25) {
    if (rows != 25) {
      EXPECT_TRUE(console.screen().SetFont8x8(true));
    }
    h.display.keep_all = true;
  }
  Scan& Keys(const std::vector<uint16_t>& list) {
    for (uint16_t k : list) h.Key(k);
    return *this;
  }
  // Runs the viewer; true when it returned, false when it waited for a key the script does
  // not have (the page it drew then stays on the screen).
  bool Run(const std::string& name = kName) {
    try {
      MidiScan(console, name);
      return true;
    } catch (const test::ScriptExhausted&) {
      return false;
    }
  }
  // How often the page buffer was read: each refill presents its blinking notice.
  int Refills() const {
    int count = 0;
    for (const auto& frame : h.display.all) {
      std::string row;
      for (int col = 0; col < 9; ++col) row += static_cast<char>(frame[col].ch);
      count += row == "  F I L L" ? 1 : 0;
    }
    return count;
  }
  // Row 1 as long as the status line it should hold.
  std::string Status(const std::string& expected) const {
    return h.Text(1, 1, static_cast<int>(expected.size()));
  }

  test::Headless h;
  console::Console console{h.machine};
};

std::string StatusFor(int page, int total) {
  return " File: C:\\SCAN.HEX     Page: " + std::to_string(page) + " of " + std::to_string(total) +
         " " + std::string(8, ' ');
}

// The status line on row 1, black on grey.
void ExpectStatus(const Scan& scan, int page, int total) {
  const std::string expected = StatusFor(page, total);
  EXPECT_EQ(scan.Status(expected), expected);
  EXPECT_EQ(scan.h.Attr(1, static_cast<int>(expected.size())), 0x70);
}

TEST(MidiScan, ReturnsAtOnceWithoutAMessageWhenThereIsNoSuchFile) {
  for (const char* name : {"", "C:\\NONE.HEX", "C:\\SUB", "C:\\*.*", "Q:\\SCAN.HEX"}) {
    SCOPED_TRACE(name);
    Scan scan;
    scan.h.drive_c.Write("SUB\\IN.HEX", "01 ");
    scan.h.drive_c.Write("SCAN.HEX", "01 ");
    scan.console.screen().FillRect({1, 1, 80, 25}, '#', 0x1F);
    scan.h.Key(keys::kEsc);
    EXPECT_TRUE(scan.Run(name));
    EXPECT_EQ(scan.h.Row(12), std::string(80, '#'));
    EXPECT_EQ(scan.h.tones.tones.size(), 0u);
    EXPECT_EQ(scan.h.input.Remaining(), 1u);  // no key was read
  }
}

TEST(MidiScan, FirstPageOnTwentyFiveAndFiftyRows) {
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "F8 ";
  const std::string file = "F0 06 05 30 00 00 00 00 00 F7 \r\n" + sixteen + "\r\nF8 ";
  for (int rows : {25, 50}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    Scan scan(rows);
    auto& h = scan.h;
    h.drive_c.Write("SCAN.HEX", file);
    ASSERT_FALSE(scan.Run());

    ExpectStatus(scan, 1, 1);
    EXPECT_EQ(h.Attr(1, 1), 0x70);
    EXPECT_EQ(h.Attr(1, 45), 0x07);
    EXPECT_EQ(h.Row(2), std::string(80, ' '));
    EXPECT_EQ(h.Text(3, 17, 47), " 0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15");
    EXPECT_EQ(h.Attr(3, 18), 0x0A);
    EXPECT_EQ(h.Text(4, 1, 14), " DECIMAL  HEX ");
    EXPECT_EQ(h.Attr(4, 1), 0x2E);
    EXPECT_EQ(h.Char(4, 15), toolkit::frames::kStyleA.upper_left());
    EXPECT_EQ(h.Text(4, 16, 49), " 0h 1h 2h 3h 4h 5h 6h 7h 8h 9h Ah Bh Ch Dh Eh Fh ");
    EXPECT_EQ(h.Attr(4, 40), 0x20);
    EXPECT_EQ(h.Char(4, 65), toolkit::frames::kStyleA.upper_right());
    EXPECT_EQ(h.Text(4, 66, 14), "HEX  DECIMAL  ");
    EXPECT_EQ(h.Attr(4, 66), 0x2E);

    // The items, yellow, from column 17; a line ended by F7 is short.
    EXPECT_EQ(h.Text(5, 17, 48), "F0 06 05 30 00 00 00 00 00 F7                   ");
    EXPECT_EQ(h.Attr(5, 17), 0x0E);
    EXPECT_EQ(h.Text(6, 17, 48), file.substr(32, 48));
    EXPECT_EQ(h.Text(7, 17, 3), "F8 ");
    EXPECT_EQ(h.Text(8, 16, 49), std::string(49, ' '));

    // Labels as if every line held 16 bytes; the left "h" stands on the frame's edge.
    struct Label {
      int row;
      const char* left;
      const char* right;
    } labels[] = {{5, "         00000h", "000Fh15        "},
                  {6, "        160010h", "001Fh31        "},
                  {20, "       24000F0h", "00FFh255       "}};
    for (const auto& l : labels) {
      EXPECT_EQ(h.Text(l.row, 1, 15), l.left) << h.Screen();
      EXPECT_EQ(h.Text(l.row, 66, 15), l.right) << h.Screen();
    }
    EXPECT_EQ(h.Attr(5, 1), 0x0A);
    EXPECT_EQ(h.Attr(5, 11), 0x70);
    EXPECT_EQ(h.Attr(5, 15), 0x70);
    EXPECT_EQ(h.Attr(5, 66), 0x70);
    EXPECT_EQ(h.Attr(5, 71), 0x0A);
    EXPECT_EQ(h.Char(21, 15), toolkit::frames::kStyleA.lower_left());
    EXPECT_EQ(h.Char(21, 65), toolkit::frames::kStyleA.lower_right());

    // 27 items: "Total Bytes: " and "         27", 24 characters from column 29.
    EXPECT_EQ(h.Text(rows - 2, 28, 26), " Total Bytes:          27 ");
    EXPECT_EQ(h.Attr(rows - 2, 29), 0x0F);
    EXPECT_EQ(h.Attr(rows - 2, 28), 0x07);

    EXPECT_EQ(h.Text(rows, 1, 43), "ESC=Quit PGUP PGDN HOME END M=Mid MIDISCAN ");
    EXPECT_EQ(h.Text(rows, 44, 34).size(), 34u);
    EXPECT_NE(h.Char(rows, 45), ' ');
    EXPECT_EQ(h.Attr(rows, 1), 0x70);
    EXPECT_EQ(h.Attr(rows, 30), 0x70);
    EXPECT_EQ(h.Attr(rows, 35), 0xF0);
    EXPECT_EQ(h.Attr(rows, 44), 0x2E);
    EXPECT_EQ(h.Attr(rows, 77), 0x2E);
  }
}

// The first picture presented is the line tally's first mark, under the counting lines.
TEST(MidiScan, CountingLinesStandAboveTheTallies) {
  Scan scan;
  scan.h.drive_c.Write("SCAN.HEX", FileOfLines(3));
  ASSERT_FALSE(scan.Run());
  ASSERT_FALSE(scan.h.display.all.empty());
  const auto& first = scan.h.display.all.front();
  auto text = [&first](int row, int col, int length) {
    std::string out;
    for (int c = col; c < col + length; ++c) {
      out += test::Cp437ToUtf8(first[static_cast<size_t>((row - 1) * 80 + c - 1)].ch);
    }
    return out;
  };
  EXPECT_EQ(text(1, 1, 48), " ┌─────── Opening & Counting Number of Bytes... ");
  EXPECT_EQ(text(2, 1, 16), " └► C:\\SCAN.HEX ");
  EXPECT_EQ(first[0].attr, 0x2F);
  EXPECT_EQ(first[80 + 15].attr, 0x2F);
  EXPECT_EQ(text(4, 34, 13), " Tally Lines ");
  // Both tallies done: 6 + the byte tally's 10 and 20 beeps, no alert.
  EXPECT_EQ(scan.h.tones.CountOn(kBeepHz), 30);
}

TEST(MidiScan, EmptyFileIsOnePageOfEmptyRowsAndEscEnds) {
  Scan scan;
  auto& h = scan.h;
  h.drive_c.Write("SCAN.HEX", "");
  h.Key(keys::kEsc);
  ASSERT_TRUE(scan.Run());
  ExpectStatus(scan, 1, 1);
  EXPECT_EQ(h.Text(23, 29, 24), "Total Bytes:           0");
  EXPECT_EQ(h.Text(5, 1, 15), "         00000h");
  EXPECT_EQ(h.Text(20, 66, 15), "00FFh255       ");
  for (int row = 5; row <= 20; ++row) ASSERT_EQ(h.Text(row, 16, 49), std::string(49, ' '));
  EXPECT_EQ(scan.console.screen().window(), (toolkit::Rect{1, 1, 80, 25}));
  EXPECT_EQ(scan.Refills(), 1);
}

// Pages and refills for a key sequence. A refill reads from 10 pages before the page asked
// for, up to 20 pages.
TEST(MidiScan, PagingAndWhenTheBufferIsReadAgain) {
  const uint16_t kPad1 = 0x4F31, kPad3 = 0x5133, kPad7 = 0x4737, kPad9 = 0x4939;
  const uint16_t kGreyPgDn = 0x51E0, kGreyEnd = 0x4FE0;
  auto repeat = [](uint16_t key, int n) {
    return std::vector<uint16_t>(static_cast<size_t>(n), key);
  };
  auto join = [](std::vector<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    int lines;  // pages: lines div 16 + 1
    std::vector<uint16_t> keys;
    int page;
    int refills;
  } cases[] = {
      {"one page: moves do nothing, m reads again",
       5,
       {keys::kPgDn, keys::kEnd, keys::kPgUp, keys::kHome, keys::Letter('M'), keys::Letter('m')},
       1,
       2},
      {"exactly 16 lines make two pages", 16, {keys::kPgDn}, 2, 1},
      {"PgDn within the buffer", 1599, repeat(keys::kPgDn, 19), 20, 1},
      {"PgDn past the buffer", 1599, repeat(keys::kPgDn, 20), 21, 2},
      {"End reads pages 90 to 100", 1599, {keys::kEnd}, 100, 2},
      {"from the end 10 PgUp stay in the buffer", 1599,
       join({{keys::kEnd}, repeat(keys::kPgUp, 10)}), 90, 2},
      {"the eleventh PgUp reads again", 1599, join({{keys::kEnd}, repeat(keys::kPgUp, 11)}), 89, 3},
      {"on the last page PgDn and End do nothing",
       1599,
       {keys::kEnd, keys::kPgDn, keys::kEnd},
       100,
       2},
      {"around page 30, PgUp to 20 needs no refill", 959,
       join({{keys::Letter('m')}, repeat(keys::kPgUp, 10)}), 20, 2},
      {"around page 30, page 19 refills", 959, join({{keys::Letter('m')}, repeat(keys::kPgUp, 11)}),
       19, 3},
      {"Home inside the buffer", 1599, join({repeat(keys::kPgDn, 4), {keys::kHome}}), 1, 1},
      {"Home outside the buffer", 1599, {keys::kEnd, keys::kHome}, 1, 3},
      {"M moves to the middle, then stays", 1599, {keys::Letter('M'), keys::Letter('M')}, 50, 2},
      {"m reads the middle again every time", 1599, {keys::Letter('m'), keys::Letter('m')}, 50, 3},
      {"keypad 3 and 9 page, 1 and 7 jump", 1599, {kPad3, kPad3, kPad9, kPad1, kPad7}, 1, 3},
      {"grey keys of the enhanced keyboard", 1599, {kGreyPgDn, kGreyEnd}, 100, 2},
      {"other keys only draw again", 1599, {keys::kF1, keys::Letter('x'), keys::kDown}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scan scan;
    scan.h.drive_c.Write("SCAN.HEX", FileOfLines(c.lines));
    scan.Keys(c.keys);
    ASSERT_FALSE(scan.Run());
    const int total = c.lines / 16 + 1;
    ExpectStatus(scan, c.page, total);
    EXPECT_EQ(scan.Refills(), c.refills);
    const int first_line = (c.page - 1) * 16;
    const std::string expected = first_line < c.lines ? LineText(first_line) : "";
    EXPECT_EQ(scan.h.Text(5, 17, 9), (expected + std::string(9, ' ')).substr(0, 9))
        << scan.h.Screen();
    const int last_line = first_line + 15;
    const std::string expected_last = last_line < c.lines ? LineText(last_line) : "";
    EXPECT_EQ(scan.h.Text(20, 17, 9), (expected_last + std::string(9, ' ')).substr(0, 9));
  }
}

TEST(MidiScan, OffsetsPast65535KeepOnlyTheLow16BitsInHex) {
  Scan scan;
  auto& h = scan.h;
  h.drive_c.Write("SCAN.HEX", FileOfLines(4112));  // 258 pages
  scan.Keys({keys::kEnd, keys::kPgUp});
  ASSERT_FALSE(scan.Run());
  ExpectStatus(scan, 257, 258);
  EXPECT_EQ(h.Text(5, 1, 15), "     655360000h");
  EXPECT_EQ(h.Text(5, 66, 15), "000Fh65551     ");
  EXPECT_EQ(h.Text(20, 1, 15), "     6577600F0h");
  EXPECT_EQ(h.Text(20, 66, 15), "00FFh65791     ");
  EXPECT_EQ(h.Text(5, 17, 9), LineText(4096).substr(0, 9));
}

TEST(MidiScan, ALongLineShowsItsFirst48Characters) {
  Scan scan;
  std::string line;
  for (int i = 0; i < 20; ++i) line += LineText(i).substr(6, 3);  // "00 01 02 ..."
  scan.h.drive_c.Write("SCAN.HEX", line + "\r\nF7 ");
  ASSERT_FALSE(scan.Run());
  EXPECT_EQ(scan.h.Text(5, 17, 48), line.substr(0, 48));
  EXPECT_EQ(scan.h.Char(5, 65), toolkit::frames::kStyleA.right());
  EXPECT_EQ(scan.h.Text(6, 17, 3), "F7 ");  // the rest of the long line is passed over
  EXPECT_EQ(scan.h.Text(23, 29, 24), "Total Bytes:          21");
}

// 165,000 lines pass quietly; one more line brings the warning, and the key that dismisses
// it is the first the pages act on.
TEST(MidiScan, SizeWarningAboveA165000Lines) {
  struct Case {
    const char* name;
    int lines;
    uint16_t key;
    bool warned;
    int page;
    bool ended;
  } cases[] = {
      {"at the limit", 165'000, keys::kPgDn, false, 2, false},
      {"one more, PgDn dismisses", 165'001, keys::kPgDn, true, 2, false},
      {"one more, Esc dismisses and ends after page 1", 165'001, keys::kEsc, true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scan scan;
    std::string text;
    text.reserve(static_cast<size_t>(c.lines) * 2);
    for (int i = 0; i < c.lines; ++i) text += "\r\n";
    scan.h.drive_c.Write("SCAN.HEX", text);
    scan.h.Key(c.key);
    EXPECT_EQ(scan.Run(), c.ended);
    EXPECT_EQ(scan.h.tones.CountOn(kBeepHz), c.warned ? 36 : 30);
    ExpectStatus(scan, c.page, c.lines / 16 + 1);
    EXPECT_EQ(scan.h.Text(23, 29, 24), "Total Bytes:           0");
  }
}

// With every DOS handle taken the file cannot be opened: the alert says so, the viewer ends,
// and the key that dismissed the alert is not left for the menu.
TEST(MidiScan, AFileThatCannotBeOpenedEndsTheViewerAfterItsAlert) {
  Scan scan;
  auto& h = scan.h;
  h.drive_c.Write("SCAN.HEX", FileOfLines(3));
  uint16_t handle = 0;
  while (h.machine.dos.Open("C:\\SCAN.HEX", pc::OpenMode::kRead, handle) == pc::DosError::kNone) {
  }
  h.Key(keys::kEsc);
  ASSERT_TRUE(scan.Run());
  EXPECT_EQ(h.Text(12, 30, 23), " Can't open C:\\SCAN.HEX");
  EXPECT_EQ(h.Attr(12, 30), 0x4F);
  EXPECT_FALSE(h.machine.KeyWaiting());
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 6);
  EXPECT_EQ(scan.console.screen().window(), (toolkit::Rect{1, 1, 80, 25}));
}

TEST(MidiScan, AReadErrorWhileCountingEndsTheViewerAfterItsAlert) {
  Scan scan;
  auto& h = scan.h;
  if (!MountFileThatFailsToRead(h.machine.dos)) GTEST_SKIP() << "no failing file on this host";
  h.Key(keys::kEsc);
  ASSERT_TRUE(scan.Run("P:\\MEM"));
  EXPECT_NE(h.Row(12).find(" Can't read P:\\MEM"), std::string::npos) << h.Screen();
  EXPECT_FALSE(h.machine.KeyWaiting());
  EXPECT_EQ(scan.Refills(), 0);
}

// A click while the pages are shown means nothing to the viewer and is not left for the menu.
TEST(MidiScan, ClicksWhileViewingAreNotLeftBehind) {
  Scan scan;
  scan.h.drive_c.Write("SCAN.HEX", FileOfLines(3));
  scan.h.Click(10, 30).Key(keys::kEsc, 5);
  ASSERT_TRUE(scan.Run());
  EXPECT_FALSE(scan.h.machine.PressWaiting());
}

// The menu's "Enter Path/File" item asks for the name, then shows the file until Esc.
TEST(MidiScan, RunsFromTheMenuOnTheTypedName) {
  Scan scan;
  auto& h = scan.h;
  h.drive_c.Write("SCAN.HEX", FileOfLines(40));
  midi::MidiDriver driver(h.machine);
  files::PrinterOutput printer(h.machine);
  shell::AppSettings settings = shell::AppSettings::StartValues('C');
  shell::MenuContext context{scan.console, driver, settings, printer};
  h.Type("c:\\scan.hex").Key(keys::kEnter).Key(keys::kEnd).Key(keys::kEsc, 5000);
  EXPECT_EQ(shell::RunMenuCommand(context, shell::item_keys::kScanEnter),
            shell::MenuOutcome::kStay);
  EXPECT_EQ(settings.CurrentFile, kName);
  EXPECT_TRUE(h.input.Exhausted());
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 30);
  EXPECT_EQ(scan.Refills(), 1);
  // The last page was shown while the viewer waited for Esc.
  bool saw_last_page = false;
  for (const auto& frame : h.display.all) {
    std::string row;
    for (int col = 23; col < 34; ++col)
      row += static_cast<char>(frame[static_cast<size_t>(col)].ch);
    saw_last_page = saw_last_page || row == "Page: 3 of ";
  }
  EXPECT_TRUE(saw_last_page);
}

}  // namespace
}  // namespace vz::scan
