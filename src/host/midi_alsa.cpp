// The ALSA sequencer link: the program's thread frames the card's bytes into messages and
// sends each as an event; an input thread decodes arriving events and watches the
// sequencer's announcements for named ports that go and come back. A sequencer that goes
// away entirely is opened again, on the program's thread, when it is back.
#include "host/midi_alsa.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "host/alsa_seq_calls.h"
#include "host/midi_byte_queue.h"
#include "host/midi_chatter.h"
#include "host/midi_framer.h"

namespace vz::host {
namespace {

constexpr size_t kPieceBytes = 1024;  // a longer SysEx leaves in events of this size
constexpr unsigned kSource = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kDestination = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

// An event the sequencer could not take yet, with its own copy of any SysEx bytes and the
// number of MIDI bytes it carries.
struct HeldEvent {
  snd_seq_event_t event;
  std::vector<uint8_t> data;
  size_t bytes;
};

// A port named on the command line, connected again by its name when it comes back.
struct NamedPort {
  std::string name;
  bool from = false;  // it feeds our midi_in
  bool to = false;    // our midi_out feeds it
  bool both = false;  // named for both ways: connected each way it allows
};

// Connects our ports with a named port as it asks; a message when the port is not there or
// cannot be connected.
bool ConnectNamed(SeqCalls& seq, const NamedPort& named, std::string& how, std::string& error) {
  snd_seq_addr_t addr{};
  unsigned caps = 0;
  if (seq.FindPort(named.name, addr, caps) < 0) {
    error = "the ALSA sequencer has no port named " + named.name;
    return false;
  }
  bool from = named.from, to = named.to;
  if (named.both) {
    from = (caps & kSource) == kSource;
    to = (caps & kDestination) == kDestination;
    if (!from && !to) {
      error = named.name + " carries no MIDI";
      return false;
    }
  } else if (from && (caps & kSource) != kSource) {
    error = named.name + " sends no MIDI to connect from";
    return false;
  } else if (to && (caps & kDestination) != kDestination) {
    error = named.name + " takes no MIDI to connect to";
    return false;
  }
  for (const bool is_from : {true, false}) {
    if (!(is_from ? from : to)) continue;
    const int err = seq.Connect(is_from ? seq.InPort() : seq.OutPort(), addr, is_from);
    if (err < 0 && err != -EBUSY) {
      error = std::string("cannot connect ") + (is_from ? "from " : "to ") + named.name + ": " +
              snd_strerror(err);
      return false;
    }
  }
  how = from && to ? " with " : from ? " from " : " to ";
  return true;
}

// "ALSA sequencer 129:0": our client and input port, as the link describes itself.
std::string SeqName(const SeqCalls& seq) {
  return "ALSA sequencer " + std::to_string(seq.Client()) + ":" + std::to_string(seq.InPort());
}

// Subscribes our private port to the sequencer's announcements of ports and clients coming
// and going. Without them the link still works; it just cannot tell.
void HearAnnouncements(SeqCalls& seq) {
  const snd_seq_addr_t announce{SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE};
  seq.Connect(seq.AnnouncePort(), announce, true);
}

class AlsaSeqLink : public pc::MidiLink, private MidiEventSink {
 public:
  AlsaSeqLink(std::unique_ptr<SeqCalls> seq, SeqOpener reopen, snd_midi_event_t* encoder,
              snd_midi_event_t* decoder, int wake_fd, std::string connected,
              std::vector<NamedPort> named)
      : seq_(std::move(seq)),
        reopen_(std::move(reopen)),
        encoder_(encoder),
        decoder_(decoder),
        wake_fd_(wake_fd),
        connected_(std::move(connected)),
        description_(SeqName(*seq_) + connected_),
        named_(std::move(named)) {
    StartInput();
  }
  ~AlsaSeqLink() override {
    StopInput();
    SendHeld();
    snd_midi_event_free(encoder_);
    snd_midi_event_free(decoder_);
    seq_.reset();
    close(wake_fd_);
  }

  void Send(uint8_t byte) override {
    Maintain();
    if (gone_) {
      ++not_carried_;
      return;
    }
    SendHeld();
    framer_.Frame(&byte, 1, *this);  // the sink holds what the sequencer cannot take yet
  }

  size_t Receive(uint8_t* out, size_t max) override {
    Maintain();
    SendHeld();
    return in_.Pop(out, max);
  }

  void Settle() override {
    Maintain();
    framer_.EndStream(*this);
    SendHeld();
  }

  std::string Describe() const override { return description_; }
  void SetArrivalBell(pc::ArrivalBell* bell) override { in_.SetBell(bell); }

  pc::MidiLinkHealth Health() const override {
    return {gone_ || port_missing_, 0, framer_.dropped() + not_carried_};
  }

 private:
  size_t Room() const override { return kPieceBytes; }
  bool Write(const uint8_t* data, size_t size) override;
  // False when the event must wait (the sequencer is busy) or the link is lost.
  bool Output(snd_seq_event_t& event);
  void SendHeld();
  void Lose();
  void Leave();
  bool Rejoin();
  void Maintain();
  void StartInput();
  void StopInput();
  void Run();

  // Replaced only on the program's thread while no input thread runs; null while the
  // sequencer is gone and not yet back. Never null while gone_ is false.
  std::unique_ptr<SeqCalls> seq_;
  SeqOpener reopen_;           // empty: a sequencer that goes is not looked for again
  snd_midi_event_t* encoder_;  // the program's thread only
  snd_midi_event_t* decoder_;  // the input thread only (reset between two of them)
  int wake_fd_;
  std::string connected_;    // " with synth" and the like, as the named ports were first found
  std::string description_;  // the program's thread only
  std::vector<NamedPort> named_;  // the program's thread only
  std::chrono::steady_clock::time_point next_try_{};  // the next rejoin may not come sooner
  MidiFramer framer_{kPieceBytes};
  ByteQueue in_;
  std::deque<HeldEvent> held_;
  uint64_t not_carried_ = 0;  // bytes the sequencer could not express or take, or sent while lost
  std::atomic<bool> stop_{false};
  std::atomic<bool> gone_{false};          // the sequencer itself failed
  std::atomic<bool> ports_changed_{false};  // an announcement came: look at the named ports
  std::atomic<bool> port_missing_{false};   // a named port is not there now
  std::thread thread_;
};

// Each message the framer completes becomes one event: a SysEx piece as a SysEx event,
// anything else through alsa-lib's encoder. A byte the sequencer has no event for (an
// undefined status such as F4 or FD) is counted as not carried.
bool AlsaSeqLink::Write(const uint8_t* data, size_t size) {
  if (gone_) {
    not_carried_ += size;
    return true;
  }
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  const bool sysex_piece = data[0] == 0xF0 || data[0] == 0xF7 || data[0] < 0x80;
  if (sysex_piece) {
    snd_seq_ev_set_sysex(&event, static_cast<unsigned>(size), const_cast<uint8_t*>(data));
  } else {
    snd_midi_event_reset_encode(encoder_);
    const long n = snd_midi_event_encode(encoder_, data, static_cast<long>(size), &event);
    if (n <= 0 || event.type == SND_SEQ_EVENT_NONE) {
      not_carried_ += size;
      return true;
    }
  }
  snd_seq_ev_set_source(&event, seq_->OutPort());
  snd_seq_ev_set_subs(&event);
  snd_seq_ev_set_direct(&event);
  if (held_.empty() && Output(event)) return true;
  if (gone_) {
    not_carried_ += size;
    return true;
  }
  HeldEvent held{event, {}, size};
  if (sysex_piece) held.data.assign(data, data + size);
  held_.push_back(std::move(held));
  return true;
}

bool AlsaSeqLink::Output(snd_seq_event_t& event) {
  const int err = seq_->Output(event);
  if (err >= 0) return true;
  if (err != -EAGAIN && err != -ENOMEM && err != -ENOSPC) Lose();
  return false;
}

void AlsaSeqLink::Lose() {
  gone_ = true;
  for (const HeldEvent& held : held_) not_carried_ += held.bytes;
  held_.clear();
}

void AlsaSeqLink::StartInput() {
  thread_ = std::thread([this] { Run(); });
  // Named, so a look at the process (top -H, /proc) tells the link's input thread apart.
  pthread_setname_np(thread_.native_handle(), kInputThreadName);
}

// Stops the input thread and waits for it (it may have ended on its own when the sequencer
// failed under it).
void AlsaSeqLink::StopInput() {
  if (!thread_.joinable()) return;
  stop_ = true;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
  thread_.join();
  stop_ = false;
}

// The sequencer has gone (the input thread or a send found it failed): the input thread ends,
// what waited for the sequencer is counted, a message half made when it went is ended as the
// card's reset ends one (counted, never finished with bytes sent after the return), and our
// client is closed.
void AlsaSeqLink::Leave() {
  StopInput();
  Lose();
  framer_.EndStream(*this);  // gone_: whatever it would send is counted as not carried
  seq_.reset();
}

// Asks for the sequencer again, at most every kSeqRejoinEveryMs: a new client with our ports,
// listening to the announcements before the named ports are looked up (so one that appears
// meanwhile is still connected), then a fresh input thread. A named port not there yet keeps
// the link lost until it comes.
bool AlsaSeqLink::Rejoin() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_try_) return false;
  next_try_ = now + std::chrono::milliseconds(kSeqRejoinEveryMs);
  std::unique_ptr<SeqCalls> seq = reopen_();
  if (!seq) return false;
  seq_ = std::move(seq);
  HearAnnouncements(*seq_);
  ports_changed_ = false;
  bool missing = false;
  for (const NamedPort& named : named_) {
    std::string how, error;
    if (!ConnectNamed(*seq_, named, how, error)) missing = true;
  }
  port_missing_ = missing;
  description_ = SeqName(*seq_) + connected_;
  snd_midi_event_reset_decode(decoder_);
  // Before the thread starts, so a sequencer that fails again at once is seen as lost.
  gone_ = false;
  StartInput();
  return true;
}

void AlsaSeqLink::SendHeld() {
  while (!held_.empty() && !gone_) {
    HeldEvent& held = held_.front();
    if (snd_seq_ev_is_variable(&held.event)) held.event.data.ext.ptr = held.data.data();
    if (!Output(held.event)) return;
    held_.pop_front();
  }
}

// Runs on the program's thread with every Send, Receive and Settle. Once the sequencer has
// gone, the link leaves it and asks for it again now and then. After an announcement, each
// named port is looked up by its name again and connected where it is not; one that is not
// there keeps the link lost until it comes back.
void AlsaSeqLink::Maintain() {
  if (gone_) {
    if (seq_) Leave();
    if (!reopen_ || !Rejoin()) return;
  }
  if (!ports_changed_.exchange(false)) return;
  bool missing = false;
  for (const NamedPort& named : named_) {
    std::string how, error;
    if (!ConnectNamed(*seq_, named, how, error)) missing = true;
  }
  port_missing_ = missing;
}

void AlsaSeqLink::Run() {
  std::vector<pollfd> fds = seq_->PollFds();
  fds.insert(fds.begin(), pollfd{wake_fd_, POLLIN, 0});
  uint8_t bytes[256];
  while (!stop_) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      gone_ = true;
      return;
    }
    if (stop_) break;
    if (fds[0].revents & POLLIN) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = read(wake_fd_, &value, sizeof value);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        gone_ = true;
        return;
      }
    }
    for (;;) {
      snd_seq_event_t* event = nullptr;
      const int err = seq_->Input(&event);
      if (err == -EAGAIN) break;
      if (err == -ENOSPC) continue;  // the kernel's queue overran; what follows still counts
      if (err < 0 || !event) {
        gone_ = true;
        return;
      }
      if (event->dest.port == seq_->AnnouncePort()) {
        switch (event->type) {
          case SND_SEQ_EVENT_CLIENT_START:
          case SND_SEQ_EVENT_CLIENT_EXIT:
          case SND_SEQ_EVENT_PORT_START:
          case SND_SEQ_EVENT_PORT_EXIT:
          case SND_SEQ_EVENT_PORT_CHANGE:
            ports_changed_ = true;
            break;
          default:
            break;
        }
        continue;
      }
      if (event->dest.port != seq_->InPort()) continue;
      if (event->type == SND_SEQ_EVENT_SYSEX) {
        in_.Push(static_cast<const uint8_t*>(event->data.ext.ptr), event->data.ext.len);
        continue;
      }
      const long n = snd_midi_event_decode(decoder_, bytes, sizeof bytes, event);
      if (n > 0) in_.Push(bytes, static_cast<size_t>(n));
    }
  }
}

// The sequencer as alsa-lib gives it.
class RealSeqCalls : public SeqCalls {
 public:
  RealSeqCalls(snd_seq_t* seq, int in_port, int out_port, int announce_port)
      : seq_(seq), in_port_(in_port), out_port_(out_port), announce_port_(announce_port) {}
  ~RealSeqCalls() override {
    snd_seq_drain_output(seq_);
    snd_seq_close(seq_);
  }
  int Client() const override { return snd_seq_client_id(seq_); }
  int InPort() const override { return in_port_; }
  int OutPort() const override { return out_port_; }
  int AnnouncePort() const override { return announce_port_; }
  int Output(snd_seq_event_t& event) override { return snd_seq_event_output_direct(seq_, &event); }
  int Input(snd_seq_event_t** event) override { return snd_seq_event_input(seq_, event); }
  std::vector<pollfd> PollFds() override {
    std::vector<pollfd> fds(static_cast<size_t>(snd_seq_poll_descriptors_count(seq_, POLLIN)));
    snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    return fds;
  }
  int FindPort(const std::string& name, snd_seq_addr_t& addr, unsigned& caps) override {
    snd_seq_port_info_t* info;
    snd_seq_port_info_alloca(&info);
    int err = snd_seq_parse_address(seq_, &addr, name.c_str());
    if (err >= 0) err = snd_seq_get_any_port_info(seq_, addr.client, addr.port, info);
    TakeMidiLibraryMessage();
    if (err < 0) return err;
    caps = snd_seq_port_info_get_capability(info);
    return 0;
  }
  int Connect(int our_port, const snd_seq_addr_t& addr, bool from) override {
    return from ? snd_seq_connect_from(seq_, our_port, addr.client, addr.port)
                : snd_seq_connect_to(seq_, our_port, addr.client, addr.port);
  }

 private:
  snd_seq_t* seq_;
  int in_port_, out_port_, announce_port_;
};

}  // namespace

std::unique_ptr<pc::MidiLink> MakeAlsaSeqLink(std::unique_ptr<SeqCalls> seq,
                                              const AlsaLinkOptions& options, std::string& error,
                                              SeqOpener reopen) {
  std::string connected;
  std::vector<NamedPort> named;
  if (!options.connect_both.empty()) named.push_back({options.connect_both, false, false, true});
  if (!options.connect_from.empty()) named.push_back({options.connect_from, true, false, false});
  if (!options.connect_to.empty()) named.push_back({options.connect_to, false, true, false});
  for (const NamedPort& port : named) {
    std::string how;
    if (!ConnectNamed(*seq, port, how, error)) return nullptr;
    connected += how + port.name;
  }
  HearAnnouncements(*seq);
  snd_midi_event_t* encoder = nullptr;
  snd_midi_event_t* decoder = nullptr;
  if (snd_midi_event_new(kPieceBytes, &encoder) < 0 || snd_midi_event_new(16, &decoder) < 0) {
    if (encoder) snd_midi_event_free(encoder);
    error = "cannot set up the MIDI byte encoder";
    return nullptr;
  }
  snd_midi_event_no_status(decoder, 1);  // every message whole, as a card's input carries it
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    snd_midi_event_free(encoder);
    snd_midi_event_free(decoder);
    error = "cannot make an event descriptor";
    return nullptr;
  }
  return std::make_unique<AlsaSeqLink>(std::move(seq), std::move(reopen), encoder, decoder,
                                       wake, std::move(connected), std::move(named));
}

namespace {

// A new client of the sequencer with our name and our three ports; nullptr and a message
// when there is no sequencer or it refuses the ports.
std::unique_ptr<SeqCalls> OpenRealSeq(const std::string& client_name, std::string& error) {
  QuietMidiLibraries();
  snd_seq_t* seq = nullptr;
  const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  TakeMidiLibraryMessage();
  if (err < 0) {
    error = std::string("no ALSA sequencer: ") + snd_strerror(err);
    return nullptr;
  }
  snd_seq_set_client_name(seq, client_name.c_str());
  // A larger input pool lets a fast sender's burst wait in the kernel until the input thread
  // takes it (the sequencer drops what overruns the pool). Refused, the default stays.
  snd_seq_set_client_pool_input(seq, 1000);
  const int in_port = snd_seq_create_simple_port(
      seq, "midi_in", kDestination, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  const int out_port = snd_seq_create_simple_port(
      seq, "midi_out", kSource, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  // Not offered to others: only the sequencer's announcements come here.
  const int announce_port = snd_seq_create_simple_port(
      seq, "announcements", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
      SND_SEQ_PORT_TYPE_APPLICATION);
  TakeMidiLibraryMessage();
  if (in_port < 0 || out_port < 0 || announce_port < 0) {
    snd_seq_close(seq);
    error = "cannot create the ALSA sequencer ports";
    return nullptr;
  }
  return std::make_unique<RealSeqCalls>(seq, in_port, out_port, announce_port);
}

}  // namespace

std::unique_ptr<pc::MidiLink> OpenAlsaSeqLink(const AlsaLinkOptions& options, std::string& error) {
  std::unique_ptr<SeqCalls> seq = OpenRealSeq(options.client_name, error);
  if (!seq) return nullptr;
  // Once the sequencer has gone, the link opens a new client under the same name.
  SeqOpener reopen = [name = options.client_name]() {
    std::string unused;
    return OpenRealSeq(name, unused);
  };
  return MakeAlsaSeqLink(std::move(seq), options, error, std::move(reopen));
}

bool AlsaSequencerPresent() {
  QuietMidiLibraries();
  snd_seq_t* seq = nullptr;
  const bool present = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) == 0;
  if (present) snd_seq_close(seq);
  TakeMidiLibraryMessage();
  return present;
}

namespace {

void ListSequencerPorts(std::ostream& out) {
  out << "ALSA sequencer ports (alsa:CLIENT:PORT):\n";
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
    TakeMidiLibraryMessage();
    out << "  (no ALSA sequencer on this machine)\n";
    return;
  }
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  size_t count = 0;
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
      const bool source = (caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ);
      const bool dest = (caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE);
      if (!source && !dest) continue;
      out << "  " << id << ":" << snd_seq_port_info_get_port(port) << "  "
          << snd_seq_client_info_get_name(client) << ":" << snd_seq_port_info_get_name(port)
          << (source && dest ? "  (source and destination)"
              : source       ? "  (source, for --midi-in)"
                             : "  (destination, for --midi-out)")
          << "\n";
      ++count;
    }
  }
  if (count == 0) out << "  (no ports)\n";
  snd_seq_close(seq);
}

void ListRawDevices(std::ostream& out) {
  out << "ALSA raw MIDI devices (raw:hw:CARD,DEVICE):\n";
  size_t count = 0;
  int card = -1;
  while (snd_card_next(&card) >= 0 && card >= 0) {
    snd_ctl_t* ctl = nullptr;
    const std::string hw = "hw:" + std::to_string(card);
    if (snd_ctl_open(&ctl, hw.c_str(), 0) < 0) continue;
    int device = -1;
    while (snd_ctl_rawmidi_next_device(ctl, &device) >= 0 && device >= 0) {
      snd_rawmidi_info_t* info;
      snd_rawmidi_info_alloca(&info);
      snd_rawmidi_info_set_device(info, static_cast<unsigned>(device));
      snd_rawmidi_info_set_subdevice(info, 0);
      bool in = false, outp = false;
      std::string name;
      for (auto stream : {SND_RAWMIDI_STREAM_INPUT, SND_RAWMIDI_STREAM_OUTPUT}) {
        snd_rawmidi_info_set_stream(info, stream);
        if (snd_ctl_rawmidi_info(ctl, info) < 0) continue;
        (stream == SND_RAWMIDI_STREAM_INPUT ? in : outp) = true;
        name = snd_rawmidi_info_get_name(info);
      }
      out << "  " << hw << "," << device << "  " << name
          << (in && outp ? ""
              : in       ? "  (input only)"
                         : "  (output only)")
          << "\n";
      ++count;
    }
    snd_ctl_close(ctl);
  }
  TakeMidiLibraryMessage();
  if (count == 0) out << "  (none)\n";
}

}  // namespace

void ListAlsaMidiPorts(std::ostream& out) {
  QuietMidiLibraries();
  ListSequencerPorts(out);
  ListRawDevices(out);
}

}  // namespace vz::host
