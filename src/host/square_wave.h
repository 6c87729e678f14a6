// The speaker's sound: a square wave rendered sample by sample from its on/off events,
// shared by the sound device and the WAV writer so both give the same samples.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace vz::host {

class SquareWave {
 public:
  static constexpr int kDefaultRate = 44'100;
  static constexpr int16_t kDefaultAmplitude = 6'000;

  explicit SquareWave(int sample_rate = kDefaultRate, int16_t amplitude = kDefaultAmplitude);

  // Sample 0 stands at start_us. Until Start, rendering begins at the first event.
  void Start(uint64_t start_us);
  bool started() const { return started_; }

  // The speaker at freq_hz from at_us on (0: silent). Events come in time order; one that
  // lies in samples already rendered takes effect at the next sample.
  void Tone(uint64_t at_us, unsigned freq_hz);

  // Appends the samples that stand before until_us.
  void RenderUntil(uint64_t until_us, std::vector<int16_t>& out);

  int sample_rate() const { return rate_; }
  uint64_t samples_rendered() const { return next_sample_; }
  // The moment of the next sample to be rendered.
  uint64_t NextSampleUs() const;

 private:
  struct Event {
    uint64_t at_us;
    unsigned freq_hz;
  };

  int rate_;
  int16_t amplitude_;
  bool started_ = false;
  uint64_t start_us_ = 0;
  uint64_t next_sample_ = 0;
  unsigned freq_hz_ = 0;
  // Phase in units where a whole period is 2 * rate: high for the first half.
  uint64_t phase_ = 0;
  std::deque<Event> events_;
};

}  // namespace vz::host
