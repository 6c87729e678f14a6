#include "midi_driver/receive_ring.h"

namespace vz::midi {

bool ReceiveRing::Store(uint8_t byte) {
  if (count_ == kCapacity) {
    ++dropped_;
    return false;
  }
  bytes_[write_] = byte;
  write_ = write_ + 1 == kCapacity ? 0 : write_ + 1;
  ++count_;
  return true;
}

uint8_t ReceiveRing::Take() {
  const uint8_t byte = bytes_[read_];
  read_ = read_ + 1 == kCapacity ? 0 : read_ + 1;
  --count_;
  return byte;
}

void ReceiveRing::Clear() {
  read_ = 0;
  write_ = 0;
  count_ = 0;
  dropped_ = 0;
}

}  // namespace vz::midi
