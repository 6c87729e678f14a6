// What the emulated PC needs from the world around it. host/ implements these on the real
// machine; tests implement them with fakes.
#pragma once

#include <cstdint>

namespace vz::pc {

class Video;
class Keyboard;
class Mouse;

// Shows the text buffer and the mouse pointer to the user.
class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const Video& video, const Mouse& mouse) = 0;
};

// Keys and mouse events from the user.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Moves what has arrived into the BIOS buffer and the mouse driver, waiting at most
  // wait_ms for something to arrive (0: only look).
  virtual void Pump(Keyboard& keyboard, Mouse& mouse, int wait_ms) = 0;
};

// Time in microseconds since an arbitrary start.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowUs() = 0;
  // Returns at time t or soon after; a fake clock simply moves there.
  virtual void WaitUntilUs(uint64_t t_us) = 0;
  // The machine idles while the program polls a device that has nothing new: nothing the
  // machine knows of changes before wake_us (a device's next event, or the longest the
  // machine sleeps), and step_us is the polling loop's own step. A real clock sleeps until
  // wake_us, or less when it learns that something arrived from outside; the program looks
  // again either way. A clock that moves only when told (a test's) keeps to the loop's
  // step, so runs stay the same step for step.
  virtual void Idle(uint64_t step_us, uint64_t wake_us) {
    (void)wake_us;
    WaitUntilUs(step_us);
  }
};

// The speaker: a square wave at freq_hz from the given moment, 0 for silence.
class ToneSink {
 public:
  virtual ~ToneSink() = default;
  virtual void Tone(uint64_t at_us, unsigned freq_hz) = 0;
};

class ArrivalBell;

struct World {
  Display* display;
  InputSource* input;
  Clock* clock;
  ToneSink* tones;
  // What the MIDI card hands its link to ring when bytes arrive (the real clock, which then
  // ends a sleep); null where nothing sleeps.
  ArrivalBell* bell = nullptr;
};

}  // namespace vz::pc
