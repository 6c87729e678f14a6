// Word wrap in the kit's text editor: typing anywhere in a line that runs past the right
// margin carries the words beyond it into the paragraph's next line, which may run over in
// turn; blank lines, other indents and one long word stop it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_editor_fixture.h"

namespace vz::toolkit {
namespace {

using namespace editor_test;

// Turns each character into its key, so a case can type whole words.
std::vector<uint16_t> Typed(const std::string& text) {
  std::vector<uint16_t> out;
  for (const char c : text) out.push_back(K(c));
  return out;
}

std::vector<uint16_t> Right(int n) {
  return std::vector<uint16_t>(static_cast<size_t>(n), keys::kRight);
}

// Takes the first list by value, appends the second and returns the result, so key lists chain in
// one expression.
std::vector<uint16_t> Then(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct WrapCase {
  const char* what;
  std::string text;
  std::vector<uint16_t> keys;  // after word wrap is switched on, cursor at the start
  std::string expected;
  size_t line, col;
  // A small margin so that a few short words reach it; auto-indent stays off unless a case sets
  // it.
  int margin = 10;
  bool auto_indent = false;
};

TEST(TextEditorWordWrap, TypingInsideALineRewrapsItsParagraph) {
  const WrapCase cases[] = {
      {"typing at the end breaks before the word past the margin", "", Typed("hello world"),
       "hello\r\nworld", 2, 6},
      {"typing at the start carries the last word to a new line", "aaaa bbbb", Typed("xx"),
       "xxaaaa\r\nbbbb", 1, 3},
      {"the carried word joins the paragraph's next line", "aaaa bbbb\r\ncc dd\r\n\r\nnext",
       Typed("xx"), "xxaaaa\r\nbbbb cc dd\r\n\r\nnext", 1, 3},
      {"an overflow runs down the paragraph and stops at the empty line",
       "aa bb cc\r\ndd ee ff\r\ngg hh\r\n\r\nkeep this", Typed("xxxx "),
       "xxxx aa bb\r\ncc dd ee\r\nff gg hh\r\n\r\nkeep this", 1, 6},
      {"the last line of the text overflows onto a new line", "aa bb cc\r\ndd ee",
       Typed("xxxxxxx "), "xxxxxxx aa\r\nbb cc dd\r\nee", 1, 9},
      {"an indented next line starts another paragraph", "aaaa bbbb\r\n  - item", Typed("xx"),
       "xxaaaa\r\nbbbb\r\n  - item", 1, 3},
      {"the cursor in the carried word goes with it", "aaaa bbbb", Then(Right(7), Typed("xx")),
       "aaaa\r\nbbxxbb", 2, 5},
      {"a blank typed at the margin goes on at the next line", "aaaa bbbbb",
       Then(Right(10), Typed(" c")), "aaaa bbbbb\r\nc", 2, 2},
      {"one word longer than the margin stays whole", "abcdefghijklmn", Typed("x"),
       "xabcdefghijklmn", 1, 2},
      {"a line within the margin is left as it is", "aa bb\r\ncc", Typed("x"), "xaa bb\r\ncc", 1,
       2},
      {"LF line ends stay LF", "aaaa bbbb\ncc", Typed("xx"), "xxaaaa\nbbbb cc", 1, 3},
      {"CR-only line ends stay CR", "aaaa bbbb\rcc", Typed("xx"), "xxaaaa\rbbbb cc", 1, 3},
      {"tabs count to the column they reach", "\taa bb", Then(Right(1), Typed("x")), "\txaa\r\nbb",
       1, 10, 12},
      {"with auto-indent the paragraph keeps its indent", "  aaaa bbbb\r\n  cc\r\nnot this",
       Then(Right(2), Typed("xx")), "  xxaaaa\r\n  bbbb cc\r\nnot this", 1, 5, 10, true},
  };
  // For example, "xx" typed at the start of "aaaa bbbb" makes "xxaaaa bbbb", 11 columns against a
  // margin of 10. "bbbb" therefore moves down, onto a new line since none follows, and the cursor
  // stays after "xx" at column 3.
  for (const auto& c : cases) {
    Fixture f;
    f.editor.SetText(c.text);
    f.editor.options().right_margin = c.margin;
    f.editor.options().auto_indent = c.auto_indent;
    f.Keys({C('O'), C('W')});
    f.Keys(c.keys);
    EXPECT_EQ(f.RunUntilEsc(), EditorCommand::kQuit) << c.what;
    EXPECT_EQ(f.editor.Text(), c.expected) << c.what;
    EXPECT_EQ(f.editor.line(), c.line) << c.what;
    EXPECT_EQ(f.editor.column(), c.col) << c.what;
  }
}

TEST(TextEditorWordWrap, OneUndoTakesBackTheTypingAndTheRewrap) {
  Fixture f;
  const std::string text = "aa bb cc\r\ndd ee ff\r\n\r\nz";
  f.editor.SetText(text);
  f.editor.options().right_margin = 10;
  f.Keys({C('O'), C('W')});
  f.Keys(Typed("xxxx "));
  f.RunUntilEsc();
  ASSERT_NE(f.editor.Text(), text);
  f.Keys({C('U')});
  f.RunUntilEsc();
  EXPECT_EQ(f.editor.Text(), text);
  EXPECT_EQ(f.editor.line(), 1u);
  EXPECT_EQ(f.editor.column(), 1u);
}

TEST(TextEditorWordWrap, WrapOffLeavesLongLinesAlone) {
  Fixture f;
  f.editor.SetText("aaaa bbbb cccc");
  f.editor.options().right_margin = 10;
  f.Keys(Typed("xx"));
  f.RunUntilEsc();
  EXPECT_EQ(f.editor.Text(), "xxaaaa bbbb cccc");
}

TEST(TextEditorWordWrap, AMegabyteLineOfWordsBreaksWholeAtTheMargin) {
  Fixture f;
  std::string text;
  while (text.size() < 1'000'000) text += "word ";
  // Drops the last blank so that the line ends in a word.
  text.pop_back();
  f.editor.SetText(text);
  f.editor.options().right_margin = 78;
  f.Keys({C('O'), C('W'), K('x')});
  f.RunUntilEsc();
  const std::string out = f.editor.Text();
  // Every line within the margin, every word kept, in order.
  size_t lines = 0, words = 0;
  size_t from = 0;
  // The text is split at CR LF. A last line without one runs to the end of the text, after which
  // from passes the size and the loop stops.
  while (from <= out.size()) {
    size_t eol = out.find("\r\n", from);
    if (eol == std::string::npos) eol = out.size();
    // eol - from is the line's length in bytes, which here is also its width, since the text holds
    // no tabs.
    EXPECT_LE(eol - from, 78u) << "line " << lines + 1;
    ++lines;
    from = eol + 2;
  }
  for (size_t p = 0; (p = out.find("word", p)) != std::string::npos; p += 4) ++words;
  // The text is n copies of "word " less its last blank, 5n - 1 bytes, so size / 5 + 1 = n. The
  // typed 'x' makes "xword", which the search for "word" still counts.
  EXPECT_EQ(words, text.size() / 5 + 1);
  EXPECT_EQ(out.substr(0, 6), "xword ");
  // A million bytes at no more than 78 a line needs about 12800 lines, well over 1000.
  EXPECT_GT(lines, 1000u);
  EXPECT_EQ(f.editor.line(), 1u);
  EXPECT_EQ(f.editor.column(), 2u);
}

}  // namespace
}  // namespace vz::toolkit
