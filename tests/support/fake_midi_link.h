// A MIDI link for tests: records what the card sends (with the clock's time) and hands the
// card the bytes a test makes arrive.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/midi_link.h"
#include "pc/world.h"

namespace vz::test {

class FakeMidiLink : public pc::MidiLink {
 public:
  explicit FakeMidiLink(pc::Clock* clock = nullptr) : clock_(clock) {}

  void Send(uint8_t byte) override { SendAhead(byte, 0); }
  // Records when the byte's start bit goes onto the card's wire.
  void SendAhead(uint8_t byte, uint64_t ahead_us) override {
    sent.push_back(byte);
    sent_at_us.push_back(clock_ ? clock_->NowUs() + ahead_us : 0);
  }
  size_t Receive(uint8_t* out, size_t max) override {
    size_t n = 0;
    while (n < max && !incoming.empty()) {
      out[n++] = incoming.front();
      incoming.pop_front();
    }
    return n;
  }
  std::string Describe() const override { return "test link"; }
  pc::MidiLinkHealth Health() const override { return health; }
  void Settle() override {
    settled_after.push_back(sent.size());
    health.left_out += left_out_on_settle;
  }

  void Arrive(const std::vector<uint8_t>& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
  }

  std::vector<uint8_t> sent;
  std::vector<uint64_t> sent_at_us;
  std::deque<uint8_t> incoming;
  std::vector<size_t> settled_after;  // how many bytes had been sent at each Settle
  uint64_t left_out_on_settle = 0;    // what each Settle finds it cannot carry (a message cut short)
  pc::MidiLinkHealth health;  // what Health reports; tests set it

 private:
  pc::Clock* clock_;
};

}  // namespace vz::test
