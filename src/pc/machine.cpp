#include "pc/machine.h"

#include <algorithm>
#include <utility>

namespace vz::pc {

namespace {
constexpr uint64_t kFrameUs = 16'000;  // about 60 presentations a second while polling
constexpr int kWaitSliceMs = 10;       // a blocked read wakes this often for interrupts
}  // namespace

Machine::Machine(World world) : world_(world) {
  pic.Attach(bus);
  cpu.SetSafePoint([this] { SafePoint(); });
}

void Machine::Pump(int wait_ms) { world_.input->Pump(keyboard, mouse, wait_ms); }

bool Machine::KeyWaiting() {
  SafePoint();
  Pump(0);
  PresentIfDue();
  return !keyboard.Empty();
}

bool Machine::PressWaiting() {
  SafePoint();
  Pump(0);
  PresentIfDue();
  return mouse.PressWaiting();
}

void Machine::WaitForInput(int wait_ms) {
  SafePoint();
  Present();
  // A device due sooner (the wire brings the next byte of a burst) shortens the wait.
  const uint64_t next = NextEventUs();
  if (next != kNoEvent) {
    const uint64_t now = NowUs();
    const uint64_t due_ms = next > now ? (next - now + 999) / 1000 : 0;
    if (due_ms < static_cast<uint64_t>(wait_ms)) wait_ms = static_cast<int>(due_ms > 0 ? due_ms : 1);
  }
  Pump(wait_ms);
}

uint16_t Machine::ReadKey() {
  for (;;) {
    SafePoint();
    Pump(0);
    if (!keyboard.Empty()) return keyboard.Pop();
    Present();
    Pump(kWaitSliceMs);
    if (!keyboard.Empty()) return keyboard.Pop();
  }
}

void Machine::DelayMs(uint32_t ms) {
  Present();
  const uint64_t end = NowUs() + uint64_t{ms} * 1000;
  for (;;) {
    SafePoint();
    const uint64_t now = NowUs();
    if (now >= end) break;
    // Wake at least every millisecond so arriving MIDI is taken in time, and when a device
    // is due (a byte the card holds goes onto the wire when the one before it is out).
    Idle(now, std::min(now + 1000, end), end);
  }
  SafePoint();
}

void Machine::Idle(uint64_t now, uint64_t step_us, uint64_t limit_us) {
  // The slice only lengthens a short step; a device event or the limit may cut it.
  const uint64_t wake = std::min({NextEventUs(), std::max(step_us, now + kIdleSliceUs), limit_us});
  world_.clock->Idle(step_us, wake);
}

uint64_t Machine::NextEventUs() const {
  uint64_t next = kNoEvent;
  for (const Hook& hook : safe_point_hooks_) {
    if (hook.next_event_us) next = std::min(next, hook.next_event_us());
  }
  return next;
}

void Machine::Sound(unsigned freq_hz) { world_.tones->Tone(NowUs(), freq_hz); }
void Machine::NoSound() { world_.tones->Tone(NowUs(), 0); }

void Machine::Present() {
  world_.display->Present(video, mouse);
  last_present_us_ = NowUs();
  presented_once_ = true;
}

void Machine::PresentIfDue() {
  if (!presented_once_ || NowUs() - last_present_us_ >= kFrameUs) Present();
}

void Machine::SafePoint() {
  // Devices catch up with the world first (a byte may have arrived), then the processor
  // takes what they request. A hook must not add or remove hooks while it runs.
  for (size_t i = 0; i < safe_point_hooks_.size(); ++i) safe_point_hooks_[i].run();
  cpu.DeliverPending();
}

uint8_t Machine::In(uint16_t port) {
  SafePoint();
  return bus.In(port);
}

void Machine::Out(uint16_t port, uint8_t value) {
  SafePoint();
  bus.Out(port, value);
  SafePoint();
}

void Machine::WaitUs(uint32_t us) {
  const uint64_t now = NowUs();
  Idle(now, now + us, kNoEvent);
  SafePoint();
}

int Machine::AddSafePointHook(std::function<void()> hook,
                              std::function<uint64_t()> next_event_us) {
  safe_point_hooks_.push_back({next_hook_, std::move(hook), std::move(next_event_us)});
  return next_hook_++;
}

void Machine::RemoveSafePointHook(int handle) {
  std::erase_if(safe_point_hooks_, [handle](const Hook& hook) { return hook.handle == handle; });
}

}  // namespace vz::pc
