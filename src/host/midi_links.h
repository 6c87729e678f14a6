// Opens the MIDI link behind the card from the host settings (--midi-in, --midi-out) and
// lists what --list-midi shows.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "host/settings.h"
#include "pc/midi_link.h"

namespace vz::host {

struct MidiLinkChoice {
  enum class Kind { kAuto, kAlsa, kJack, kRaw, kLoopback, kNone } kind = Kind::kAuto;
  std::string port;  // what follows "alsa:", "jack:" or "raw:"
};

// Reads "auto", "alsa", "alsa:PORT", "jack", "jack:PORT", "raw:DEVICE", "loopback" or "none".
bool ParseMidiLinkChoice(const std::string& text, MidiLinkChoice& choice, std::string& error);

// One link for both directions; when --midi-in and --midi-out name different links, input
// comes from the one and output goes to the other. `auto` takes the ALSA sequencer if the
// machine has one, else a running JACK server, else none. Returns nullptr and a message when
// a named link cannot be opened.
std::unique_ptr<pc::MidiLink> OpenMidiLink(const HostSettings& settings, std::string& error);

// True when the link reaches nothing in either direction (none, or auto that found no MIDI
// system), so the start-up can report the card as unusable.
bool IsNoneLink(const pc::MidiLink& link);

// The ports and devices the links can reach on this machine.
void ListMidiPorts(std::ostream& out);

}  // namespace vz::host
