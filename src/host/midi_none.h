// The link to nowhere: bytes sent are gone, nothing ever arrives.
#pragma once

#include <string>

#include "pc/midi_link.h"

namespace vz::host {

class NoneLink : public pc::MidiLink {
 public:
  explicit NoneLink(std::string why = "none") : why_(std::move(why)) {}
  void Send(uint8_t) override {}
  size_t Receive(uint8_t*, size_t) override { return 0; }
  std::string Describe() const override { return why_; }

 private:
  std::string why_;
};

}  // namespace vz::host
