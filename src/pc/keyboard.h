// The BIOS type-ahead buffer: fifteen keystrokes, oldest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace vz::pc {

class Keyboard {
 public:
  static constexpr size_t kCapacity = 15;

  // Called by the input source; false when the buffer is full and the key was not taken.
  bool Push(uint16_t key);
  bool Full() const { return queue_.size() >= kCapacity; }

  // The raw buffer. Programs go through Machine::KeyWaiting and Machine::ReadKey, which
  // first pull from the terminal and deliver interrupts.
  bool Empty() const { return queue_.empty(); }
  uint16_t Peek() const { return queue_.front(); }
  uint16_t Pop();
  void Clear() {
    read_ += queue_.size();
    queue_.clear();
  }

  // Keys come in bursts (a paste, keys typed ahead of the program): MarkBurst marks the keys
  // waiting behind the one read last, and LastReadInBurst tells whether the key read last is
  // one of those marked (not the one read when they were marked).
  // Keys the input source already holds behind a full buffer belong to the burst too.
  void MarkBurst() {
    burst_after_ = read_;
    burst_end_ = received_ + waiting_behind_;
  }
  // Called by the input source: how many keys it holds that the buffer could not take yet.
  void SetWaitingBehind(size_t keys) { waiting_behind_ = keys; }
  bool LastReadInBurst() const { return read_ > burst_after_ && read_ <= burst_end_; }

 private:
  std::deque<uint16_t> queue_;
  uint64_t received_ = 0;  // keys taken in since start; the newest has this number
  uint64_t read_ = 0;      // keys read or cleared since start
  uint64_t burst_after_ = 0;  // the burst's keys come after this one ...
  uint64_t burst_end_ = 0;    // ... up to this one
  size_t waiting_behind_ = 0;
};

}  // namespace vz::pc
