// The speaker on the machine's sound device: square waves through SDL2's audio queue, or
// silence when there is no device (or --no-sound). Never an error on the screen.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "host/square_wave.h"
#include "pc/world.h"

namespace vz::host {

class AudioOutput : public pc::ToneSink {
 public:
  // With enabled false nothing is opened. Otherwise the device opens on a thread of its own,
  // so a slow sound server never delays the first screen; tones before that are silent.
  AudioOutput(pc::Clock& clock, bool enabled);
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void Tone(uint64_t at_us, unsigned freq_hz) override;

  // Whether a sound device is playing; false while it opens and when there is none.
  bool playing() const { return playing_; }
  // Blocks until the device has opened or failed (for tests and diagnostics).
  bool WaitUntilSettled();

 private:
  void Run();

  pc::Clock& clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool settled_ = false;
  std::atomic<bool> playing_{false};
  unsigned current_hz_ = 0;
  SquareWave wave_;
  std::thread worker_;
};

}  // namespace vz::host
