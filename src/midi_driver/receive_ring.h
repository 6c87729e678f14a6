// ReceiveRing: the 25,600 bytes between the card's interrupt handler and the tools that
// poll for MIDI input, with its read and write indices and count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz::midi {

class ReceiveRing {
 public:
  static constexpr size_t kCapacity = 25'600;

  ReceiveRing() : bytes_(kCapacity) {}

  // Appends a byte at the write index. A full ring keeps the 25,600 bytes it holds: the
  // newest byte is dropped and counted, so the count never passes the capacity and a tool
  // can tell the user how much was lost. Returns false for a dropped byte.
  bool Store(uint8_t byte);
  // Removes and returns the oldest byte; the ring must not be empty.
  uint8_t Take();
  // Both indices to the first position, count and drops to 0.
  void Clear();

  size_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  size_t read_index() const { return read_; }
  size_t write_index() const { return write_; }
  uint32_t dropped() const { return dropped_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t read_ = 0;
  size_t write_ = 0;
  size_t count_ = 0;
  uint32_t dropped_ = 0;
};

}  // namespace vz::midi
