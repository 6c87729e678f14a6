// The speaker's square wave: rendered samples, the WAV file, and the sound output's
// fallback to silence.
#include "host/audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/square_wave.h"
#include "host/wav_writer.h"
#include "support/headless.h"

namespace vz::host {
namespace {

constexpr uint64_t kT0 = 2'000'000;

int SignChanges(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int changes = 0;
  int16_t last = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) {
    if (s[i] == 0) continue;
    if (last != 0 && (s[i] > 0) != (last > 0)) ++changes;
    last = s[i];
  }
  return changes;
}

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                               static_cast<uint8_t>(b[at + 2]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

TEST(WavWriter, ABeepOf4000HzFor10MsHas441SamplesAnd79Crossings) {
  test::TempDir dir;
  const std::string path = (dir.path() / "beep.wav").string();
  WavWriter wav(path, 44'100);
  wav.Tone(kT0, 4000);
  wav.Tone(kT0 + 10'000, 0);
  std::string error;
  ASSERT_TRUE(wav.Finish(kT0 + 10'000, error)) << error;

  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  ASSERT_EQ(bytes.size(), 44u + 441 * 2);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le16(bytes, 20), 1);  // PCM
  EXPECT_EQ(Le16(bytes, 22), 1);  // mono
  EXPECT_EQ(Le32(bytes, 24), 44'100u);
  EXPECT_EQ(Le16(bytes, 34), 16);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(Le32(bytes, 40), 441u * 2);

  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(Le16(bytes, i)));
  }
  EXPECT_EQ(samples, wav.samples());
  // 40 periods: two crossings each, less the one the first half-wave has no predecessor for.
  EXPECT_EQ(SignChanges(samples), 79);
  EXPECT_GT(samples.front(), 0);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(SquareWave, SilenceBetweenTonesKeepsItsLength) {
  SquareWave wave(8'000);
  wave.Tone(kT0, 1000);          // 1 ms periods: 8 samples each
  wave.Tone(kT0 + 5'000, 0);     // 40 samples of tone
  wave.Tone(kT0 + 10'000, 500);  // 40 samples of silence, then 2 ms periods
  std::vector<int16_t> out;
  wave.RenderUntil(kT0 + 14'000, out);
  ASSERT_EQ(out.size(), 112u);
  EXPECT_EQ(SignChanges(out, 0, 40), 9);
  for (size_t i = 40; i < 80; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_GT(out[80], 0);  // a new tone starts on its high half
  EXPECT_EQ(SignChanges(out, 80, 112), 3);
  // Rendering on continues from where it stopped.
  wave.RenderUntil(kT0 + 16'000, out);
  EXPECT_EQ(out.size(), 128u);
  EXPECT_EQ(wave.samples_rendered(), 128u);
}

TEST(SquareWave, ALongToneDoesNotDrift) {
  SquareWave wave(44'100);
  wave.Tone(kT0, 1000);
  std::vector<int16_t> out;
  wave.RenderUntil(kT0 + 10'000'000, out);  // ten seconds
  ASSERT_EQ(out.size(), 441'000u);
  EXPECT_EQ(SignChanges(out), 2 * 10'000 - 1);
}

TEST(SquareWave, ToneAboveHalfTheRateIsSilent) {
  SquareWave wave(8'000);
  wave.Tone(kT0, 4'000);
  std::vector<int16_t> out;
  wave.RenderUntil(kT0 + 1'000, out);
  EXPECT_EQ(out, std::vector<int16_t>(8, 0));
}

TEST(WavWriter, AFolderThatDoesNotExistIsReportedAndLeavesNothing) {
  test::TempDir dir;
  const std::string path = (dir.path() / "missing" / "beep.wav").string();
  std::string error;
  EXPECT_FALSE(WriteWav(path, 44'100, {1, 2, 3}, error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(AudioOutput, WithoutSoundNothingOpensAndTonesAreSilent) {
  test::FakeClock clock;
  AudioOutput audio(clock, false);
  EXPECT_FALSE(audio.WaitUntilSettled());
  audio.Tone(clock.NowUs(), 440);
  audio.Tone(clock.NowUs(), 0);
  EXPECT_FALSE(audio.playing());
}

// A fake clock the audio thread may read while the test moves it, as it reads the real one.
class SharedFakeClock : public pc::Clock {
 public:
  uint64_t NowUs() override { return now_us_.load(); }
  void WaitUntilUs(uint64_t t_us) override {
    uint64_t now = now_us_.load();
    while (t_us > now && !now_us_.compare_exchange_weak(now, t_us)) {
    }
  }
  void AdvanceUs(uint64_t us) { now_us_ += us; }

 private:
  std::atomic<uint64_t> now_us_{1'000'000};
};

// SDL's dummy device stands in for a sound card: the queue is fed without a real device.
TEST(AudioOutput, PlaysOnADeviceWhenOneOpens) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SharedFakeClock clock;
  AudioOutput audio(clock, true);
  const bool playing = audio.WaitUntilSettled();
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(playing) << "SDL's dummy audio driver did not open";
  audio.Tone(clock.NowUs(), 440);
  clock.AdvanceUs(50'000);
  audio.Tone(clock.NowUs(), 0);
  EXPECT_TRUE(audio.playing());
}

}  // namespace
}  // namespace vz::host
