// The card session every MIDI tool opens the card through.
#include "midi_tools/card_session.h"

namespace vz::tools {

bool CardSession::Open() {
  held_ = OpenToolCard(console_, driver_, card_);
  return held_;
}

void CardSession::StartUart(midi::ByteHandler handler) {
  switch (handler) {
    case midi::ByteHandler::kIgnore:
      driver_.IgnoreIncoming();
      break;
    case midi::ByteHandler::kBuffer:
      driver_.BufferIncoming();
      break;
    case midi::ByteHandler::kParse:
      driver_.ParseIncoming();
      break;
  }
  driver_.SendMidiCommand(midi::MidiDriver::kUartMode);
}

void CardSession::Release() {
  if (!held_) return;
  held_ = false;
  driver_.IgnoreIncoming();
  driver_.ResetMidiInterface();
  driver_.ClearMidiBuffer();
  driver_.MidiClose();
}

}  // namespace vz::tools
