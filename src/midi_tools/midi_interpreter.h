// The MIDI Interpreter: the live MIDI input decoded into one readable line per message in a
// full-screen scrolling window, until a key or a click.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "midi_tools/open_tool_card.h"
#include "toolkit/screen.h"

namespace vz::tools {

// How long a data byte is waited for before it counts as missing (-1): the length of
// 500,000 ring polls at the driver's pace of one poll per microsecond.
inline constexpr uint64_t kDataByteWaitUs = 500'000;

// The next byte from the receive ring, waiting up to kDataByteWaitUs; -1 when none came.
int16_t WaitMidiByte(pc::Machine& machine, midi::MidiDriver& driver);

// The decoder: takes bytes from the ring and writes a line per message at the screen's
// cursor. Running status carries the last channel status over to data bytes that come alone;
// system messages leave it as it was. It keeps no message, only this state.
class MidiDecoder {
 public:
  MidiDecoder(pc::Machine& machine, midi::MidiDriver& driver, toolkit::Screen& screen)
      : machine_(machine), driver_(driver), screen_(screen) {}
  // One pass: decodes the next message; false when the ring was empty (nothing done).
  bool Pass();

 private:
  void SystemMessage();
  void SystemExclusiveDump();
  int16_t Wait() { return WaitMidiByte(machine_, driver_); }

  pc::Machine& machine_;
  midi::MidiDriver& driver_;
  toolkit::Screen& screen_;
  int16_t current_ = 0;
  bool pending_ = false;  // current_ ended a dump and is decoded before the next read
  uint16_t running_type_ = 1;
  uint16_t channel_ = 0;
};

// The menu command: nothing without a card, the open error line when the card does not open,
// otherwise the framed window of decoded lines until a key or click, then a closing notice
// until the next key or click; the card is released before it returns.
void MidiInterpreter(console::Console& console, midi::MidiDriver& driver, const ToolCard& card);

}  // namespace vz::tools
