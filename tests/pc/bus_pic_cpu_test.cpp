// The I/O bus, the master interrupt controller and the processor's interrupt handling.
#include <gtest/gtest.h>

#include <vector>

#include "pc/bus.h"
#include "pc/cpu.h"
#include "pc/pic.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

TEST(BusTest, UnclaimedPortsFloatAndClaimsRouteBothWays) {
  Bus bus;
  EXPECT_EQ(bus.In(0x330), 0xFF);
  bus.Out(0x330, 0x12);  // nobody there: nothing happens

  std::vector<uint8_t> written;
  ASSERT_TRUE(bus.Claim(
      0x330, [] { return uint8_t{0x42}; }, [&](uint8_t v) { written.push_back(v); }));
  EXPECT_EQ(bus.In(0x330), 0x42);
  bus.Out(0x330, 0x90);
  EXPECT_EQ(written, std::vector<uint8_t>{0x90});
  EXPECT_EQ(bus.In(0x331), 0xFF);  // the neighbour stays empty

  // A second device cannot take the port; the first keeps it.
  EXPECT_FALSE(bus.Claim(
      0x330, [] { return uint8_t{0x00}; }, nullptr));
  EXPECT_EQ(bus.In(0x330), 0x42);

  bus.Release(0x330);
  EXPECT_FALSE(bus.Claimed(0x330));
  EXPECT_EQ(bus.In(0x330), 0xFF);
  bus.Out(0x330, 0x80);
  EXPECT_EQ(written.size(), 1u);
}

TEST(BusTest, ADirectionWithoutHandlerIsUnanswered) {
  Bus bus;
  int writes = 0;
  bus.Claim(0x200, nullptr, [&](uint8_t) { ++writes; });
  EXPECT_EQ(bus.In(0x200), 0xFF);
  bus.Out(0x200, 1);
  EXPECT_EQ(writes, 1);
}

struct PendingCase {
  const char* name;
  uint8_t mask;
  uint8_t lines;
  uint8_t in_service;  // raised through Acknowledge before the check
  int expected;
};

class PicPendingTest : public ::testing::TestWithParam<PendingCase> {};

TEST_P(PicPendingTest, PresentsTheRightLine) {
  const PendingCase& c = GetParam();
  Pic pic;
  pic.WriteMask(0x00);
  // Put the in-service levels in service through the acknowledge cycle, highest last so
  // each one is presented in turn.
  for (int irq = 7; irq >= 0; --irq) {
    if (c.in_service & (1 << irq)) {
      pic.SetLine(irq, true);
      ASSERT_EQ(pic.Acknowledge(), irq);
      pic.SetLine(irq, false);
    }
  }
  pic.WriteMask(c.mask);
  for (int irq = 0; irq < 8; ++irq) pic.SetLine(irq, (c.lines >> irq) & 1);
  EXPECT_EQ(pic.Pending(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PicPendingTest,
    ::testing::Values(PendingCase{"nothing", 0x00, 0x00, 0x00, -1},
                      PendingCase{"one_line", 0x00, 0x04, 0x00, 2},
                      PendingCase{"masked", 0x04, 0x04, 0x00, -1},
                      PendingCase{"lowest_number_first", 0x00, 0x28, 0x00, 3},
                      PendingCase{"masked_higher_lets_lower_through", 0x08, 0x28, 0x00, 5},
                      PendingCase{"same_level_in_service_waits", 0x00, 0x04, 0x04, -1},
                      PendingCase{"lower_level_waits_for_higher", 0x00, 0x20, 0x04, -1},
                      PendingCase{"higher_level_preempts", 0x00, 0x02, 0x04, 1},
                      PendingCase{"start_mask_holds_irq2", Pic::kStartMask, 0x04, 0x00, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PicTest, EndOfInterruptCommands) {
  Pic pic;
  pic.WriteMask(0x00);
  pic.SetLine(5, true);
  ASSERT_EQ(pic.Acknowledge(), 5);
  pic.SetLine(1, true);
  ASSERT_EQ(pic.Acknowledge(), 1);  // nests above 5
  EXPECT_EQ(pic.isr(), 0x22);

  pic.WriteCommand(Pic::kNonSpecificEoi);  // ends the highest in service: 1
  EXPECT_EQ(pic.isr(), 0x20);
  pic.WriteCommand(0x65);  // specific EOI for 5
  EXPECT_EQ(pic.isr(), 0x00);
  pic.WriteCommand(Pic::kNonSpecificEoi);  // nothing in service: harmless
  EXPECT_EQ(pic.isr(), 0x00);
}

TEST(PicTest, PortsThroughTheMachineBus) {
  test::Headless h;
  Machine& m = h.machine;
  EXPECT_EQ(m.In(Pic::kMaskPort), Pic::kStartMask);
  m.Out(Pic::kMaskPort, 0xFB);
  EXPECT_EQ(m.pic.mask(), 0xFB);
  m.cpu.Cli();  // keep the request pending so the registers can be read
  m.pic.SetLine(2, true);
  EXPECT_EQ(m.In(Pic::kCommandPort), 0x04);  // IRR by default
  ASSERT_EQ(m.pic.Acknowledge(), 2);
  m.Out(Pic::kCommandPort, 0x0B);  // OCW3: read ISR
  EXPECT_EQ(m.In(Pic::kCommandPort), 0x04);
  m.Out(Pic::kCommandPort, Pic::kNonSpecificEoi);
  EXPECT_EQ(m.In(Pic::kCommandPort), 0x00);
  m.Out(Pic::kCommandPort, 0x0A);  // back to IRR
  EXPECT_EQ(m.In(Pic::kCommandPort), 0x04);
}

// A machine whose IRQ 3 is unmasked, with a handler on vector 0Bh that records what it saw.
class CpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.Out(Pic::kMaskPort, 0xF4);  // IRQ 0, 1 and 3 open
    m.cpu.SetVector(0x0B, MakeRoutine([this] {
                      flag_inside.push_back(m.cpu.interrupts_enabled());
                      m.pic.SetLine(3, false);  // the device is served
                      m.Out(Pic::kCommandPort, Pic::kNonSpecificEoi);
                    }));
  }
  test::Headless h;
  Machine& m = h.machine;
  std::vector<bool> flag_inside;
};

TEST_F(CpuTest, DeliversAtSafePointsOnlyWithTheFlagSet) {
  m.cpu.Cli();
  m.pic.SetLine(3, true);
  m.In(0x3F8);  // a safe point, but interrupts are off
  EXPECT_TRUE(flag_inside.empty());

  const uint16_t off = m.cpu.SaveFlags();
  m.cpu.RestoreFlags(off);  // restoring a clear flag delivers nothing
  EXPECT_TRUE(flag_inside.empty());

  m.cpu.Sti();  // setting the flag is a safe point
  ASSERT_EQ(flag_inside.size(), 1u);
  EXPECT_FALSE(flag_inside[0]);             // the handler runs with the flag clear, as after INT
  EXPECT_TRUE(m.cpu.interrupts_enabled());  // and IRET brings it back
  EXPECT_EQ(m.pic.isr(), 0);

  m.pic.SetLine(3, true);
  m.In(0x3F8);  // port reads with the flag set deliver
  EXPECT_EQ(flag_inside.size(), 2u);
  m.pic.SetLine(3, true);
  m.DelayMs(1);
  EXPECT_EQ(flag_inside.size(), 3u);
}

TEST_F(CpuTest, RestoreFlagsWithTheFlagSetDelivers) {
  m.cpu.Cli();
  const uint16_t was_off = m.cpu.SaveFlags();
  m.cpu.Sti();
  const uint16_t was_on = m.cpu.SaveFlags();
  EXPECT_EQ(was_on & Cpu::kInterruptFlag, Cpu::kInterruptFlag);
  EXPECT_EQ(was_off & Cpu::kInterruptFlag, 0);
  m.cpu.Cli();
  m.pic.SetLine(3, true);
  m.cpu.RestoreFlags(was_on);
  EXPECT_EQ(flag_inside.size(), 1u);
}

TEST_F(CpuTest, ChainingReachesThePreviousRoutine) {
  const InterruptRoutine previous = m.cpu.GetVector(0x0B);
  int mine = 0;
  m.cpu.SetVector(0x0B, MakeRoutine([&] {
                    ++mine;
                    (*previous)();
                  }));
  m.pic.SetLine(3, true);
  m.SafePoint();
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(flag_inside.size(), 1u);
  m.cpu.SetVector(0x0B, previous);
  EXPECT_EQ(m.cpu.GetVector(0x0B), previous);
}

TEST_F(CpuTest, AStrayRequestMeetsTheBiosRoutineWhichMasksIt) {
  m.cpu.SetVector(0x0B, nullptr);  // back to the BIOS's routine
  EXPECT_EQ(m.cpu.GetVector(0x0B), m.cpu.BiosRoutine(0x0B));
  m.pic.SetLine(3, true);  // a device nobody serves keeps its line up
  m.SafePoint();
  EXPECT_EQ(m.pic.mask() & 0x08, 0x08);
  EXPECT_EQ(m.pic.isr(), 0);
  EXPECT_EQ(m.pic.mask() & 0x03, 0);  // the other lines stay as they were
}

TEST_F(CpuTest, AHandlerThatLeavesTheLineUpCannotHangTheMachine) {
  int calls = 0;
  m.cpu.SetVector(0x0B, MakeRoutine([&] {
                    ++calls;
                    m.Out(Pic::kCommandPort, Pic::kNonSpecificEoi);
                  }));
  m.pic.SetLine(3, true);
  m.SafePoint();
  EXPECT_EQ(calls, Cpu::kMaxDeliveries);
}

TEST(CpuVectorsTest, SoftwareInterruptRunsTheVectorWithTheFlagClear) {
  Pic pic;
  Cpu cpu(pic);
  bool flag = true;
  cpu.SetVector(0x61, MakeRoutine([&] { flag = cpu.interrupts_enabled(); }));
  cpu.Int(0x61);
  EXPECT_FALSE(flag);
  EXPECT_TRUE(cpu.interrupts_enabled());
  cpu.Int(0x62);  // an unset vector is a bare return
  EXPECT_NE(cpu.BiosRoutine(0x0A), cpu.BiosRoutine(0x62));
}

}  // namespace
}  // namespace vz::pc
