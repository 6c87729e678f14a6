// A tool under test on an emulated card: the wire that carries nothing to a card outside UART
// mode, and the time that passes at every safe point while the tool runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "pc/mpu401.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"

namespace vz::test {

// A wire that stays silent until the card is in UART mode (a card outside it loses what
// arrives).
class UartWireLink : public FakeMidiLink {
 public:
  using FakeMidiLink::FakeMidiLink;
  size_t Receive(uint8_t* out, size_t max) override {
    if (card == nullptr || !card->uart_mode()) return 0;
    return FakeMidiLink::Receive(out, max);
  }
  const pc::Mpu401* card = nullptr;
};

// Time passes as the program runs: every safe point advances the clock by step_us, so the
// wire paces its bytes and timed keys arrive, then `then` takes the test's own look at that
// moment. The hook goes with this object; declare it after everything `then` uses.
class SafePointSteps {
 public:
  SafePointSteps(Headless& h, uint64_t step_us, std::function<void()> then = {}) : h_(h) {
    hook_ = h_.machine.AddSafePointHook([this, step_us, then = std::move(then)] {
      h_.clock.AdvanceUs(step_us);
      if (then) then();
    });
  }
  ~SafePointSteps() { h_.machine.RemoveSafePointHook(hook_); }
  SafePointSteps(const SafePointSteps&) = delete;
  SafePointSteps& operator=(const SafePointSteps&) = delete;

 private:
  Headless& h_;
  int hook_ = 0;
};

}  // namespace vz::test
