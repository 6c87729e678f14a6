// The processor as the program sees it: the interrupt flag (cli, sti, pushf/popf), the
// interrupt vector table, and the delivery of hardware interrupts at the safe points.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace vz::pc {

class Pic;

// An interrupt routine. Its identity is the pointer, as a vector's address is on the real
// machine: a driver keeps the routine it replaced and later puts that same one back.
using InterruptRoutine = std::shared_ptr<const std::function<void()>>;
InterruptRoutine MakeRoutine(std::function<void()> body);

class Cpu {
 public:
  static constexpr uint16_t kInterruptFlag = 0x0200;  // IF in the flags word
  static constexpr uint8_t kIrqVectorBase = 0x08;     // IRQ n of the master runs vector 08h+n
  // Deliveries in one safe point at most, so a device that keeps its line up after its
  // interrupt was ended cannot keep the program from running.
  static constexpr int kMaxDeliveries = 1024;

  explicit Cpu(Pic& pic);
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  bool interrupts_enabled() const { return if_; }
  void Cli() { if_ = false; }
  void Sti();  // a safe point once the flag is set
  uint16_t SaveFlags() const { return if_ ? kInterruptFlag : 0; }
  void RestoreFlags(uint16_t flags);  // a safe point when it sets the flag

  // The vector table. Every vector starts with the BIOS's routine: for 08h-0Fh the
  // unexpected-interrupt routine, which masks the line in service and ends the interrupt
  // (so a stray request cannot hang the machine); for the others a bare return.
  InterruptRoutine GetVector(uint8_t vector) const { return vectors_[vector]; }
  void SetVector(uint8_t vector, InterruptRoutine routine);  // null puts the BIOS's back
  InterruptRoutine BiosRoutine(uint8_t vector) const;

  // A software interrupt: the routine runs with the flag clear, then the flags come back.
  void Int(uint8_t vector);

  // Takes every pending, unmasked IRQ from the controller while the flag is set: clears the
  // flag as INT does, runs vector 08h+irq, and restores the flag as IRET does. Returns how
  // many were delivered.
  int DeliverPending();

  // What Sti and RestoreFlags run: the machine's safe point (devices first, then delivery).
  // Without one they deliver directly.
  void SetSafePoint(std::function<void()> safe_point) { safe_point_ = std::move(safe_point); }

 private:
  void SafePoint();

  Pic& pic_;
  bool if_ = true;
  InterruptRoutine iret_;
  InterruptRoutine unexpected_irq_;
  std::array<InterruptRoutine, 256> vectors_;
  std::function<void()> safe_point_;
};

}  // namespace vz::pc
