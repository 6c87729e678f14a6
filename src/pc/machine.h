// The emulated PC the program runs on: its devices, and the BIOS services that are also
// the program's safe points (where pending interrupts are delivered and the screen presented).
#pragma once

#include <cstdint>

#include "pc/keyboard.h"
#include "pc/lpt.h"
#include "pc/mouse.h"
#include "pc/video.h"
#include "pc/world.h"

namespace vz::pc {

class Machine {
 public:
  explicit Machine(World world);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Video video;
  Keyboard keyboard;
  Mouse mouse;
  Lpt lpt;  // LPT1; main connects the host printer

  // BIOS keyboard service. KeyWaiting never consumes; ReadKey waits for a keystroke.
  bool KeyWaiting();
  uint16_t ReadKey();

  // Mouse presses waiting (pulled from the input source first); never consumes.
  bool PressWaiting();

  // The calibrated millisecond delay. Interrupts are delivered while it waits.
  void DelayMs(uint32_t ms);
  uint64_t NowUs() { return world_.clock->NowUs(); }

  // The speaker: a tone at freq_hz until NoSound.
  void Sound(unsigned freq_hz);
  void NoSound();

  // Presentation happens at waits; PresentIfDue limits polling loops to about 60 frames a second.
  void Present();
  void PresentIfDue();

  // Delivers pending, unmasked interrupts when the interrupt flag is set.
  void SafePoint();

  const World& world() const { return world_; }

 private:
  void Pump(int wait_ms);

  World world_;
  uint64_t last_present_us_ = 0;
  bool presented_once_ = false;
};

}  // namespace vz::pc
