#include "pc/machine.h"

namespace vz::pc {

namespace {
constexpr uint64_t kFrameUs = 16'000;  // about 60 presentations a second while polling
constexpr int kWaitSliceMs = 10;       // a blocked read wakes this often for interrupts
}  // namespace

Machine::Machine(World world) : world_(world) {}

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
  // Interrupt delivery joins here once the bus, the PIC and the CPU are on board.
}

}  // namespace vz::pc
