// The machine idles while the program polls the card: on a clock that sleeps, a polling loop
// wakes once per change of the card (half its transmit buffer has gone, a byte comes in),
// never spins, and the bytes keep the wire full at its exact timing; a clock that moves only
// when told keeps the loop's step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/mpu401.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

constexpr uint16_t kData = 0x330;
constexpr uint16_t kStatus = 0x331;

// A clock that sleeps as a real one does: Idle goes straight to its wake time. With
// us_per_look set, time also runs on between two looks at it, as a real one's does.
class SleepingClock : public Clock {
 public:
  uint64_t NowUs() override { return now_us += us_per_look; }
  void WaitUntilUs(uint64_t t_us) override { now_us = std::max(now_us, t_us); }
  void Idle(uint64_t, uint64_t wake_us) override {
    ++idles;
    now_us = std::max(now_us, wake_us);
  }
  uint64_t now_us = 5'000'000;
  uint64_t us_per_look = 0;
  int idles = 0;
};

class Nothing : public Display, public InputSource, public ToneSink {
 public:
  void Present(const Video&, const Mouse&) override {}
  void Pump(Keyboard&, Mouse&, int) override {}
  void Tone(uint64_t, unsigned) override {}
};

class MachineIdle : public ::testing::Test {
 protected:
  MachineIdle() {
    m.cpu.Cli();
    m.Out(kStatus, Mpu401::kUartMode);
    while ((m.In(kStatus) & Mpu401::kNothingToRead) == 0) m.In(kData);
    clock.idles = 0;
  }
  // Sends as the driver does: status polls with a microsecond step while bit 6 is set.
  void SendLikeTheDriver(uint8_t byte) {
    while (m.In(kStatus) & Mpu401::kOutputBusy) m.WaitUs(1);
    m.Out(kData, byte);
  }

  SleepingClock clock;
  Nothing nothing;
  Machine m{World{&nothing, &nothing, &clock, &nothing}};
  test::FakeMidiLink link{&clock};
  Mpu401 card{m, &link};
};

TEST_F(MachineIdle, ASendAtFullSpeedWakesOnceAHalfBufferAndKeepsTheWireFull) {
  constexpr int kBytes = 200;
  for (int i = 0; i < kBytes; ++i) SendLikeTheDriver(static_cast<uint8_t>(i & 0x7F));
  ASSERT_EQ(link.sent.size(), static_cast<size_t>(kBytes));
  for (size_t i = 1; i < link.sent.size(); ++i) {
    ASSERT_EQ(link.sent_at_us[i] - link.sent_at_us[i - 1], Mpu401::kByteUs) << "byte " << i;
  }
  // A microsecond poll step would be 320 looks a byte; the machine sleeps until half the
  // transmit buffer has gone or its idle slice is over, whichever comes first.
  const uint64_t sleep_us =
      std::min(Machine::kIdleSliceUs, Mpu401::kTransmitBytes / 2 * Mpu401::kByteUs);
  EXPECT_LE(clock.idles, static_cast<int>(kBytes * Mpu401::kByteUs / sleep_us) + 2);
}

TEST_F(MachineIdle, BytesLeaveInOrderWhileTimeRunsBetweenLooks) {
  // Whatever the host's clock does between two looks, each byte goes once and in order, and
  // the wire never waits for the program: each byte starts as the one before it ends.
  for (uint64_t per_look : {1u, 3u, 7u, 29u}) {
    link.sent.clear();
    clock.us_per_look = per_look;
    std::vector<uint8_t> sent;
    for (int i = 0; i < 300; ++i) {
      sent.push_back(static_cast<uint8_t>(i % 120));
      SendLikeTheDriver(sent.back());
    }
    EXPECT_EQ(link.sent, sent) << per_look << " us a look";
    EXPECT_EQ(card.overruns(), 0u);
    for (size_t i = 1; i < link.sent_at_us.size(); ++i) {
      // The link's own look at the clock moves it on by one step.
      ASSERT_NEAR(static_cast<double>(link.sent_at_us[i] - link.sent_at_us[i - 1]),
                  static_cast<double>(Mpu401::kByteUs), static_cast<double>(per_look))
          << per_look << " us a look, byte " << i;
    }
    link.sent_at_us.clear();
  }
}

TEST_F(MachineIdle, NothingToDoSleepsAWholeSlice) {
  const uint64_t start = clock.now_us;
  m.WaitUs(1);
  EXPECT_EQ(clock.now_us - start, Machine::kIdleSliceUs);
  // A longer step than the slice is kept whole.
  m.WaitUs(5'000);
  EXPECT_EQ(clock.now_us - start, Machine::kIdleSliceUs + 5'000);
  EXPECT_EQ(clock.idles, 2);
}

TEST_F(MachineIdle, ABurstComesInAtTheWireRateWithAWakeAByte) {
  constexpr size_t kBytes = 40;  // more than the card's FIFO holds
  std::vector<uint8_t> burst;
  for (size_t i = 0; i < kBytes; ++i) burst.push_back(static_cast<uint8_t>(i));
  link.Arrive(burst);
  std::vector<uint8_t> got;
  std::vector<uint64_t> at;
  while (got.size() < kBytes) {
    if ((m.In(kStatus) & Mpu401::kNothingToRead) == 0) {
      got.push_back(m.In(kData));
      at.push_back(clock.now_us);
    } else {
      m.WaitUs(10);
    }
  }
  EXPECT_EQ(got, burst);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], Mpu401::kByteUs) << i;
  EXPECT_LE(clock.idles, static_cast<int>(kBytes) + 1);
  // One more look when the wire could bring the next byte finds the link empty; from then
  // on a wait is a whole slice again.
  m.WaitUs(10);
  const uint64_t before = clock.now_us;
  m.WaitUs(10);
  EXPECT_EQ(clock.now_us - before, Machine::kIdleSliceUs);
}

TEST_F(MachineIdle, ClockToHostTicksWakeTheMachine) {
  m.Out(kStatus, Mpu401::kReset);
  m.Out(kStatus, Mpu401::kClockToHostOn);
  while ((m.In(kStatus) & Mpu401::kNothingToRead) == 0) m.In(kData);  // the acknowledgements
  const uint64_t on = clock.now_us;
  while ((m.In(kStatus) & Mpu401::kNothingToRead) != 0) m.WaitUs(1);
  EXPECT_EQ(m.In(kData), Mpu401::kClockToHost);
  EXPECT_EQ(clock.now_us - on, Mpu401::kClockTickUs);
}

// The headless machine's clock keeps the program's own step, as tests expect.
TEST(MachineIdleFakeClock, AClockThatMovesWhenToldKeepsTheLoopsStep) {
  test::Headless h;
  const uint64_t start = h.clock.NowUs();
  h.machine.WaitUs(1);
  EXPECT_EQ(h.clock.NowUs() - start, 1u);
  h.machine.DelayMs(3);
  EXPECT_EQ(h.clock.NowUs() - start, 3'001u);
}

}  // namespace
}  // namespace vz::pc
