#include "pc/machine.h"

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
    // Wake at least every millisecond so arriving MIDI is taken in time.
    world_.clock->WaitUntilUs(now + 1000 < end ? now + 1000 : end);
  }
  SafePoint();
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
  for (size_t i = 0; i < safe_point_hooks_.size(); ++i) safe_point_hooks_[i].second();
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
  world_.clock->WaitUntilUs(NowUs() + us);
  SafePoint();
}

int Machine::AddSafePointHook(std::function<void()> hook) {
  safe_point_hooks_.emplace_back(next_hook_, std::move(hook));
  return next_hook_++;
}

void Machine::RemoveSafePointHook(int handle) {
  std::erase_if(safe_point_hooks_, [handle](const auto& hook) { return hook.first == handle; });
}

}  // namespace vz::pc
