#include "pc/mpu401.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "pc/machine.h"
#include "pc/midi_link.h"

namespace vz::pc {

Mpu401::Mpu401(Machine& machine, MidiLink* link, uint16_t base, int irq)
    : machine_(machine), link_(link), base_(base), irq_(irq) {
  if (irq < 0 || irq > 7) {
    throw std::invalid_argument("MIDI card IRQ " + std::to_string(irq) + " is not 0 to 7");
  }
  const uint16_t status_port = static_cast<uint16_t>(base + 1);
  if (!machine_.bus.Claim(
          base_, [this] { return ReadData(); }, [this](uint8_t v) { WriteData(v); })) {
    throw std::invalid_argument("MIDI card ports already in use");
  }
  if (!machine_.bus.Claim(
          status_port, [this] { return ReadStatus(); }, [this](uint8_t v) { WriteCommand(v); })) {
    machine_.bus.Release(base_);
    throw std::invalid_argument("MIDI card ports already in use");
  }
  rx_next_us_ = machine_.NowUs();
  hook_ = machine_.AddSafePointHook([this] { Poll(); }, [this] { return NextEventUs(); });
  machine_.midi_link.Plug(link_);
  if (link_) link_->SetArrivalBell(machine_.world().bell);
}

Mpu401::~Mpu401() {
  if (link_) link_->SetArrivalBell(nullptr);
  machine_.midi_link.Plug(nullptr);
  machine_.RemoveSafePointHook(hook_);
  machine_.bus.Release(base_);
  machine_.bus.Release(static_cast<uint16_t>(base_ + 1));
  machine_.pic.SetLine(irq_, false);
}

void Mpu401::Push(uint8_t byte) {
  fifo_.push_back(byte);
  UpdateLine();
}

void Mpu401::UpdateLine() {
  machine_.pic.SetLine(irq_, !fifo_.empty());
}

void Mpu401::SendClockTicks(uint64_t now) {
  while (now >= next_tick_us_) {
    // A tick the computer has not taken while the FIFO is full is not made up for later.
    if (fifo_.size() < kFifoBytes) Push(kClockToHost);
    next_tick_us_ += kClockTickUs;
  }
}

uint64_t Mpu401::NextEventUs() const {
  // Only what is still ahead: an event in the past would keep a sleeping machine awake.
  const uint64_t now = machine_.NowUs();
  uint64_t next = Machine::kNoEvent;
  // A sending program is woken when half the transmit buffer has gone, not for every byte:
  // the other half keeps the wire full meanwhile. With less left, when the last byte is out.
  const uint64_t half_us = kTransmitBytes / 2 * kByteUs;
  if (wire_free_us_ > now) next = wire_free_us_ > now + half_us ? wire_free_us_ - half_us : wire_free_us_;
  if (clock_to_host_ && next_tick_us_ < next) next = next_tick_us_;
  if (rx_due_ && rx_next_us_ < next) next = rx_next_us_;
  return next;
}

bool Mpu401::TransmitFull(uint64_t now) const {
  // The buffer's bytes and the one on the wire: more than that much wire time still ahead.
  return wire_free_us_ > now + kTransmitBytes * kByteUs;
}

void Mpu401::Poll() {
  const uint64_t now = machine_.NowUs();
  if (clock_to_host_) SendClockTicks(now);
  rx_due_ = false;
  if (!link_) return;
  if (!uart_) {
    // Outside UART mode the card passes no MIDI input: what arrives on the wire is lost.
    uint8_t discard[64];
    while (link_->Receive(discard, sizeof discard) > 0) {
    }
    rx_next_us_ = now;
    return;
  }
  // The wire brings one byte per 320 us; a link that hands over a burst at once (a JACK
  // period, say) is taken at that rate, so the program sees the timing a DIN port gives.
  while (fifo_.size() < kFifoBytes) {
    if (now < rx_next_us_) {
      rx_due_ = true;  // more may be waiting in the link: look again when the wire allows
      break;
    }
    uint8_t byte = 0;
    if (link_->Receive(&byte, 1) == 0) {
      rx_next_us_ = now;  // an idle wire saves up no bytes
      break;
    }
    Push(byte);
    rx_next_us_ += kByteUs;
  }
}

uint8_t Mpu401::ReadStatus() {
  Poll();
  const uint64_t now = machine_.NowUs();
  uint8_t status = 0x1F;
  if (TransmitFull(now)) status |= kOutputBusy;
  if (wire_free_us_ <= now) status |= kAllSent;
  if (fifo_.empty()) status |= kNothingToRead;
  return status;
}

uint8_t Mpu401::ReadData() {
  if (!fifo_.empty()) {
    last_read_ = fifo_.front();
    fifo_.pop_front();
    UpdateLine();
  }
  return last_read_;  // an empty FIFO reads the data latch again
}

void Mpu401::WriteCommand(uint8_t command) {
  Poll();
  // A reset ends what the program was sending (every tool resets the card as it ends).
  if (command == kReset && link_) link_->Settle();
  if (uart_) {
    // In UART mode the card knows one command: reset, which it carries out without an
    // acknowledgement. Everything else is ignored.
    if (command == kReset) {
      uart_ = false;
      clock_to_host_ = false;
      fifo_.clear();
      UpdateLine();
    }
    return;
  }
  switch (command) {
    case kReset:
      clock_to_host_ = false;
      fifo_.clear();
      Push(kAcknowledge);
      break;
    case kClockToHostOn:
      Push(kAcknowledge);
      if (!clock_to_host_) next_tick_us_ = machine_.NowUs() + kClockTickUs;
      clock_to_host_ = true;
      break;
    case kClockToHostOff:
      clock_to_host_ = false;
      Push(kAcknowledge);
      break;
    case kUartMode:
      clock_to_host_ = false;
      uart_ = true;
      fifo_.clear();
      rx_next_us_ = machine_.NowUs();
      Push(kAcknowledge);
      break;
    case kVersionRequest:
      Push(kAcknowledge);
      Push(kVersion);
      break;
    default:  // the intelligent mode's other commands: acknowledged, not carried out
      Push(kAcknowledge);
      break;
  }
}

void Mpu401::WriteData(uint8_t byte) {
  Poll();
  // Outside UART mode a data byte only answers a command that asked for one; none does here.
  if (!uart_) return;
  const uint64_t now = machine_.NowUs();
  if (TransmitFull(now)) {
    ++overruns_;
    return;
  }
  // A byte starts on the wire as the one before it ends, or now on an idle wire, so the
  // program cannot send faster than a DIN port carries. It goes to the link at once with
  // that moment, so a link that times its messages keeps the wire's spacing while the
  // program sleeps.
  const uint64_t start = std::max(now, wire_free_us_);
  wire_free_us_ = start + kByteUs;
  if (link_) link_->SendAhead(byte, start - now);
}

}  // namespace vz::pc
