// The MIDI cable behind the emulated card: bytes out to the world and bytes in from it.
// host/ implements it over ALSA, JACK, raw devices and a loopback; tests use fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vz::pc {

class MidiLink {
 public:
  virtual ~MidiLink() = default;
  // Takes one byte from the card's transmitter. Bytes leave in order; a link that cannot send
  // at once holds them rather than dropping them.
  virtual void Send(uint8_t byte) = 0;
  // Moves up to max bytes that have arrived, oldest first, into out; returns how many.
  // Called on the program's thread; host threads only fill the link's own queue.
  virtual size_t Receive(uint8_t* out, size_t max) = 0;
  // A short description for messages ("ALSA sequencer 128:0", "loopback").
  virtual std::string Describe() const = 0;
};

}  // namespace vz::pc
