// The worker renders the square wave up to the present every few milliseconds and queues
// it on the device, behind a short cushion of silence: every tone keeps its exact length
// and spacing, heard a constant few tens of milliseconds late.
#include "host/audio.h"

#include <SDL.h>

#include <chrono>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vz::host {

namespace {

constexpr int kRate = SquareWave::kDefaultRate;
constexpr auto kTick = std::chrono::milliseconds(5);
constexpr uint64_t kCushionUs = 40'000;
// A device that stops taking samples must not make the queue grow without end.
constexpr uint32_t kMaxQueuedBytes = kRate * sizeof(int16_t) / 2;  // half a second

void NoLog(void*, int, SDL_LogPriority, const char*) {}

// SDL's record of a sample format, as SDL_OpenAudioDevice takes it (its fourth parameter).
template <typename F>
struct FormatRecordOf;
template <typename R, typename... Args>
struct FormatRecordOf<R (*)(Args...)> {
  using type = std::remove_pointer_t<std::tuple_element_t<3, std::tuple<Args...>>>;
};
using AudioFormat = FormatRecordOf<decltype(&SDL_OpenAudioDevice)>::type;

}  // namespace

AudioOutput::AudioOutput(pc::Clock& clock, bool enabled) : clock_(clock), wave_(kRate) {
  if (enabled) {
    worker_ = std::thread([this] { Run(); });
  } else {
    settled_ = true;
  }
}

AudioOutput::~AudioOutput() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AudioOutput::Tone(uint64_t at_us, unsigned freq_hz) {
  std::lock_guard lock(mutex_);
  current_hz_ = freq_hz;
  if (wave_.started()) wave_.Tone(at_us, freq_hz);
}

bool AudioOutput::WaitUntilSettled() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return settled_; });
  return playing_;
}

void AudioOutput::Run() {
  // SDL must leave the signals to the terminal session (which restores the screen on them)
  // and say nothing on stderr.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "VuzOror II");
  SDL_LogSetOutputFunction(NoLog, nullptr);
  SDL_AudioDeviceID device = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    AudioFormat want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    AudioFormat have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  // SDL_Quit also frees the hints; nothing else in the program uses SDL.
  if (device == 0) SDL_Quit();
  {
    std::lock_guard lock(mutex_);
    settled_ = true;
    if (device != 0) {
      const uint64_t now = clock_.NowUs();
      wave_.Start(now);
      wave_.Tone(now, current_hz_);
      playing_ = true;
    }
  }
  wake_.notify_all();
  if (device == 0) return;

  std::vector<int16_t> samples(kRate * kCushionUs / 1'000'000, 0);
  SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  SDL_PauseAudioDevice(device, 0);
  std::unique_lock lock(mutex_);
  while (!stop_) {
    samples.clear();
    wave_.RenderUntil(clock_.NowUs(), samples);
    lock.unlock();
    const auto bytes = static_cast<Uint32>(samples.size() * sizeof(int16_t));
    if (!samples.empty() && SDL_GetQueuedAudioSize(device) < kMaxQueuedBytes) {
      SDL_QueueAudio(device, samples.data(), bytes);
    }
    lock.lock();
    wake_.wait_for(lock, kTick, [this] { return stop_; });
  }
  lock.unlock();
  playing_ = false;
  SDL_CloseAudioDevice(device);
  SDL_Quit();
}

}  // namespace vz::host
