// The one-line editor and single-character input.
#include "toolkit/line_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/keys.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;

constexpr LineEditorColors kColors{0x40, 0x02, 0x2E};

std::vector<uint16_t> Typed(const std::string& text) {
  std::vector<uint16_t> out;
  for (char c : text) out.push_back(keys::ForChar(c));
  return out;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the display showed at its last presentation (the pointer is hidden in these tests).
std::string Presented(const test::Headless& h, int row, int col, int length) {
  std::string out;
  for (int c = col; c < col + length; ++c) {
    out += static_cast<char>(h.display.last[static_cast<size_t>((row - 1) * 80 + c - 1)].ch);
  }
  return out;
}
uint8_t PresentedAttr(const test::Headless& h, int row, int col) {
  return h.display.last[static_cast<size_t>((row - 1) * 80 + col - 1)].attr;
}

TEST(LineEditor, KeysEditTheText) {
  struct Case {
    const char* name;
    std::string proposal;
    std::vector<uint16_t> keys;
    bool upper_case;
    LineEditCommand result;
    std::string text;
    int max_length = 20;
  } cases[] = {
      {"printable first key replaces", "OLD.HEX", Typed("new\r"), false, LineEditCommand::kAccept,
       "new"},
      {"editing key first keeps", "AB", std::vector<uint16_t>{keys::kLeft} + Typed("z\r"), false,
       LineEditCommand::kAccept, "AzB"},
      {"home then delete",
       "XABC",
       {keys::kHome, keys::kDel, keys::kEnter},
       false,
       LineEditCommand::kAccept,
       "ABC"},
      {"backspace at the end",
       "ABC",
       {keys::kBackspace, keys::kEnter},
       false,
       LineEditCommand::kAccept,
       "AB"},
      {"esc leaves the text", "KEEP", Typed("gone") + std::vector<uint16_t>{keys::kEsc}, false,
       LineEditCommand::kCancel, "KEEP"},
      {"upper case", "", Typed("a:\\x.hex\r"), true, LineEditCommand::kAccept, "A:\\X.HEX"},
      {"blanks trimmed", "", Typed("  ab c  \r"), false, LineEditCommand::kAccept, "ab c"},
      {"enter alone keeps the proposal",
       "SAME",
       {keys::kEnter},
       false,
       LineEditCommand::kAccept,
       "SAME"},
      {"overwrite mode", "abcd", std::vector<uint16_t>{keys::kHome, keys::kIns} + Typed("XY\r"),
       false, LineEditCommand::kAccept, "XYcd"},
      {"restore after clearing", "ORIG",
       std::vector<uint16_t>{keys::Ctrl('Y'), keys::Ctrl('R'), keys::kEnter}, false,
       LineEditCommand::kAccept, "ORIG"},
      {"delete to end",
       "abcdef",
       {keys::kHome, keys::kRight, keys::kRight, keys::kCtrlEnd, keys::kEnter},
       false,
       LineEditCommand::kAccept,
       "ab"},
      {"word left", "one two", std::vector<uint16_t>{keys::kCtrlLeft} + Typed("X\r"), false,
       LineEditCommand::kAccept, "one Xtwo"},
      {"control character by ^P", "",
       std::vector<uint16_t>{keys::Ctrl('P'), keys::Ctrl('A'), keys::kEnter}, false,
       LineEditCommand::kAccept, "\x01"},
      {"max length stops typing", "", Typed("abcdefgh\r"), false, LineEditCommand::kAccept, "abcde",
       5},
      {"long proposal cut to max length",
       "abcdefgh",
       {keys::kEnter},
       false,
       LineEditCommand::kAccept,
       "abc",
       3},
  };
  for (const auto& c : cases) {
    test::Headless h;
    Kit kit(h.machine);
    LineEditor editor(kit, kColors);
    editor.options().upper_case = c.upper_case;
    for (uint16_t k : c.keys) h.Key(k);
    std::string text = c.proposal;
    EXPECT_EQ(editor.Read("P:", 3, 1, c.max_length, 40, text), c.result) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_TRUE(h.input.Exhausted()) << c.name;
  }
}

TEST(LineEditor, MeaninglessKeysAndAFullFieldBeep) {
  // Typed a tenth of a second apart, F5 and the z past the maximum beep each (on and off);
  // arriving together (a paste) they beep once between them and are still all taken.
  struct Case {
    uint64_t apart_ms;
    size_t tones;
  } cases[] = {{100, 4}, {0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apart_ms);
    test::Headless h;
    Kit kit(h.machine);
    LineEditor editor(kit, kColors);
    const std::vector<uint16_t> script = std::vector<uint16_t>{keys::kF5, keys::kRight} +
                                         Typed("xyz") + std::vector<uint16_t>{keys::kEnter};
    for (size_t i = 0; i < script.size(); ++i) h.Key(script[i], i * c.apart_ms);
    std::string text = "ab";
    editor.Read("", 1, 1, 4, 10, text);
    EXPECT_EQ(text, "abxy");
    EXPECT_EQ(h.tones.tones.size(), c.tones);
  }
}

TEST(LineEditor, AFloodOfMeaninglessKeysWaitsOneBeepAndAPathPastedAfterItArrivesWhole) {
  test::Headless h;
  Kit kit(h.machine);
  LineEditor editor(kit, kColors);
  // Ten thousand keys that mean nothing to the editor, pasted at one instant, then a path
  // typed after the program has caught up, with a key that means nothing in the middle.
  for (int i = 0; i < 10'000; ++i) h.Key(keys::kF5);
  const std::string path = "C:\\SONGS\\VERY\\LONG\\FOLDER\\NAMES\\GO\\HERE\\BANK01.HEX";
  h.Key(keys::ForChar(path[0]), 1000);
  for (size_t i = 1; i < path.size(); ++i) h.Key(keys::ForChar(path[i]));
  h.Key(keys::kF5).Key(keys::kEnter);
  const uint64_t start_us = h.clock.NowUs();
  std::string text;
  editor.Read("", 1, 1, 50, 40, text);
  EXPECT_EQ(text, path);
  // The flood: one beep of 30 ms; the path's own burst beeps once more for its F5.
  EXPECT_EQ(h.tones.CountOn(h.tones.tones.front().freq_hz), 2);
  EXPECT_LT(h.clock.NowUs() - start_us, 1'100'000u) << "the flood waited more than one beep";
}

TEST(LineEditor, FieldWidthAndSidewaysScrolling) {
  struct Case {
    int max_length, width, columns;
  } cases[] = {{20, 40, 21}, {50, 40, 40}, {4, 4, 5}, {1, 1, 2}, {80, 40, 40}};
  for (const auto& c : cases) {
    EXPECT_EQ(LineEditor::FieldColumns(c.max_length, c.width), c.columns);
  }

  test::Headless h;
  Kit kit(h.machine);
  kit.screen.FillRect({1, 7, 80, 7}, '.', 0x11);
  LineEditor editor(kit, kColors);
  std::string typed;
  for (int i = 0; i < 45; ++i) typed += static_cast<char>('a' + i % 26);
  h.Type(typed).Key(keys::kEnter, 5);  // Enter comes later, so the field is presented first
  std::string text;
  editor.Read(" Name:", 7, 3, 50, 40, text);
  EXPECT_EQ(text, typed);
  // The field starts after the prompt at column 9 and is 40 columns wide; the last 39
  // characters show with the cursor on the blank after them.
  EXPECT_EQ(Presented(h, 7, 3, 6), " Name:");
  EXPECT_EQ(PresentedAttr(h, 7, 3), 0x40);
  EXPECT_EQ(Presented(h, 7, 9, 39), typed.substr(6));
  EXPECT_EQ(Presented(h, 7, 48, 1), " ");
  EXPECT_EQ(PresentedAttr(h, 7, 48), 0x02);
  EXPECT_EQ(Presented(h, 7, 49, 1), ".");  // past the field: untouched
  EXPECT_EQ(PresentedAttr(h, 7, 49), 0x11);
}

TEST(LineEditor, ControlCharactersShowAsLettersInTheirColour) {
  test::Headless h;
  Kit kit(h.machine);
  LineEditor editor(kit, kColors);
  h.Key(keys::kEnd).Key(keys::Ctrl('P')).Key(keys::Ctrl('C')).Key(keys::kEnter, 5);
  std::string text = "ab";
  editor.Read(">", 2, 1, 10, 10, text);
  EXPECT_EQ(text, "ab\x03");
  EXPECT_EQ(Presented(h, 2, 2, 3), "abC");
  EXPECT_EQ(PresentedAttr(h, 2, 3), 0x02);
  EXPECT_EQ(PresentedAttr(h, 2, 4), 0x2E);
}

TEST(LineEditor, CursorIsGivenBackAndUserCommandsEndTheEdit) {
  test::Headless h;
  Kit kit(h.machine);
  kit.screen.HideCursor();
  h.machine.video.SetCursor(20, 10);
  LineEditor editor(kit, kColors);
  const int f2 = editor.commands().AddUserCommand(keys::kF2);
  h.Type("q").Key(keys::kF2);
  std::string text = "x";
  EXPECT_EQ(editor.Read("", 1, 1, 10, 10, text), LineEditCommand::kNone);
  EXPECT_EQ(editor.last_user_command(), f2);
  EXPECT_EQ(text, "q");
  EXPECT_FALSE(h.machine.video.cursor_visible());
  EXPECT_EQ(h.machine.video.cursor_row(), 20);
  EXPECT_EQ(h.machine.video.cursor_col(), 10);
}

TEST(SingleChar, AcceptsOnlyTheOfferedLetters) {
  struct Case {
    std::vector<uint16_t> keys;
    char answer;
    size_t beeps;
    uint64_t apart_ms = 100;  // typed by hand; 0: arriving together
  } cases[] = {
      {{keys::Letter('y')}, 'Y', 0},
      {{keys::Letter('x'), keys::kF1, keys::Letter('n')}, 'N', 2},
      {{keys::Letter('x'), keys::kF1, keys::Letter('n')}, 'N', 1, 0},  // one burst, one beep
      {{keys::kEnter}, 'N', 0},  // the proposal
      {{keys::kEsc}, kEscape, 0},
  };
  for (const auto& c : cases) {
    test::Headless h;
    Kit kit(h.machine);
    for (size_t i = 0; i < c.keys.size(); ++i) h.Key(c.keys[i], i * c.apart_ms);
    EXPECT_EQ(ReadSingleChar(kit, kColors, "Save it?", 1, 1, "YN", 'N'), c.answer);
    EXPECT_EQ(h.tones.tones.size(), c.beeps * 2);
    EXPECT_EQ(h.Text(1, 1, 8), "Save it?");
  }
}

}  // namespace
}  // namespace vz::toolkit
