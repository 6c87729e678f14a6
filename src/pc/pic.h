// The master 8259 interrupt controller: eight request lines held by devices, the mask
// register at port 21h, the in-service register and end-of-interrupt at port 20h.
#pragma once

#include <cstdint>

namespace vz::pc {

class Bus;

class Pic {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kMaskPort = 0x21;
  static constexpr uint8_t kNonSpecificEoi = 0x20;
  // As the BIOS leaves it: timer and keyboard open, every other line masked until a driver
  // unmasks its own.
  static constexpr uint8_t kStartMask = 0xFC;

  // Puts the two ports on the bus (the machine does this once).
  void Attach(Bus& bus);

  // Request lines are level-triggered: a device holds its line up while it wants service
  // (the MIDI card while its receive FIFO holds bytes).
  void SetLine(int irq, bool high);
  bool line(int irq) const;

  // The IRQ the controller presents to the CPU: requested, unmasked and of higher priority
  // than every IRQ in service (IRQ 0 is the highest); -1 when there is none.
  int Pending() const;
  // The CPU's acknowledge cycle: marks the presented IRQ in service and returns it, or -1.
  int Acknowledge();

  // Port 20h. Writes: 20h ends the highest-priority interrupt in service, 60h+n ends IRQ n;
  // OCW3 0Ah/0Bh selects whether reads return the request or the in-service register.
  // Initialisation words are not honoured: the BIOS has set the controller up for good.
  void WriteCommand(uint8_t value);
  uint8_t ReadCommand() const { return read_isr_ ? isr_ : irr(); }

  // Port 21h: a set bit masks that IRQ.
  void WriteMask(uint8_t value) { mask_ = value; }
  uint8_t mask() const { return mask_; }

  uint8_t irr() const { return lines_; }
  uint8_t isr() const { return isr_; }

 private:
  uint8_t lines_ = 0;
  uint8_t mask_ = kStartMask;
  uint8_t isr_ = 0;
  bool read_isr_ = false;
};

}  // namespace vz::pc
