// The JACK link: the program's bytes are framed into time-stamped messages as the card sends
// them; a process callback lays them out in the output port at their frames and copies
// arriving messages into a byte queue. The callback never allocates and never waits.
#include "host/midi_jack.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/midi_chatter.h"
#include "host/midi_framer.h"
#include "host/tsan_sync.h"

namespace vz::host {
namespace {

constexpr size_t kOutRingBytes = 1 << 18;
// Room for a 1 MB SysEx and more arriving in one go: the card takes it at the wire's rate.
constexpr size_t kInRingBytes = 1 << 22;
// The longest SysEx piece until the port has told its real size.
constexpr size_t kFirstPiece = 4096;
// A MIDI byte is on the wire 320 us after the card starts sending it.
constexpr uint64_t kByteOnWireUs = 320;
// Events are placed one period plus this after the card sent them, so a message sent just
// before a period starts is in the queue when that period is laid out, even when the
// program's thread was held up for a few milliseconds between the two.
constexpr uint64_t kMarginUs = 4000;
// How often a link whose server has gone asks for it again.
constexpr uint64_t kRejoinEveryUs = 1'000'000;

// A message in the out ring: when its last byte was on the wire, then its bytes.
struct RecordHeader {
  uint64_t stamp_us;
  uint32_t size;
  uint32_t unused;
};

// The framer's sink on the program's side: each message it completes becomes a record, stamped
// with the time its last byte reached the wire.
class RecordSink : public MidiEventSink {
 public:
  RecordSink(std::deque<uint8_t>& held, const std::atomic<size_t>& max_piece)
      : held_(held), max_piece_(max_piece) {}
  void SetStamp(uint64_t stamp_us) { stamp_us_ = stamp_us; }
  size_t Room() const override { return max_piece_.load(std::memory_order_relaxed); }
  bool Write(const uint8_t* data, size_t size) override {
    const RecordHeader header{stamp_us_, static_cast<uint32_t>(size), 0};
    const auto* h = reinterpret_cast<const uint8_t*>(&header);
    held_.insert(held_.end(), h, h + sizeof header);
    held_.insert(held_.end(), data, data + size);
    return true;
  }

 private:
  std::deque<uint8_t>& held_;
  const std::atomic<size_t>& max_piece_;
  uint64_t stamp_us_ = 0;
};

// Joins the server. The JACK library now and then refuses a client while another server on
// the machine starts or stops (they share one registry); such a refusal gets two more tries.
// No server at all is final at once.
jack_client_t* OpenClient(const char* name, jack_status_t& status) {
  for (int attempt = 0;; ++attempt) {
    status = {};
    jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
    if (client || (status & (JackServerFailed | JackNameNotUnique | JackVersionError)) ||
        attempt == 2)
      return client;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string StatusText(jack_status_t status) {
  if (status & JackServerFailed) return "no JACK server is running";
  if (status & JackNameNotUnique) return "the JACK client name is taken";
  if (status & JackVersionError) return "the JACK server speaks another protocol version";
  if (status & JackShmFailure) return "JACK cannot reach its shared memory";
  if (status & JackInitFailure) return "the JACK client could not start";
  return "JACK refused the client";
}

// A full port name, or the first MIDI port of a client, taking the given direction.
std::string FindPort(jack_client_t* client, const std::string& name, unsigned long flags) {
  if (jack_port_t* port = jack_port_by_name(client, name.c_str())) {
    if ((jack_port_flags(port) & flags) != 0 &&
        std::string(jack_port_type(port)) == JACK_DEFAULT_MIDI_TYPE)
      return name;
    return "";
  }
  std::string found;
  if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
    for (const char** p = ports; *p; ++p) {
      if (std::string(*p).rfind(name + ":", 0) == 0) {
        found = *p;
        break;
      }
    }
    jack_free(ports);
  }
  return found;
}

}  // namespace

struct JackLink::State {
  jack_client_t* client = nullptr;
  jack_port_t* in_port = nullptr;
  jack_port_t* out_port = nullptr;
  jack_ringbuffer_t* out_ring = nullptr;  // program thread writes records, process callback reads
  jack_ringbuffer_t* in_ring = nullptr;   // process callback writes, program thread reads
  // Program thread only: records the out ring cannot take yet, and the framer that makes them
  // (its message in the making stays with it).
  std::deque<uint8_t> held;
  std::atomic<size_t> max_piece{kFirstPiece};  // the longest event an empty port takes
  MidiFramer framer{1 << 20};
  RecordSink sink{held, max_piece};
  // Process callback only: the record being written in parts, when one is larger than the port.
  std::atomic<bool> in_record{false};  // also read by PendingOut
  uint64_t record_stamp_us = 0;
  uint32_t record_left = 0;
  std::atomic<bool> gone{false};
  std::atomic<bool> ports_changed{false};
  std::atomic<bool> connections_changed{false};
  std::atomic<uint64_t> lost_in{0};
  std::atomic<pc::ArrivalBell*> bell{nullptr};  // rung when a period brought bytes
  // Program thread only: what Open was asked for and found, for joining again.
  std::string client_name;
  std::string from_port;  // full names of the ports connected at the start
  std::string to_port;
  std::vector<std::string> out_clients;  // the clients our output fed when last looked at
  std::string in_name;  // our own ports' full names
  std::string out_name;
  bool port_missing = false;
  uint64_t not_carried = 0;  // bytes sent while the server was gone, or queued when it went
  uint64_t next_try_us = 0;
  std::string description;

  ~State() {
    Leave();
    if (out_ring) jack_ringbuffer_free(out_ring);
    if (in_ring) jack_ringbuffer_free(in_ring);
  }

  bool Join(std::string& error);
  void Leave();
  void DropQueued();
  void Reconnect();
  void TakeInput(jack_nframes_t frames);
  void WriteOutput(jack_nframes_t frames);
  static int Process(jack_nframes_t frames, void* arg);
  static void Shutdown(jack_status_t, const char* reason, void* arg);
  static void PortsChanged(jack_port_id_t, int, void* arg);
  static void ConnectionsChanged(jack_port_id_t, jack_port_id_t, int, void* arg);
  void KeepOutputFirst();
};

void JackLink::State::TakeInput(jack_nframes_t frames) {
  void* in_buffer = jack_port_get_buffer(in_port, frames);
  const uint32_t events = jack_midi_get_event_count(in_buffer);
  for (uint32_t i = 0; i < events; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, in_buffer, i) != 0) continue;
    // A whole message or nothing: half a message would garble the stream.
    if (jack_ringbuffer_write_space(in_ring) >= event.size) {
      jack_ringbuffer_write(in_ring, reinterpret_cast<const char*>(event.buffer), event.size);
    } else {
      lost_in.fetch_add(event.size, std::memory_order_relaxed);
    }
  }
  if (events > 0) {
    if (pc::ArrivalBell* ring = bell.load(std::memory_order_acquire)) ring->Ring();
  }
}

// Each message goes out as one event at the frame that keeps the card's timing: the moment
// its last byte was on the wire, one period and a margin later. A message too long for the
// port leaves in parts, each in a period of its own.
void JackLink::State::WriteOutput(jack_nframes_t frames) {
  void* out_buffer = jack_port_get_buffer(out_port, frames);
  jack_midi_clear_buffer(out_buffer);
  max_piece.store(jack_midi_max_event_size(out_buffer), std::memory_order_relaxed);

  jack_nframes_t cycle_frame = 0;
  jack_time_t cycle_us = 0, next_us = 0;
  float period_us_f = 0;
  if (jack_get_cycle_times(client, &cycle_frame, &cycle_us, &next_us, &period_us_f) != 0 ||
      next_us <= cycle_us) {
    next_us = cycle_us = jack_get_time();
  }
  const uint64_t span_us = next_us - cycle_us;
  const uint64_t delay_us = span_us + kMarginUs;
  jack_nframes_t last_frame = 0;
  bool wrote = false;
  TsanAcquire(out_ring);
  for (;;) {
    if (!in_record) {
      RecordHeader header;
      const size_t ready = jack_ringbuffer_read_space(out_ring);
      if (ready < sizeof header) break;
      jack_ringbuffer_peek(out_ring, reinterpret_cast<char*>(&header), sizeof header);
      if (ready < sizeof header + header.size) break;  // the program is still writing it
      if (span_us > 0 && header.stamp_us + delay_us >= next_us) break;  // a later period's
      jack_ringbuffer_read_advance(out_ring, sizeof header);
      in_record = true;
      record_stamp_us = header.stamp_us;
      record_left = header.size;
    }
    jack_nframes_t frame = 0;
    const uint64_t due_us = record_stamp_us + delay_us;
    if (span_us > 0 && due_us > cycle_us) {
      frame = static_cast<jack_nframes_t>((due_us - cycle_us) * frames / span_us);
    }
    frame = std::clamp(frame, last_frame, frames - 1);
    const size_t room = jack_midi_max_event_size(out_buffer);
    size_t n = std::min<size_t>(record_left, room);
    // A message that fits an empty port waits for the next one rather than being cut.
    if (n == 0 || (n < record_left && wrote)) break;
    jack_midi_data_t* place = jack_midi_event_reserve(out_buffer, frame, n);
    if (!place) break;
    jack_ringbuffer_read(out_ring, reinterpret_cast<char*>(place), n);
    record_left -= static_cast<uint32_t>(n);
    if (record_left == 0) in_record = false;
    last_frame = frame;
    wrote = true;
  }
  TsanRelease(out_ring);
}

int JackLink::State::Process(jack_nframes_t frames, void* arg) {
  State& s = *static_cast<State*>(arg);
  s.TakeInput(frames);
  s.WriteOutput(frames);
  return 0;
}

void JackLink::State::Shutdown(jack_status_t, const char*, void* arg) {
  static_cast<State*>(arg)->gone = true;
}

void JackLink::State::PortsChanged(jack_port_id_t, int, void* arg) {
  static_cast<State*>(arg)->ports_changed = true;
}

void JackLink::State::ConnectionsChanged(jack_port_id_t, jack_port_id_t, int, void* arg) {
  static_cast<State*>(arg)->connections_changed = true;
}

namespace {

std::string ClientOf(const std::string& port) {
  return port.substr(0, port.find(':'));
}

// The full names of the ports connected to port.
std::vector<std::string> ConnectionsOf(jack_port_t* port) {
  std::vector<std::string> names;
  if (const char** found = jack_port_get_connections(port)) {
    for (const char** p = found; *p; ++p) names.emplace_back(*p);
    jack_free(found);
  }
  return names;
}

}  // namespace

// Connections someone else made (a patchbay, the peer itself) may connect our output to a
// client after that client was connected to our input: then our output would be the feedback
// path an xrun doubles (see Open). JACK decides that when a connection is made, so the
// connections with such a client are made again, output first.
void JackLink::State::KeepOutputFirst() {
  const std::vector<std::string> to_ports = ConnectionsOf(out_port);
  std::vector<std::string> clients;
  for (const auto& port : to_ports) clients.push_back(ClientOf(port));
  std::sort(clients.begin(), clients.end());
  clients.erase(std::unique(clients.begin(), clients.end()), clients.end());
  std::vector<std::string> added;
  std::set_difference(clients.begin(), clients.end(), out_clients.begin(), out_clients.end(),
                      std::back_inserter(added));
  out_clients = clients;
  auto is_added = [&](const std::string& port) {
    return std::binary_search(added.begin(), added.end(), ClientOf(port));
  };
  std::vector<std::string> from_ports;
  for (const auto& source : ConnectionsOf(in_port)) {
    if (is_added(source)) from_ports.push_back(source);
  }
  if (from_ports.empty()) return;
  const char* in = jack_port_name(in_port);
  const char* out = jack_port_name(out_port);
  for (const auto& source : from_ports) jack_disconnect(client, source.c_str(), in);
  for (const auto& target : to_ports) {
    if (!is_added(target)) continue;
    jack_disconnect(client, out, target.c_str());
    jack_connect(client, out, target.c_str());
  }
  for (const auto& source : from_ports) jack_connect(client, source.c_str(), in);
}

bool JackLink::State::Join(std::string& error) {
  jack_status_t status{};
  client = OpenClient(client_name.c_str(), status);
  if (!client) {
    error = StatusText(status);
    if (const std::string said = TakeMidiLibraryMessage();
        !said.empty() && !(status & JackServerFailed))
      error += " (" + said + ")";
    return false;
  }
  in_port = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  out_port = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!in_port || !out_port) {
    error = "cannot set up the JACK MIDI ports";
    return false;
  }
  jack_set_process_callback(client, &State::Process, this);
  jack_on_info_shutdown(client, &State::Shutdown, this);
  jack_set_port_registration_callback(client, &State::PortsChanged, this);
  jack_set_port_connect_callback(client, &State::ConnectionsChanged, this);
  if (jack_activate(client) != 0) {
    error = "the JACK server would not run the client";
    return false;
  }
  return true;
}

void JackLink::State::Leave() {
  if (!client) return;
  // A client the server has thrown out is closed without deactivating it first.
  if (!gone) jack_deactivate(client);
  jack_client_close(client);
  client = nullptr;
  in_port = out_port = nullptr;
}

// The messages that were on their way when the server went: they are counted, not carried.
void JackLink::State::DropQueued() {
  // The ring starts with the rest of a record when one was being written in parts.
  const size_t rest = in_record ? record_left : 0;
  uint64_t dropped = rest;
  in_record = false;
  std::vector<uint8_t> queued(jack_ringbuffer_read_space(out_ring));
  jack_ringbuffer_read(out_ring, reinterpret_cast<char*>(queued.data()), queued.size());
  queued.insert(queued.end(), held.begin(), held.end());
  held.clear();
  size_t at = rest;
  while (at + sizeof(RecordHeader) <= queued.size()) {
    RecordHeader header;
    std::memcpy(&header, queued.data() + at, sizeof header);
    dropped += header.size;
    at += sizeof header + header.size;
  }
  not_carried += dropped;
}

// Connects the named ports that are there and not connected yet, the output first (see
// Open); a named port that is not there (its client has gone) marks the link as lost.
void JackLink::State::Reconnect() {
  bool missing = false;
  if (!to_port.empty()) {
    if (!jack_port_by_name(client, to_port.c_str())) {
      missing = true;
    } else if (!jack_port_connected_to(out_port, to_port.c_str())) {
      jack_connect(client, jack_port_name(out_port), to_port.c_str());
    }
  }
  if (!from_port.empty()) {
    if (!jack_port_by_name(client, from_port.c_str())) {
      missing = true;
    } else if (!jack_port_connected_to(in_port, from_port.c_str())) {
      jack_connect(client, from_port.c_str(), jack_port_name(in_port));
    }
  }
  port_missing = missing;
}

std::unique_ptr<JackLink> JackLink::Open(const JackLinkOptions& options, std::string& error) {
  QuietMidiLibraries();
  TakeMidiLibraryMessage();
  auto s = std::make_unique<State>();
  s->client_name = options.client_name;
  s->out_ring = jack_ringbuffer_create(kOutRingBytes);
  s->in_ring = jack_ringbuffer_create(kInRingBytes);
  if (!s->out_ring || !s->in_ring) {
    error = "cannot set up the JACK MIDI ports";
    return nullptr;
  }
  if (!s->Join(error)) return nullptr;
  s->description = std::string("JACK ") + jack_get_client_name(s->client);
  s->in_name = jack_port_name(s->in_port);
  s->out_name = jack_port_name(s->out_port);
  std::string from, to;
  if (!options.connect_both.empty()) {
    from = FindPort(s->client, options.connect_both, JackPortIsOutput);
    to = FindPort(s->client, options.connect_both, JackPortIsInput);
    if (from.empty() && to.empty()) {
      error = "JACK has no MIDI port named " + options.connect_both;
      return nullptr;
    }
  }
  if (!options.connect_from.empty()) {
    from = FindPort(s->client, options.connect_from, JackPortIsOutput);
    if (from.empty()) {
      error = "JACK has no MIDI source named " + options.connect_from;
      return nullptr;
    }
  }
  if (!options.connect_to.empty()) {
    to = FindPort(s->client, options.connect_to, JackPortIsInput);
    if (to.empty()) {
      error = "JACK has no MIDI destination named " + options.connect_to;
      return nullptr;
    }
  }
  // The output is connected before the input. When both go to one client, the connection
  // made second closes a loop, which JACK turns into a feedback path read a period late; were
  // that our output, a period the server runs again after an xrun would hand the peer the
  // same events a second time.
  if (!to.empty() && jack_connect(s->client, jack_port_name(s->out_port), to.c_str()) != 0) {
    error = "JACK would not connect " + to;
    return nullptr;
  }
  if (!from.empty() && jack_connect(s->client, from.c_str(), jack_port_name(s->in_port)) != 0) {
    error = "JACK would not connect " + from;
    return nullptr;
  }
  s->from_port = from;
  s->to_port = to;
  s->ports_changed = false;
  // A patchbay may have connected the ports while they were being set up: the first Send or
  // Receive looks at every connection there is.
  s->connections_changed = true;
  if (!from.empty()) s->description += " from " + from;
  if (!to.empty()) s->description += " to " + to;
  return std::unique_ptr<JackLink>(new JackLink(std::move(s)));
}

// Runs on the program's thread with every Send and Receive: once the server has gone, the
// client is closed and the server asked again each second; a port change connects the named
// ports again.
void JackLink::Maintain() {
  State& s = *state_;
  if (s.gone) {
    if (s.client) {
      s.Leave();
      s.DropQueued();
    }
    const uint64_t now = jack_get_time();
    if (now < s.next_try_us) return;
    s.next_try_us = now + kRejoinEveryUs;
    // No callback runs now: the out queue (emptied by DropQueued) is this thread's alone
    // until the client is back. What came in before the server went is still read.
    jack_ringbuffer_reset(s.out_ring);
    std::string unused;
    QuietMidiLibraries();
    const bool joined = s.Join(unused);
    TakeMidiLibraryMessage();
    if (!joined) {
      s.Leave();
      return;
    }
    s.out_clients.clear();
    s.gone = false;
    s.ports_changed = true;
  }
  if (s.ports_changed.exchange(false)) s.Reconnect();
  if (s.connections_changed.exchange(false)) s.KeepOutputFirst();
}

JackLink::JackLink(std::unique_ptr<State> state) : state_(std::move(state)) {}
JackLink::~JackLink() = default;

void JackLink::DrainHeld() {
  State& s = *state_;
  while (!s.held.empty()) {
    jack_ringbuffer_data_t parts[2];
    jack_ringbuffer_get_write_vector(s.out_ring, parts);
    TsanAcquire(s.out_ring);
    size_t written = 0;
    for (const auto& part : parts) {
      size_t n = 0;
      while (n < part.len && written + n < s.held.size()) {
        part.buf[n] = static_cast<char>(s.held[written + n]);
        ++n;
      }
      written += n;
    }
    TsanRelease(s.out_ring);
    if (written == 0) return;
    jack_ringbuffer_write_advance(s.out_ring, written);
    s.held.erase(s.held.begin(), s.held.begin() + static_cast<std::ptrdiff_t>(written));
  }
}

void JackLink::Send(uint8_t byte) { SendAhead(byte, 0); }

void JackLink::SendAhead(uint8_t byte, uint64_t ahead_us) {
  State& s = *state_;
  Maintain();
  if (s.gone) {
    ++s.not_carried;
    return;
  }
  // The byte is done when its last bit leaves the wire; a later period carries a message
  // stamped past the current one.
  s.sink.SetStamp(jack_get_time() + ahead_us + kByteOnWireUs);
  s.framer.Frame(&byte, 1, s.sink);
  DrainHeld();
}

void JackLink::Settle() {
  State& s = *state_;
  Maintain();
  s.sink.SetStamp(jack_get_time() + kByteOnWireUs);
  s.framer.EndStream(s.sink);  // the sink holds every record, so it never refuses
  if (s.gone) {
    s.DropQueued();  // no server to carry it: counted
  } else {
    DrainHeld();
  }
}

size_t JackLink::Receive(uint8_t* out, size_t max) {
  State& s = *state_;
  Maintain();
  if (!s.gone) DrainHeld();
  if (max == 0) return 0;
  return jack_ringbuffer_read(s.in_ring, reinterpret_cast<char*>(out), max);
}

void JackLink::SetArrivalBell(pc::ArrivalBell* bell) {
  state_->bell.store(bell, std::memory_order_release);
}

std::string JackLink::Describe() const {
  return state_->description;
}
std::string JackLink::InputPortName() const {
  return state_->in_name;
}
std::string JackLink::OutputPortName() const {
  return state_->out_name;
}
bool JackLink::ServerGone() const {
  return state_->gone;
}
size_t JackLink::PendingOut() const {
  return state_->held.size() + jack_ringbuffer_read_space(state_->out_ring) +
         (state_->in_record ? 1 : 0);
}
uint64_t JackLink::LostIncoming() const {
  return state_->lost_in;
}
uint64_t JackLink::LeftOutOutgoing() const {
  return state_->framer.dropped() + state_->not_carried;
}
pc::MidiLinkHealth JackLink::Health() const {
  return {state_->gone || state_->port_missing, LostIncoming(), LeftOutOutgoing()};
}

bool JackServerRunning() {
  QuietMidiLibraries();
  jack_status_t status{};
  jack_client_t* client = OpenClient("VuzOror II probe", status);
  TakeMidiLibraryMessage();
  if (!client) return false;
  jack_client_close(client);
  return true;
}

void ListJackMidiPorts(std::ostream& out) {
  QuietMidiLibraries();
  out << "JACK MIDI ports (jack:PORT):\n";
  jack_status_t status{};
  jack_client_t* client = OpenClient("VuzOror II list", status);
  TakeMidiLibraryMessage();
  if (!client) {
    out << "  (no JACK server is running)\n";
    return;
  }
  size_t count = 0;
  if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, 0)) {
    for (const char** p = ports; *p; ++p, ++count) {
      jack_port_t* port = jack_port_by_name(client, *p);
      const int flags = port ? jack_port_flags(port) : 0;
      out << "  " << *p
          << ((flags & JackPortIsOutput) ? "  (source, for --midi-in)"
                                         : "  (destination, for --midi-out)")
          << "\n";
    }
    jack_free(ports);
  }
  if (count == 0) out << "  (the server has no MIDI ports)\n";
  jack_client_close(client);
}

}  // namespace vz::host
