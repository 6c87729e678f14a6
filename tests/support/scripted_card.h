// A card for driver tests that behaves as the test says: one that is never ready, one that
// answers a wrong version, one that sends bytes ahead of its acknowledgement, or a second
// device raising the same IRQ line with nothing to read.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "pc/machine.h"

namespace vz::test {

class ScriptedCard {
 public:
  ScriptedCard(pc::Machine& machine, uint16_t base = 0x330, int irq = 2);
  ~ScriptedCard();
  ScriptedCard(const ScriptedCard&) = delete;
  ScriptedCard& operator=(const ScriptedCard&) = delete;

  // Behaviour.
  bool output_ready = true;               // false: status bit 6 never clears
  bool acknowledge = true;                // answer every command with FEh
  std::vector<uint8_t> version = {0x15};  // what follows the FEh of ACh
  std::vector<uint8_t> before_ack;        // put ahead of the next FEh, once
  // Status reads to come that report this status whatever the card holds, each followed by
  // stall_us of machine time before the program goes on (another process had the processor).
  struct StalledRead {
    uint8_t status;
    uint64_t stall_us;
  };
  std::deque<StalledRead> stalled_reads;

  // Puts bytes into the receive FIFO (the line goes up).
  void Receive(const std::vector<uint8_t>& bytes);
  // Holds the IRQ line up (or lets it go) with nothing to read: another device on the line.
  void HoldLine(bool high);

  // What the card saw.
  std::vector<uint8_t> commands;
  std::vector<uint8_t> data_written;
  int data_reads = 0;
  std::deque<uint8_t> fifo;

 private:
  uint8_t Status();
  uint8_t ReadData();
  void Command(uint8_t command);
  void UpdateLine();

  pc::Machine& machine_;
  uint16_t base_;
  int irq_;
  bool held_ = false;
};

}  // namespace vz::test
