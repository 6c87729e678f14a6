// The MIDI interface driver: the only code that touches the MPU-401 card. It opens and
// closes the card, sends bytes and commands, and takes every incoming byte in its interrupt
// handler, which passes it to the selected byte handler (ignore, store in ReceiveRing, parse).
#pragma once

#include <cstdint>
#include <functional>

#include "midi_driver/input_parser.h"
#include "midi_driver/receive_ring.h"
#include "pc/cpu.h"

namespace vz::pc {
class Machine;
}

namespace vz::midi {

enum class ByteHandler { kIgnore, kBuffer, kParse };

class MidiDriver {
 public:
  static constexpr uint8_t kOutputBusy = 0x40;     // status bit 6: the card cannot take a byte
  static constexpr uint8_t kAllSent = 0x20;        // status bit 5: every byte has left the wire
  static constexpr uint8_t kNothingToRead = 0x80;  // status bit 7: no byte waiting
  static constexpr uint8_t kReset = 0xFF;
  static constexpr uint8_t kVersionRequest = 0xAC;
  static constexpr uint8_t kUartMode = 0x3F;
  static constexpr uint8_t kAcknowledge = 0xFE;

  // The waits on the card are limits on the machine's clock. Each poll that finds the card
  // not ready lets kPollUs pass (an ISA status read takes about a microsecond), so the
  // 65,535 status polls become 65,535 us: two hundred times the 320 us a busy 31,250-baud
  // transmitter needs for a byte, and a dead card still gives up within a fraction of a second.
  static constexpr uint64_t kStatusWaitUs = 65'535;   // output ready, before a byte or command
  static constexpr uint64_t kAckWaitUs = 65'535;      // a command's acknowledgement
  static constexpr uint64_t kVersionWaitUs = 10'000;  // the version byte at open (10,000 polls)
  static constexpr uint32_t kPollUs = 1;

  explicit MidiDriver(pc::Machine& machine);
  // Closes an open card, so the vector never points at a driver that is gone.
  ~MidiDriver();
  MidiDriver(const MidiDriver&) = delete;
  MidiDriver& operator=(const MidiDriver&) = delete;

  // Opens the card at base (data port; status and command at base+1) on irq: resets it,
  // installs the interrupt handler on vector irq+8, unmasks the IRQ and waits for the answer
  // to a version request. Returns 1 when the card is open afterwards, 0 when not (no card,
  // no answer, or an IRQ outside 0-7, which is refused before anything is touched). On an
  // open card it only selects IgnoreIncoming and returns 1.
  int MidiOpen(uint16_t base, int irq);
  // Masks the IRQ, resets the card and puts the saved vector back; on a closed card only
  // clears the open flag. The byte handler and the ring stay as they are.
  void MidiClose();
  // Waits for output ready, then writes the byte: 1 sent, 0 timed out (the byte is lost).
  int SendMidiByte(uint8_t byte);
  // Waits until every byte written has left the card's wire (its transmit buffer holds up to
  // sixteen), so a pause that follows counts from the end of the last byte. 1, or 0 when the
  // card still had bytes after the output wait's limit.
  int WaitMidiSent();
  // Writes a card command and waits for its FEh with interrupts disabled; bytes that come
  // before the FEh go to the byte handler in order. 1 acknowledged, 0 not.
  int SendMidiCommand(uint8_t command);
  // Command FFh, then one discarded read of the data port; the command's result.
  int ResetMidiInterface();
  // The oldest unread byte (0-255), or -1 when the ring is empty.
  int16_t ReadMidiByte();
  // Empties the ring (and its count of dropped bytes).
  void ClearMidiBuffer();

  // Byte handler selectors, each stored with interrupts disabled.
  void IgnoreIncoming() { Select(ByteHandler::kIgnore); }
  void BufferIncoming() { Select(ByteHandler::kBuffer); }
  // Selects the input-message parser of the card's intelligent mode (parser()). No tool of
  // the program selects it.
  void ParseIncoming() { Select(ByteHandler::kParse); }
  // The parser with its flags, counters, recording area and timers.
  InputParser& parser() { return parser_; }

  // Clock-to-host on (95h): the nesting count up, the clock counter cleared, the command
  // sent, then a wait of up to kClockWaitUs for the first tick, whose count is cleared again.
  // The command's result (0 when the card did not acknowledge).
  static constexpr uint8_t kClockToHostOn = 0x95;
  static constexpr uint8_t kClockToHostOff = 0x94;
  static constexpr uint64_t kClockWaitUs = 65'535;
  int ClockOn();
  // Clock-to-host off (94h), the nesting count down; the command's result.
  int ClockOff();

  // Bytes dropped because the ring was full, since the ring was last cleared.
  uint32_t DroppedBytes();

  bool is_open() const { return open_; }
  ByteHandler handler() const { return handler_; }
  uint16_t data_port() const { return data_port_; }
  uint16_t status_port() const { return status_port_; }
  uint16_t command_port() const { return command_port_; }
  uint8_t vector() const { return vector_; }
  uint8_t irq_mask() const { return irq_mask_; }
  const ReceiveRing& ring() const { return ring_; }
  // The interrupt routine the driver installs (its identity on the vector).
  const pc::InterruptRoutine& routine() const { return routine_; }

 private:
  void Select(ByteHandler handler);
  void Deliver(uint8_t byte);  // hands a byte to the current handler
  void OnInterrupt();
  bool WaitOutputReady();
  // Polls the status port until bit is set (or clear), up to kStatusWaitUs; false on time-out.
  bool WaitForStatus(uint8_t bit, bool set);

  pc::Machine& machine_;
  bool open_ = false;
  ByteHandler handler_ = ByteHandler::kIgnore;
  InputParser parser_;
  uint16_t data_port_ = 0;
  uint16_t status_port_ = 0;
  uint16_t command_port_ = 0;
  uint8_t vector_ = 0;
  uint8_t irq_mask_ = 0xFF;
  pc::InterruptRoutine saved_vector_;
  pc::InterruptRoutine routine_;
  ReceiveRing ring_;
};

}  // namespace vz::midi
