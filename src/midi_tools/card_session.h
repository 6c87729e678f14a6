// One tool's use of the MIDI card, from its opening to its release: every MIDI tool opens the
// card through a session, and the session gives the card back on every way out of the tool
// (normal end, Esc, a file problem, a run-time error), always in the same order.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "midi_tools/open_tool_card.h"

namespace vz::tools {

class CardSession {
 public:
  CardSession(console::Console& console, midi::MidiDriver& driver, const ToolCard& card)
      : console_(console), driver_(driver), card_(card) {}
  // Releases the card if the session still holds it.
  ~CardSession() { Release(); }
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  // Nothing and false when the card is not available; otherwise OpenMidiCard, and on failure
  // the "ERROR OPENING MIDI..." line and its pause, and false. True when the card is open and
  // the session holds it.
  bool Open();

  // Selects the byte handler the tool needs, then puts the card into UART mode (3Fh). The
  // command's acknowledgement is not looked at: a card that stays silent still passes bytes.
  void StartUart(midi::ByteHandler handler);

  // Gives the card back: input ignored, the card reset, the ring emptied, the card closed.
  // Does nothing when the session does not hold the card (never opened, or released).
  void Release();

  bool holds_card() const { return held_; }
  midi::MidiDriver& driver() { return driver_; }
  const ToolCard& card() const { return card_; }

 private:
  console::Console& console_;
  midi::MidiDriver& driver_;
  ToolCard card_;
  bool held_ = false;
};

}  // namespace vz::tools
