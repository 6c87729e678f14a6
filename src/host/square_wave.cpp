// Integer phase keeps every period exactly as long as the frequency says, with no drift
// over a long tone; each tone starts at the beginning of its high half.
#include "host/square_wave.h"

namespace vz::host {

SquareWave::SquareWave(int sample_rate, int16_t amplitude)
    : rate_(sample_rate > 0 ? sample_rate : kDefaultRate), amplitude_(amplitude) {}

void SquareWave::Start(uint64_t start_us) {
  if (started_) return;
  started_ = true;
  start_us_ = start_us;
}

uint64_t SquareWave::NextSampleUs() const {
  return start_us_ + next_sample_ * 1'000'000 / static_cast<uint64_t>(rate_);
}

void SquareWave::Tone(uint64_t at_us, unsigned freq_hz) {
  if (!started_) Start(at_us);
  events_.push_back({at_us, freq_hz});
}

void SquareWave::RenderUntil(uint64_t until_us, std::vector<int16_t>& out) {
  if (!started_) return;
  const uint64_t period = 2 * static_cast<uint64_t>(rate_);
  for (;;) {
    const uint64_t t = NextSampleUs();
    if (t >= until_us) break;
    while (!events_.empty() && events_.front().at_us <= t) {
      const unsigned f = events_.front().freq_hz;
      // A tone above half the sample rate cannot be rendered; it is heard as silence.
      const unsigned usable = 2 * static_cast<uint64_t>(f) < static_cast<uint64_t>(rate_) ? f : 0;
      if (usable != freq_hz_) phase_ = 0;
      freq_hz_ = usable;
      events_.pop_front();
    }
    if (freq_hz_ == 0) {
      out.push_back(0);
    } else {
      out.push_back(phase_ < static_cast<uint64_t>(rate_) ? amplitude_
                                                          : static_cast<int16_t>(-amplitude_));
      phase_ = (phase_ + 2 * static_cast<uint64_t>(freq_hz_)) % period;
    }
    ++next_sample_;
  }
}

}  // namespace vz::host
