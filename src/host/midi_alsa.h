// The ALSA sequencer link: a client with a virtual input and output port, optionally
// connected to named ports. The card's bytes are gathered into messages (as for JACK) and
// each leaves as one event, a long SysEx in pieces; what forms no event is counted as left
// out. A named port that goes away loses the link until it is back and connected again.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "pc/midi_link.h"

namespace vz::host {

struct AlsaLinkOptions {
  std::string client_name = "VuzOror II";
  std::string connect_from;  // "CLIENT:PORT" (number or name) that feeds midi_in
  std::string connect_to;    // "CLIENT:PORT" that midi_out feeds
  // A port named for both directions (--midi alsa:CLIENT:PORT): connected each way it allows;
  // an error only when it allows neither.
  std::string connect_both;
};

// The name the link's input thread carries (15 characters at most, as Linux allows).
inline constexpr char kInputThreadName[] = "vz seq input";

// nullptr and a message when the sequencer or a named port cannot be reached.
std::unique_ptr<pc::MidiLink> OpenAlsaSeqLink(const AlsaLinkOptions& options, std::string& error);

// True when this machine has an ALSA sequencer (/dev/snd/seq opens).
bool AlsaSequencerPresent();

// Lists the sequencer's MIDI ports and the raw MIDI devices of every sound card.
void ListAlsaMidiPorts(std::ostream& out);

}  // namespace vz::host
