// A byte queue between a host thread (MIDI arriving, or leaving through a device) and the
// program's thread. Unbounded, so bytes are held rather than dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "pc/midi_link.h"

namespace vz::host {

class ByteQueue {
 public:
  // Appends; returns how many bytes the queue held before, so a writer knows when to wake
  // the thread that empties it.
  size_t Push(const uint8_t* data, size_t count) {
    size_t before = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      before = bytes_.size();
      bytes_.insert(bytes_.end(), data, data + count);
    }
    if (pc::ArrivalBell* bell = bell_.load(std::memory_order_acquire)) bell->Ring();
    return before;
  }
  // Rung after every Push (null: none), so the thread that empties the queue may sleep.
  void SetBell(pc::ArrivalBell* bell) { bell_.store(bell, std::memory_order_release); }
  // Moves up to max of the oldest bytes into out; returns how many.
  size_t Pop(uint8_t* out, size_t max) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = max < bytes_.size() ? max : bytes_.size();
    for (size_t i = 0; i < n; ++i) out[i] = bytes_[i];
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }
  // Copies up to max of the oldest bytes without removing them.
  size_t Peek(uint8_t* out, size_t max) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = max < bytes_.size() ? max : bytes_.size();
    for (size_t i = 0; i < n; ++i) out[i] = bytes_[i];
    return n;
  }
  void Drop(size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.erase(bytes_.begin(),
                 bytes_.begin() +
                     static_cast<std::ptrdiff_t>(count < bytes_.size() ? count : bytes_.size()));
  }
  // Empties the queue; returns how many bytes it held.
  size_t Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t count = bytes_.size();
    bytes_.clear();
    return count;
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<uint8_t> bytes_;
  std::atomic<pc::ArrivalBell*> bell_{nullptr};
};

}  // namespace vz::host
