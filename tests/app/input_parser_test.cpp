// The driver's input-message parser and tick timers: the recorded events, every flag and
// counter with its read-and-clear, the bounded event buffer, stray statuses after a timing
// byte, the full recording area with its end mark, the timers, and the clock-to-host ticks of
// the emulated card through the driver.
#include "midi_driver/input_parser.h"

#include <gtest/gtest.h>

#include <vector>

#include "midi_driver/midi_driver.h"
#include "pc/mpu401.h"
#include "support/headless.h"

namespace vz::midi {
namespace {

using Bytes = std::vector<uint8_t>;

struct Recorder {
  Recorder() : area(256) { parser.StartRecording(area); }
  void Feed(const Bytes& bytes) {
    for (uint8_t b : bytes) parser.Parse(b);
  }
  Bytes Recorded() {
    return Bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(parser.RecordedBytes()));
  }
  InputParser parser;
  Bytes area;
};

TEST(InputParser, RecordedEvents) {
  struct Case {
    const char* name;
    Bytes in;
    Bytes recorded;
  } cases[] = {
      {"note with timing", {0x00, 0x90, 0x3C, 0x40}, {0x00, 0x90, 0x3C, 0x40}},
      {"running status after it",
       {0x00, 0x90, 0x3C, 0x40, 0x05, 0x3E, 0x40},
       {0x00, 0x90, 0x3C, 0x40, 0x05, 0x3E, 0x40}},
      {"program change has one data byte", {0x10, 0xC3, 0x05, 0x02, 0x07}, {0x10, 0xC3, 0x05, 0x02, 0x07}},
      {"timing overflow F8 alone", {0xF8, 0xF8}, {0xF8, 0xF8}},
      {"measure end after timing", {0x20, 0xF9}, {0x20, 0xF9}},
      {"data end after timing", {0x20, 0xFC}, {0x20, 0xFC}},
      {"exclusive after FF", {0xFF, 0xF0, 0x41, 0x10, 0xF7}, {0xFF, 0xF0, 0x41, 0x10, 0xF7}},
      {"song select after FF", {0xFF, 0xF3, 0x05}, {0xFF, 0xF3, 0x05}},
      {"requests record nothing", {0xF0, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}, {}},
      {"time code frame records nothing",
       {0xFF, 0xF0, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xF7},
       {}},
      {"transport after FF records nothing", {0xFF, 0xFA, 0xFF, 0xFB, 0xFF, 0xFC}, {}},
      // A status after a timing byte where no message may start: back to idle, so the next
      // timing byte and message parse as they should.
      {"stray status after timing", {0x00, 0xF2, 0x00, 0x90, 0x3C, 0x40}, {0x00, 0x90, 0x3C, 0x40}},
      {"stray FD after timing", {0x00, 0xFD, 0x01, 0xB0, 0x07, 0x64}, {0x01, 0xB0, 0x07, 0x64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    r.Feed(c.in);
    EXPECT_EQ(r.Recorded(), c.recorded);
  }
}

TEST(InputParser, FlagsAndCountersAreReadAndCleared) {
  Recorder r;
  InputParser& p = r.parser;
  r.Feed({0xF0, 0xF5, 0xF9, 0xFC, 0xFE, 0xFE, 0xFD, 0xFD, 0xFD});
  EXPECT_TRUE(p.TakeTrackRequest(0));
  EXPECT_FALSE(p.TakeTrackRequest(0));
  EXPECT_TRUE(p.TakeTrackRequest(5));
  EXPECT_FALSE(p.TakeTrackRequest(1));
  EXPECT_FALSE(p.TakeTrackRequest(8));  // no such track
  EXPECT_TRUE(p.TakeConductorRequest());
  EXPECT_FALSE(p.TakeConductorRequest());
  EXPECT_TRUE(p.TakeAllEnd());
  EXPECT_FALSE(p.TakeAllEnd());
  EXPECT_EQ(p.TakeAcknowledge(), 2);  // decremented, not cleared
  EXPECT_EQ(p.TakeAcknowledge(), 1);
  EXPECT_EQ(p.TakeAcknowledge(), 0);
  EXPECT_EQ(p.TakeClockTicks(), 3u);
  EXPECT_EQ(p.TakeClockTicks(), 0u);

  r.Feed({0x10, 0xF9, 0x10, 0xFC});
  EXPECT_TRUE(p.TakeMeasureEnd());
  EXPECT_FALSE(p.TakeMeasureEnd());
  EXPECT_TRUE(p.TakeDataEnd());
  EXPECT_FALSE(p.TakeDataEnd());
  EXPECT_FALSE(p.TakeAllEnd());  // FC after a timing byte is the data end, not the all-end

  uint16_t position = 0;
  r.Feed({0xFF, 0xF2, 0x10, 0x01});
  EXPECT_TRUE(p.TakeSongPosition(position));
  EXPECT_EQ(position, 144);
  EXPECT_FALSE(p.TakeSongPosition(position));
  r.Feed({0xFF, 0xF2, 0x85, 0x02});  // the low part loses its top bit
  EXPECT_TRUE(p.TakeSongPosition(position));
  EXPECT_EQ(position, 2 * 128 + 5);

  uint16_t hm = 0, sf = 0;
  r.Feed({0xFF, 0xF0, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xF7});
  EXPECT_TRUE(p.TakeTimeCode(hm, sf));
  EXPECT_EQ(hm, 0x0102);
  EXPECT_EQ(sf, 0x0304);
  EXPECT_FALSE(p.TakeTimeCode(hm, sf));

  r.Feed({0xFF, 0xFB});
  EXPECT_EQ(p.TakeTransport(), 0xFB);
  EXPECT_EQ(p.TakeTransport(), 0);

  r.Feed({0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0x02});
  EXPECT_TRUE(p.TakeSpecial0());
  EXPECT_FALSE(p.TakeSpecial0());
  EXPECT_TRUE(p.TakeSpecial1());
  EXPECT_FALSE(p.TakeSpecial1());
  // Of all these, only the two marks after timing bytes were events.
  EXPECT_EQ(r.Recorded(), (Bytes{0x10, 0xF9, 0x10, 0xFC}));
}

TEST(InputParser, StartRecordingClearsEverything) {
  Recorder r;
  r.Feed({0xF1, 0xF9, 0xFC, 0xFE, 0xFD, 0x00, 0x90, 0x3C, 0x40, 0x00, 0x90});
  r.parser.StartRecording(r.area);
  EXPECT_EQ(r.parser.RecordedBytes(), 0u);
  EXPECT_FALSE(r.parser.TakeTrackRequest(1));
  EXPECT_FALSE(r.parser.TakeConductorRequest());
  EXPECT_FALSE(r.parser.TakeAllEnd());
  EXPECT_EQ(r.parser.TakeAcknowledge(), 0);
  EXPECT_EQ(r.parser.TakeClockTicks(), 0u);
  // The half-parsed event was emptied too: a new one parses from its start.
  r.Feed({0x02, 0x80, 0x3C, 0x00});
  EXPECT_EQ(r.Recorded(), (Bytes{0x02, 0x80, 0x3C, 0x00}));
}

TEST(InputParser, AnExclusiveLongerThanTheEventBufferIsLeftOutAndCounted) {
  Recorder r;
  Bytes in = {0xFF, 0xF0};
  for (int i = 0; i < 40; ++i) in.push_back(static_cast<uint8_t>(i));
  in.push_back(0xF7);
  in.insert(in.end(), {0x00, 0x90, 0x3C, 0x40});  // the parser goes on afterwards
  r.Feed(in);
  EXPECT_EQ(r.Recorded(), (Bytes{0x00, 0x90, 0x3C, 0x40}));
  EXPECT_EQ(r.parser.TakeOverflowBytes(), 43u);
  EXPECT_EQ(r.parser.TakeLostEvents(), 1u);
  EXPECT_EQ(r.parser.TakeOverflowBytes(), 0u);
  // Sixteen bytes exactly still fit.
  Bytes fits = {0xFF, 0xF0};
  for (int i = 0; i < 13; ++i) fits.push_back(0x01);
  fits.push_back(0xF7);
  r.Feed(fits);
  EXPECT_EQ(r.Recorded().size(), 4u + 16u);
}

TEST(InputParser, StrayStatusesAfterATimingByteAreCounted) {
  Recorder r;
  r.Feed({0x00, 0xF2, 0x00, 0xFE, 0x00, 0xF0});
  EXPECT_EQ(r.parser.TakeStrayBytes(), 3u);
  EXPECT_EQ(r.parser.TakeAcknowledge(), 0);  // the FE after a timing byte was no ack
  EXPECT_EQ(r.parser.TakeStrayBytes(), 0u);
}

TEST(InputParser, TheAreaEndsWithTheEndMarkWhenLessThanTwelveBytesRemain) {
  InputParser p;
  Bytes area(20, 0xEE);
  p.StartRecording(area);
  for (int i = 0; i < 4; ++i) {
    for (uint8_t b : {0x00, 0x90, 0x3C, 0x40}) p.Parse(b);
  }
  // 4 + 4 = 8 leave 12; the third event leaves 8 < 12: the mark follows it.
  EXPECT_EQ(p.RecordedBytes(), 14u);
  EXPECT_EQ(Bytes(area.begin() + 12, area.begin() + 14), (Bytes{0x00, 0xFC}));
  EXPECT_EQ(area[14], 0xEE);  // nothing after the mark
  EXPECT_TRUE(p.TakeAreaFull());
  EXPECT_FALSE(p.TakeAreaFull());
  EXPECT_EQ(p.TakeLostEvents(), 1u);  // the fourth found the area full
}

TEST(InputParser, ATinyAreaIsNeverWrittenPastItsEnd) {
  InputParser p;
  Bytes area(3, 0xEE);
  p.StartRecording(area);
  for (uint8_t b : {0x00, 0x90, 0x3C, 0x40, 0xF8}) p.Parse(b);
  EXPECT_LE(p.RecordedBytes(), 3u);
  EXPECT_EQ(p.TakeLostEvents(), 1u);
  // Without an area at all, events are counted as lost.
  InputParser none;
  for (uint8_t b : {0x00, 0x90, 0x3C, 0x40}) none.Parse(b);
  EXPECT_EQ(none.RecordedBytes(), 0u);
  EXPECT_EQ(none.TakeLostEvents(), 1u);
}

TEST(InputParser, TimersRunDownOnClockTicks) {
  InputParser p;
  p.SetTickStep(1);
  uint16_t done = 0x1234;
  const int handle = p.StartTimer(done, 3);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(done, 0);
  p.Parse(0xFD);
  p.Parse(0xFD);
  EXPECT_EQ(done, 0);
  p.Parse(0xFD);
  EXPECT_EQ(done, 0xFF);  // on the third tick
  EXPECT_EQ(p.TakeClockCount(), 3u);
  EXPECT_EQ(p.TakeClockCount(), 0u);

  p.ClearDoneWord(done);
  EXPECT_EQ(done, 0);
  p.SetTimer(handle, 2);
  p.AddToTimer(handle, -1);
  EXPECT_EQ(done, 0);
  p.AddToTimer(handle, -1);
  EXPECT_EQ(done, 0xFF);  // zero reached by adding
  p.ClearDoneWord(done);
  p.SetTimer(handle, 0);
  EXPECT_EQ(done, 0xFF);  // zero set at once

  // A step of 5 on a count of 7: below zero on the second tick.
  p.SetTickStep(5);
  uint16_t second = 0;
  const int other = p.StartTimer(second, 7);
  EXPECT_EQ(other, 7);  // slot 1 x 7
  p.Parse(0xFD);
  EXPECT_EQ(second, 0);
  p.Parse(0xFD);
  EXPECT_EQ(second, 0xFF);

  uint16_t at_once = 0;
  p.StopTimer(handle);
  EXPECT_EQ(p.StartTimer(at_once, 0), 0);  // the freed slot, done at once
  EXPECT_EQ(at_once, 0xFF);
  p.SetTimer(3, 5);  // no such handle: nothing happens
  p.AddToTimer(-7, 5);
}

TEST(InputParser, ASeventeenthTimerIsRefused) {
  InputParser p;
  std::vector<uint16_t> done(17);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.StartTimer(done[static_cast<size_t>(i)], 10), i * 7);
  EXPECT_EQ(p.StartTimer(done[16], 10), -1);
}

// The emulated card's clock-to-host bytes through the driver's interrupt handler.
class ClockTest : public ::testing::Test {
 protected:
  ClockTest() {
    hook = h.machine.AddSafePointHook([this] { h.clock.AdvanceUs(40); });
  }
  ~ClockTest() override { h.machine.RemoveSafePointHook(hook); }
  test::Headless h;
  pc::Mpu401 card{h.machine, nullptr};
  MidiDriver driver{h.machine};
  int hook = 0;
};

TEST_F(ClockTest, ClockOnTicksAtTheCardsRateUntilClockOff) {
  ASSERT_EQ(driver.MidiOpen(0x330, 2), 1);
  driver.ParseIncoming();
  InputParser& p = driver.parser();
  p.SetTickStep(1);
  EXPECT_EQ(driver.ClockOn(), 1);
  EXPECT_TRUE(card.clock_to_host());
  EXPECT_EQ(p.clock_nesting(), 1);
  EXPECT_EQ(p.TakeClockCount(), 0u);  // ClockOn waited for the first tick and cleared it

  uint16_t done = 0;
  p.StartTimer(done, 4);
  const uint64_t start = h.clock.NowUs();
  while (done == 0 && h.clock.NowUs() - start < 1'000'000) h.machine.WaitUs(100);
  EXPECT_EQ(done, 0xFF);
  // Four ticks at 25 ms, give or take one tick of phase.
  const uint64_t took = h.clock.NowUs() - start;
  EXPECT_GE(took, 3 * pc::Mpu401::kClockTickUs);
  EXPECT_LE(took, 4 * pc::Mpu401::kClockTickUs + 1000);

  EXPECT_EQ(driver.ClockOff(), 1);
  EXPECT_FALSE(card.clock_to_host());
  EXPECT_EQ(p.clock_nesting(), 0);
  p.TakeClockTicks();
  h.machine.DelayMs(200);
  EXPECT_EQ(p.TakeClockTicks(), 0u);
  EXPECT_TRUE(driver.ring().empty());
}

TEST_F(ClockTest, ACardInUartModeGivesNoClockAndClockOnGivesUp) {
  ASSERT_EQ(driver.MidiOpen(0x330, 2), 1);
  driver.SendMidiCommand(MidiDriver::kUartMode);
  driver.ParseIncoming();
  const uint64_t start = h.clock.NowUs();
  EXPECT_EQ(driver.ClockOn(), 0);
  EXPECT_LT(h.clock.NowUs() - start, 500'000u);
  EXPECT_EQ(driver.parser().TakeClockTicks(), 0u);
}

TEST_F(ClockTest, AResetStopsTheClock) {
  ASSERT_EQ(driver.MidiOpen(0x330, 2), 1);
  driver.ParseIncoming();
  driver.ClockOn();
  driver.ResetMidiInterface();
  EXPECT_FALSE(card.clock_to_host());
}

}  // namespace
}  // namespace vz::midi
