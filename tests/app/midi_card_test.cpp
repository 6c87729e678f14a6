// The driver with the emulated MPU-401 and a fake MIDI link: a tool's whole round in UART
// mode (bytes out at the wire's pace, bytes in by interrupt), wrong jumpers, OpenMidiCard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_driver/midi_driver.h"
#include "midi_driver/open_midi_card.h"
#include "pc/mpu401.h"
#include "pc/pic.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"
#include "toolkit/screen.h"

namespace vz::midi {
namespace {

class MidiCardTest : public ::testing::Test {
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
  test::FakeMidiLink link{&h.clock};
  pc::Mpu401 card{m, &link};
  MidiDriver driver{m};
};

TEST_F(MidiCardTest, ACaptureRoundInUartMode) {
  ASSERT_EQ(driver.MidiOpen(0x330, 2), 1);
  driver.BufferIncoming();
  ASSERT_EQ(driver.SendMidiCommand(pc::Mpu401::kUartMode), 1);
  EXPECT_TRUE(card.uart_mode());
  EXPECT_TRUE(driver.ring().empty());  // the FEh did not reach the ring

  // Out: each byte holds the transmitter for 320 us; none is lost or reordered.
  const std::vector<uint8_t> out = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0xF7};
  for (const uint8_t b : out) ASSERT_EQ(driver.SendMidiByte(b), 1);
  m.DelayMs(1);
  ASSERT_EQ(link.sent, out);
  for (size_t i = 1; i < out.size(); ++i) {
    EXPECT_EQ(link.sent_at_us[i] - link.sent_at_us[i - 1], pc::Mpu401::kByteUs) << i;
  }
  EXPECT_EQ(card.overruns(), 0u);

  // In: the bytes come through the interrupt handler into the ring, in order.
  const std::vector<uint8_t> in = {0x90, 0x3C, 0x40, 0xF8, 0x80, 0x3C, 0x00};
  link.Arrive(in);
  m.DelayMs(5);
  EXPECT_EQ(ReadAll(), in);

  // The tool's end: reset gets no acknowledgement in UART mode, but the card leaves it.
  driver.IgnoreIncoming();
  EXPECT_EQ(driver.ResetMidiInterface(), 0);
  EXPECT_FALSE(card.uart_mode());
  driver.ClearMidiBuffer();
  driver.MidiClose();
  EXPECT_EQ(m.pic.mask(), pc::Pic::kStartMask);

  link.Arrive({0x90, 0x3C, 0x40});  // nobody listens now
  m.DelayMs(5);
  EXPECT_TRUE(driver.ring().empty());
  EXPECT_FALSE(m.pic.line(2));
}

TEST_F(MidiCardTest, InputKeepsArrivingWhileTheToolSends) {
  ASSERT_EQ(driver.MidiOpen(0x330, 2), 1);
  driver.BufferIncoming();
  ASSERT_EQ(driver.SendMidiCommand(pc::Mpu401::kUartMode), 1);
  std::vector<uint8_t> in;
  for (int i = 0; i < 50; ++i) in.push_back(static_cast<uint8_t>(i));
  link.Arrive(in);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(driver.SendMidiByte(0xFE), 1);
  ASSERT_EQ(driver.WaitMidiSent(), 1);  // 19 ms of sending
  EXPECT_EQ(ReadAll(), in);
  EXPECT_EQ(link.sent.size(), 60u);
}

TEST_F(MidiCardTest, ABurstFromTheLinkComesAtTheWireRate) {
  ASSERT_EQ(driver.MidiOpen(0x330, 2), 1);
  driver.BufferIncoming();
  ASSERT_EQ(driver.SendMidiCommand(pc::Mpu401::kUartMode), 1);
  link.Arrive(std::vector<uint8_t>(1000, 0x55));
  m.DelayMs(10);
  // 10 ms hold 31.25 byte times.
  EXPECT_GE(driver.ring().count(), 31u);
  EXPECT_LE(driver.ring().count(), 32u);
  m.DelayMs(400);
  EXPECT_EQ(driver.ring().count(), 1000u);
  EXPECT_EQ(driver.DroppedBytes(), 0u);
}

struct JumperCase {
  const char* name;
  uint16_t base;
  int irq;
  int opened;
};

class MidiCardJumperTest : public MidiCardTest, public ::testing::WithParamInterface<JumperCase> {};

TEST_P(MidiCardJumperTest, OnlyTheCardsOwnAddressAndIrqOpen) {
  const pc::InterruptRoutine before = m.cpu.GetVector(static_cast<uint8_t>(8 + GetParam().irq));
  EXPECT_EQ(driver.MidiOpen(GetParam().base, GetParam().irq), GetParam().opened);
  if (GetParam().opened == 0) {
    EXPECT_EQ(m.cpu.GetVector(static_cast<uint8_t>(8 + GetParam().irq)), before);
    EXPECT_EQ(m.pic.mask(), pc::Pic::kStartMask);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MidiCardJumperTest,
                         ::testing::Values(JumperCase{"as_jumpered", 0x330, 2, 1},
                                           JumperCase{"other_address", 0x300, 2, 0},
                                           JumperCase{"status_port_as_base", 0x331, 2, 0},
                                           JumperCase{"other_irq", 0x330, 5, 0},
                                           JumperCase{"irq_7", 0x330, 7, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiCardTest, OpenMidiCardShowsItsLineInTheWindow) {
  toolkit::Screen screen(m);
  screen.FastWrite("old text", 1, 1, 0x07);
  screen.SetWindow({11, 5, 60, 10});
  EXPECT_TRUE(OpenMidiCard(driver, screen, 0x330, 2));
  EXPECT_EQ(h.Text(5, 11, 32), "Checking/Opening MIDI card . . .");
  EXPECT_EQ(h.Text(1, 1, 8), "old text");  // outside the window
  EXPECT_EQ(driver.handler(), ByteHandler::kIgnore);
  EXPECT_EQ(screen.WhereY(), 1);  // no line end
  EXPECT_EQ(screen.WhereX(), 33);

  MidiDriver other(m);  // nothing at 300h
  EXPECT_FALSE(OpenMidiCard(other, screen, 0x300, 2));
}

}  // namespace
}  // namespace vz::midi
