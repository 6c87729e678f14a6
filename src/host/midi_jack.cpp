// The JACK link: a process callback that frames queued bytes into the output port and
// copies arriving messages into a byte queue; it never allocates and never waits.
#include "host/midi_jack.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "host/midi_chatter.h"
#include "host/midi_framer.h"
#include "host/tsan_sync.h"

namespace vz::host {
namespace {

constexpr size_t kOutRingBytes = 1 << 18;
constexpr size_t kInRingBytes = 1 << 20;
constexpr size_t kMaxPiece = 4096;

// The output port of one period as the framer's sink. All events go at frame 0: the card's
// bytes have no time stamps, they leave as soon as possible.
class PortSink : public MidiEventSink {
 public:
  explicit PortSink(void* buffer) : buffer_(buffer) {}
  size_t Room() const override { return jack_midi_max_event_size(buffer_); }
  bool Write(const uint8_t* data, size_t size) override {
    return size <= Room() && jack_midi_event_write(buffer_, 0, data, size) == 0;
  }

 private:
  void* buffer_;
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
  jack_ringbuffer_t* out_ring = nullptr;  // program thread writes, process callback reads
  jack_ringbuffer_t* in_ring = nullptr;   // process callback writes, program thread reads
  std::deque<uint8_t> held;               // program thread only: what the out ring cannot take yet
  MidiFramer framer{kMaxPiece};
  std::atomic<bool> gone{false};
  std::atomic<uint64_t> lost_in{0};
  std::atomic<uint64_t> left_out{0};
  std::string description;

  ~State() {
    if (client) {
      jack_deactivate(client);
      jack_client_close(client);
    }
    if (out_ring) jack_ringbuffer_free(out_ring);
    if (in_ring) jack_ringbuffer_free(in_ring);
  }

  static int Process(jack_nframes_t frames, void* arg);
  static void Shutdown(jack_status_t, const char* reason, void* arg);
};

int JackLink::State::Process(jack_nframes_t frames, void* arg) {
  State& s = *static_cast<State*>(arg);

  void* in_buffer = jack_port_get_buffer(s.in_port, frames);
  const uint32_t events = jack_midi_get_event_count(in_buffer);
  for (uint32_t i = 0; i < events; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, in_buffer, i) != 0) continue;
    // A whole message or nothing: half a message would garble the stream.
    if (jack_ringbuffer_write_space(s.in_ring) >= event.size) {
      jack_ringbuffer_write(s.in_ring, reinterpret_cast<const char*>(event.buffer), event.size);
    } else {
      s.lost_in.fetch_add(event.size, std::memory_order_relaxed);
    }
  }

  void* out_buffer = jack_port_get_buffer(s.out_port, frames);
  jack_midi_clear_buffer(out_buffer);
  s.framer.LimitPiece(jack_midi_max_event_size(out_buffer));
  PortSink sink(out_buffer);
  jack_ringbuffer_data_t parts[2];
  jack_ringbuffer_get_read_vector(s.out_ring, parts);
  TsanAcquire(s.out_ring);
  size_t consumed = 0;
  bool all = true;
  for (const auto& part : parts) {
    if (part.len == 0) continue;
    const size_t n = s.framer.Frame(reinterpret_cast<const uint8_t*>(part.buf), part.len, sink);
    consumed += n;
    if (n < part.len) {
      all = false;
      break;
    }
  }
  TsanRelease(s.out_ring);
  jack_ringbuffer_read_advance(s.out_ring, consumed);
  if (all) s.framer.FlushPiece(sink);
  s.left_out.store(s.framer.dropped(), std::memory_order_relaxed);
  return 0;
}

void JackLink::State::Shutdown(jack_status_t, const char*, void* arg) {
  static_cast<State*>(arg)->gone = true;
}

std::unique_ptr<JackLink> JackLink::Open(const JackLinkOptions& options, std::string& error) {
  QuietMidiLibraries();
  TakeMidiLibraryMessage();
  auto s = std::make_unique<State>();
  jack_status_t status{};
  s->client = OpenClient(options.client_name.c_str(), status);
  if (!s->client) {
    error = StatusText(status);
    if (const std::string said = TakeMidiLibraryMessage();
        !said.empty() && !(status & JackServerFailed))
      error += " (" + said + ")";
    return nullptr;
  }
  s->in_port = jack_port_register(s->client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  s->out_port =
      jack_port_register(s->client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  s->out_ring = jack_ringbuffer_create(kOutRingBytes);
  s->in_ring = jack_ringbuffer_create(kInRingBytes);
  if (!s->in_port || !s->out_port || !s->out_ring || !s->in_ring) {
    error = "cannot set up the JACK MIDI ports";
    return nullptr;
  }
  jack_set_process_callback(s->client, &State::Process, s.get());
  jack_on_info_shutdown(s->client, &State::Shutdown, s.get());
  if (jack_activate(s->client) != 0) {
    error = "the JACK server would not run the client";
    return nullptr;
  }
  s->description = std::string("JACK ") + jack_get_client_name(s->client);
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
  if (!from.empty()) {
    if (jack_connect(s->client, from.c_str(), jack_port_name(s->in_port)) != 0) {
      error = "JACK would not connect " + from;
      return nullptr;
    }
    s->description += " from " + from;
  }
  if (!to.empty()) {
    if (jack_connect(s->client, jack_port_name(s->out_port), to.c_str()) != 0) {
      error = "JACK would not connect " + to;
      return nullptr;
    }
    s->description += " to " + to;
  }
  return std::unique_ptr<JackLink>(new JackLink(std::move(s)));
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

void JackLink::Send(uint8_t byte) {
  State& s = *state_;
  if (s.gone) {
    s.held.clear();
    return;
  }
  if (s.held.empty() && jack_ringbuffer_write_space(s.out_ring) > 0) {
    jack_ringbuffer_write(s.out_ring, reinterpret_cast<const char*>(&byte), 1);
    return;
  }
  s.held.push_back(byte);
  DrainHeld();
}

size_t JackLink::Receive(uint8_t* out, size_t max) {
  State& s = *state_;
  if (s.gone) {
    s.held.clear();
  } else {
    DrainHeld();
  }
  if (max == 0) return 0;
  return jack_ringbuffer_read(s.in_ring, reinterpret_cast<char*>(out), max);
}

std::string JackLink::Describe() const {
  return state_->description;
}
std::string JackLink::InputPortName() const {
  return jack_port_name(state_->in_port);
}
std::string JackLink::OutputPortName() const {
  return jack_port_name(state_->out_port);
}
bool JackLink::ServerGone() const {
  return state_->gone;
}
size_t JackLink::PendingOut() const {
  return state_->held.size() + jack_ringbuffer_read_space(state_->out_ring);
}
uint64_t JackLink::LostIncoming() const {
  return state_->lost_in;
}
uint64_t JackLink::LeftOutOutgoing() const {
  return state_->left_out;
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
