// The emulated MPU-401's pacing on the real clock: how many bytes a second the driver gets
// through the card to a link and from a link into the ring. The wire rate is 3,125 bytes a
// second (31,250 baud, ten bits a byte).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>

#include "host/real_clock.h"
#include "midi_driver/midi_driver.h"
#include "pc/machine.h"
#include "pc/midi_link.h"
#include "pc/mpu401.h"

namespace {

using namespace vz;

class NullDisplay : public pc::Display {
 public:
  void Present(const pc::Video&, const pc::Mouse&) override {}
};
class NullInput : public pc::InputSource {
 public:
  void Pump(pc::Keyboard&, pc::Mouse&, int) override {}
};
class NullTones : public pc::ToneSink {
 public:
  void Tone(uint64_t, unsigned) override {}
};

class CountingLink : public pc::MidiLink {
 public:
  void Send(uint8_t) override { ++sent; }
  size_t Receive(uint8_t* out, size_t max) override {
    size_t n = 0;
    while (n < max && waiting > 0) {
      out[n++] = 0x55;
      --waiting;
    }
    return n;
  }
  std::string Describe() const override { return "counting"; }
  uint64_t sent = 0;
  uint64_t waiting = 0;
};

struct Rig {
  host::RealClock clock;
  NullDisplay display;
  NullInput input;
  NullTones tones;
  pc::Machine machine{pc::World{&display, &input, &clock, &tones}};
  CountingLink link;
  pc::Mpu401 card{machine, &link};
  midi::MidiDriver driver{machine};

  Rig() {
    driver.MidiOpen(pc::Mpu401::kDefaultBase, pc::Mpu401::kDefaultIrq);
    driver.BufferIncoming();
    driver.SendMidiCommand(pc::Mpu401::kUartMode);
  }
};

constexpr int kBytesPerIteration = 64;

void BM_CardSendPacing(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    for (int i = 0; i < kBytesPerIteration; ++i) rig.driver.SendMidiByte(0xFE);
  }
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(rig.link.sent), benchmark::Counter::kIsRate);
  state.counters["wire_rate_percent"] = benchmark::Counter(
      static_cast<double>(rig.link.sent) * 100.0 / 3125.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CardSendPacing)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_CardReceivePacing(benchmark::State& state) {
  Rig rig;
  uint64_t received = 0;
  for (auto _ : state) {
    rig.link.waiting += kBytesPerIteration;
    int got = 0;
    while (got < kBytesPerIteration) {
      if (rig.driver.ReadMidiByte() >= 0) {
        ++got;
      } else {
        rig.machine.WaitUs(20);
      }
    }
    received += static_cast<uint64_t>(got);
  }
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CardReceivePacing)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
