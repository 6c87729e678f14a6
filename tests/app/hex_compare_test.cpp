// The HEX file compare on the headless machine: the prompts, the values compared as a table
// of file pairs, the listing of a difference, the stop key, and the names that cancel or fail.
#include "midi_tools/hex_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "support/failing_file.h"
#include "support/headless.h"

namespace vz::tools {
namespace {

namespace keys = pc::keys;
constexpr unsigned kBeepHz = 4000;

class CompareTest : public ::testing::Test {
 protected:
  // Types a name into the prompt and ends it with Enter.
  void Answer(const std::string& name) { h.Type(name).Key(keys::kEnter); }

  // The row's text without its trailing blanks.
  std::string Line(int row) const {
    std::string text = h.Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // The first row whose text starts with prefix, 0 when none does.
  int RowStarting(const std::string& prefix) const {
    for (int row = 1; row <= 25; ++row) {
      if (Line(row).rfind(prefix, 0) == 0) return row;
    }
    return 0;
  }

  test::Headless h;
  console::Console console{h.machine};
};

TEST_F(CompareTest, ComparesItemsByValueUntilTheShorterFileEnds) {
  struct Case {
    const char* name;
    std::string one;
    std::string two;
    int compared;
    std::vector<int> differences;  // the locations listed
  } cases[] = {
      {"identical captured files", "F0 41 10 F7 \r\nF8 F8 ", "F0 41 10 F7 \r\nF8 F8 ", 6, {}},
      {"spacing, line ends and case", "f0411042f7", "F0 41 10\r\n42\tF7 \n", 5, {}},
      {"the longer file's extra items", "01 02 03 04 \r\n", "01 02 ", 2, {}},
      {"a difference in the first item", "01 02 03 ", "11 02 03 ", 3, {0}},
      {"differences further on", "01 02 03 04 ", "01 22 03 44 ", 4, {1, 3}},
      {"A and a blank is A0", "A 05 ", "A0 05 ", 2, {}},
      {"A before a line end is 0A", "A\r\n05 ", "0A 05 ", 2, {}},
      {"an item that is not hex is 0", "G1 7 ", "00 70 ", 2, {}},
      {"not hex against a value", "G1 ", "01 ", 1, {0}},
      {"an empty file", "", "01 02 ", 0, {}},
      {"blanks and line ends only", " \r\n\t\r\n", "01 ", 0, {}},
      {"a Ctrl-Z ends the file", "01 02 \x1A 03 04", "01 02 03 04 ", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.drive_c.Write("ONE.HEX", c.one);
    h.drive_c.Write("TWO.HEX", c.two);
    h.tones.tones.clear();
    Answer("C:\\ONE.HEX");
    Answer("C:\\TWO.HEX");
    // The script runs out at the closing key, with the totals on the screen.
    EXPECT_THROW(CompareHexFiles(console, ""), test::ScriptExhausted);
    const int total_row = RowStarting("Total bytes compared = ");
    ASSERT_GT(total_row, 0) << h.Screen();
    EXPECT_EQ(Line(total_row), "Total bytes compared = " + std::to_string(c.compared));
    EXPECT_EQ(Line(total_row + 1), "Total errors = " + std::to_string(c.differences.size()) +
                                       "     Press any key to continue...");
    for (size_t i = 0; i < c.differences.size(); ++i) {
      const std::string tail = "  Error at location: " + std::to_string(c.differences[i]);
      const std::string line = Line(10 + static_cast<int>(i));
      ASSERT_GE(line.size(), tail.size()) << h.Screen();
      EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    }
    EXPECT_EQ(Line(10 + static_cast<int>(c.differences.size())), "");
    EXPECT_EQ(h.tones.CountOn(kBeepHz), static_cast<int>(c.differences.size()));
  }
}

TEST_F(CompareTest, ListsADifferenceWithBothItemsInHighIntensity) {
  h.drive_c.Write("ONE.HEX", "F0 41 7 ");
  h.drive_c.Write("TWO.HEX", "F0 41 G ");
  Answer("C:\\ONE.HEX");
  Answer("C:\\TWO.HEX");
  console.screen().SetTextAttr(0x07);
  EXPECT_THROW(CompareHexFiles(console, ""), test::ScriptExhausted);
  EXPECT_EQ(Line(1).substr(Line(1).find_first_not_of(' ')), "Press any key to stop compare ...");
  EXPECT_EQ(h.Attr(1, 41), 0x2E);
  EXPECT_EQ(Line(8).substr(Line(8).find_first_not_of(' ')),
            "Comparing HEX ASCII file C:\\ONE.HEX to C:\\TWO.HEX");
  EXPECT_EQ(h.Attr(8, 41), 15);
  // The raw items are shown, "7 " and "G ", each with an "h" in four characters.
  EXPECT_EQ(Line(10), "C:\\ONE.HEX  7 h    C:\\TWO.HEX  G h  Error at location: 2");
  EXPECT_EQ(h.Attr(10, 1), 0x07);
  for (int col : {12, 13, 14, 15, 31, 32, 33, 34}) EXPECT_EQ(h.Attr(10, col), 0x0F) << col;
  EXPECT_EQ(h.Attr(10, 16), 0x07);
  EXPECT_EQ(h.Attr(10, 30), 0x07);
  EXPECT_EQ(h.Attr(10, 35), 0x07);
  EXPECT_EQ(Line(11), "");
  EXPECT_EQ(Line(12), "Total bytes compared = 3");
}

TEST_F(CompareTest, AKeyStopsTheCompareAndIsDroppedBeforeTheClosingKey) {
  h.drive_c.Write("ONE.HEX", "01 02 03 ");
  h.drive_c.Write("TWO.HEX", "11 12 13 ");
  Answer("C:\\ONE.HEX");
  Answer("C:\\TWO.HEX");
  h.Key('x').Key('y');
  CompareHexFiles(console, "");
  EXPECT_TRUE(h.input.Exhausted());
  EXPECT_FALSE(h.machine.KeyWaiting());
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 0);
  EXPECT_EQ(Line(10), "");  // cleared at the end

  // Without the closing key the stopped compare waits with its totals shown.
  Answer("C:\\ONE.HEX");
  Answer("C:\\TWO.HEX");
  h.Key('x');
  EXPECT_THROW(CompareHexFiles(console, ""), test::ScriptExhausted);
  EXPECT_EQ(Line(11), "Total bytes compared = 0");
  EXPECT_EQ(Line(12), "Total errors = 0     Press any key to continue...");
}

TEST_F(CompareTest, PromptsForBothNamesProposingTheCurrentFileFirst) {
  h.drive_c.Write("CUR.HEX", "01 ");
  EXPECT_THROW(CompareHexFiles(console, "C:\\CUR.HEX"), test::ScriptExhausted);
  EXPECT_EQ(Line(2).substr(Line(2).find_first_not_of(' ')),
            "Enter name of file one to compare.  ie. C:\\ONE.HEX");
  EXPECT_EQ(h.Attr(2, 41), 15);
  EXPECT_EQ(Line(4).substr(Line(4).find_first_not_of(' ')), "FIRST FILE");
  EXPECT_EQ(h.Attr(4, 41), 0x2E);
  EXPECT_EQ(h.Text(3, 1, 12), " First File:");
  EXPECT_NE(h.Row(3).find("C:\\CUR.HEX"), std::string::npos);

  // Enter keeps the proposal; the second prompt starts empty.
  h.Key(keys::kEnter);
  const std::string current = "C:\\CUR.HEX";
  EXPECT_THROW(CompareHexFiles(console, current), test::ScriptExhausted);
  EXPECT_EQ(Line(2).substr(Line(2).find_first_not_of(' ')),
            "Enter name of file two to compare.  ie. C:\\TWO.HEX");
  EXPECT_EQ(Line(4).substr(Line(4).find_first_not_of(' ')), "SECOND FILE");
  EXPECT_EQ(Line(3), " Second File:");
}

TEST_F(CompareTest, AShortNameCancelsWithSixBeeps) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
  } cases[] = {
      {"empty first name", {""}},
      {"one-character first name", {"A"}},
      {"empty second name", {"C:\\ONE.HEX", ""}},
      {"one-character second name", {"C:\\ONE.HEX", "B"}},
  };
  h.drive_c.Write("ONE.HEX", "01 ");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.tones.tones.clear();
    for (const auto& answer : c.answers) Answer(answer);
    CompareHexFiles(console, "");
    EXPECT_TRUE(h.input.Exhausted());
    EXPECT_EQ(h.tones.CountOn(kBeepHz), 6);
    // Nothing was compared.
    EXPECT_EQ(RowStarting("Total"), 0);
  }
}

TEST_F(CompareTest, AFileThatWillNotOpenIsReportedAsNotFound) {
  h.drive_c.Write("ONE.HEX", "01 ");
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::string missing;
  } cases[] = {
      {"first file", {"C:\\NONE.HEX"}, "C:\\NONE.HEX"},
      {"second file", {"C:\\ONE.HEX", "C:\\NONE.HEX"}, "C:\\NONE.HEX"},
      {"a folder", {"C:\\ONE.HEX", "C:\\"}, "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.tones.tones.clear();
    for (const auto& answer : c.answers) Answer(answer);
    EXPECT_THROW(CompareHexFiles(console, ""), test::ScriptExhausted);
    EXPECT_EQ(Line(1), c.missing + " not found!");
    EXPECT_EQ(Line(2), "Press any key to continue...");
    EXPECT_EQ(h.tones.CountOn(kBeepHz), 1);

    for (const auto& answer : c.answers) Answer(answer);
    h.Key('x');
    CompareHexFiles(console, "");
    EXPECT_TRUE(h.input.Exhausted());
    EXPECT_EQ(Line(1), "");
  }
}

using test::MountFileThatFailsToRead;

TEST_F(CompareTest, AFileThatFailsToReadEndsTheCompareWithItsNameAndTheTotals) {
  if (!MountFileThatFailsToRead(h.machine.dos)) GTEST_SKIP() << "no failing file on this host";
  h.drive_c.Write("ONE.HEX", "01 02 ");
  struct Case {
    const char* name;
    std::string one, two;
  } cases[] = {{"second file", "C:\\ONE.HEX", "P:\\MEM"}, {"first file", "P:\\MEM", "C:\\ONE.HEX"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.one);
    Answer(c.two);
    h.Key('x');
    CompareHexFiles(console, "");
    EXPECT_TRUE(h.input.Exhausted());
    Answer(c.one);
    Answer(c.two);
    EXPECT_THROW(CompareHexFiles(console, ""), test::ScriptExhausted);
    EXPECT_EQ(Line(10), "P:\\MEM could not be read: the compare ends here.");
    EXPECT_EQ(Line(12), "Total bytes compared = 0");
  }
}

}  // namespace
}  // namespace vz::tools
