// The MIDI cable behind the emulated card: bytes out to the world and bytes in from it.
// host/ implements it over ALSA, JACK, raw devices and a loopback; tests use fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vz::pc {

// What a link could not do since it opened, for the screens that report it.
struct MidiLinkHealth {
  bool lost = false;           // the server, the named port or the device is gone for now
  uint64_t lost_incoming = 0;  // bytes that arrived while the link's input queue was full
  uint64_t left_out = 0;       // bytes sent that the link could not carry
};

// Rung by a host thread when bytes arrive for the card, so a machine asleep in a wait wakes
// and takes them at once. Ring must be safe from any thread, a real-time one included.
class ArrivalBell {
 public:
  virtual ~ArrivalBell() = default;
  virtual void Ring() = 0;
};

class MidiLink {
 public:
  virtual ~MidiLink() = default;
  // Takes one byte from the card's transmitter. Bytes leave in order; a link that cannot send
  // at once holds them rather than dropping them.
  virtual void Send(uint8_t byte) = 0;
  // The same for a byte the card's transmit buffer puts on the wire ahead_us from now (the
  // bytes before it are still on their way): a link that times its messages dates it so; the
  // others send it now, and a device that paces its own wire keeps the spacing.
  virtual void SendAhead(uint8_t byte, uint64_t ahead_us) {
    (void)ahead_us;
    Send(byte);
  }
  // Moves up to max bytes that have arrived, oldest first, into out; returns how many.
  // Called on the program's thread; host threads only fill the link's own queue.
  virtual size_t Receive(uint8_t* out, size_t max) = 0;
  // A short description for messages ("ALSA sequencer 128:0", "loopback").
  virtual std::string Describe() const = 0;
  // A link that can lose its other end or bytes says so here; the others never do.
  virtual MidiLinkHealth Health() const { return {}; }
  // The card was reset: the sending has stopped for now. A link that gathers bytes into
  // messages lets a SysEx still open leave as it stands and counts a message cut short as
  // left out, so nothing waits in it unseen.
  virtual void Settle() {}
  // A link whose bytes arrive on a thread of its own rings bell there (null: no bell). Links
  // that fill their input on the program's thread need none.
  virtual void SetArrivalBell(ArrivalBell* bell) { (void)bell; }
};

// Where the program's tools see the health of the card's link: the card plugs its link in.
class MidiLinkView {
 public:
  void Plug(MidiLink* link) { link_ = link; }
  MidiLinkHealth Now() const { return link_ ? link_->Health() : MidiLinkHealth{}; }
  // A tool that has stopped sending says so before it counts what the link left out.
  void Settle() {
    if (link_) link_->Settle();
  }

 private:
  MidiLink* link_ = nullptr;
};

}  // namespace vz::pc
