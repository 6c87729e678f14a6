// Renders the speaker's events to a .wav file (16-bit mono PCM), so tests and users can
// hear or measure exactly what the sound device would play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/square_wave.h"
#include "pc/world.h"

namespace vz::host {

// Writes samples as a WAV file through a temporary name, so a failed write never leaves a
// file that looks complete. False, with the reason in error, when it cannot.
bool WriteWav(const std::string& path, int sample_rate, const std::vector<int16_t>& samples,
              std::string& error);

class WavWriter : public pc::ToneSink {
 public:
  explicit WavWriter(std::string path, int sample_rate = SquareWave::kDefaultRate);

  void Tone(uint64_t at_us, unsigned freq_hz) override { wave_.Tone(at_us, freq_hz); }

  // Renders everything up to end_us (from the first event on) and writes the file.
  bool Finish(uint64_t end_us, std::string& error);

  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  std::string path_;
  SquareWave wave_;
  std::vector<int16_t> samples_;
};

}  // namespace vz::host
