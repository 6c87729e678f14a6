// The MIDI driver on a scripted card plugged into the headless machine's bus: open and
// close, the command acknowledgement wait, the interrupt handler, ReceiveRing.
#include "midi_driver/midi_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/pic.h"
#include "support/headless.h"
#include "support/scripted_card.h"

namespace vz::midi {
namespace {

constexpr uint16_t kBase = 0x330;

class MidiDriverTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> ReadAll() {
    std::vector<uint8_t> got;
    for (int16_t b = driver.ReadMidiByte(); b >= 0; b = driver.ReadMidiByte()) {
      got.push_back(static_cast<uint8_t>(b));
    }
    return got;
  }

  test::Headless h;
  pc::Machine& m = h.machine;
  test::ScriptedCard card{m, kBase, 2};
  MidiDriver driver{m};
};

TEST_F(MidiDriverTest, AGoodOpenInstallsUnmasksAndLeavesTheRingEmpty) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  EXPECT_TRUE(driver.is_open());
  EXPECT_EQ(m.cpu.GetVector(0x0A), driver.routine());
  EXPECT_EQ(m.pic.mask(), pc::Pic::kStartMask & 0xFB);
  EXPECT_EQ(driver.handler(), ByteHandler::kIgnore);
  EXPECT_TRUE(driver.ring().empty());  // the version byte was taken
  EXPECT_EQ(card.commands, (std::vector<uint8_t>{0xFF, 0xAC}));
  EXPECT_TRUE(m.cpu.interrupts_enabled());
}

struct PortsCase {
  uint16_t base;
  int irq;
  uint8_t vector;
  uint8_t mask_byte;
};

class MidiDriverPortsTest : public ::testing::TestWithParam<PortsCase> {};

TEST_P(MidiDriverPortsTest, VectorAndMaskFollowTheIrq) {
  const PortsCase& c = GetParam();
  test::Headless h;
  h.machine.Out(pc::Pic::kMaskPort, 0xFF);  // everything masked, so each change shows
  test::ScriptedCard card(h.machine, c.base, c.irq);
  MidiDriver driver(h.machine);
  const pc::InterruptRoutine before = h.machine.cpu.GetVector(c.vector);
  ASSERT_EQ(driver.MidiOpen(c.base, c.irq), 1);
  EXPECT_EQ(driver.data_port(), c.base);
  EXPECT_EQ(driver.status_port(), c.base + 1);
  EXPECT_EQ(driver.command_port(), c.base + 1);
  EXPECT_EQ(driver.vector(), c.vector);
  EXPECT_EQ(driver.irq_mask(), c.mask_byte);
  EXPECT_EQ(h.machine.cpu.GetVector(c.vector), driver.routine());
  EXPECT_EQ(h.machine.pic.mask(), c.mask_byte);
  driver.MidiClose();
  EXPECT_EQ(h.machine.cpu.GetVector(c.vector), before);
  EXPECT_EQ(h.machine.pic.mask(), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Cases, MidiDriverPortsTest,
                         ::testing::Values(PortsCase{0x330, 2, 0x0A, 0xFB},
                                           PortsCase{0x300, 5, 0x0D, 0xDF},
                                           PortsCase{0x220, 7, 0x0F, 0x7F},
                                           PortsCase{0x332, 3, 0x0B, 0xF7}));

TEST_F(MidiDriverTest, ACardThatNeverGetsReadyFailsAndLeavesEverythingAsItWas) {
  card.output_ready = false;
  const pc::InterruptRoutine before = m.cpu.GetVector(0x0A);
  const uint64_t start = h.clock.NowUs();
  EXPECT_EQ(driver.MidiOpen(kBase, 2), 0);
  EXPECT_FALSE(driver.is_open());
  EXPECT_EQ(m.cpu.GetVector(0x0A), before);
  EXPECT_EQ(m.pic.mask(), pc::Pic::kStartMask);
  EXPECT_TRUE(card.commands.empty());  // nothing is written to a card that is never ready
  // Three status waits ran out (reset, version request, reset at close) and the version wait.
  const uint64_t spent = h.clock.NowUs() - start;
  EXPECT_GE(spent, 3 * MidiDriver::kStatusWaitUs + MidiDriver::kVersionWaitUs);
  EXPECT_LT(spent, 4 * MidiDriver::kStatusWaitUs + MidiDriver::kVersionWaitUs);
}

struct VersionCase {
  const char* name;
  std::vector<uint8_t> answer;
  int opened;
};

class MidiDriverVersionTest : public MidiDriverTest,
                              public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MidiDriverVersionTest, OnlyAByteOtherThanFFCounts) {
  card.version = GetParam().answer;
  EXPECT_EQ(driver.MidiOpen(kBase, 2), GetParam().opened);
  EXPECT_TRUE(driver.ring().empty());
  if (GetParam().opened == 0) {
    EXPECT_EQ(m.pic.mask(), pc::Pic::kStartMask);
    EXPECT_EQ(card.commands, (std::vector<uint8_t>{0xFF, 0xAC, 0xFF}));  // closed again
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MidiDriverVersionTest,
                         ::testing::Values(VersionCase{"none", {}, 0},
                                           VersionCase{"only_ff", {0xFF}, 0},
                                           VersionCase{"plain", {0x15}, 1},
                                           VersionCase{"ff_then_version", {0xFF, 0x15}, 1},
                                           VersionCase{"zero", {0x00}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiDriverTest, ASecondOpenOnlyReselectsIgnoreIncoming) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  driver.BufferIncoming();
  card.Receive({0x42});
  m.SafePoint();
  ASSERT_EQ(driver.ring().count(), 1u);
  const size_t commands = card.commands.size();

  EXPECT_EQ(driver.MidiOpen(0x300, 9), 1);  // arguments do not matter on an open card
  EXPECT_EQ(driver.handler(), ByteHandler::kIgnore);
  EXPECT_EQ(card.commands.size(), commands);
  EXPECT_EQ(driver.ring().count(), 1u);
  EXPECT_EQ(driver.vector(), 0x0A);
}

struct IrqCase {
  const char* name;
  uint16_t base;
  int irq;
};

class MidiDriverRefusalTest : public MidiDriverTest,
                              public ::testing::WithParamInterface<IrqCase> {};

TEST_P(MidiDriverRefusalTest, AWrongOrImpossibleConfigurationFailsAndChangesNothing) {
  std::vector<pc::InterruptRoutine> vectors;
  for (int v = 0; v < 256; ++v) vectors.push_back(m.cpu.GetVector(static_cast<uint8_t>(v)));
  EXPECT_EQ(driver.MidiOpen(GetParam().base, GetParam().irq), 0);
  EXPECT_FALSE(driver.is_open());
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(m.cpu.GetVector(static_cast<uint8_t>(v)), vectors[static_cast<size_t>(v)]) << v;
  }
  EXPECT_EQ(m.pic.mask(), pc::Pic::kStartMask);
  EXPECT_EQ(driver.MidiOpen(kBase, 2), 1);  // the right settings still work afterwards
}

INSTANTIATE_TEST_SUITE_P(Cases, MidiDriverRefusalTest,
                         ::testing::Values(IrqCase{"other_address", 0x300, 2},
                                           IrqCase{"other_irq", kBase, 5},
                                           IrqCase{"irq_9", kBase, 9}, IrqCase{"irq_8", kBase, 8},
                                           IrqCase{"negative_irq", kBase, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiDriverTest, AnIrqOutsideTheMasterIsRefusedBeforeTouchingTheCard) {
  EXPECT_EQ(driver.MidiOpen(kBase, 10), 0);
  EXPECT_TRUE(card.commands.empty());
}

struct AckCase {
  const char* name;
  ByteHandler handler;
  bool interrupts_before;
  std::vector<uint8_t> ring_after;
};

class MidiDriverAckTest : public MidiDriverTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(MidiDriverAckTest, BytesAheadOfTheAcknowledgementReachTheHandlerInOrder) {
  const AckCase& c = GetParam();
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  if (c.handler == ByteHandler::kBuffer) driver.BufferIncoming();
  if (!c.interrupts_before) m.cpu.Cli();
  card.before_ack = {0x90, 0x3C, 0x40};
  card.Receive({0xF8});  // already waiting before the command
  EXPECT_EQ(driver.SendMidiCommand(0x3F), 1);
  EXPECT_EQ(m.cpu.interrupts_enabled(), c.interrupts_before);
  m.cpu.Sti();
  EXPECT_EQ(ReadAll(), c.ring_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiDriverAckTest,
    ::testing::Values(AckCase{"buffered", ByteHandler::kBuffer, true, {0xF8, 0x90, 0x3C, 0x40}},
                      AckCase{"buffered_with_interrupts_off",
                              ByteHandler::kBuffer,
                              false,
                              {0xF8, 0x90, 0x3C, 0x40}},
                      AckCase{"ignored", ByteHandler::kIgnore, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiDriverTest, AnUnacknowledgedCommandTimesOut) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  card.acknowledge = false;
  card.before_ack = {0x11};
  driver.BufferIncoming();
  EXPECT_EQ(driver.SendMidiCommand(0x3F), 0);
  EXPECT_EQ(ReadAll(), std::vector<uint8_t>{0x11});  // what did come still got through
}

// The waits are limits on the clock, and on a busy host the program can lose the processor
// for longer than a whole limit right after a status read that said "not yet". The card was
// ready long before the program looked at the clock again: the byte must still go out and the
// acknowledgement still count, since the card, not the host, was slow only for a moment.
struct StallCase {
  const char* name;
  std::vector<test::ScriptedCard::StalledRead> reads;
  bool command;  // SendMidiCommand 3Fh; otherwise SendMidiByte 90h
};

class MidiDriverStallTest : public MidiDriverTest,
                            public ::testing::WithParamInterface<StallCase> {};

TEST_P(MidiDriverStallTest, AWaitLooksAtTheCardOnceMoreBeforeItGivesUp) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  const size_t commands = card.commands.size();
  card.stalled_reads.assign(GetParam().reads.begin(), GetParam().reads.end());
  if (GetParam().command) {
    EXPECT_EQ(driver.SendMidiCommand(0x3F), 1);
    EXPECT_EQ(card.commands.size(), commands + 1);
  } else {
    EXPECT_EQ(driver.SendMidiByte(0x90), 1);
    EXPECT_EQ(card.data_written, std::vector<uint8_t>{0x90});
  }
  EXPECT_TRUE(card.stalled_reads.empty());
}

constexpr uint64_t kStallUs = 70'000;  // more than any of the driver's limits
constexpr uint8_t kBusy = 0xFF;        // cannot take a byte, nothing to read
constexpr uint8_t kReadyEmpty = 0xBF;  // can take a byte, nothing to read

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiDriverStallTest,
    ::testing::Values(
        StallCase{"byte_output_ready", {{kBusy, kStallUs}}, false},
        StallCase{"command_output_ready", {{kBusy, kStallUs}}, true},
        StallCase{"command_acknowledgement", {{kReadyEmpty, 0}, {kReadyEmpty, kStallUs}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiDriverTest, AnInterruptWithNothingWaitingGoesToThePreviousRoutine) {
  int previous_calls = 0;
  m.cpu.SetVector(0x0A, pc::MakeRoutine([&] {
                    ++previous_calls;
                    card.HoldLine(false);  // the other device is served
                    m.Out(pc::Pic::kCommandPort, pc::Pic::kNonSpecificEoi);
                  }));
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  driver.BufferIncoming();
  const int reads = card.data_reads;

  card.HoldLine(true);
  m.SafePoint();
  EXPECT_EQ(previous_calls, 1);
  EXPECT_TRUE(driver.ring().empty());
  EXPECT_EQ(card.data_reads, reads);  // the data port was left alone
  EXPECT_EQ(m.pic.isr(), 0);

  card.Receive({0x99});  // a byte of its own: served here, one end-of-interrupt
  m.SafePoint();
  EXPECT_EQ(previous_calls, 1);
  EXPECT_EQ(ReadAll(), std::vector<uint8_t>{0x99});
  EXPECT_EQ(m.pic.isr(), 0);
}

TEST_F(MidiDriverTest, OneBytePerInterruptInOrder) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  driver.BufferIncoming();
  card.Receive({1, 2, 3});
  EXPECT_EQ(m.cpu.DeliverPending(), 3);
  EXPECT_EQ(ReadAll(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(driver.ReadMidiByte(), -1);
}

TEST_F(MidiDriverTest, TheRingCarriesItsWholeSizeInOrderAndWraps) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  driver.BufferIncoming();
  // Move the indices off the start first, so the full ring wraps in the middle. (The open
  // already moved them by one: the version byte came through the ring.)
  const size_t start = driver.ring().read_index();
  card.Receive(std::vector<uint8_t>(100, 0xAA));
  m.SafePoint();
  ASSERT_EQ(ReadAll().size(), 100u);
  EXPECT_EQ(driver.ring().read_index(), start + 100);

  std::vector<uint8_t> sent;
  for (size_t i = 0; i < ReceiveRing::kCapacity; ++i) sent.push_back(static_cast<uint8_t>(i * 7));
  for (size_t at = 0; at < sent.size(); at += 512) {
    const size_t end = std::min(sent.size(), at + 512);
    card.Receive(std::vector<uint8_t>(sent.begin() + static_cast<long>(at),
                                      sent.begin() + static_cast<long>(end)));
    m.SafePoint();
  }
  EXPECT_EQ(driver.ring().count(), ReceiveRing::kCapacity);
  EXPECT_EQ(driver.ring().write_index(), start + 100);
  EXPECT_EQ(driver.DroppedBytes(), 0u);
  EXPECT_EQ(ReadAll(), sent);
  EXPECT_EQ(driver.ring().read_index(), start + 100);
}

TEST_F(MidiDriverTest, AFullRingDropsTheNewestBytesAndCountsThem) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  driver.BufferIncoming();
  std::vector<uint8_t> sent;
  for (size_t i = 0; i < ReceiveRing::kCapacity + 5; ++i) sent.push_back(static_cast<uint8_t>(i));
  for (size_t at = 0; at < sent.size(); at += 1000) {
    const size_t end = std::min(sent.size(), at + 1000);
    card.Receive(std::vector<uint8_t>(sent.begin() + static_cast<long>(at),
                                      sent.begin() + static_cast<long>(end)));
    m.SafePoint();
  }
  EXPECT_EQ(driver.ring().count(), ReceiveRing::kCapacity);
  EXPECT_EQ(driver.DroppedBytes(), 5u);
  sent.resize(ReceiveRing::kCapacity);
  EXPECT_EQ(ReadAll(), sent);  // the oldest bytes were kept
  card.Receive({0x77});        // room again
  m.SafePoint();
  EXPECT_EQ(driver.ReadMidiByte(), 0x77);
  driver.ClearMidiBuffer();
  EXPECT_EQ(driver.DroppedBytes(), 0u);
}

TEST_F(MidiDriverTest, ClearEmptiesTheRingToTheFirstPosition) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  driver.BufferIncoming();
  card.Receive({1, 2, 3});
  m.SafePoint();
  EXPECT_EQ(driver.ReadMidiByte(), 1);
  driver.ClearMidiBuffer();
  EXPECT_EQ(driver.ReadMidiByte(), -1);
  EXPECT_EQ(driver.ring().read_index(), 0u);
  EXPECT_EQ(driver.ring().write_index(), 0u);
}

TEST_F(MidiDriverTest, CloseMasksResetsAndRestoresButKeepsHandlerAndRing) {
  const pc::InterruptRoutine before = m.cpu.GetVector(0x0A);
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  driver.BufferIncoming();
  card.Receive({5});
  m.SafePoint();
  driver.MidiClose();
  EXPECT_FALSE(driver.is_open());
  EXPECT_EQ(m.cpu.GetVector(0x0A), before);
  EXPECT_EQ(m.pic.mask(), pc::Pic::kStartMask);
  EXPECT_EQ(card.commands.back(), 0xFF);
  EXPECT_EQ(driver.handler(), ByteHandler::kBuffer);
  EXPECT_EQ(driver.ring().count(), 1u);

  const size_t commands = card.commands.size();
  driver.MidiClose();  // already closed: nothing reaches the card
  EXPECT_EQ(card.commands.size(), commands);
}

TEST_F(MidiDriverTest, SendingWaitsForOutputReadyOrGivesUp) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  card.commands.clear();
  EXPECT_EQ(driver.SendMidiByte(0x90), 1);
  EXPECT_EQ(card.data_written, std::vector<uint8_t>{0x90});
  card.output_ready = false;
  const uint64_t start = h.clock.NowUs();
  EXPECT_EQ(driver.SendMidiByte(0x91), 0);
  EXPECT_EQ(card.data_written.size(), 1u);
  EXPECT_GE(h.clock.NowUs() - start, MidiDriver::kStatusWaitUs);
  EXPECT_EQ(driver.SendMidiCommand(0x3F), 0);
  EXPECT_TRUE(card.commands.empty());
}

TEST_F(MidiDriverTest, ResetReadsTheDataPortOnceMore) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  const int reads = card.data_reads;
  EXPECT_EQ(driver.ResetMidiInterface(), 1);
  EXPECT_EQ(card.data_reads, reads + 2);  // the FEh, then the discarded read
}

TEST_F(MidiDriverTest, ParseIncomingFeedsTheParserNotTheRing) {
  ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  std::vector<uint8_t> area(64);
  driver.parser().StartRecording(area);
  driver.ParseIncoming();
  card.Receive({0x00, 0x90, 0x3C, 0x40, 0xF9});
  for (int i = 0; i < 8; ++i) m.SafePoint();
  EXPECT_EQ(driver.parser().RecordedBytes(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + 4),
            (std::vector<uint8_t>{0x00, 0x90, 0x3C, 0x40}));
  EXPECT_TRUE(driver.parser().TakeConductorRequest());
  EXPECT_TRUE(driver.ring().empty());
}

TEST(MidiDriverLifetimeTest, ADriverThatGoesAwayClosesTheCard) {
  test::Headless h;
  test::ScriptedCard card(h.machine, kBase, 2);
  const pc::InterruptRoutine before = h.machine.cpu.GetVector(0x0A);
  {
    MidiDriver driver(h.machine);
    ASSERT_EQ(driver.MidiOpen(kBase, 2), 1);
  }
  EXPECT_EQ(h.machine.cpu.GetVector(0x0A), before);
  EXPECT_EQ(h.machine.pic.mask(), pc::Pic::kStartMask);
}

}  // namespace
}  // namespace vz::midi
