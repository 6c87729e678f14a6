// Keys and mouse from the real terminal: bytes read from its input, decoded, and handed to
// the emulated PC's BIOS keyboard buffer and mouse driver.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/key_decoder.h"
#include "host/real_clock.h"
#include "pc/world.h"

namespace vz::host {

// The terminal's input ended (hung up or closed): there is no user left to wait for.
struct TerminalClosed : std::runtime_error {
  TerminalClosed() : std::runtime_error("the terminal's input was closed") {}
};

class TerminalInput : public pc::InputSource {
 public:
  using RawWriter = std::function<void(std::string_view bytes)>;

  // Reads input_fd (the terminal session's input_fd()); write_raw sends mode switches to
  // the terminal (the session's WriteRaw, which switches them off again on restore).
  TerminalInput(int input_fd, pc::Clock& clock, RawWriter write_raw,
                uint64_t esc_timeout_us = KeyDecoder::kDefaultEscTimeoutUs);

  void Pump(pc::Keyboard& keyboard, pc::Mouse& mouse, int wait_ms) override;

  // A wait for keys also ends when the clock's bell rings (MIDI bytes arrived), so a tool
  // that waits for a key or a byte sleeps until either comes.
  void WakeOnBell(RealClock* clock) { bell_ = clock; }

  // Events decoded but not yet taken because the BIOS buffer was full.
  size_t backlog() const { return backlog_.size(); }

 private:
  void FollowMouseDriver(bool present);
  bool ReadAvailable(uint64_t now_us);
  bool Deliver(pc::Keyboard& keyboard, pc::Mouse& mouse);

  int fd_;
  pc::Clock& clock_;
  RawWriter write_raw_;
  KeyDecoder decoder_;
  std::deque<InputEvent> backlog_;
  size_t backlog_keys_ = 0;  // the keys among backlog_'s events
  std::vector<InputEvent> decoded_;
  bool mouse_reports_ = false;
  RealClock* bell_ = nullptr;
};

}  // namespace vz::host
