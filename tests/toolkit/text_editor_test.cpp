// The kit's text editor, driven by keys on the headless machine: editing commands as tables of
// text, keys and the text and cursor that follow; the view in cells; files through DOS.
#include "toolkit/text_editor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "support/headless.h"
#include "support/small_fs.h"
#include "text_editor_fixture.h"

namespace vz::toolkit {
namespace {

using namespace editor_test;
namespace keys = pc::keys;

struct EditCase {
  const char* what;
  std::string text;
  std::vector<uint16_t> keys;
  std::string expected;
  size_t line, col;
  // The right margin used for wrapping, centring and reformatting. The cases that test these set a
  // small margin so that short words reach it.
  int margin = 78;
};

// Positions are checked where the keys end. For example, in "block delete", Right and ^K^B mark
// the block's begin at column 2. Two Rights and ^K^K mark its end at column 4. ^K^Y then deletes
// "bc", leaving "adef" with the cursor at column 2.
TEST(TextEditor, EditingCommands) {
  const EditCase cases[] = {
      {"typing", "", {K('a'), K('b')}, "ab", 1, 3},
      {"Enter keeps CR LF",
       "one\r\ntwo",
       {keys::kEnd, keys::kEnter, K('x')},
       "one\r\nx\r\ntwo",
       2,
       2},
      {"Enter keeps LF", "a\nb", {keys::kEnd, keys::kEnter}, "a\n\nb", 2, 1},
      {"Enter keeps CR alone", "a\rb", {keys::kEnd, keys::kEnter, K('x')}, "a\rx\rb", 2, 2},
      {"Del at the end joins", "ab\r\ncd", {keys::kEnd, keys::kDel}, "abcd", 1, 3},
      {"^G deletes", "abc", {C('G')}, "bc", 1, 1},
      {"BkSp at line start joins", "ab\r\ncd", {keys::kDown, keys::kBackspace}, "abcd", 1, 3},
      {"Ctrl-BkSp deletes back", "abc", {keys::kEnd, keys::kCtrlBackspace}, "ab", 1, 3},
      {"^Y deletes the line", "l1\r\nl2\r\nl3", {keys::kDown, C('Y')}, "l1\r\nl3", 2, 1},
      {"^Q^Y to end of line",
       "hello world",
       {keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kRight, C('Q'), C('Y')},
       "hello",
       1,
       6},
      {"^T deletes a word", "hello world", {C('T')}, "world", 1, 1},
      {"Ins overwrites", "abc", {keys::kIns, K('X')}, "Xbc", 1, 2},
      {"^V toggles too", "abc", {C('V'), K('X'), C('V'), K('Y')}, "XYbc", 1, 3},
      {"fixed tab", "", {keys::kTab, K('x')}, "        x", 1, 10},
      {"smart tabs",
       "    foo bar\r\n",
       {C('O'), C('F'), keys::kDown, keys::kTab, keys::kTab, K('x')},
       "    foo bar\r\n        x",
       2,
       10},
      {"^N inserts a line", "ab", {keys::kRight, C('N')}, "a\r\nb", 1, 2},
      {"^P puts a control character", "", {C('P'), C('L')}, "\x0C", 1, 2},
      {"word right and left", "foo bar baz", {C('F'), C('F'), C('A')}, "foo bar baz", 1, 5},
      {"Ctrl-arrows",
       "foo bar",
       {keys::kCtrlRight, keys::kCtrlRight, keys::kCtrlLeft},
       "foo bar",
       1,
       5},
      {"end and start of file", "a\r\nb\r\ncc", {C('Q'), C('C')}, "a\r\nb\r\ncc", 3, 3},
      {"^Q^R", "a\r\nb", {keys::kCtrlPgDn, C('Q'), C('R')}, "a\r\nb", 1, 1},
      {"^Q^S and ^Q^D", "abc", {C('Q'), C('D'), K('x'), C('Q'), C('S'), K('y')}, "yabcx", 1, 2},
      {"up and down keep the column",
       "abcd\r\nx\r\nabcd",
       {keys::kEnd, keys::kDown, keys::kDown},
       "abcd\r\nx\r\nabcd",
       3,
       5},
      {"^E ^X ^S ^D", "ab\r\ncd", {C('X'), C('D'), C('E'), C('S')}, "ab\r\ncd", 1, 1},
      {"block copy",
       "abc",
       {keys::kF7, keys::kRight, keys::kRight, keys::kF8, C('K'), C('C')},
       "ababc",
       1,
       3},
      {"block delete",
       "abcdef",
       {keys::kRight, C('K'), C('B'), keys::kRight, keys::kRight, C('K'), C('K'), C('K'), C('Y')},
       "adef",
       1,
       2},
      {"block move",
       "abc def",
       {keys::kF7, keys::kRight, keys::kRight, keys::kRight, keys::kF8, keys::kEnd, C('K'), C('V')},
       " defabc",
       1,
       5},
      {"hidden block is no block",
       "abc",
       {keys::kF7, keys::kEnd, keys::kF8, C('K'), C('H'), C('K'), C('Y')},
       "abc",
       1,
       4},
      {"upper case", "abc", {keys::kF7, keys::kEnd, keys::kF8, C('O'), C('U')}, "ABC", 1, 4},
      {"lower case", "ABC", {keys::kF7, keys::kEnd, keys::kF8, C('O'), C('V')}, "abc", 1, 4},
      {"toggle case", "aB", {keys::kF7, keys::kEnd, keys::kF8, C('O'), C('O')}, "Ab", 1, 3},
      {"mark word and delete", "foo bar", {C('F'), C('K'), C('T'), C('K'), C('Y')}, "foo ", 1, 5},
      {"indent block",
       "a\r\nb",
       {keys::kF7, keys::kCtrlPgDn, keys::kF8, C('K'), C('I')},
       "  a\r\n  b",
       2,
       4},
      {"unindent block",
       "    a\r\n  b",
       {keys::kF7, keys::kCtrlPgDn, keys::kF8, C('K'), C('U')},
       "  a\r\nb",
       2,
       2},
      {"jump to block ends",
       "abcdef",
       {keys::kRight, keys::kF7, keys::kRight, keys::kRight, keys::kF8, keys::kHome, C('Q'), C('K'),
        K('x'), C('Q'), C('B'), K('y')},
       "aybcxdef",
       1,
       3},
      {"markers",
       "abcdef",
       {keys::kRight, keys::kRight, C('K'), K('1'), keys::kEnd, C('Q'), K('1'), K('x')},
       "abxcdef",
       1,
       4},
      {"previous position",
       "a\r\nb\r\nc",
       {keys::kRight, keys::kCtrlPgDn, C('Q'), C('P'), K('x')},
       "ax\r\nb\r\nc",
       1,
       3},
      {"undo typing", "abc", {K('x'), K('y'), C('U')}, "abc", 1, 1},
      {"redo", "abc", {K('x'), C('U'), keys::Alt('U')}, "xabc", 1, 2},
      {"undo a block delete",
       "abcdef",
       {keys::kF7, keys::kEnd, keys::kF8, C('K'), C('Y'), C('U')},
       "abcdef",
       1,
       7},
      {"restore line", "abc\r\nd", {K('x'), K('y'), keys::kDel, C('Q'), C('L')}, "abc\r\nd", 1, 3},
      {"center line", "abc", {C('O'), C('C')}, std::string(37, ' ') + "abc", 1, 38},
      {"reformat paragraph",
       "aaa bbb ccc ddd\r\n\r\nx",
       {C('B')},
       "aaa bbb\r\nccc ddd\r\n\r\nx",
       3,
       1,
       10},
      {"global reformat",
       "aa bb cc\r\n\r\ndd ee ff",
       {C('K'), C('G')},
       "aa bb\r\ncc\r\n\r\ndd ee\r\nff",
       1,
       1,
       6},
      {"word wrap",
       "",
       {C('O'), C('W'), K('h'), K('e'), K('l'), K('l'), K('o'), K(' '), K('w'), K('o'), K('r'),
        K('l'), K('d')},
       "hello\r\nworld",
       2,
       6,
       10},
      {"auto indent",
       "  ab",
       {C('O'), C('I'), keys::kEnd, keys::kEnter, K('c')},
       "  ab\r\n  c",
       2,
       4},
      {"page down and up", "1\r\n2\r\n3", {keys::kPgDn, keys::kPgUp}, "1\r\n2\r\n3", 1, 1},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.editor.SetText(c.text);
    f.editor.options().right_margin = c.margin;
    f.Keys(c.keys);
    // Every case ends with Esc, so kQuit shows that none of the keys left the editor early through
    // another command.
    EXPECT_EQ(f.RunUntilEsc(), EditorCommand::kQuit) << c.what;
    EXPECT_EQ(f.editor.Text(), c.expected) << c.what;
    EXPECT_EQ(f.editor.line(), c.line) << c.what;
    EXPECT_EQ(f.editor.column(), c.col) << c.what;
    // Exhausted shows that every queued key, Esc included, was read, so no command was left
    // waiting for more input.
    EXPECT_TRUE(f.h.input.Exhausted()) << c.what;
  }
}

// No Esc follows these keys, so the command's own key must end Run with its result: F1 for help,
// ^K^Q to abandon, Esc to quit.
TEST(TextEditor, LeavingCommands) {
  struct Case {
    std::vector<uint16_t> keys;
    EditorCommand expected;
  } cases[] = {
      {{keys::kF1}, EditorCommand::kHelp},
      {{C('K'), C('Q')}, EditorCommand::kAbandon},
      {{keys::kEsc}, EditorCommand::kQuit},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.editor.SetText("x");
    f.Keys(c.keys);
    f.editor.Draw();
    EXPECT_EQ(f.editor.Run(), c.expected);
  }
}

TEST(TextEditor, SearchAndReplace) {
  {
    Fixture f;
    f.editor.SetText("foo bar\r\nbar foo");
    // The search string, then an empty answer to the second text prompt. The queue holds only
    // these two, yet ^L below still finds the second "bar".
    f.texts = {"bar", ""};
    f.Keys({C('Q'), C('F'), K('!'), C('L'), K('?')});
    f.RunUntilEsc();
    EXPECT_EQ(f.editor.Text(), "foo bar!\r\nbar? foo");
    EXPECT_EQ(f.prompts[0], "Search for: ");
  }
  {
    Fixture f;
    f.editor.SetText("a b a b a");
    // Search "a", replace with "x", options "G". The three answers go to the three matches in
    // order (yes, no, yes), so only the first and last "a" become "x".
    f.texts = {"a", "x", "G"};
    f.answers = {YesNo::kYes, YesNo::kNo, YesNo::kYes};
    f.Keys({C('Q'), C('A')});
    f.RunUntilEsc();
    EXPECT_EQ(f.editor.Text(), "x b a b x");
  }
  {
    Fixture f;
    f.editor.SetText("a b a b a");
    // Searching for "A" still finds "a". No skips the first match, and All replaces the rest
    // without asking again.
    f.texts = {"A", "yy", "gu"};
    f.answers = {YesNo::kNo, YesNo::kAll};
    f.Keys({C('Q'), C('A')});
    f.RunUntilEsc();
    EXPECT_EQ(f.editor.Text(), "a b yy b yy");
  }
  {
    Fixture f;
    f.editor.SetText("cat concat cat");
    // With "WNG" only the whole word "cat" is replaced and "concat" stays. The answers queue is
    // empty, so any yes/no question would have been answered kQuit.
    f.texts = {"cat", "dog", "WNG"};
    f.Keys({C('Q'), C('A')});
    f.RunUntilEsc();
    EXPECT_EQ(f.editor.Text(), "dog concat dog");
    EXPECT_TRUE(f.answers.empty());
  }
  {
    Fixture f;
    f.editor.SetText("abc");
    f.texts = {"zzz", ""};
    f.Keys({C('Q'), C('F')});
    f.RunUntilEsc();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "Search string not found");
  }
  {
    Fixture f;
    // ^J^L takes the line number "3". The second Run on the same fixture keeps the text and
    // position, and ^Q j takes the remaining "2".
    f.editor.SetText("1\r\n2\r\n3\r\n4");
    f.texts = {"3", "2"};
    f.Keys({C('J'), C('L')});
    f.RunUntilEsc();
    EXPECT_EQ(f.editor.line(), 3u);
    f.Keys({C('Q'), K('j')});
    f.RunUntilEsc();
    EXPECT_EQ(f.editor.line(), 2u);
  }
}

TEST(TextEditor, ShowsTextBlockAndCursorInTheWindow) {
  Fixture f;
  f.editor.SetText("first\tline\r\nsecond\r\n\x01x");
  f.Keys({keys::kDown, keys::kF7, keys::kRight, keys::kRight, keys::kF8});
  f.RunUntilEsc();
  EXPECT_EQ(f.h.Text(3, 1, 20), "first   line        ");
  EXPECT_EQ(f.h.Text(4, 1, 7), "second ");
  EXPECT_EQ(f.h.Attr(4, 1), 0x72);  // the block
  EXPECT_EQ(f.h.Attr(4, 2), 0x72);
  EXPECT_EQ(f.h.Attr(4, 3), 0x07);
  EXPECT_EQ(f.h.Char(5, 1), 0x01);
  EXPECT_EQ(f.h.Attr(5, 1), 0x2E);               // control characters in their own colour
  EXPECT_EQ(f.h.machine.video.cursor_row(), 3);  // row 4, 0-based
  EXPECT_EQ(f.h.machine.video.cursor_col(), 2);
}

TEST(TextEditor, ScrollsALongTextAndALongLine) {
  Fixture f;
  std::string text;
  for (int n = 1; n <= 100; ++n) text += "line " + std::to_string(n) + "\r\n";
  text += std::string(200, 'x') + "END";
  f.editor.SetText(text);
  f.Keys({keys::kPgDn});
  f.RunUntilEsc();
  EXPECT_EQ(f.editor.line(), 22u);
  EXPECT_EQ(f.h.Text(3, 1, 7), "line 22");  // the view moved a page with the cursor
  Fixture g;
  g.editor.SetText(text);
  g.Keys({keys::kCtrlPgDn});
  g.RunUntilEsc();
  EXPECT_EQ(g.editor.line(), 101u);
  EXPECT_EQ(g.h.Text(24, 76, 4), "END ");  // scrolled sideways to the cursor after it
  Fixture s;
  s.editor.SetText(text);
  s.Keys({C('Z'), C('Z'), C('Z')});
  s.RunUntilEsc();
  EXPECT_EQ(s.h.Text(3, 1, 6), "line 4");
  EXPECT_EQ(s.editor.line(), 4u);  // the cursor stays in the window
}

TEST(TextEditor, StatusFields) {
  Fixture f;
  f.editor.SetText("ab\r\ncd");
  // Down and Right put the cursor on "d". Ins switches to overwrite, and the three ^O commands
  // turn on smart tabs, auto-indent and word wrap. 'z' then replaces "d": the text stays 6 bytes,
  // "ab\r\ncz", the column becomes 3, and the text is modified.
  f.Keys({keys::kDown, keys::kRight, keys::kIns, C('O'), C('F'), C('O'), C('I'), C('O'), C('W'),
          K('z')});
  f.RunUntilEsc();
  const EditorStatus s = f.editor.Status();
  EXPECT_EQ(s.line, 2u);
  EXPECT_EQ(s.column, 3u);
  EXPECT_EQ(s.bytes, 6u);
  EXPECT_FALSE(s.insert);
  EXPECT_TRUE(s.smart_tabs);
  EXPECT_TRUE(s.auto_indent);
  EXPECT_TRUE(s.word_wrap);
  EXPECT_TRUE(s.modified);
  EXPECT_GE(s.capacity, 65521u - 2);
}

// --- Files.

TEST(TextEditor, KeepsLineEndsAndTheTrailingCtrlZ) {
  // Each pair is the file's bytes and what F2 writes after End, Enter and 'z' on the first line.
  // The new line takes the file's own line end, a file with none gets CR LF, and a trailing Ctrl-Z
  // stays last. The literals are split so that "\x1A" does not take the 'b' as a further hex
  // digit.
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\r\n\x1A", "a\r\nz\r\nb\r\n\x1A"},
      {"a\nb\n", "a\nz\nb\n"},
      {"a\rb\r", "a\rz\rb\r"},
      {"no end", "no end\r\nz"},
      {"a\x1A"
       "b",
       "a\x1A"
       "b\r\nz"},  // a Ctrl-Z inside the text is text
  };
  for (const auto& [bytes, expected] : cases) {
    Fixture f;
    f.h.drive_c.Write("T.TXT", bytes);
    ASSERT_EQ(f.editor.Load("C:\\T.TXT"), pc::DosError::kNone);
    f.Keys({keys::kEnd, keys::kEnter, K('z'), keys::kF2});
    f.RunUntilEsc();
    EXPECT_EQ(f.h.drive_c.Read("T.TXT"), expected);
    // F2 saved the text, so the modified flag is clear again.
    EXPECT_FALSE(f.editor.modified());
  }
}

TEST(TextEditor, SaveAsReadNewFileAndBlocksOnDisk) {
  Fixture f;
  f.h.drive_c.Write("A.TXT", "alpha\r\n");
  f.h.drive_c.Write("B.TXT", "beta\r\n");
  ASSERT_EQ(f.editor.Load("C:\\A.TXT"), pc::DosError::kNone);
  // Clearing the flag after the load lets the check below see only changes made by the keys.
  f.editor.ClearFileNameChanged();
  // One name for each file prompt, in order: save as, block write, block read, and the file F3
  // opens.
  f.names = {"C:\\NEW.TXT", "C:\\BLOCK.TXT", "C:\\B.TXT", "C:\\B.TXT"};
  f.Keys({C('K'), C('N'),                                    // save as NEW.TXT
          keys::kF7, keys::kEnd, keys::kF8, C('K'), C('W'),  // write "alpha"
          keys::kCtrlPgDn, C('K'), C('R'),                   // read B.TXT as a block
          keys::kF3});                                       // modified: Y saves, reads B
  // F3 finds the text modified by the block read and asks. Y saves it to NEW.TXT before B.TXT is
  // loaded, which is why NEW.TXT also holds "beta" while A.TXT stays unchanged.
  f.answers = {YesNo::kYes};
  f.RunUntilEsc();
  EXPECT_EQ(f.h.drive_c.Read("NEW.TXT"), "alpha\r\nbeta\r\n");
  EXPECT_EQ(f.h.drive_c.Read("BLOCK.TXT"), "alpha");
  EXPECT_EQ(f.editor.file_name(), "C:\\B.TXT");
  EXPECT_TRUE(f.editor.file_name_changed());
  EXPECT_EQ(f.editor.Text(), "beta\r\n");
  EXPECT_EQ(f.h.drive_c.Read("A.TXT"), "alpha\r\n");
}

TEST(TextEditor, SaveExitAndSaveSwitch) {
  Fixture f;
  f.h.drive_c.Write("A.TXT", "a");
  f.h.drive_c.Write("B.TXT", "b");
  ASSERT_EQ(f.editor.Load("C:\\A.TXT"), pc::DosError::kNone);
  f.names = {"C:\\B.TXT"};
  // '1' goes into A.TXT, then ^K^D saves it and opens B.TXT from the name queue. '2' goes into
  // that file, and ^K^X saves it and returns kSaveExit.
  f.Keys({K('1'), C('K'), C('D'), K('2'), C('K'), C('X')});
  f.editor.Draw();
  EXPECT_EQ(f.editor.Run(), EditorCommand::kSaveExit);
  EXPECT_EQ(f.h.drive_c.Read("A.TXT"), "1a");
  EXPECT_EQ(f.h.drive_c.Read("B.TXT"), "2b");
}

TEST(TextEditor, FailedSavesLeaveTheOldFile) {
  {  // the folder vanished
    Fixture f;
    f.h.drive_c.Write("SUB/F.TXT", "old");
    ASSERT_EQ(f.editor.Load("C:\\SUB\\F.TXT"), pc::DosError::kNone);
    // The folder is removed after the load, so the path the save needs no longer exists.
    std::filesystem::remove_all(f.h.drive_c.path() / "SUB");
    f.Keys({K('x'), keys::kF2});
    f.RunUntilEsc();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "Error writing C:\\SUB\\F.TXT: path not found");
    EXPECT_EQ(f.editor.last_error(), pc::DosError::kPathNotFound);
    // The failed save leaves the text marked modified.
    EXPECT_TRUE(f.editor.modified());
  }
  {  // a read-only file
    Fixture f;
    f.h.drive_c.Write("R.TXT", "old");
    ASSERT_EQ(f.editor.Load("C:\\R.TXT"), pc::DosError::kNone);
    ASSERT_EQ(f.h.machine.dos.SetAttributes("C:\\R.TXT", pc::dos_attr::kReadOnly),
              pc::DosError::kNone);
    f.Keys({K('x'), keys::kF2});
    f.RunUntilEsc();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "Error writing C:\\R.TXT: access denied");
    // The refused write leaves the old bytes in place.
    EXPECT_EQ(f.h.drive_c.Read("R.TXT"), "old");
  }
  {  // a full disk and a read-only folder (own small file systems)
    test::SmallFileSystem fs(64);
    // Mounting a small file system needs rights the test run may lack; in that case this part is
    // skipped, not failed.
    if (!fs.ok()) GTEST_SKIP() << "no right to mount a small file system here";
    Fixture f;
    ASSERT_EQ(f.h.machine.dos.Mount('D', fs.path()), pc::DosError::kNone);
    std::string old(8000, 'o');
    {
      // The file is written straight into the host folder behind drive D, before the editor loads
      // it through DOS.
      std::FILE* file = std::fopen((fs.path() / "BIG.TXT").c_str(), "wb");
      std::fwrite(old.data(), 1, old.size(), file);
      std::fclose(file);
    }
    ASSERT_EQ(f.editor.Load("D:\\BIG.TXT"), pc::DosError::kNone);
    // Fill uses up the free space, so writing the edited text fails with disk full.
    fs.Fill();
    f.Keys({K('x'), keys::kF2});
    f.RunUntilEsc();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "Error writing D:\\BIG.TXT: disk full");
    std::ifstream in(fs.path() / "BIG.TXT", std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, old);
    // Neither the old 8000 bytes nor the folder may be changed by the failed write: the temporary
    // file must not remain.
    EXPECT_FALSE(std::filesystem::exists(fs.path() / "VZED0.$$$"));
    // Removing the filler frees space, so the next failure comes from the read-only mount alone.
    // Its reason is not pinned down, so rfind at position 0 checks only the message's prefix.
    std::filesystem::remove(fs.path() / "FILLER.BIN");
    ASSERT_TRUE(fs.MakeReadOnly());
    f.messages.clear();
    f.Keys({keys::kF2});
    f.RunUntilEsc();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].rfind("Error writing D:\\BIG.TXT: ", 0), 0u) << f.messages[0];
  }
}

TEST(TextEditor, AFileTooLargeLoadsInPartAndAsksBeforeShortening) {
  Fixture f;
  f.h.drive_c.Write("L.TXT", std::string(1000, 'a'));
  f.editor.options().max_bytes = 600;
  // With max_bytes at 600, the 1000-byte file is refused unless load_cut is set.
  EXPECT_NE(f.editor.Load("C:\\L.TXT"), pc::DosError::kNone);  // refused without load_cut
  f.editor.options().load_cut = true;
  // The refused load may have posted a message. Clearing the messages lets the count below see
  // only the one about the cut.
  f.messages.clear();
  ASSERT_EQ(f.editor.Load("C:\\L.TXT"), pc::DosError::kNone);
  EXPECT_EQ(f.editor.buffer().size(), 600u);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], "File too large: only the first 600 bytes are loaded");
  // No to the shortening question cancels the save, so the file keeps all 1000 bytes.
  f.answers = {YesNo::kNo};
  f.Keys({keys::kF2});
  f.RunUntilEsc();
  EXPECT_EQ(f.prompts.back(), "Only part of the file is loaded: saving shortens it. Save?");
  EXPECT_EQ(f.h.drive_c.Read("L.TXT").size(), 1000u);
}

TEST(TextEditor, PrintsTheBlock) {
  Fixture f;
  std::string printed;
  // The print routine receives the block's text; returning true reports that printing succeeded.
  f.editor.routines().print = [&](std::string_view b) {
    printed = b;
    return true;
  };
  f.editor.SetText("hello");
  f.Keys({keys::kF7, keys::kEnd, keys::kF8, C('K'), C('P')});
  f.RunUntilEsc();
  EXPECT_EQ(printed, "hello");
  Fixture g;
  g.editor.SetText("x");
  // With no block marked, ^K^P prints nothing and posts "No block defined".
  g.Keys({C('K'), C('P')});
  g.RunUntilEsc();
  ASSERT_EQ(g.messages.size(), 1u);
  EXPECT_EQ(g.messages[0], "No block defined");
}

}  // namespace
}  // namespace vz::toolkit

namespace vz::toolkit {
namespace {

TEST(TextEditor, BadInputLoadsAndSavesByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"NUL bytes and binary", std::string("\0\x01\xFF\x80\r\n\0abc", 10)},
      {"a 1 MB single line", std::string(1 << 20, 'q')},
      {"no line end at the end", "a\r\nb"},
      {"CR only", "a\rb\rc"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.h.drive_c.Write("B.BIN", c.bytes);
    ASSERT_EQ(f.editor.Load("C:\\B.BIN"), pc::DosError::kNone) << c.what;
    EXPECT_EQ(f.editor.Text(), c.bytes) << c.what;
    // Typing '!' at the end and deleting it leaves the bytes as they were but marks the text
    // modified, so F2 writes it back; the file must then match byte for byte.
    f.Keys({keys::kCtrlPgDn, K('!'), keys::kBackspace, keys::kF2});
    f.RunUntilEsc();
    EXPECT_EQ(f.h.drive_c.Read("B.BIN"), c.bytes) << c.what;
    EXPECT_TRUE(f.messages.empty()) << c.what;
  }
}

// Names that are no file: the load fails at once (a pipe in the folder is not waited on) and
// the text already in the editor stays.
TEST(TextEditor, FoldersDevicesAndPipesAreRefused) {
  Fixture f;
  std::filesystem::create_directory(f.h.drive_c.path() / "DIR");
  // A FIFO opened for reading waits for a writer, so this case hangs unless Load refuses the pipe
  // at once.
  ASSERT_EQ(mkfifo((f.h.drive_c.path() / "PIPE").c_str(), 0600), 0);
  f.h.drive_c.Write("KEEP.TXT", "kept");
  ASSERT_EQ(f.editor.Load("C:\\KEEP.TXT"), pc::DosError::kNone);
  // NUL and CON are DOS device names, DIR is a folder and NONE.TXT does not exist. Each load must
  // fail and keep the text and name already loaded.
  for (const char* name : {"C:\\DIR", "C:\\NUL", "C:\\CON", "C:\\PIPE", "C:\\NONE.TXT"}) {
    EXPECT_NE(f.editor.Load(name), pc::DosError::kNone) << name;
    EXPECT_NE(f.editor.last_error(), pc::DosError::kNone) << name;
    EXPECT_EQ(f.editor.Text(), "kept") << name;
    EXPECT_EQ(f.editor.file_name(), "C:\\KEEP.TXT") << name;
  }
}

TEST(TextEditor, ALeftClickPutsTheCursorOnTheCell) {
  Fixture f;
  f.kit.input.mouse().events = true;
  f.kit.input.mouse().editor = true;
  f.editor.SetText("first\r\nsecond line\r\nthird");
  f.h.Click(4, 8).Key(keys::kEsc, 50);
  f.editor.Draw();
  f.editor.Run();
  EXPECT_EQ(f.editor.line(), 2u);
  EXPECT_EQ(f.editor.column(), 8u);
  Fixture g;
  g.kit.input.mouse().events = true;
  g.kit.input.mouse().editor = true;
  g.editor.SetText("one\r\ntwo");
  // "two" has three characters, so its end is column 4.
  g.h.Click(20, 50).Key(keys::kEsc, 50);  // below the text: its last line, at its end
  g.editor.Draw();
  g.editor.Run();
  EXPECT_EQ(g.editor.line(), 2u);
  EXPECT_EQ(g.editor.column(), 4u);
}

TEST(TextEditor, UndoBackToTheSavedTextIsUnmodified) {
  Fixture f;
  f.h.drive_c.Write("U.TXT", "abc");
  ASSERT_EQ(f.editor.Load("C:\\U.TXT"), pc::DosError::kNone);
  // 'x' followed by F2 saves "xabc"; the 'y' typed after that makes the text modified again.
  f.Keys({K('x'), keys::kF2, K('y')});
  f.RunUntilEsc();
  EXPECT_TRUE(f.editor.modified());
  // Undoing 'y' returns the text to what was saved, so the modified flag clears.
  f.Keys({C('U')});
  f.RunUntilEsc();
  EXPECT_FALSE(f.editor.modified());
  EXPECT_EQ(f.editor.Text(), "xabc");
  // The first ^U removes 'x', leaving "abc", which differs from the saved file. The second finds
  // nothing to undo and posts the only message.
  f.Keys({C('U'), C('U')});
  f.RunUntilEsc();
  EXPECT_EQ(f.editor.Text(), "abc");
  EXPECT_TRUE(f.editor.modified());
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], "Nothing to undo");
}

}  // namespace
}  // namespace vz::toolkit
