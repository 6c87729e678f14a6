// The ALSA sequencer link: the program's thread encodes and sends, an input thread decodes.
#include "host/midi_alsa.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "host/midi_byte_queue.h"
#include "host/midi_chatter.h"

namespace vz::host {
namespace {

constexpr long kEncoderBytes = 1024;  // a longer SysEx leaves in pieces of this size

// An event the sequencer could not take yet, with its own copy of any SysEx bytes.
struct HeldEvent {
  snd_seq_event_t event;
  std::vector<uint8_t> data;
};

class AlsaSeqLink : public pc::MidiLink {
 public:
  AlsaSeqLink(snd_seq_t* seq, int in_port, int out_port, snd_midi_event_t* encoder,
              snd_midi_event_t* decoder, int wake_fd, std::string description)
      : seq_(seq),
        in_port_(in_port),
        out_port_(out_port),
        encoder_(encoder),
        decoder_(decoder),
        wake_fd_(wake_fd),
        description_(std::move(description)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~AlsaSeqLink() override {
    stop_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    thread_.join();
    SendHeld();
    snd_seq_drain_output(seq_);
    snd_midi_event_free(encoder_);
    snd_midi_event_free(decoder_);
    snd_seq_close(seq_);
    close(wake_fd_);
  }

  void Send(uint8_t byte) override {
    if (gone_) return;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    if (snd_midi_event_encode_byte(encoder_, byte, &event) != 1) return;
    snd_seq_ev_set_source(&event, out_port_);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    SendHeld();
    if (held_.empty() && Output(event)) return;
    if (gone_) return;
    HeldEvent held{event, {}};
    if (snd_seq_ev_is_variable(&event)) {
      const auto* p = static_cast<const uint8_t*>(event.data.ext.ptr);
      held.data.assign(p, p + event.data.ext.len);
    }
    held_.push_back(std::move(held));
  }

  size_t Receive(uint8_t* out, size_t max) override {
    SendHeld();
    return in_.Pop(out, max);
  }

  std::string Describe() const override { return description_; }
  void SetArrivalBell(pc::ArrivalBell* bell) override { in_.SetBell(bell); }

 private:
  // False when the sequencer is busy (the event must wait); a lasting failure loses the link.
  bool Output(snd_seq_event_t& event) {
    const int err = snd_seq_event_output_direct(seq_, &event);
    if (err >= 0) return true;
    if (err != -EAGAIN && err != -ENOMEM && err != -ENOSPC) {
      gone_ = true;
      held_.clear();
    }
    return false;
  }

  void SendHeld() {
    while (!held_.empty() && !gone_) {
      HeldEvent& held = held_.front();
      if (snd_seq_ev_is_variable(&held.event)) held.event.data.ext.ptr = held.data.data();
      if (!Output(held.event)) return;
      held_.pop_front();
    }
  }

  void Run();

  snd_seq_t* seq_;
  int in_port_;
  int out_port_;
  snd_midi_event_t* encoder_;  // the program's thread only
  snd_midi_event_t* decoder_;  // the input thread only
  int wake_fd_;
  std::string description_;
  ByteQueue in_;
  std::deque<HeldEvent> held_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> gone_{false};
  std::thread thread_;
};

void AlsaSeqLink::Run() {
  const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
  fds[0] = {wake_fd_, POLLIN, 0};
  snd_seq_poll_descriptors(seq_, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
  uint8_t bytes[256];
  while (!stop_) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stop_) break;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents & (POLLERR | POLLNVAL)) {
        gone_ = true;
        return;
      }
    }
    for (;;) {
      snd_seq_event_t* event = nullptr;
      const int err = snd_seq_event_input(seq_, &event);
      if (err == -EAGAIN) break;
      if (err == -ENOSPC) continue;  // the kernel's queue overran; what follows still counts
      if (err < 0 || !event) {
        gone_ = true;
        return;
      }
      if (event->dest.port != in_port_) continue;
      if (event->type == SND_SEQ_EVENT_SYSEX) {
        in_.Push(static_cast<const uint8_t*>(event->data.ext.ptr), event->data.ext.len);
        continue;
      }
      const long n = snd_midi_event_decode(decoder_, bytes, sizeof bytes, event);
      if (n > 0) in_.Push(bytes, static_cast<size_t>(n));
    }
  }
}

bool FindPort(snd_seq_t* seq, const std::string& name, snd_seq_addr_t& addr, unsigned& caps,
              std::string& error) {
  snd_seq_port_info_t* info;
  snd_seq_port_info_alloca(&info);
  if (snd_seq_parse_address(seq, &addr, name.c_str()) < 0 ||
      snd_seq_get_any_port_info(seq, addr.client, addr.port, info) < 0) {
    error = "the ALSA sequencer has no port named " + name;
    return false;
  }
  caps = snd_seq_port_info_get_capability(info);
  return true;
}

constexpr unsigned kSource = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kDestination = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

// Connects our port from (from == true) or to the named port.
bool Connect(snd_seq_t* seq, int port, const std::string& name, bool from, std::string& error) {
  snd_seq_addr_t addr;
  unsigned caps = 0;
  if (!FindPort(seq, name, addr, caps, error)) return false;
  const unsigned wanted = from ? kSource : kDestination;
  if ((caps & wanted) != wanted) {
    error = name + (from ? " sends no MIDI to connect from" : " takes no MIDI to connect to");
    return false;
  }
  const int err = from ? snd_seq_connect_from(seq, port, addr.client, addr.port)
                       : snd_seq_connect_to(seq, port, addr.client, addr.port);
  if (err < 0) {
    error =
        std::string("cannot connect ") + (from ? "from " : "to ") + name + ": " + snd_strerror(err);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<pc::MidiLink> OpenAlsaSeqLink(const AlsaLinkOptions& options, std::string& error) {
  QuietMidiLibraries();
  snd_seq_t* seq = nullptr;
  int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  TakeMidiLibraryMessage();
  if (err < 0) {
    error = std::string("no ALSA sequencer: ") + snd_strerror(err);
    return nullptr;
  }
  auto fail = [&](const std::string& why) {
    error = why;
    snd_seq_close(seq);
    return nullptr;
  };
  snd_seq_set_client_name(seq, options.client_name.c_str());
  // A larger input pool lets a fast sender's burst wait in the kernel until the input thread
  // takes it (the sequencer drops what overruns the pool). Refused, the default stays.
  snd_seq_set_client_pool_input(seq, 1000);
  const int in_port = snd_seq_create_simple_port(
      seq, "midi_in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  const int out_port = snd_seq_create_simple_port(
      seq, "midi_out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (in_port < 0 || out_port < 0) return fail("cannot create the ALSA sequencer ports");
  std::string description =
      "ALSA sequencer " + std::to_string(snd_seq_client_id(seq)) + ":" + std::to_string(in_port);
  if (!options.connect_both.empty()) {
    snd_seq_addr_t addr;
    unsigned caps = 0;
    if (!FindPort(seq, options.connect_both, addr, caps, error)) return fail(error);
    const bool source = (caps & kSource) == kSource;
    const bool destination = (caps & kDestination) == kDestination;
    if (!source && !destination) return fail(options.connect_both + " carries no MIDI");
    if (source && !Connect(seq, in_port, options.connect_both, true, error)) return fail(error);
    if (destination && !Connect(seq, out_port, options.connect_both, false, error))
      return fail(error);
    description += (source && destination ? " with "
                    : source              ? " from "
                                          : " to ") +
                   options.connect_both;
  }
  if (!options.connect_from.empty()) {
    if (!Connect(seq, in_port, options.connect_from, true, error)) return fail(error);
    description += " from " + options.connect_from;
  }
  if (!options.connect_to.empty()) {
    if (!Connect(seq, out_port, options.connect_to, false, error)) return fail(error);
    description += " to " + options.connect_to;
  }
  snd_midi_event_t* encoder = nullptr;
  snd_midi_event_t* decoder = nullptr;
  if (snd_midi_event_new(kEncoderBytes, &encoder) < 0 || snd_midi_event_new(16, &decoder) < 0) {
    if (encoder) snd_midi_event_free(encoder);
    return fail("cannot set up the MIDI byte encoder");
  }
  snd_midi_event_no_status(decoder, 1);  // every message whole, as a card's input carries it
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    snd_midi_event_free(encoder);
    snd_midi_event_free(decoder);
    return fail("cannot make an event descriptor");
  }
  return std::make_unique<AlsaSeqLink>(seq, in_port, out_port, encoder, decoder, wake,
                                       std::move(description));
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
