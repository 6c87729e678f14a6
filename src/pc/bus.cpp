#include "pc/bus.h"

#include <utility>

namespace vz::pc {

bool Bus::Claim(uint16_t port, ReadHandler read, WriteHandler write) {
  return ports_.try_emplace(port, Port{std::move(read), std::move(write)}).second;
}

void Bus::Release(uint16_t port) {
  ports_.erase(port);
}

uint8_t Bus::In(uint16_t port) {
  const auto it = ports_.find(port);
  if (it == ports_.end() || !it->second.read) return kFloating;
  // Copied so a handler that releases its own port does not pull the floor from under us.
  const ReadHandler read = it->second.read;
  return read();
}

void Bus::Out(uint16_t port, uint8_t value) {
  const auto it = ports_.find(port);
  if (it == ports_.end() || !it->second.write) return;
  const WriteHandler write = it->second.write;
  write(value);
}

}  // namespace vz::pc
