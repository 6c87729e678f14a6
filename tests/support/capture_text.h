// What a capture writes and shows, worked out by the tests on their own: the HEX text of a
// byte stream (an item is two digits and a blank; a line ends after F7 or after 16 items) and
// the running total on the capture screen's first row.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vz::test {

inline std::string HexText(const std::vector<uint8_t>& bytes) {
  std::string out;
  int on_line = 0;
  char item[4];
  for (uint8_t b : bytes) {
    std::snprintf(item, sizeof item, "%02X ", b);
    out += item;
    if (b == 0xF7 || ++on_line == 16) {
      out += "\r\n";
      on_line = 0;
    }
  }
  return out;
}

// The total a capture screen's first row shows, or -1 while it shows none.
inline long ShownTotal(const std::string& row) {
  const std::string label = "Total bytes received =";
  const size_t at = row.find(label);
  if (at == std::string::npos) return -1;
  return std::strtol(row.c_str() + at + label.size(), nullptr, 10);
}

}  // namespace vz::test
