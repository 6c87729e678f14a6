// A JACK client for the other end of the link in tests and benchmarks: ports "in" and "out".
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace vz::test {

using Bytes = std::vector<uint8_t>;

// The other end: a JACK client that sends a prepared byte stream in pieces and records every
// message it receives.
class JackPeer {
 public:
  // When and how long each received event was: the frame it sat at, counted from the server's
  // start, and its size in bytes.
  struct Event {
    uint64_t frame;
    uint32_t size;
  };

  explicit JackPeer(size_t capacity, const char* name = "peer")
      : received_(capacity), events_(capacity) {
    // Like the link, a second try when JACK refuses while another test's server stops.
    for (int attempt = 0; attempt < 3 && !client_; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      client_ = jack_client_open(name, JackNoStartServer, &status_);
    }
    if (!client_) return;
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    rate_ = jack_get_sample_rate(client_);
    jack_set_process_callback(client_, &JackPeer::Process, this);
    jack_set_xrun_callback(client_, &JackPeer::Xrun, this);
    jack_on_shutdown(client_, &JackPeer::Shutdown, this);
    jack_activate(client_);
  }
  ~JackPeer() {
    if (client_) {
      // A client whose server has gone is closed without deactivating it first.
      if (!gone_) jack_deactivate(client_);
      jack_client_close(client_);
    }
  }
  bool ok() const { return client_ && in_ && out_; }
  // Why the client did not open (JACK's status bits).
  unsigned status() const { return static_cast<unsigned>(status_); }

  // Connects two ports as a patchbay would; false when JACK refuses.
  bool Connect(const std::string& from, const std::string& to) {
    return jack_connect(client_, from.c_str(), to.c_str()) == 0;
  }
  bool PortExists(const std::string& name) const {
    return jack_port_by_name(client_, name.c_str()) != nullptr;
  }

  // Starts sending; the stream must stay alive and unchanged meanwhile.
  void Send(const Bytes* stream) {
    to_send_ = stream;
    sending_ = true;
  }
  size_t Sent() const { return sent_; }
  Bytes Received() const {
    return Bytes(received_.begin(), received_.begin() + static_cast<long>(received_count_.load()));
  }
  size_t ReceivedCount() const { return received_count_; }
  std::vector<Event> Events() const {
    return std::vector<Event>(events_.begin(), events_.begin() + static_cast<long>(events_count_));
  }
  uint32_t SampleRate() const { return rate_; }
  // The full names of the peer's ports ("peer:in").
  std::string InName() const { return jack_port_name(in_); }
  std::string OutName() const { return jack_port_name(out_); }
  size_t LargestMessage() const { return largest_; }
  bool Overflowed() const { return overflow_; }
  int Xruns() const { return xruns_; }

 private:
  static int Process(jack_nframes_t frames, void* arg) {
    JackPeer& p = *static_cast<JackPeer*>(arg);
    void* in = jack_port_get_buffer(p.in_, frames);
    const uint32_t count = jack_midi_get_event_count(in);
    size_t at = p.received_count_.load(std::memory_order_relaxed);
    size_t event_at = p.events_count_.load(std::memory_order_relaxed);
    const uint64_t period_start = jack_last_frame_time(p.client_);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, in, i) != 0) continue;
      if (event.size > p.largest_) p.largest_ = event.size;
      if (event_at < p.events_.size())
        p.events_[event_at++] = {period_start + event.time, static_cast<uint32_t>(event.size)};
      if (at + event.size > p.received_.size()) {
        p.overflow_ = true;
        continue;
      }
      std::copy(event.buffer, event.buffer + event.size,
                p.received_.begin() + static_cast<long>(at));
      at += event.size;
    }
    p.received_count_.store(at, std::memory_order_release);
    p.events_count_.store(event_at, std::memory_order_release);

    void* out = jack_port_get_buffer(p.out_, frames);
    jack_midi_clear_buffer(out);
    if (p.sending_) {
      // Pieces of at most 1000 bytes, as many as the port takes.
      size_t sent = p.sent_.load(std::memory_order_relaxed);
      while (sent < p.to_send_->size()) {
        const size_t room = jack_midi_max_event_size(out);
        size_t n = std::min<size_t>({1000, room, p.to_send_->size() - sent});
        if (n == 0 || jack_midi_event_write(out, 0, p.to_send_->data() + sent, n) != 0) break;
        sent += n;
      }
      p.sent_.store(sent, std::memory_order_release);
    }
    return 0;
  }

  static void Shutdown(void* arg) { static_cast<JackPeer*>(arg)->gone_ = true; }

  static int Xrun(void* arg) {
    ++static_cast<JackPeer*>(arg)->xruns_;
    return 0;
  }

  std::atomic<int> xruns_{0};
  std::atomic<bool> gone_{false};
  jack_status_t status_{};
  jack_client_t* client_ = nullptr;
  jack_port_t* in_ = nullptr;
  jack_port_t* out_ = nullptr;
  const Bytes* to_send_ = nullptr;
  std::atomic<bool> sending_{false};
  std::atomic<size_t> sent_{0};
  Bytes received_;
  std::atomic<size_t> received_count_{0};
  std::vector<Event> events_;
  std::atomic<size_t> events_count_{0};
  uint32_t rate_ = 48000;
  size_t largest_ = 0;
  std::atomic<bool> overflow_{false};
};

}  // namespace vz::test
