// Which way a host MIDI link carries bytes: --midi-in and --midi-out may name different links.
#pragma once

namespace vz::host {

enum class LinkDirection { kIn, kOut, kBoth };

inline bool CarriesIn(LinkDirection d) {
  return d != LinkDirection::kOut;
}
inline bool CarriesOut(LinkDirection d) {
  return d != LinkDirection::kIn;
}

}  // namespace vz::host
