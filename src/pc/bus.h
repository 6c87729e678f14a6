// The I/O bus of the emulated PC: 8-bit port reads and writes routed to the devices that
// claimed the ports. A port nobody answers reads FFh, as an empty ISA bus does.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace vz::pc {

class Bus {
 public:
  using ReadHandler = std::function<uint8_t()>;
  using WriteHandler = std::function<void(uint8_t)>;

  static constexpr uint8_t kFloating = 0xFF;  // what an unclaimed port reads

  // A device claims a port for reading, writing or both (an empty handler leaves that
  // direction unanswered). Returns false, changing nothing, when the port is taken.
  bool Claim(uint16_t port, ReadHandler read, WriteHandler write);
  void Release(uint16_t port);
  bool Claimed(uint16_t port) const { return ports_.count(port) != 0; }

  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

 private:
  struct Port {
    ReadHandler read;
    WriteHandler write;
  };
  std::unordered_map<uint16_t, Port> ports_;
};

}  // namespace vz::pc
