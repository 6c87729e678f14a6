// The MIDI Interpreter with the emulated card and a fake MIDI link: the decoder's lines for
// every kind of message, running status, dumps that wrap or end early, and the tool's screen,
// stop and release of the card.
#include "midi_tools/midi_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/mpu401.h"
#include "pc/pic.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"

namespace vz::tools {
namespace {

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct CardRig {
  test::Headless h;
  test::FakeMidiLink link{&h.clock};
  pc::Mpu401 card{h.machine, &link};
  midi::MidiDriver driver{h.machine};
  console::Console console{h.machine};
};

// The decoder on an open card in UART mode, writing into the interpreter's window.
struct DecoderRig : CardRig {
  DecoderRig() {
    EXPECT_EQ(driver.MidiOpen(0x330, 2), 1);
    driver.BufferIncoming();
    driver.SendMidiCommand(midi::MidiDriver::kUartMode);
    console.screen().SetWindow({2, 2, 79, 24});
    console.screen().ClearWindow();
  }
  // Lets the bytes arrive and decodes for three seconds of machine time (long enough for a
  // few given-up waits); returns every line written so far, blanks at the end cut.
  std::vector<std::string> Decode(const std::vector<uint8_t>& bytes) {
    link.Arrive(bytes);
    const uint64_t until = h.clock.NowUs() + 3'000'000;
    while (h.clock.NowUs() < until) {
      if (!decoder.Pass()) h.machine.WaitUs(100);
    }
    std::vector<std::string> lines;
    for (int y = 1; y < console.screen().WhereY(); ++y)
      lines.push_back(TrimRight(h.Text(1 + y, 2, 78)));
    return lines;
  }
  MidiDecoder decoder{h.machine, driver, console.screen()};
};

TEST(MidiDecoder, OneLinePerMessage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"note on", {0x90, 0x3C, 0x64}, {"Note On             Channel=1 key=60 velocity=100"}},
      {"running status",
       {0x90, 0x3C, 0x64, 0x3E, 0x64},
       {"Note On             Channel=1 key=60 velocity=100",
        "Note On             Channel=1 key=62 velocity=100"}},
      {"data before any status",
       {0x3C, 0x64},
       {"Note On             Channel=0 key=60 velocity=100"}},
      {"note off", {0x8F, 0x01, 0x02}, {"Note Off            Channel=16 key=1 velocity=2"}},
      {"key aftertouch", {0xA3, 0x40, 0x7F}, {"Key AfterTouch      Channel=4 key=64 pressure=127"}},
      {"control change",
       {0xB0, 0x07, 0x00},
       {"Control Change      Channel=1 controller=7 value=0"}},
      {"program change", {0xC5, 0x10}, {"Program Change      Channel=6 program=16"}},
      {"channel aftertouch", {0xD9, 0x33}, {"Channel AfterTouch  Channel=10 pressure=51"}},
      {"pitch bend", {0xE0, 0x00, 0x40}, {"Pitch Bend          Channel=1 Bend=8192"}},
      {"time code", {0xF1, 0x25}, {"MIDI Time Code      Code=37"}},
      {"song position", {0xF2, 0x10, 0x01}, {"Song Position       Beats=144"}},
      {"song select", {0xF3, 0x05}, {"Song Select         Song=5"}},
      {"named system messages",
       {0xF6, 0xFA, 0xFB, 0xFC, 0xFF},
       {"Tune Request", "Start", "Continue", "Stop", "System Reset"}},
      {"undefined",
       {0xF4, 0xF5, 0xF7},
       {"Undefined           Status=244", "Undefined           Status=245",
        "Undefined           Status=247"}},
      {"clock, tick and sensing show nothing", {0xF8, 0xF9, 0xFD, 0xFE}, {}},
      {"a system message keeps the running status",
       {0x92, 0x3C, 0x64, 0xF8, 0xFA, 0x3E, 0x00},
       {"Note On             Channel=3 key=60 velocity=100", "Start",
        "Note On             Channel=3 key=62 velocity=0"}},
      {"a real-time byte inside a message is data",
       {0x90, 0xF8, 0x3C},
       {"Note On             Channel=1 key=248 velocity=60"}},
      {"a missing data byte shows as -1", {0xC5}, {"Program Change      Channel=6 program=-1"}},
      {"a dump", {0xF0, 0x41, 0x10, 0xF7}, {"System Exclusive    41 10 F7"}},
      {"a dump ended by a real-time byte, then running status",
       {0x90, 0x3C, 0x64, 0xF0, 0x41, 0xF8, 0x10, 0xF7},
       {"Note On             Channel=1 key=60 velocity=100", "System Exclusive    41 F8",
        "Note On             Channel=1 key=16 velocity=247"}},
      {"a dump ended by a new dump",
       {0xF0, 0x01, 0xF0, 0x02, 0xF7},
       {"System Exclusive    01 F0", "System Exclusive    02 F7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecoderRig rig;
    EXPECT_EQ(rig.Decode(c.bytes), c.lines);
  }
}

TEST(MidiDecoder, ItemsAreTwoDigitsAndABlank) {
  DecoderRig rig;
  rig.Decode({0xF0, 0x0A, 0xF7});
  EXPECT_EQ(rig.h.Text(2, 2, 30), "System Exclusive    0A F7     ");
  EXPECT_EQ(rig.h.Attr(2, 2), rig.console.screen().TextAttr());
}

TEST(MidiDecoder, ALongDumpWrapsEvery16ItemsUnderTheFirst) {
  DecoderRig rig;
  std::vector<uint8_t> bytes = {0xF0};
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<uint8_t>(i));
  bytes.push_back(0xF7);
  const std::string indent(20, ' ');
  EXPECT_EQ(rig.Decode(bytes),
            (std::vector<std::string>{
                "System Exclusive    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
                indent + "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F",
                indent + "20 21 22 23 24 25 26 27 F7"}));
}

TEST(MidiDecoder, ADumpThatStopsComingEndsQuietlyAndDecodingGoesOn) {
  DecoderRig rig;
  rig.Decode({0x90, 0x3C, 0x64, 0xF0, 0x41});
  EXPECT_EQ(rig.Decode({0x3E, 0x64}),
            (std::vector<std::string>{"Note On             Channel=1 key=60 velocity=100",
                                      "System Exclusive    41",
                                      "Note On             Channel=1 key=62 velocity=100"}));
}

TEST(WaitMidiByte, WaitsForTheNextByteAndGivesUpAfterItsLimit) {
  DecoderRig rig;
  const uint64_t start = rig.h.clock.NowUs();
  EXPECT_EQ(WaitMidiByte(rig.h.machine, rig.driver), -1);
  EXPECT_GE(rig.h.clock.NowUs() - start, kDataByteWaitUs);
  rig.link.Arrive({0x7E});
  EXPECT_EQ(WaitMidiByte(rig.h.machine, rig.driver), 0x7E);
}

// The whole tool: what the screen shows while it decodes (taken at a safe point shortly
// before the stop key), the closing notice, and the card afterwards.
TEST(MidiInterpreter, DecodesUntilAKeyThenWaitsForAnotherAndReleasesTheCard) {
  for (const int rows : {25, 50}) {
    SCOPED_TRACE(rows);
    CardRig rig;
    auto& h = rig.h;
    if (rows == 50) {
      ASSERT_TRUE(rig.console.screen().SetFont8x8(true));
    }
    // The message arrives once the tool listens; what came before it was not for it.
    const uint64_t arrive_at = h.clock.NowUs() + 50'000;
    const uint64_t look_at = h.clock.NowUs() + 150'000;
    h.Key(pc::keys::ForChar('q'), 200);
    h.Key(pc::keys::kEsc, 300);
    std::vector<std::string> seen;
    std::vector<uint8_t> seen_attrs;
    bool arrived = false;
    const int hook = h.machine.AddSafePointHook([&] {
      if (!arrived && h.clock.NowUs() >= arrive_at) {
        arrived = true;
        rig.link.Arrive({0xC5, 0x10});
      }
      if (!seen.empty() || h.clock.NowUs() < look_at) return;
      seen = {h.Row(1), h.Row(2), h.Text(rows, 15, 53)};
      seen_attrs = {h.Attr(1, 1), h.Attr(1, 21), h.Attr(2, 2), h.Attr(rows, 15), h.Attr(rows, 1)};
    });
    MidiInterpreter(rig.console, rig.driver, {true, 0x330, 2});
    h.machine.RemoveSafePointHook(hook);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].substr(0, 9), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90") << seen[0];
    EXPECT_NE(seen[0].find(" VuzOror II  Integrated Midi Environment "), std::string::npos);
    EXPECT_EQ(seen[1].substr(3, 40), "Program Change      Channel=6 program=16");
    EXPECT_EQ(seen[2], "  Press any key or mouse click to stop MoxInterpret  ");
    EXPECT_EQ(seen_attrs, (std::vector<uint8_t>{0x20, 0x2E, 0x0E, 0x2E, 0x20}));

    EXPECT_TRUE(h.input.Exhausted());
    EXPECT_EQ(h.Text(rows, 9, 64),
              "  MoxInterpret stoped by user...    <Press key or click mouse>  ");
    EXPECT_EQ(h.Attr(rows, 9), 0x2E);
    EXPECT_EQ(TrimRight(h.Row(2)), "");
    EXPECT_EQ(rig.console.screen().TextAttr(), 0x07);
    EXPECT_EQ(rig.console.screen().window(), (toolkit::Rect{1, 1, 80, rows}));
    EXPECT_FALSE(rig.driver.is_open());
    EXPECT_FALSE(rig.card.uart_mode());
    EXPECT_EQ(rig.driver.handler(), midi::ByteHandler::kIgnore);
    EXPECT_TRUE(rig.driver.ring().empty());
    EXPECT_EQ(h.machine.pic.mask(), pc::Pic::kStartMask);
  }
}

TEST(MidiInterpreter, WithoutACardNothingHappens) {
  CardRig rig;
  rig.h.Type("x");
  MidiInterpreter(rig.console, rig.driver, {false, 0x330, 2});
  EXPECT_EQ(rig.h.input.Remaining(), 1u);
  EXPECT_FALSE(rig.driver.is_open());
  EXPECT_EQ(TrimRight(rig.h.Row(1)), "");
}

TEST(MidiInterpreter, ACardThatDoesNotOpenIsReported) {
  CardRig rig;
  const uint64_t before = rig.h.clock.NowUs();
  MidiInterpreter(rig.console, rig.driver, {true, 0x320, 7});
  EXPECT_EQ(TrimRight(rig.h.Row(1)), "Checking/Opening MIDI card . . .ERROR OPENING MIDI...0320 7");
  EXPECT_GE(rig.h.clock.NowUs() - before, kOpenErrorPauseMs * 1000);
  EXPECT_FALSE(rig.driver.is_open());
}

}  // namespace
}  // namespace vz::tools
