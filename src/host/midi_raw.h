// The raw link: bytes as they are, to and from an ALSA raw MIDI device ("hw:1,0") or any
// byte-stream file (a FIFO, a pty, a serial port; a regular file one way only).
#pragma once

#include <memory>
#include <string>

#include "host/midi_direction.h"
#include "pc/midi_link.h"

namespace vz::host {

// device is what follows "raw:". A name with a '/' is a file, anything else an ALSA raw MIDI
// device. Returns nullptr and a message when the device cannot be opened.
std::unique_ptr<pc::MidiLink> OpenRawMidiLink(const std::string& device, LinkDirection direction,
                                              std::string& error);

}  // namespace vz::host
