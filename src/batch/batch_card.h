// The emulated PC a batch command runs on: no screen and no keyboard, the real clock, and
// the MIDI card on the link the options name, opened and put into UART mode through the
// same driver the full-screen tools use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/settings.h"
#include "midi_driver/midi_driver.h"
#include "pc/machine.h"
#include "pc/midi_link.h"
#include "pc/mpu401.h"

namespace vz::batch {

class BatchCard {
 public:
  // Opens the link and the card; nullptr and a message when either fails.
  static std::unique_ptr<BatchCard> Open(const host::HostSettings& settings, std::string& error);
  ~BatchCard();
  BatchCard(const BatchCard&) = delete;
  BatchCard& operator=(const BatchCard&) = delete;

  pc::Machine& machine() { return *machine_; }
  midi::MidiDriver& driver() { return *driver_; }
  pc::Mpu401& card() { return *card_; }
  pc::MidiLink& link() { return *link_; }

  // Waits until the card's transmitter is idle and then a little longer, so the link has
  // carried the last bytes before the program goes.
  void Drain();

 private:
  BatchCard() = default;
  class Quiet;
  std::unique_ptr<Quiet> quiet_;
  std::unique_ptr<pc::MidiLink> link_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::Mpu401> card_;
  std::unique_ptr<midi::MidiDriver> driver_;
};

}  // namespace vz::batch
