#include "midi_driver/midi_driver.h"

#include <utility>

#include "pc/machine.h"
#include "pc/pic.h"

namespace vz::midi {

MidiDriver::MidiDriver(pc::Machine& machine)
    : machine_(machine),
      parser_(&machine.cpu),
      routine_(pc::MakeRoutine([this] { OnInterrupt(); })) {}

MidiDriver::~MidiDriver() {
  MidiClose();
}

void MidiDriver::Select(ByteHandler handler) {
  pc::Cpu& cpu = machine_.cpu;
  const uint16_t flags = cpu.SaveFlags();
  cpu.Cli();
  handler_ = handler;
  cpu.RestoreFlags(flags);
}

int MidiDriver::ClockOn() {
  parser_.AddClockNesting(1);
  parser_.TakeClockCount();
  const int result = SendMidiCommand(kClockToHostOn);
  const uint64_t deadline = machine_.NowUs() + kClockWaitUs;
  while (parser_.PeekClockCount() == 0 && machine_.NowUs() < deadline) machine_.WaitUs(kPollUs);
  parser_.TakeClockCount();
  return result;
}

int MidiDriver::ClockOff() {
  const int result = SendMidiCommand(kClockToHostOff);
  parser_.AddClockNesting(-1);
  return result;
}

void MidiDriver::Deliver(uint8_t byte) {
  switch (handler_) {
    case ByteHandler::kIgnore:
      break;
    case ByteHandler::kBuffer:
      ring_.Store(byte);
      break;
    case ByteHandler::kParse:
      parser_.Parse(byte);
      break;
  }
}

void MidiDriver::OnInterrupt() {
  // Another device on the same line: this card has nothing, so the previous owner of the
  // vector serves it (and ends the interrupt).
  if (machine_.In(status_port_) & kNothingToRead) {
    if (saved_vector_) (*saved_vector_)();
    return;
  }
  Deliver(machine_.In(data_port_));
  machine_.Out(pc::Pic::kCommandPort, pc::Pic::kNonSpecificEoi);
}

bool MidiDriver::WaitOutputReady() { return WaitForStatus(kOutputBusy, false); }

bool MidiDriver::WaitForStatus(uint8_t bit, bool set) {
  const uint64_t deadline = machine_.NowUs() + kStatusWaitUs;
  for (;;) {
    // The clock is read before the card: a program kept off the host's processor past the
    // limit still finds a card that got ready meanwhile, instead of losing the byte.
    const bool expired = machine_.NowUs() >= deadline;
    if (((machine_.In(status_port_) & bit) != 0) == set) return true;
    if (expired) return false;
    machine_.WaitUs(kPollUs);
  }
}

int MidiDriver::SendMidiByte(uint8_t byte) {
  if (!WaitOutputReady()) return 0;
  machine_.Out(data_port_, byte);
  return 1;
}

int MidiDriver::WaitMidiSent() { return WaitForStatus(kAllSent, true) ? 1 : 0; }

int MidiDriver::SendMidiCommand(uint8_t command) {
  pc::Cpu& cpu = machine_.cpu;
  const uint16_t flags = cpu.SaveFlags();
  if (!WaitOutputReady()) {
    cpu.RestoreFlags(flags);
    return 0;
  }
  // Interrupts stay off until the acknowledgement, so the interrupt handler cannot swallow
  // it; bytes that come first are handed on here, exactly as the handler would.
  cpu.Cli();
  machine_.Out(command_port_, command);
  int result = 0;
  const uint64_t deadline = machine_.NowUs() + kAckWaitUs;
  for (;;) {
    const bool expired = machine_.NowUs() >= deadline;  // before the card, as above
    if ((machine_.In(status_port_) & kNothingToRead) == 0) {
      const uint8_t byte = machine_.In(data_port_);
      if (byte == kAcknowledge) {
        result = 1;
        break;
      }
      Deliver(byte);
      if (expired) break;
      continue;
    }
    if (expired) break;
    machine_.WaitUs(kPollUs);
  }
  cpu.RestoreFlags(flags);
  return result;
}

int MidiDriver::ResetMidiInterface() {
  const int result = SendMidiCommand(kReset);
  machine_.In(data_port_);  // read once more, the value is of no use
  return result;
}

int16_t MidiDriver::ReadMidiByte() {
  // The emptiness test needs no protection: the interrupt handler only adds bytes.
  if (ring_.empty()) return -1;
  pc::Cpu& cpu = machine_.cpu;
  const uint16_t flags = cpu.SaveFlags();
  cpu.Cli();
  const uint8_t byte = ring_.Take();
  cpu.RestoreFlags(flags);
  return byte;
}

void MidiDriver::ClearMidiBuffer() {
  pc::Cpu& cpu = machine_.cpu;
  const uint16_t flags = cpu.SaveFlags();
  cpu.Cli();
  ring_.Clear();
  cpu.RestoreFlags(flags);
}

uint32_t MidiDriver::DroppedBytes() {
  pc::Cpu& cpu = machine_.cpu;
  const uint16_t flags = cpu.SaveFlags();
  cpu.Cli();
  const uint32_t dropped = ring_.dropped();
  cpu.RestoreFlags(flags);
  return dropped;
}

int MidiDriver::MidiOpen(uint16_t base, int irq) {
  if (open_) {
    IgnoreIncoming();
    return 1;
  }
  // Only the master controller's IRQ 0-7 are served: for another number the vector and
  // mask arithmetic would reach an unrelated vector and no mask bit at all.
  if (irq < 0 || irq > 7) return 0;

  data_port_ = base;
  status_port_ = static_cast<uint16_t>(base + 1);
  command_port_ = status_port_;
  vector_ = static_cast<uint8_t>(pc::Cpu::kIrqVectorBase + irq);
  irq_mask_ = static_cast<uint8_t>(~(1u << irq));

  ClearMidiBuffer();
  ResetMidiInterface();

  saved_vector_ = machine_.cpu.GetVector(vector_);
  machine_.cpu.SetVector(vector_, routine_);
  machine_.Out(pc::Pic::kMaskPort,
               static_cast<uint8_t>(machine_.In(pc::Pic::kMaskPort) & irq_mask_));

  open_ = true;
  BufferIncoming();
  SendMidiCommand(kVersionRequest);

  // The version byte: the first ring read whose low byte is not FFh (an empty ring reads
  // -1, so a received FFh counts as nothing too, and is consumed).
  bool answered = false;
  const uint64_t deadline = machine_.NowUs() + kVersionWaitUs;
  for (;;) {
    const int16_t got = ReadMidiByte();
    if ((static_cast<uint16_t>(got) & 0xFF) != 0xFF) {
      answered = true;
      break;
    }
    if (machine_.NowUs() >= deadline) break;
    machine_.WaitUs(kPollUs);  // a safe point: the byte comes by interrupt
  }
  if (!answered) MidiClose();

  IgnoreIncoming();
  return open_ ? 1 : 0;
}

void MidiDriver::MidiClose() {
  if (open_) {
    machine_.Out(pc::Pic::kMaskPort,
                 static_cast<uint8_t>(machine_.In(pc::Pic::kMaskPort) | ~irq_mask_));
    SendMidiCommand(kReset);
    machine_.cpu.SetVector(vector_, saved_vector_);
    saved_vector_.reset();
  }
  open_ = false;
}

}  // namespace vz::midi
