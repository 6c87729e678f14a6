// The JACK link: our own JACK client with a MIDI input and output port. The card's byte
// stream is framed into messages on the way out and split back into bytes on the way in.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "pc/midi_link.h"

namespace vz::host {

struct JackLinkOptions {
  std::string client_name = "VuzOror II";
  std::string connect_from;  // a port, or a client's first MIDI output, that feeds midi_in
  std::string connect_to;    // a port, or a client's first MIDI input, that midi_out feeds
  // A port or client named for both directions (--midi jack:NAME): connected each way it
  // allows; an error only when it allows neither.
  std::string connect_both;
};

class JackLink : public pc::MidiLink {
 public:
  // Joins a running JACK server (never starts one). nullptr and a message when that fails.
  static std::unique_ptr<JackLink> Open(const JackLinkOptions& options, std::string& error);
  ~JackLink() override;
  JackLink(const JackLink&) = delete;
  JackLink& operator=(const JackLink&) = delete;

  // Each message leaves as one JACK event (a SysEx from F0 to F7 included; only one longer
  // than the port's buffer leaves in parts), one period after the card sent it, at the frame
  // that keeps the card's timing. Messages queue up, never dropped while the port is full.
  // While the server is gone, bytes are counted as not carried; the link asks for the server
  // again each second and carries on when it is back, connecting the named ports again (as
  // it does when a named port goes and comes back).
  void Send(uint8_t byte) override;
  void SendAhead(uint8_t byte, uint64_t ahead_us) override;
  size_t Receive(uint8_t* out, size_t max) override;
  std::string Describe() const override;
  void SetArrivalBell(pc::ArrivalBell* bell) override;
  // Lost while the server or a named port is gone; incoming bytes lost because the program
  // left its queue full; outgoing bytes left out (see LeftOutOutgoing).
  pc::MidiLinkHealth Health() const override;
  // A SysEx still open leaves as the bytes sent so far, one event without its F7; a message
  // cut short is counted as left out.
  void Settle() override;

  // Full JACK names of our ports ("VuzOror II:midi_in").
  std::string InputPortName() const;
  std::string OutputPortName() const;
  // True from the moment the server has shut down or thrown the client out until the link
  // has joined it again.
  bool ServerGone() const;
  // Nonzero while messages sent wait for the port (the message in the making not counted).
  size_t PendingOut() const;
  // Incoming bytes lost because the program left its queue full; outgoing bytes that formed
  // no message (data without status and the like) or were sent while the server was gone.
  uint64_t LostIncoming() const;
  uint64_t LeftOutOutgoing() const;

 private:
  struct State;
  explicit JackLink(std::unique_ptr<State> state);
  void DrainHeld();
  void Maintain();

  std::unique_ptr<State> state_;
};

// True when a JACK server runs and takes a client.
bool JackServerRunning();

// Lists the MIDI ports of a running JACK server (or says there is none).
void ListJackMidiPorts(std::ostream& out);

}  // namespace vz::host
