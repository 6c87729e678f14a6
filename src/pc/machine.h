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
  // safe point. Presents nothing. On a real clock the machine sleeps instead until a device
  // has something new (NextEventUs) or for at most kIdleSliceUs (us when longer), so a
  // polling loop costs a wake-up per change, not a core.
  void WaitUs(uint32_t us);
  // Devices that look at the world at every safe point (the MIDI card polls its link).
  // next_event_us, when given, tells the earliest machine time at which the device changes
  // on its own (a byte leaves the wire, the next byte may come in), kNoEvent for none.
  // Returns a handle for RemoveSafePointHook.
  static constexpr uint64_t kNoEvent = UINT64_MAX;
  int AddSafePointHook(std::function<void()> hook,
                       std::function<uint64_t()> next_event_us = nullptr);
  void RemoveSafePointHook(int handle);
  // The earliest time a device changes on its own, kNoEvent when none will.
  uint64_t NextEventUs() const;
  // The longest the machine sleeps without looking at the world: what arrives from outside
  // is seen within it, and a program's time limit is overshot by no more.
  static constexpr uint64_t kIdleSliceUs = 2'500;

  // BIOS keyboard service. KeyWaiting never consumes; ReadKey waits for a keystroke.
  bool KeyWaiting();
  uint16_t ReadKey();

  // Mouse presses waiting (pulled from the input source first); never consumes.
  bool PressWaiting();

  // Waits until a key or a mouse event may have arrived, at most wait_ms: presents the screen,
  // then lets the input source wait. For loops that wait on keys and mouse presses together.
  // A device due sooner shortens the wait; a host input that hears MIDI arrive ends it then.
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
  // Sleeps from now while the program polls: the loop's own step is step_us; the machine
  // wakes at the next device event, after the idle slice (or the step) or at limit_us.
  void Idle(uint64_t now, uint64_t step_us, uint64_t limit_us);

  struct Hook {
    int handle;
    std::function<void()> run;
    std::function<uint64_t()> next_event_us;
  };

  World world_;
  std::vector<Hook> safe_point_hooks_;
  int next_hook_ = 1;
  uint64_t last_present_us_ = 0;
  bool presented_once_ = false;
};

}  // namespace vz::pc
