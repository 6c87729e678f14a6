// The few ALSA sequencer calls the sequencer link makes, behind one interface: the real
// sequencer in use, a scripted one in tests (a machine without /dev/snd/seq still tests the
// link's framing, its loss, its reconnection and its rejoining a sequencer that came back).
#pragma once

#include <alsa/asoundlib.h>
#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/midi_alsa.h"

namespace vz::host {

class SeqCalls {
 public:
  virtual ~SeqCalls() = default;
  // Our client's number and our three ports: MIDI in, MIDI out, and a private port that
  // receives the sequencer's announcements (ports and clients coming and going).
  virtual int Client() const = 0;
  virtual int InPort() const = 0;
  virtual int OutPort() const = 0;
  virtual int AnnouncePort() const = 0;
  // Sends one event at once (program's thread); 0 or a negative errno, -EAGAIN while busy.
  virtual int Output(snd_seq_event_t& event) = 0;
  // Takes the next arrived event (input thread); 1 or more with an event, -EAGAIN when none,
  // another negative errno when the sequencer failed. The event stays valid until the next call.
  virtual int Input(snd_seq_event_t** event) = 0;
  // The descriptors that become readable when an event arrives.
  virtual std::vector<pollfd> PollFds() = 0;
  // The address and capabilities of the port a name ("CLIENT:PORT", numbers or names) means;
  // a negative errno when there is none.
  virtual int FindPort(const std::string& name, snd_seq_addr_t& addr, unsigned& caps) = 0;
  // Subscribes our port from (from == true) or to addr; 0, -EBUSY when already subscribed,
  // or another negative errno.
  virtual int Connect(int our_port, const snd_seq_addr_t& addr, bool from) = 0;
};

// Opens the sequencer again once it has gone away entirely: a new client with the same name
// and ports; nullptr while there is no sequencer to open.
using SeqOpener = std::function<std::unique_ptr<SeqCalls>()>;

// How often a link whose sequencer has gone asks for it again.
constexpr int kSeqRejoinEveryMs = 250;

// The sequencer link over any SeqCalls: connects the named ports in options, listens to
// the announcements, and starts its input thread. nullptr and a message on failure. When
// the sequencer fails, the link is lost and (with a reopen) opens it again on the program's
// thread, at most every kSeqRejoinEveryMs, connecting the named ports again.
std::unique_ptr<pc::MidiLink> MakeAlsaSeqLink(std::unique_ptr<SeqCalls> seq,
                                              const AlsaLinkOptions& options, std::string& error,
                                              SeqOpener reopen);

}  // namespace vz::host
