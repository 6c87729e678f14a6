// A JACK client that sends a stream of three-byte messages at a steady byte rate, each at
// its own frame, as a keyboard or a sequencer does: port "out", for capture tests and
// benchmarks of the program's input.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace vz::test {

class JackPacedPeer {
 public:
  // seconds of notes on and off at bytes_per_second; every message differs from its
  // neighbours, so a byte lost, doubled or out of order shows.
  JackPacedPeer(const char* name, double bytes_per_second, double seconds) {
    const size_t messages = static_cast<size_t>(bytes_per_second * seconds / 3);
    for (size_t i = 0; i < messages; ++i) {
      stream_.push_back(i % 2 ? 0x80 : 0x90);
      stream_.push_back(static_cast<uint8_t>(i % 128));
      stream_.push_back(static_cast<uint8_t>((i / 128) % 128));
    }
    for (int attempt = 0; attempt < 3 && !client_; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      client_ = jack_client_open(name, JackNoStartServer, nullptr);
    }
    if (!client_) return;
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    frames_per_message_ = 3.0 / bytes_per_second * jack_get_sample_rate(client_);
    jack_set_process_callback(client_, &JackPacedPeer::Process, this);
    jack_activate(client_);
  }
  ~JackPacedPeer() {
    if (client_) {
      jack_deactivate(client_);
      jack_client_close(client_);
    }
  }
  JackPacedPeer(const JackPacedPeer&) = delete;
  JackPacedPeer& operator=(const JackPacedPeer&) = delete;

  bool ok() const { return client_ && out_; }
  void Start() { running_ = true; }
  const std::vector<uint8_t>& stream() const { return stream_; }
  // Messages written to the port so far; all of them once it equals stream().size() / 3.
  size_t SentMessages() const { return next_; }
  bool Done() const { return next_ * 3 >= stream_.size(); }
  // Messages the port had no room for at their time (sent later, in order).
  size_t Late() const { return late_; }

 private:
  static int Process(jack_nframes_t frames, void* arg) {
    JackPacedPeer& p = *static_cast<JackPacedPeer*>(arg);
    void* out = jack_port_get_buffer(p.out_, frames);
    jack_midi_clear_buffer(out);
    if (!p.running_) return 0;
    const uint64_t period_start = jack_last_frame_time(p.client_);
    if (!p.started_) {
      p.start_frame_ = period_start;
      p.started_ = true;
    }
    size_t next = p.next_.load(std::memory_order_relaxed);
    uint32_t last_offset = 0;
    while (next * 3 < p.stream_.size()) {
      const auto due = p.start_frame_ + static_cast<uint64_t>(static_cast<double>(next) *
                                                              p.frames_per_message_);
      if (due >= period_start + frames) break;
      uint32_t offset = due > period_start ? static_cast<uint32_t>(due - period_start) : 0;
      if (offset < last_offset) offset = last_offset;
      if (due < period_start) ++p.late_;
      if (jack_midi_event_write(out, offset, p.stream_.data() + next * 3, 3) != 0) break;
      last_offset = offset;
      ++next;
    }
    p.next_.store(next, std::memory_order_release);
    return 0;
  }

  std::vector<uint8_t> stream_;
  jack_client_t* client_ = nullptr;
  jack_port_t* out_ = nullptr;
  double frames_per_message_ = 0;
  std::atomic<bool> running_{false};
  bool started_ = false;
  uint64_t start_frame_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> late_{0};
};

}  // namespace vz::test
