// Reads the terminal with poll(): a lone Esc is settled once its timeout passes, keys wait
// in order while the BIOS buffer is full, mouse reports follow the mouse driver's presence.
#include "host/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/keyboard.h"
#include "pc/mouse.h"

namespace vz::host {

namespace {
// Pointer motion (1003) in the SGR form (1006): both buttons' releases and cells past 223.
constexpr std::string_view kMouseOn = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1003l\x1b[?1006l";
// Keys typed far ahead of a program that does not read them are dropped beyond this (about
// 2 MB): a paste of 64 KiB and the key typed after it still fit while the program catches up.
constexpr size_t kMaxBacklog = 128 * 1024;
}  // namespace

TerminalInput::TerminalInput(int input_fd, pc::Clock& clock, RawWriter write_raw,
                             uint64_t esc_timeout_us)
    : fd_(input_fd), clock_(clock), write_raw_(std::move(write_raw)), decoder_(esc_timeout_us) {}

void TerminalInput::FollowMouseDriver(bool present) {
  if (present == mouse_reports_) return;
  mouse_reports_ = present;
  if (write_raw_) write_raw_(present ? kMouseOn : kMouseOff);
}

// Reads everything the terminal has sent so far, without waiting.
bool TerminalInput::ReadAvailable(uint64_t now_us) {
  bool any = false;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) throw TerminalClosed();
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), now_us, decoded_);
    any = true;
  }
  decoder_.Tick(now_us, decoded_);
  for (const InputEvent& e : decoded_) {
    if (backlog_.size() < kMaxBacklog) {
      backlog_.push_back(e);
      backlog_keys_ += e.kind == InputEvent::Kind::kKey;
    }
  }
  decoded_.clear();
  return any;
}

// Hands events over in order; a key the full buffer cannot take holds back the rest.
bool TerminalInput::Deliver(pc::Keyboard& keyboard, pc::Mouse& mouse) {
  bool delivered = false;
  while (!backlog_.empty()) {
    const InputEvent& e = backlog_.front();
    if (e.kind == InputEvent::Kind::kKey) {
      if (!keyboard.Push(e.key)) break;
      --backlog_keys_;
    } else {
      mouse.MoveTo(e.row, e.col);
      if (e.buttons != mouse.buttons()) mouse.SetButtons(e.buttons);
    }
    backlog_.pop_front();
    delivered = true;
  }
  keyboard.SetWaitingBehind(backlog_keys_);
  return delivered;
}

void TerminalInput::Pump(pc::Keyboard& keyboard, pc::Mouse& mouse, int wait_ms) {
  FollowMouseDriver(mouse.present());
  int remaining_ms = std::max(wait_ms, 0);
  for (;;) {
    const uint64_t now = clock_.NowUs();
    ReadAvailable(now);
    if (Deliver(keyboard, mouse) || !backlog_.empty() || remaining_ms <= 0) return;
    // Sleep until input comes, the wait is over, or a held-back Esc must be settled.
    int timeout_ms = remaining_ms;
    if (const auto deadline = decoder_.Deadline()) {
      const uint64_t left_us = *deadline > now ? *deadline - now : 0;
      timeout_ms = std::clamp(static_cast<int>((left_us + 999) / 1000), 1, timeout_ms);
    }
    pollfd p[2] = {{fd_, POLLIN, 0}, {bell_ ? bell_->bell_fd() : -1, POLLIN, 0}};
    const int ready = poll(p, bell_ && bell_->bell_fd() >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno != EINTR) throw TerminalClosed();
    if (ready > 0 && (p[1].revents & POLLIN)) {
      bell_->DrainBell();  // MIDI came: the program looks at it now
      ReadAvailable(clock_.NowUs());
      Deliver(keyboard, mouse);
      return;
    }
    const auto elapsed_ms = static_cast<int>((clock_.NowUs() - now) / 1000);
    remaining_ms -= ready == 0 ? std::max(elapsed_ms, timeout_ms) : elapsed_ms;
  }
}

}  // namespace vz::host
