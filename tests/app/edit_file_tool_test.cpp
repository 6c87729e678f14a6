// The Text Editor command: the status line, the message row with its questions and prefix
// display, the help pages, the leave question, and the file on disk afterwards.
#include "files/edit_file_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "files/editor_routines.h"
#include "pc/keys.h"
#include "support/failing_file.h"
#include "support/headless.h"

namespace vz::files {
namespace {

namespace keys = pc::keys;

class EditFileToolTest : public ::testing::Test {
 protected:
  EditFileToolTest() { h.display.keep_all = true; }
  // Keys arrive 100 ms apart, so the screen is presented before each.
  void Keys(const std::vector<uint16_t>& sequence) {
    for (uint16_t k : sequence) h.Key(k, after_ms_ += 100);
  }
  void Type(const std::string& text) {
    for (char c : text) Keys({keys::ForChar(c)});
  }
  static std::string RowOf(const std::vector<pc::Cell>& cells, int row) {
    std::string out;
    for (int c = 0; c < 80; ++c)
      out += static_cast<char>(cells[static_cast<size_t>((row - 1) * 80 + c)].ch);
    return out;
  }
  // The first picture presented whose row starts with text, or -1.
  int PictureWith(int row, const std::string& text, int from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < h.display.all.size(); ++i) {
      if (RowOf(h.display.all[i], row).rfind(text, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  std::string Row(int picture, int row) const {
    return RowOf(h.display.all[static_cast<size_t>(picture)], row);
  }
  uint8_t Attr(int picture, int row, int col) const {
    return h.display
        .all[static_cast<size_t>(picture)][static_cast<size_t>((row - 1) * 80 + col - 1)]
        .attr;
  }

  test::Headless h;
  console::Console console{h.machine};
  uint64_t after_ms_ = 0;
};

TEST_F(EditFileToolTest, AMissingFileReturnsAtOnce) {
  EditFileTool(console, "C:\\NONE.TXT");
  EXPECT_TRUE(h.display.all.empty());
  EXPECT_EQ(console.editor_file_name, "C:\\NONE.TXT");
}

TEST_F(EditFileToolTest, StatusLineFieldsAndModes) {
  h.drive_c.Write("t.txt", "abc\r\ndef\r\n");
  Keys({keys::kDown, keys::kRight});
  Keys({keys::kIns});
  Keys({keys::Ctrl('O'), keys::Ctrl('F'), keys::Ctrl('O'), keys::Ctrl('I'), keys::Ctrl('O'),
        keys::Ctrl('W')});
  Type("Z");
  Keys({keys::kIns, keys::kAltX, keys::ForChar('N')});
  EditFileTool(console, "c:\\t.txt");
  const int first = PictureWith(2, " C:\\T.TXT");
  ASSERT_GE(first, 0);
  EXPECT_EQ(Row(first, 2),
            " C:\\T.TXT      Line: 1     Col: 1       10/65519  Insert Fixed                  ");
  EXPECT_EQ(Attr(first, 2, 1), 0x20);
  EXPECT_EQ(Attr(first, 2, 80), 0x20);
  const int over = PictureWith(
      2, " C:\\T.TXT      Line: 2     Col: 2       10/65519   Over  Fixed                  ");
  EXPECT_GE(over, 0);
  const int all_on = PictureWith(
      2, " C:\\T.TXT      Line: 2     Col: 3       10/65519   Over  Smart Indent Wrap Save ");
  EXPECT_GE(all_on, 0);
  EXPECT_GE(
      PictureWith(
          2, " C:\\T.TXT      Line: 2     Col: 3       10/65519  Insert Smart Indent Wrap Save "),
      all_on);
  // The text window starts on row 3; the scroll bars stand on the last column and last row.
  EXPECT_EQ(Row(first, 3).substr(0, 4), "abc ");
  EXPECT_EQ(h.display.all[static_cast<size_t>(first)][2 * 80 + 79].ch, 0xB2);
  EXPECT_EQ(h.drive_c.Read("t.txt"), "abc\r\ndef\r\n");  // N left it unsaved
}

TEST_F(EditFileToolTest, AltXAsksAndEscKeepsTheEdits) {
  h.drive_c.Write("A.TXT", "hello\r\n");
  Type("x");
  Keys({keys::kAltX, keys::kEsc});  // stays in the editor, edits kept
  Type("y");
  Keys({keys::kAltX, keys::ForChar('y')});  // saves and leaves
  EditFileTool(console, "C:\\A.TXT");
  const int asked = PictureWith(1, "File modified. Save it?");
  ASSERT_GE(asked, 0);
  EXPECT_EQ(Attr(asked, 1, 1), 0x40);  // the question's prompt in the line editor's colours
  EXPECT_EQ(Row(asked, 1).substr(23, 1), "Y");  // Y proposed
  EXPECT_GE(PictureWith(3, "xyhello", asked), 0);
  EXPECT_EQ(h.drive_c.Read("A.TXT"), "xyhello\r\n");
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(EditFileToolTest, LeavingWithAndWithoutSaving) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::string file;
  } cases[] = {
      {"Ctrl+F2 saves and leaves without a question", {keys::ForChar('1'), keys::kCtrlF2}, "1old"},
      {"^K^X saves and leaves", {keys::ForChar('2'), keys::Ctrl('K'), keys::Ctrl('X')}, "2old"},
      {"Esc without changes leaves at once", {keys::kEsc}, "old"},
      {"^K^Q and N leaves without saving",
       {keys::ForChar('3'), keys::Ctrl('K'), keys::Ctrl('Q'), keys::ForChar('N')},
       "old"},
      {"F2 then Alt+X leaves without a question",
       {keys::ForChar('4'), keys::kF2, keys::kAltX},
       "4old"},
  };
  for (const auto& c : cases) {
    test::Headless fresh;
    console::Console con{fresh.machine};
    fresh.drive_c.Write("F.TXT", "old");
    uint64_t at = 0;
    for (uint16_t k : c.keys) fresh.Key(k, at += 100);
    EditFileTool(con, "C:\\F.TXT");
    EXPECT_EQ(fresh.drive_c.Read("F.TXT"), c.file) << c.what;
    EXPECT_TRUE(fresh.input.Exhausted()) << c.what;
  }
}

TEST_F(EditFileToolTest, PrefixIndicatorOnTheMessageRow) {
  h.drive_c.Write("P.TXT", "abc");
  Keys({keys::Ctrl('K'), keys::Ctrl('B'), keys::Ctrl('Q'), keys::ForChar('x'), keys::kEsc});
  EditFileTool(console, "C:\\P.TXT");
  const int k = PictureWith(1, "^K");
  ASSERT_GE(k, 0);
  EXPECT_EQ(Attr(k, 1, 1), 0x20);
  const int cleared = PictureWith(1, "  ", k);
  const int q = PictureWith(1, "^Q", k);
  EXPECT_GT(cleared, k);
  EXPECT_GT(q, cleared);
}

TEST_F(EditFileToolTest, HelpPagesAndTheEditingScreenAfterThem) {
  h.drive_c.Write("H.TXT", "some text\r\n");
  Keys({keys::kEnd});
  Keys({keys::kF1, keys::ForChar(' '), keys::kEnter, keys::kEsc});  // A, B, A, close
  Keys({keys::kF1, keys::ForChar(' '), keys::kEsc});
  Keys({keys::kEsc});
  EditFileTool(console, "C:\\H.TXT");
  const std::string header =
      " ^=CTRL      Press key for more HELP   <Esc> or <Mouse right> = Quit ";
  const int page_a =
      PictureWith(1, std::string(static_cast<size_t>(40 - header.size() / 2), ' ') + header);
  ASSERT_GE(page_a, 0);
  EXPECT_EQ(Attr(page_a, 1, static_cast<int>(41 - header.size() / 2)), 0x2E);
  EXPECT_EQ(Row(page_a, 2),
            " Cursor up                 <Up> <^E> <^W>  Cursor down         <Down> <^X> <^Z> ");
  EXPECT_EQ(Row(page_a, 22),
            " Search again               <^L>                                                ");
  EXPECT_EQ(Attr(page_a, 2, 2), 0x0F);
  const int page_b = PictureWith(
      2, "  Mark start of block        <F7>  <^K><^B> Mark end of block    <F8>  <^K><^K>");
  ASSERT_GT(page_b, page_a);
  EXPECT_EQ(Row(page_b, 19),
            "  Toggle word wrap           <^O><^W>                                           ");
  EXPECT_EQ(Row(page_b, 20), std::string(80, ' '));
  // Page A again after a key on page B, then Esc: the editing screen as it was.
  EXPECT_GE(PictureWith(2, " Cursor up", page_b), 0);
  const auto& before = h.display.all[static_cast<size_t>(page_a - 1)];
  int after = page_b;
  while (static_cast<size_t>(after) < h.display.all.size() &&
         Row(after, 1).find("^=CTRL") != std::string::npos) {
    ++after;
  }
  ASSERT_LT(static_cast<size_t>(after), h.display.all.size());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(after, row), RowOf(before, row)) << "row " << row;
  }
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(EditFileToolTest, SaveUnderANewNameShowsItInUpperCase) {
  h.drive_c.Write("OLD.TXT", "text");
  Keys({keys::Ctrl('K'), keys::Ctrl('N')});
  Keys({keys::Ctrl('Y')});  // clear the proposed name
  Type("new.txt");
  Keys({keys::kEnter, keys::kEsc});
  EditFileTool(console, "C:\\OLD.TXT");
  EXPECT_EQ(h.drive_c.Read("NEW.TXT"), "text");
  EXPECT_GE(PictureWith(2, " NEW.TXT "), 0);
  EXPECT_EQ(console.editor_file_name, "NEW.TXT");
}

TEST_F(EditFileToolTest, FileNameQuestionsOnTheMessageRow) {
  h.drive_c.Write("A.TXT", "a");
  h.drive_c.Write("B.TXT", "b");
  Keys({keys::kF3});
  Type("none.txt");
  Keys({keys::kEnter, keys::kEnter});  // the name is missing: the message, then a key
  Keys({keys::kF7, keys::kEnd, keys::kF8, keys::Ctrl('K'), keys::Ctrl('W')});
  Type("b.txt");
  Keys({keys::kEnter, keys::ForChar('n')});  // B.TXT exists: N keeps it
  Keys({keys::kEsc});
  EditFileTool(console, "C:\\A.TXT");
  const int prompt = PictureWith(1, " File to read: NONE.TXT");
  ASSERT_GE(prompt, 0);
  EXPECT_EQ(Attr(prompt, 1, 2), 0x40);
  EXPECT_GE(PictureWith(1, " file not found!. press a key...", prompt), 0);
  EXPECT_GE(PictureWith(1, "file exists, overwrite ?N", prompt), 0);
  EXPECT_EQ(h.drive_c.Read("B.TXT"), "b");
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(EditFileToolTest, AFileThatFailsToReadIsReported) {
  if (!test::MountFileThatFailsToRead(h.machine.dos)) GTEST_SKIP() << "no failing file here";
  Keys({keys::kEnter, keys::kEsc, keys::ForChar('N')});
  EditFileTool(console, "P:\\MEM");
  const int shown = PictureWith(1, "Error reading P:\\MEM");
  EXPECT_GE(shown, 0);
}

TEST(EditorStatusLine, FieldsInTheirColumns) {
  // The status's figures without its name: a status built inside the table makes GCC 12 at
  // -O3 warn falsely that the name may be destroyed uninitialised.
  struct Figures {
    size_t line, column, bytes, capacity;
    bool insert, smart_tabs, auto_indent, word_wrap, modified;
  };
  struct Case {
    Figures figures;
    std::string name;
    std::string line;
  } cases[] = {
      {{1, 1, 0, 65519, true, false, false, false, false},
       "C:\\A.TXT",
       " C:\\A.TXT      Line: 1     Col: 1        0/65519  Insert Fixed                  "},
      {{12345, 678, 1234567, 9999999, false, true, true, true, true},
       "X",
       " X             Line: 12345 Col: 6781234567/9999999 Over  Smart Indent Wrap Save "},
      {{1, 1, 52428800, 59000000, true, false, false, false, false},
       "BIG.TXT",
       " BIG.TXT       Line: 1     Col: 1 52428800/57617K Insert Fixed                  "},
      {{2, 3, 4, 5, true, false, false, false, false},
       "C:\\A\\VERY\\LONG\\PATH\\NAME\\OF\\A\\FILE.TXT",
       " C:\\A\\VERY\\LONG\\PATH\\2AME\\OF\\A\\F3LE.TXT  4/5      Insert Fixed                  "},
  };
  for (const auto& c : cases) {
    toolkit::EditorStatus status;
    const Figures& f = c.figures;
    status.line = f.line;
    status.column = f.column;
    status.bytes = f.bytes;
    status.capacity = f.capacity;
    status.insert = f.insert;
    status.smart_tabs = f.smart_tabs;
    status.auto_indent = f.auto_indent;
    status.word_wrap = f.word_wrap;
    status.modified = f.modified;
    const std::string line = EditorStatusLine(status, c.name);
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
}  // namespace vz::files
