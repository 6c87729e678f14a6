#include "pc/cpu.h"

#include <utility>

#include "pc/pic.h"

namespace vz::pc {

InterruptRoutine MakeRoutine(std::function<void()> body) {
  return std::make_shared<const std::function<void()>>(std::move(body));
}

Cpu::Cpu(Pic& pic) : pic_(pic) {
  iret_ = MakeRoutine([] {});
  unexpected_irq_ = MakeRoutine([this] {
    // Which line is in service: the highest-priority bit of the in-service register.
    const uint8_t isr = pic_.isr();
    for (int irq = 0; irq < 8; ++irq) {
      if (isr & (1u << irq)) {
        pic_.WriteMask(static_cast<uint8_t>(pic_.mask() | (1u << irq)));
        break;
      }
    }
    pic_.WriteCommand(Pic::kNonSpecificEoi);
  });
  for (int v = 0; v < 256; ++v)
    vectors_[static_cast<size_t>(v)] = BiosRoutine(static_cast<uint8_t>(v));
}

InterruptRoutine Cpu::BiosRoutine(uint8_t vector) const {
  return vector >= kIrqVectorBase && vector < kIrqVectorBase + 8 ? unexpected_irq_ : iret_;
}

void Cpu::SetVector(uint8_t vector, InterruptRoutine routine) {
  vectors_[vector] = routine ? std::move(routine) : BiosRoutine(vector);
}

void Cpu::Sti() {
  if_ = true;
  SafePoint();
}

void Cpu::RestoreFlags(uint16_t flags) {
  if_ = (flags & kInterruptFlag) != 0;
  if (if_) SafePoint();
}

void Cpu::SafePoint() {
  if (safe_point_) {
    safe_point_();
  } else {
    DeliverPending();
  }
}

void Cpu::Int(uint8_t vector) {
  const bool saved = if_;
  if_ = false;
  // Held by value: the routine may replace its own vector while it runs.
  const InterruptRoutine routine = vectors_[vector];
  (*routine)();
  if_ = saved;
}

int Cpu::DeliverPending() {
  int delivered = 0;
  while (if_ && delivered < kMaxDeliveries) {
    const int irq = pic_.Acknowledge();
    if (irq < 0) break;
    Int(static_cast<uint8_t>(kIrqVectorBase + irq));
    ++delivered;
  }
  return delivered;
}

}  // namespace vz::pc
