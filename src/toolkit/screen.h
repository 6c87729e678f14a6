// Screen writes of the kit: fast writes at (row, column) in an attribute with the cursor
// unmoved, fills, framed boxes. Rows and columns count from 1, as the program's screens do.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace vz::toolkit {

class Screen {
 public:
  explicit Screen(pc::Machine& machine) : machine_(machine) {}

  pc::Machine& machine() { return machine_; }
  int Rows() const { return machine_.video.rows(); }
  int Cols() const { return machine_.video.columns(); }

  // Writes text at (row, col); what passes the end of the row is cut.
  void FastWrite(std::string_view text, int row, int col, uint8_t attr);

 private:
  pc::Machine& machine_;
};

}  // namespace vz::toolkit
