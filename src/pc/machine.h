// The emulated PC the program runs on: its devices, and the BIOS services that are also
// the program's safe points (where pending interrupts are delivered and the screen presented).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "pc/bus.h"
#include "pc/calendar.h"
#include "pc/child_program.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/expanded_memory.h"
#include "pc/keyboard.h"
#include "pc/lpt.h"
#include "pc/machine_facts.h"
#include "pc/midi_link.h"
#include "pc/mouse.h"
#include "pc/pic.h"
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
  Calendar calendar;  // the DOS date and time
  Dos dos;  // DOS services over host folders; main mounts the drives
  MachineFacts facts;  // memory and coprocessor figures; main connects the host
  ExpandedMemory ems{facts};  // the EMS pages handed out (the DOS shell's swap)
  ChildPrograms programs;  // the command processor of the DOS shell; main connects the host
  MidiLinkView midi_link;  // the MIDI card's link as the tools report it; the card plugs it in
  // The I/O bus, the master interrupt controller and the processor. The program reaches the
  // ports through In and Out, which are safe points.
  Bus bus;
  Pic pic;
  Cpu cpu{pic};

  // Port I/O as the program does it: pending interrupts are taken before the access, and
  // after a write (which may have raised a request).
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  // Lets us microseconds of machine time pass while the program polls a device, then is a
  // safe point. Presents nothing.
  void WaitUs(uint32_t us);
  // Devices that look at the world at every safe point (the MIDI card polls its link).
  // Returns a handle for RemoveSafePointHook.
  int AddSafePointHook(std::function<void()> hook);
  void RemoveSafePointHook(int handle);

  // BIOS keyboard service. KeyWaiting never consumes; ReadKey waits for a keystroke.
  bool KeyWaiting();
  uint16_t ReadKey();

  // Mouse presses waiting (pulled from the input source first); never consumes.
  bool PressWaiting();

  // Waits until a key or a mouse event may have arrived, at most wait_ms: presents the screen,
  // then lets the input source wait. For loops that wait on keys and mouse presses together.
  void WaitForInput(int wait_ms);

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
  std::vector<std::pair<int, std::function<void()>>> safe_point_hooks_;
  int next_hook_ = 1;
  uint64_t last_present_us_ = 0;
  bool presented_once_ = false;
};

}  // namespace vz::pc
