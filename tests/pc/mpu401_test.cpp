// The MPU-401 card on the bus: status bits, commands and their answers, UART mode, the
// receive FIFO and its IRQ line, and the 320 us transmitter.
#include "pc/mpu401.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_midi_link.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

constexpr uint16_t kData = 0x330;
constexpr uint16_t kStatus = 0x331;

class Mpu401Test : public ::testing::Test {
 protected:
  Mpu401Test() { h.machine.cpu.Cli(); }  // the tests read the card themselves, no handler

  // Reads the data port while status bit 7 says a byte waits.
  std::vector<uint8_t> Drain() {
    std::vector<uint8_t> got;
    while ((m.In(kStatus) & Mpu401::kNothingToRead) == 0) got.push_back(m.In(kData));
    return got;
  }
  void ToUart() {
    m.Out(kStatus, Mpu401::kUartMode);
    ASSERT_EQ(Drain(), std::vector<uint8_t>{0xFE});
  }

  test::Headless h;
  Machine& m = h.machine;
  test::FakeMidiLink link{&h.clock};
  Mpu401 card{m, &link};
};

TEST(Mpu401Link, TheToolsSeeTheHealthOfTheCardsLinkWhileTheCardIsThere) {
  test::Headless h;
  test::FakeMidiLink link{&h.clock};
  link.health = {true, 3, 5};
  {
    Mpu401 card(h.machine, &link);
    const MidiLinkHealth seen = h.machine.midi_link.Now();
    EXPECT_TRUE(seen.lost);
    EXPECT_EQ(seen.lost_incoming, 3u);
    EXPECT_EQ(seen.left_out, 5u);
  }
  // No card, no link: nothing lost, nothing counted.
  EXPECT_FALSE(h.machine.midi_link.Now().lost);
  EXPECT_EQ(h.machine.midi_link.Now().left_out, 0u);
}

TEST_F(Mpu401Test, IdleStatusAndAnEmptyAddress) {
  EXPECT_EQ(m.In(kStatus), 0xBF);  // ready for a byte, nothing to read
  EXPECT_EQ(m.In(0x301), 0xFF);    // no card there
  EXPECT_EQ(m.In(0x300), 0xFF);
}

struct CommandCase {
  const char* name;
  uint8_t command;
  std::vector<uint8_t> answer;
  bool uart_after;
};

class Mpu401CommandTest : public Mpu401Test, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Mpu401CommandTest, IntelligentModeAnswers) {
  const CommandCase& c = GetParam();
  m.Out(kStatus, c.command);
  EXPECT_EQ(Drain(), c.answer);
  EXPECT_EQ(card.uart_mode(), c.uart_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mpu401CommandTest,
                         ::testing::Values(CommandCase{"reset", 0xFF, {0xFE}, false},
                                           CommandCase{"version", 0xAC, {0xFE, 0x15}, false},
                                           CommandCase{"uart", 0x3F, {0xFE}, true},
                                           CommandCase{"clock_off", 0x94, {0xFE}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mpu401Test, UartModeKnowsOnlyResetAndDoesNotAcknowledgeIt) {
  ToUart();
  for (const uint8_t command : {uint8_t{0x3F}, uint8_t{0xAC}, uint8_t{0x94}}) {
    m.Out(kStatus, command);
    EXPECT_TRUE(Drain().empty()) << std::hex << int{command};
    EXPECT_TRUE(card.uart_mode());
  }
  link.Arrive({0x90});
  m.WaitUs(1);  // the byte comes in
  ASSERT_EQ(card.fifo_bytes(), 1u);
  m.Out(kStatus, 0xFF);
  EXPECT_FALSE(card.uart_mode());
  EXPECT_TRUE(Drain().empty());  // FIFO cleared, no acknowledgement
  m.Out(kStatus, 0xFF);          // back in the intelligent mode, reset is acknowledged again
  EXPECT_EQ(Drain(), std::vector<uint8_t>{0xFE});
}

// A reset ends the sending: the link is told after the last byte, so a SysEx left open
// does not wait in it unseen. Other commands say nothing to the link.
TEST_F(Mpu401Test, AResetSettlesTheLinkAfterTheBytesSent) {
  m.Out(kStatus, 0xAC);
  Drain();
  EXPECT_TRUE(link.settled_after.empty());
  ToUart();
  for (const uint8_t b : {uint8_t{0xF0}, uint8_t{0x41}}) {
    m.Out(kData, b);
    m.WaitUs(Mpu401::kByteUs);
  }
  m.Out(kStatus, 0xFF);
  EXPECT_EQ(link.settled_after, std::vector<size_t>{2});
}

TEST_F(Mpu401Test, TheLineStaysUpWhileTheFifoHasBytes) {
  EXPECT_FALSE(m.pic.line(2));
  m.Out(kStatus, 0xAC);
  EXPECT_TRUE(m.pic.line(2));
  EXPECT_EQ(m.In(kData), 0xFE);
  EXPECT_TRUE(m.pic.line(2));
  EXPECT_EQ(m.In(kData), 0x15);
  EXPECT_FALSE(m.pic.line(2));
}

TEST_F(Mpu401Test, TheWireTakesAByteEach320UsAndTheTransmitBufferHoldsTheNext) {
  constexpr uint64_t kBuffer = Mpu401::kTransmitBytes;
  ToUart();
  const uint64_t start = h.clock.NowUs();
  EXPECT_EQ(m.In(kStatus) & (Mpu401::kOutputBusy | Mpu401::kAllSent), Mpu401::kAllSent);
  // Bytes at once: one onto the idle wire, the rest into the buffer. Each goes to the link
  // as it is written, with the moment its start bit goes onto the wire.
  for (uint64_t i = 0; i <= kBuffer; ++i) {
    ASSERT_EQ(m.In(kStatus) & Mpu401::kOutputBusy, 0) << "byte " << i;
    m.Out(kData, static_cast<uint8_t>(i));
  }
  ASSERT_EQ(link.sent.size(), kBuffer + 1);
  for (size_t i = 0; i <= kBuffer; ++i) EXPECT_EQ(link.sent_at_us[i], start + i * Mpu401::kByteUs);
  EXPECT_EQ(m.In(kStatus) & (Mpu401::kOutputBusy | Mpu401::kAllSent), Mpu401::kOutputBusy);
  // A program that waits on the card is woken when half the buffer has gone.
  EXPECT_EQ(card.NextEventUs(), start + (kBuffer / 2 + 1) * Mpu401::kByteUs);

  m.Out(kData, 0x11);  // written while the buffer is full: lost, as on the card
  EXPECT_EQ(card.overruns(), 1u);
  EXPECT_EQ(link.sent.size(), kBuffer + 1);

  h.clock.AdvanceUs(Mpu401::kByteUs - 1);
  EXPECT_EQ(m.In(kStatus) & Mpu401::kOutputBusy, Mpu401::kOutputBusy);
  h.clock.AdvanceUs(1);  // the first byte is out: room for one
  EXPECT_EQ(m.In(kStatus) & Mpu401::kOutputBusy, 0);
  m.Out(kData, 0x40);
  EXPECT_EQ(link.sent_at_us.back(), start + (kBuffer + 1) * Mpu401::kByteUs);  // no gap

  // Bit 5 comes back only when the last byte has left the wire.
  h.clock.AdvanceUs((kBuffer + 1) * Mpu401::kByteUs - 1);
  EXPECT_EQ(m.In(kStatus) & Mpu401::kAllSent, 0);
  EXPECT_EQ(card.NextEventUs(), start + (kBuffer + 2) * Mpu401::kByteUs);  // the wire's end
  h.clock.AdvanceUs(1);
  EXPECT_EQ(m.In(kStatus) & Mpu401::kAllSent, Mpu401::kAllSent);
  EXPECT_EQ(card.NextEventUs(), Machine::kNoEvent);

  // An idle wire saves up nothing: a byte written after a pause starts at once.
  h.clock.AdvanceUs(5'000);
  const uint64_t later = h.clock.NowUs();
  m.Out(kData, 0x41);
  EXPECT_EQ(link.sent_at_us.back(), later);
}

TEST_F(Mpu401Test, DataBytesOutsideUartModeGoNowhere) {
  m.Out(kData, 0x90);
  EXPECT_EQ(m.In(kStatus) & Mpu401::kOutputBusy, 0);
  m.DelayMs(1);
  EXPECT_TRUE(link.sent.empty());
}

TEST_F(Mpu401Test, InputOutsideUartModeIsLost) {
  link.Arrive({0x90, 0x40, 0x7F});
  m.DelayMs(1);
  EXPECT_TRUE(link.incoming.empty());
  ToUart();
  m.DelayMs(1);
  EXPECT_EQ(card.fifo_bytes(), 0u);
}

TEST_F(Mpu401Test, InputArrivesAtTheWireRate) {
  ToUart();
  link.Arrive({1, 2, 3, 4, 5});
  m.SafePoint();
  EXPECT_EQ(card.fifo_bytes(), 1u);
  h.clock.AdvanceUs(Mpu401::kByteUs - 1);
  m.SafePoint();
  EXPECT_EQ(card.fifo_bytes(), 1u);
  h.clock.AdvanceUs(1);
  m.SafePoint();
  EXPECT_EQ(card.fifo_bytes(), 2u);
  h.clock.AdvanceUs(3 * Mpu401::kByteUs);  // a late look takes what the wire brought meanwhile
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(Mpu401Test, AFullFifoLeavesTheRestInTheLink) {
  ToUart();
  std::vector<uint8_t> burst;
  for (int i = 0; i < 40; ++i) burst.push_back(static_cast<uint8_t>(i));
  link.Arrive(burst);
  h.clock.AdvanceUs(100 * Mpu401::kByteUs);
  m.SafePoint();
  EXPECT_EQ(card.fifo_bytes(), Mpu401::kFifoBytes);
  EXPECT_EQ(link.incoming.size(), burst.size() - Mpu401::kFifoBytes);
  std::vector<uint8_t> got;
  while (got.size() < burst.size()) {
    h.clock.AdvanceUs(Mpu401::kByteUs);
    const auto more = Drain();
    got.insert(got.end(), more.begin(), more.end());
    ASSERT_FALSE(more.empty());
  }
  EXPECT_EQ(got, burst);
}

TEST(Mpu401PlugTest, JumpersAndUnplugging) {
  test::Headless h;
  EXPECT_THROW(Mpu401(h.machine, nullptr, 0x330, 8), std::invalid_argument);
  EXPECT_THROW(Mpu401(h.machine, nullptr, 0x330, -1), std::invalid_argument);
  {
    Mpu401 card(h.machine, nullptr, 0x300, 5);
    EXPECT_EQ(h.machine.In(0x301), 0xBF);
    EXPECT_THROW(Mpu401(h.machine, nullptr, 0x301, 2), std::invalid_argument);
    EXPECT_EQ(h.machine.In(0x301), 0xBF);  // the failed second card took nothing away
    h.machine.cpu.Cli();
    h.machine.Out(0x301, 0xFF);
    EXPECT_TRUE(h.machine.pic.line(5));
  }
  EXPECT_EQ(h.machine.In(0x301), 0xFF);
  EXPECT_FALSE(h.machine.pic.line(5));
  h.machine.SafePoint();  // no hook of the gone card is left behind
}

}  // namespace
}  // namespace vz::pc
