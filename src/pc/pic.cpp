#include "pc/pic.h"

#include "pc/bus.h"

namespace vz::pc {

namespace {
uint8_t Bit(int irq) {
  return static_cast<uint8_t>(1u << irq);
}
bool ValidIrq(int irq) {
  return irq >= 0 && irq <= 7;
}
}  // namespace

void Pic::Attach(Bus& bus) {
  bus.Claim(
      kCommandPort, [this] { return ReadCommand(); }, [this](uint8_t v) { WriteCommand(v); });
  bus.Claim(
      kMaskPort, [this] { return mask(); }, [this](uint8_t v) { WriteMask(v); });
}

void Pic::SetLine(int irq, bool high) {
  if (!ValidIrq(irq)) return;
  if (high) {
    lines_ = static_cast<uint8_t>(lines_ | Bit(irq));
  } else {
    lines_ = static_cast<uint8_t>(lines_ & ~Bit(irq));
  }
}

bool Pic::line(int irq) const {
  return ValidIrq(irq) && (lines_ & Bit(irq)) != 0;
}

int Pic::Pending() const {
  const uint8_t wanted = static_cast<uint8_t>(lines_ & ~mask_);
  for (int irq = 0; irq < 8; ++irq) {
    if (isr_ & Bit(irq)) return -1;  // this level and all below wait for its end
    if (wanted & Bit(irq)) return irq;
  }
  return -1;
}

int Pic::Acknowledge() {
  const int irq = Pending();
  if (irq >= 0) isr_ = static_cast<uint8_t>(isr_ | Bit(irq));
  return irq;
}

void Pic::WriteCommand(uint8_t value) {
  if (value & 0x10) return;  // an initialisation word
  if (value & 0x08) {        // OCW3
    if (value & 0x02) read_isr_ = (value & 0x01) != 0;
    return;
  }
  switch (value & 0xE0) {
    case 0x20:  // non-specific EOI: the highest-priority level in service
      for (int irq = 0; irq < 8; ++irq) {
        if (isr_ & Bit(irq)) {
          isr_ = static_cast<uint8_t>(isr_ & ~Bit(irq));
          break;
        }
      }
      break;
    case 0x60:  // specific EOI
      isr_ = static_cast<uint8_t>(isr_ & ~Bit(value & 0x07));
      break;
    default:  // rotation commands: fixed priority is kept
      break;
  }
}

}  // namespace vz::pc
