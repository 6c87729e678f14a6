// Terminal byte strings to BIOS keystrokes and mouse events.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/mouse.h"

namespace vz::host {
namespace {

namespace k = pc::keys;
using Kind = InputEvent::Kind;

// This is the clock reading, in microseconds, at which every test starts feeding; other times are
// offsets from it.
constexpr uint64_t kStart = 1'000'000;
// This is the decoder's default wait for the rest of an Esc sequence. A tick at exactly start plus
// this releases what is held, as the deadline test shows.
constexpr uint64_t kTimeout = KeyDecoder::kDefaultEscTimeoutUs;

// Spells events out for failure messages: keys as four hex digits, mouse events as row, column and
// buttons.
std::string Describe(const std::vector<InputEvent>& events) {
  std::string text;
  char buf[48];
  for (const auto& e : events) {
    if (e.kind == Kind::kKey) {
      std::snprintf(buf, sizeof buf, "key %04X ", e.key);
    } else {
      std::snprintf(buf, sizeof buf, "mouse r%d c%d b%d ", e.row, e.col, e.buttons);
    }
    text += buf;
  }
  return text;
}

// Key events carry zero row, column and buttons, matching what the decoder emits, because the
// tests compare whole events.
std::vector<InputEvent> Keys(std::initializer_list<uint16_t> keys) {
  std::vector<InputEvent> events;
  for (uint16_t key : keys) events.push_back({Kind::kKey, key, 0, 0, 0});
  return events;
}

// Rows and columns count from zero, so an SGR report at column 10, row 5 comes out as MouseAt(4,
// 9).
InputEvent MouseAt(int row, int col, uint8_t buttons) {
  return {Kind::kMouse, 0, row, col, buttons};
}

// Feeds the bytes at once, then lets the Esc timeout pass.
std::vector<InputEvent> DecodeAll(const std::string& bytes) {
  // A fresh decoder for each call, so no held bytes or button state carry over between cases.
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed(bytes, kStart, out);
  // One tick at the deadline turns a held lone Esc into the Esc key and drops an unfinished
  // sequence.
  decoder.Tick(kStart + kTimeout, out);
  return out;
}

// The bytes are fed in one read at kStart. keys lists the expected keystrokes in order, and an
// empty list means the bytes type nothing.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<uint16_t> keys;
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToBiosKeystrokes) {
  const KeyCase& c = GetParam();
  std::vector<InputEvent> expected;
  for (uint16_t key : c.keys) expected.push_back({Kind::kKey, key, 0, 0, 0});
  const auto actual = DecodeAll(c.bytes);
  EXPECT_EQ(actual, expected) << "expected " << Describe(expected) << "\n  actual "
                              << Describe(actual);
}

// Keys are BIOS keystroke words, with the scan code in the high byte and the character in the low.
// Space is 0x3920, scan 0x39 and character 0x20, and '1' and '!' share scan 0x02 as 0x0231 and
// 0x0221. Alt keys and many extended keys have character zero, as 0x7800 does. UTF-8 characters
// come out with scan zero and their code page 437 byte. HugeParameter gives 0x8D00, the same word
// as the 1;5A case, so an overflowing parameter leaves the modifier and final byte in force.
const KeyCase kKeyCases[] = {
    // Text and control bytes.
    {"Letters", "aZ", {k::Letter('a'), k::Letter('Z')}},
    {"DigitsAndPunctuation", "1!~", {0x0231, 0x0221, 0x297E}},
    {"Space", " ", {0x3920}},
    {"EnterCr", "\r", {k::kEnter}},
    {"EnterLf", "\n", {k::kEnter}},
    {"Tab", "\t", {k::kTab}},
    {"BackspaceDel", "\x7f", {k::kBackspace}},
    {"BackspaceCtrlH", "\x08", {k::kBackspace}},
    {"CtrlLetters", "\x01\x11\x1a", {k::Ctrl('A'), k::Ctrl('Q'), k::Ctrl('Z')}},
    {"CtrlKY", std::string("\x0b\x19"), {0x250B, 0x1519}},
    {"CtrlAt", std::string(1, '\0'), {0x0300}},
    {"LoneEsc", "\x1b", {k::kEsc}},
    // Alt arrives as Esc then the key.
    {"AltX", "\x1bx", {k::kAltX}},
    {"AltH", "\x1bh", {k::kAltH}},
    {"AltShiftedLetter", "\x1bQ", {k::Alt('Q')}},
    {"AltDigits",
     "\x1b"
     "1\x1b"
     "0\x1b-",
     {0x7800, 0x8100, 0x8200}},
    {"AltBackspace", "\x1b\x7f", {0x0E00}},
    {"AltBracketAfterTimeout", "\x1b[", {0x1A00}},
    {"AltOAfterTimeout", "\x1bO", {k::Alt('O')}},
    {"EscEsc", "\x1b\x1b", {k::kEsc, k::kEsc}},
    // Cursor keys, xterm normal and application mode.
    {"Arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {k::kUp, k::kDown, k::kLeft, k::kRight}},
    {"ArrowsSs3", "\x1bOA\x1bOB\x1bOD\x1bOC", {k::kUp, k::kDown, k::kLeft, k::kRight}},
    {"HomeEndCsi", "\x1b[H\x1b[F", {k::kHome, k::kEnd}},
    {"HomeEndSs3", "\x1bOH\x1bOF", {k::kHome, k::kEnd}},
    {"HomeEndVt220", "\x1b[1~\x1b[4~", {k::kHome, k::kEnd}},
    {"HomeEndRxvt", "\x1b[7~\x1b[8~", {k::kHome, k::kEnd}},
    {"InsDelPgUpPgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {k::kIns, k::kDel, k::kPgUp, k::kPgDn}},
    // Modified grey keys.
    {"CtrlArrows",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B",
     {k::kCtrlLeft, k::kCtrlRight, 0x8D00, 0x9100}},
    {"CtrlHomeEnd", "\x1b[1;5H\x1b[1;5F", {k::kCtrlHome, k::kCtrlEnd}},
    {"CtrlPgUpPgDn", "\x1b[5;5~\x1b[6;5~", {k::kCtrlPgUp, k::kCtrlPgDn}},
    {"CtrlInsDel", "\x1b[2;5~\x1b[3;5~", {0x9200, 0x9300}},
    {"AltArrows", "\x1b[1;3A\x1b[1;3D", {0x9800, 0x9B00}},
    {"ShiftArrowIsPlain", "\x1b[1;2C", {k::kRight}},
    {"CtrlShiftLeftIsCtrlLeft", "\x1b[1;6D", {k::kCtrlLeft}},
    {"RxvtCtrlArrows", "\x1bOd\x1bOc", {k::kCtrlLeft, k::kCtrlRight}},
    {"RxvtShiftArrows", "\x1b[a\x1b[d", {k::kUp, k::kLeft}},
    {"RxvtCtrlHomeEnd", "\x1b[7^\x1b[8^", {k::kCtrlHome, k::kCtrlEnd}},
    {"RxvtCtrlPgUp", "\x1b[5^", {k::kCtrlPgUp}},
    // Shift-Tab.
    {"ShiftTab", "\x1b[Z", {k::kShiftTab}},
    // Function keys: xterm, VT220 and linux console.
    {"XtermF1ToF4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {k::kF1, k::kF2, k::kF3, k::kF4}},
    {"XtermF5ToF12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {k::kF5, k::kF6, k::kF7, k::kF8, k::kF9, k::kF10, 0x8500, 0x8600}},
    {"Vt220F1ToF4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {k::kF1, k::kF2, k::kF3, k::kF4}},
    {"LinuxConsoleF1ToF5",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {k::kF1, k::kF2, k::kF3, k::kF4, k::kF5}},
    // Modified function keys.
    {"XtermCtrlF2", "\x1b[1;5Q", {k::kCtrlF2}},
    {"OldXtermCtrlF2", "\x1bO5Q", {k::kCtrlF2}},
    {"RxvtCtrlF2", "\x1b[12^", {k::kCtrlF2}},
    {"ShiftF1", "\x1b[1;2P", {0x5400}},
    {"AltF10", "\x1b[21;3~", {0x7100}},
    {"CtrlF12", "\x1b[24;5~", {0x8A00}},
    {"ShiftF12", "\x1b[24;2~", {0x8800}},
    {"RxvtShiftF3AndF10", "\x1b[25~\x1b[34~", {0x5600, 0x5D00}},
    {"RxvtShiftF12", "\x1b[24$", {0x8800}},
    // Characters with modifiers in the extended forms.
    {"CtrlBackspaceModifyOtherKeys", "\x1b[27;5;127~", {k::kCtrlBackspace}},
    {"CtrlBackspaceCsiU", "\x1b[127;5u", {k::kCtrlBackspace}},
    {"AltLetterCsiU", "\x1b[120;3u", {k::kAltX}},
    {"CtrlTabCsiU", "\x1b[9;5u", {0x9400}},
    // Keypad in application mode.
    {"KeypadEnterAndDigits", "\x1bOM\x1bOq\x1bOk", {k::kEnter, 0x4F31, 0x0D2B}},
    // The keypad's digits with NumLock on carry their keys' scan codes: 7 Home, 1 End,
    // 3 PgDn, 9 PgUp, as the BIOS reports them.
    {"KeypadDigitsWithTheirScanCodes",
     "\x1bOw\x1bOq\x1bOs\x1bOy\x1bOp\x1bOn",
     {0x4737, 0x4F31, 0x5133, 0x4939, 0x5230, 0x532E}},
    // UTF-8 of code page 437 characters; others are dropped.
    {"Utf8Latin", "\xc3\xa9\xc3\x87", {0x0082, 0x0080}},
    {"Utf8BoxAndBlock", "\xe2\x95\x90\xe2\x96\x88", {0x00CD, 0x00DB}},
    {"Utf8Greek", "\xce\xb1\xcf\x80", {0x00E0, 0x00E3}},
    {"Utf8NotInCodePage",
     "\xe2\x82\xac"
     "a",
     {k::Letter('a')}},
    {"Utf8FourByte",
     "\xf0\x9f\x8e\xb5"
     "b",
     {k::Letter('b')}},
    {"StrayContinuationAndLead",
     "\x80\xff"
     "c",
     {k::Letter('c')}},
    {"BrokenUtf8",
     "\xc3"
     "d",
     {k::Letter('d')}},
    // Unknown and broken sequences are consumed, never typed.
    {"UnknownCsi", "\x1b[99~x", {k::Letter('x')}},
    {"UnknownFinal", "\x1b[5;5zx", {k::Letter('x')}},
    {"DeviceReport", "\x1b[?1;2cx", {k::Letter('x')}},
    {"FocusEvents", "\x1b[I\x1b[Ox", {k::Letter('x')}},
    {"OscReplyBel", "\x1b]11;rgb:0000/0000/0000\ax", {k::Letter('x')}},
    {"OscReplySt", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\x", {k::Letter('x')}},
    {"CsiCutByEsc", "\x1b[1;\x1b[A", {k::kUp}},
    {"CsiCutByControl", "\x1b[12\rx", {k::kEnter, k::Letter('x')}},
    {"IncompleteCsiAtTimeout", "\x1b[1;5", {}},
    {"IncompleteSgrMouseAtTimeout", "\x1b[<0;1", {}},
    {"HugeParameter", "\x1b[99999999999999;5Ax", {0x8D00, k::Letter('x')}},
};

// Each case's name becomes its test's name, so it may hold only letters, digits and underscores,
// and a failure points at the case.
INSTANTIATE_TEST_SUITE_P(Bytes, KeyTable, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For all 26 lowercase letters after Esc, the key equals k::Alt of the letter and its character
// byte is zero.
TEST(KeyDecoder, EveryAltLetterHasCharacterZeroAndTheLetterScan) {
  for (char c = 'a'; c <= 'z'; ++c) {
    const auto events = DecodeAll(std::string("\x1b") + c);
    ASSERT_EQ(events.size(), 1u) << c;
    EXPECT_EQ(events[0].key, k::Alt(c)) << c;
    EXPECT_EQ(k::Char(events[0].key), 0) << c;
  }
}

// Every byte from 0x20 to 0x7E, fed alone, decodes to exactly one key: the one k::ForChar gives
// for it.
TEST(KeyDecoder, EveryPrintableAsciiCharacterTypesItself) {
  for (int c = 0x20; c < 0x7F; ++c) {
    const auto events = DecodeAll(std::string(1, static_cast<char>(c)));
    ASSERT_EQ(events.size(), 1u) << c;
    EXPECT_EQ(events[0].key, k::ForChar(static_cast<char>(c))) << c;
  }
}

// A sequence in two reads within the timeout is one key; the Esc waits for the rest.
struct SplitCase {
  // gap_us is the time between the two reads. after_first holds what the first read alone emits;
  // after_second holds what the second read and a tick one timeout later add.
  const char* name;
  std::string first, second;
  uint64_t gap_us;
  std::vector<InputEvent> after_first, after_second;
};

class SplitReads : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitReads, JoinWithinTheTimeoutOnly) {
  const SplitCase& c = GetParam();
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed(c.first, kStart, out);
  EXPECT_EQ(out, c.after_first) << "after the first read: " << Describe(out);
  // Cleared between the reads so each expected list is checked on its own.
  out.clear();
  decoder.Feed(c.second, kStart + c.gap_us, out);
  // The tick comes a full timeout after the second read, so anything still held is released or
  // dropped before the check.
  decoder.Tick(kStart + c.gap_us + kTimeout, out);
  EXPECT_EQ(out, c.after_second) << "expected " << Describe(c.after_second) << "\n  actual "
                                 << Describe(out);
}

// In these cases a 20,000 microsecond gap still joins the parts, while 25,000 and 30,000 do not. A
// held Esc then becomes a key of its own and the rest is typed as text, the '[' as 0x1A5B. A CSI
// cut off by the timeout is dropped and its tail typed, the '5' as 0x0635. Text before an Esc is
// emitted at once, and a UTF-8 character split between reads is joined.
const SplitCase kSplitCases[] = {
    {"EscThenBracketA", "\x1b", "[A", 10'000, {}, Keys({k::kUp})},
    {"CsiThenFinal", "\x1b[1;5", "D", 20'000, {}, Keys({k::kCtrlLeft})},
    {"EscThenLetterIsAlt", "\x1b", "x", 5'000, {}, Keys({k::kAltX})},
    {"LoneEscThenLetterLater", "\x1b", "x", 30'000, {}, Keys({k::kEsc, k::Letter('x')})},
    {"LoneEscThenArrowLater", "\x1b", "[A", 25'000, {}, Keys({k::kEsc, 0x1A5B, k::Letter('A')})},
    {"TextBeforeEscIsNotHeld", "ab\x1b", "[B", 1'000, Keys({k::Letter('a'), k::Letter('b')}),
     Keys({k::kDown})},
    {"Utf8Split", "\xe2\x96", "\x88", 1'000, {}, Keys({0x00DB})},
    {"BrokenCsiDroppedAtTimeout", "\x1b[1;", "5D", 40'000, {}, Keys({0x0635, k::Letter('D')})},
    {"MouseReportSplit", "\x1b[<0;10;", "5M", 2'000, {}, {MouseAt(4, 9, pc::buttons::kLeft)}},
    {"OverlongNoiseIsDropped",
     "\x1b[" + std::string(200, '1'),
     "x",
     1'000,
     {},
     Keys({k::Letter('x')})},
};

INSTANTIATE_TEST_SUITE_P(Split, SplitReads, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Deadline is empty while nothing is held; plain text such as 'a' is emitted at once and sets
// none. An Esc fed at start plus 100, with a 25,000 microsecond timeout, sets the deadline to
// start plus 25,100. A tick one microsecond earlier releases nothing; the deadline itself releases
// the Esc and clears the deadline.
TEST(KeyDecoder, DeadlineFollowsTheLastByteHeldBack) {
  KeyDecoder decoder(25'000);
  std::vector<InputEvent> out;
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed("a", kStart, out);
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed("\x1b", kStart + 100, out);
  ASSERT_TRUE(decoder.Deadline());
  EXPECT_EQ(*decoder.Deadline(), kStart + 100 + 25'000);
  // out is not cleared, so it still holds the 'a' from the first feed.
  decoder.Tick(kStart + 100 + 24'999, out);
  EXPECT_EQ(out, Keys({k::Letter('a')}));
  decoder.Tick(kStart + 100 + 25'000, out);
  EXPECT_EQ(out, Keys({k::Letter('a'), k::kEsc}));
  EXPECT_FALSE(decoder.Deadline());
}

// SGR mouse reports: ESC [ < button ; column ; row M (press or motion) or m (release).
struct MouseCase {
  const char* name;
  std::string bytes;
  std::vector<InputEvent> events;
};

class MouseTable : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseTable, DecodesToCellsAndButtons) {
  const MouseCase& c = GetParam();
  const auto actual = DecodeAll(c.bytes);
  EXPECT_EQ(actual, c.events) << "expected " << Describe(c.events) << "\n  actual "
                              << Describe(actual);
}

// Button masks; kB means both buttons held, which is also what the middle button reports.
constexpr uint8_t kL = pc::buttons::kLeft;
constexpr uint8_t kR = pc::buttons::kRight;
constexpr uint8_t kB = pc::buttons::kBoth;

// In the button code, 0 is left, 1 middle and 2 right. 32 marks motion and keeps what is held,
// while 35 is motion with nothing held and ends a press whose release was lost. 16 is ignored, and
// 64, the wheel, only moves. M presses and m releases that button alone, leaving the other held.
// Cells beyond the screen clamp to kMaxRows - 1 and column 79, and zero ones to 0. A report with
// too few fields is consumed, and the old form gives the same click as LeftClick.
const MouseCase kMouseCases[] = {
    {"LeftClick", "\x1b[<0;10;5M\x1b[<0;10;5m", {MouseAt(4, 9, kL), MouseAt(4, 9, 0)}},
    {"RightClick", "\x1b[<2;1;1M\x1b[<2;1;1m", {MouseAt(0, 0, kR), MouseAt(0, 0, 0)}},
    {"RightWhileLeftHeldIsBoth",
     "\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<2;5;5m\x1b[<0;5;5m",
     {MouseAt(4, 4, kL), MouseAt(4, 4, kB), MouseAt(4, 4, kL), MouseAt(4, 4, 0)}},
    {"LeftReleasedFirstKeepsRight",
     "\x1b[<2;3;3M\x1b[<0;3;3M\x1b[<0;3;3m",
     {MouseAt(2, 2, kR), MouseAt(2, 2, kB), MouseAt(2, 2, kR)}},
    {"MotionWithoutButtons", "\x1b[<35;40;12M", {MouseAt(11, 39, 0)}},
    {"DragKeepsTheButton", "\x1b[<0;1;1M\x1b[<32;2;2M", {MouseAt(0, 0, kL), MouseAt(1, 1, kL)}},
    {"MotionWithNothingHeldEndsALostRelease",
     "\x1b[<0;1;1M\x1b[<35;2;2M",
     {MouseAt(0, 0, kL), MouseAt(1, 1, 0)}},
    {"ModifierBitsIgnored", "\x1b[<16;7;7M", {MouseAt(6, 6, kL)}},
    {"MiddleButtonIsBoth", "\x1b[<1;7;8M\x1b[<1;7;8m", {MouseAt(7, 6, kB), MouseAt(7, 6, 0)}},
    {"WheelOnlyMoves", "\x1b[<64;7;8M", {MouseAt(7, 6, 0)}},
    {"ClampedToTheScreen",
     "\x1b[<35;200;300M\x1b[<35;0;0M",
     {MouseAt(KeyDecoder::kMaxRows - 1, 79, 0), MouseAt(0, 0, 0)}},
    {"TooFewFieldsIgnored", "\x1b[<0;5Mx", {{Kind::kKey, k::Letter('x'), 0, 0, 0}}},
    {"OldFormClick", "\x1b[M\x20\x2a\x25\x1b[M\x23\x2a\x25", {MouseAt(4, 9, kL), MouseAt(4, 9, 0)}},
};

INSTANTIATE_TEST_SUITE_P(Bytes, MouseTable, ::testing::ValuesIn(kMouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// SetRows(25) lowers the row limit, so row 40 clamps to 24; column 80 clamps to 79.
TEST(KeyDecoder, MouseRowsClampToTheRowsSet) {
  KeyDecoder decoder;
  decoder.SetRows(25);
  std::vector<InputEvent> out;
  decoder.Feed("\x1b[<35;80;40M", kStart, out);
  EXPECT_EQ(out, std::vector<InputEvent>{MouseAt(24, 79, 0)});
}

// Keys and mouse reports mixed in one read come out in the order they arrived; column 2, row 3
// gives MouseAt(2, 1).
TEST(KeyDecoder, KeysAndMouseKeepTheirOrder) {
  const auto events = DecodeAll("a\x1b[<0;2;3Mb\x1b[<0;2;3m");
  const std::vector<InputEvent> expected = {{Kind::kKey, k::Letter('a'), 0, 0, 0},
                                            MouseAt(2, 1, kL),
                                            {Kind::kKey, k::Letter('b'), 0, 0, 0},
                                            MouseAt(2, 1, 0)};
  EXPECT_EQ(events, expected) << Describe(events);
}

}  // namespace
}  // namespace vz::host
