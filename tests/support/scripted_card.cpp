#include "support/scripted_card.h"

namespace vz::test {

ScriptedCard::ScriptedCard(pc::Machine& machine, uint16_t base, int irq)
    : machine_(machine), base_(base), irq_(irq) {
  machine_.bus.Claim(
      base_, [this] { return ReadData(); }, [this](uint8_t v) { data_written.push_back(v); });
  machine_.bus.Claim(
      static_cast<uint16_t>(base_ + 1), [this] { return Status(); },
      [this](uint8_t v) { Command(v); });
}

ScriptedCard::~ScriptedCard() {
  machine_.bus.Release(base_);
  machine_.bus.Release(static_cast<uint16_t>(base_ + 1));
  machine_.pic.SetLine(irq_, false);
}

uint8_t ScriptedCard::Status() {
  if (!stalled_reads.empty()) {
    const StalledRead read = stalled_reads.front();
    stalled_reads.pop_front();
    machine_.world().clock->WaitUntilUs(machine_.NowUs() + read.stall_us);
    return read.status;
  }
  uint8_t status = 0x3F;
  if (!output_ready) status |= 0x40;
  if (fifo.empty()) status |= 0x80;
  return status;
}

uint8_t ScriptedCard::ReadData() {
  ++data_reads;
  if (fifo.empty()) return 0xFF;
  const uint8_t byte = fifo.front();
  fifo.pop_front();
  UpdateLine();
  return byte;
}

void ScriptedCard::Command(uint8_t command) {
  commands.push_back(command);
  fifo.insert(fifo.end(), before_ack.begin(), before_ack.end());
  before_ack.clear();
  if (acknowledge) fifo.push_back(0xFE);
  if (command == 0xAC) fifo.insert(fifo.end(), version.begin(), version.end());
  UpdateLine();
}

void ScriptedCard::Receive(const std::vector<uint8_t>& bytes) {
  fifo.insert(fifo.end(), bytes.begin(), bytes.end());
  UpdateLine();
}

void ScriptedCard::HoldLine(bool high) {
  held_ = high;
  UpdateLine();
}

void ScriptedCard::UpdateLine() {
  machine_.pic.SetLine(irq_, held_ || !fifo.empty());
}

}  // namespace vz::test
