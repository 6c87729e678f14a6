// The loopback link: what the card sends comes back to its input, for trying the program
// without a synthesizer.
#pragma once

#include <deque>

#include "pc/midi_link.h"

namespace vz::host {

class LoopbackLink : public pc::MidiLink {
 public:
  void Send(uint8_t byte) override { bytes_.push_back(byte); }
  size_t Receive(uint8_t* out, size_t max) override;
  std::string Describe() const override { return "loopback"; }

 private:
  std::deque<uint8_t> bytes_;  // only the program's thread touches it
};

}  // namespace vz::host
