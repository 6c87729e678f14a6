// The machine's monotonic clock for the emulated PC's timers and delays. Its waits sleep
// rather than spin: a machine that idles costs a wake-up when something is due, not a core.
#pragma once

#include "pc/midi_link.h"
#include "pc/world.h"

namespace vz::host {

class RealClock : public pc::Clock, public pc::ArrivalBell {
 public:
  // Asks the kernel to keep this thread's timed wake-ups within a few microseconds (the
  // default slack of 50 us would stretch every short wait of the card's pacing).
  RealClock();
  ~RealClock() override;
  RealClock(const RealClock&) = delete;
  RealClock& operator=(const RealClock&) = delete;

  uint64_t NowUs() override;
  void WaitUntilUs(uint64_t t_us) override;
  // Sleeps until wake_us, or until Ring is called from another thread (bytes arrived).
  void Idle(uint64_t step_us, uint64_t wake_us) override;

  // Wakes an Idle in progress, or makes the next one return at once. Safe from any thread,
  // a real-time one included (one write to an eventfd).
  void Ring() override;
  // The bell for a poll() of someone else's (the terminal input's), and its emptying once
  // that poll saw it rung.
  int bell_fd() const { return bell_fd_; }
  void DrainBell();

 private:
  int bell_fd_ = -1;
};

}  // namespace vz::host
