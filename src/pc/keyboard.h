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
  void Clear() { queue_.clear(); }

 private:
  std::deque<uint16_t> queue_;
};

}  // namespace vz::pc
