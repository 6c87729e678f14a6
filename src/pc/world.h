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
};

// The speaker: a square wave at freq_hz from the given moment, 0 for silence.
class ToneSink {
 public:
  virtual ~ToneSink() = default;
  virtual void Tone(uint64_t at_us, unsigned freq_hz) = 0;
};

struct World {
  Display* display;
  InputSource* input;
  Clock* clock;
  ToneSink* tones;
};

}  // namespace vz::pc
