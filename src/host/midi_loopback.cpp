// The loopback link.
#include "host/midi_loopback.h"

namespace vz::host {

size_t LoopbackLink::Receive(uint8_t* out, size_t max) {
  size_t n = 0;
  while (n < max && !bytes_.empty()) {
    out[n++] = bytes_.front();
    bytes_.pop_front();
  }
  return n;
}

}  // namespace vz::host
