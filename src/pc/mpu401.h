// The MPU-401 MIDI card: a data port at its base address, the status and command port at
// base+1, an IRQ line held up while its receive FIFO has bytes, a 31,250-baud transmitter,
// and UART mode, connected to a MIDI link of the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace vz::pc {

class Machine;
class MidiLink;

class Mpu401 {
 public:
  static constexpr uint16_t kDefaultBase = 0x330;
  static constexpr int kDefaultIrq = 2;

  // Status port bits: a set bit 6 means the card cannot take a byte now (its transmit buffer
  // is full); a clear bit 7 means a byte is waiting at the data port; a set bit 5 means
  // every byte written has left the wire. The other bits read as ones.
  static constexpr uint8_t kOutputBusy = 0x40;
  static constexpr uint8_t kNothingToRead = 0x80;
  static constexpr uint8_t kAllSent = 0x20;

  static constexpr uint8_t kReset = 0xFF;
  static constexpr uint8_t kVersionRequest = 0xAC;
  static constexpr uint8_t kUartMode = 0x3F;
  static constexpr uint8_t kAcknowledge = 0xFE;
  static constexpr uint8_t kVersion = 0x15;
  // Clock-to-host: on 95h the card sends FDh to the computer at its tick rate until 94h, a
  // reset or UART mode. At its start tempo of 100 beats a minute and 24 ticks to the beat it
  // sends one FDh every 25 ms.
  static constexpr uint8_t kClockToHostOn = 0x95;
  static constexpr uint8_t kClockToHostOff = 0x94;
  static constexpr uint8_t kClockToHost = 0xFD;
  static constexpr uint64_t kClockTickUs = 25'000;

  // A MIDI byte is ten bits at 31,250 baud.
  static constexpr uint64_t kByteUs = 320;
  // Transmit buffer of the card: bytes written while the wire is busy wait here and follow
  // each other without a gap, so the wire stays full while the program sleeps between looks.
  static constexpr size_t kTransmitBytes = 16;
  // Receive FIFO of the card. While it is full the card takes nothing more from the link,
  // which holds the rest: no byte is lost between the link and the program.
  static constexpr size_t kFifoBytes = 16;

  // Puts the card on the machine's bus at base and base+1 with its line on irq (0-7), as its
  // jumpers say. link may be null (a card with nothing plugged in). Throws
  // std::invalid_argument for an IRQ outside 0-7 or ports another device holds.
  Mpu401(Machine& machine, MidiLink* link, uint16_t base = kDefaultBase, int irq = kDefaultIrq);
  ~Mpu401();
  Mpu401(const Mpu401&) = delete;
  Mpu401& operator=(const Mpu401&) = delete;

  uint16_t base() const { return base_; }
  int irq() const { return irq_; }
  bool uart_mode() const { return uart_; }
  bool clock_to_host() const { return clock_to_host_; }
  size_t fifo_bytes() const { return fifo_.size(); }
  // Data bytes written while the transmit buffer was full: a real card loses them.
  uint64_t overruns() const { return overruns_; }
  // The earliest machine time at which the card needs a look: its transmit buffer is half
  // empty, the wire may bring the next byte, a clock tick is due. Machine::kNoEvent when only the
  // program or the link can change it.
  uint64_t NextEventUs() const;

  // Port handlers (the bus calls these; tests may too).
  uint8_t ReadStatus();
  uint8_t ReadData();
  void WriteCommand(uint8_t command);
  void WriteData(uint8_t byte);

  // Catches up with the link: arrived bytes come in at no more than the wire's rate.
  // Runs at every safe point of the machine.
  void Poll();

 private:
  void Push(uint8_t byte);
  void SendClockTicks(uint64_t now);
  bool TransmitFull(uint64_t now) const;
  void UpdateLine();

  Machine& machine_;
  MidiLink* link_;
  uint16_t base_;
  int irq_;
  int hook_ = 0;

  bool uart_ = false;
  bool clock_to_host_ = false;
  uint64_t next_tick_us_ = 0;
  std::deque<uint8_t> fifo_;
  uint8_t last_read_ = 0xFF;

  // The transmitter: the last byte written is done on the wire at wire_free_us_. Each byte
  // goes to the link as it is written, with the moment its start bit goes onto the wire.
  uint64_t wire_free_us_ = 0;
  uint64_t overruns_ = 0;

  uint64_t rx_next_us_ = 0;  // the wire cannot bring the next byte before this
  bool rx_due_ = false;      // the link may hold more bytes, to be taken at rx_next_us_
};

}  // namespace vz::pc
