// Fuzz target for the MIDI byte framer that turns the card's byte stream into messages for
// JACK. Any bytes, offered in pieces to a port whose room the input chooses, come out as
// messages that are each one well-formed MIDI unit: a real-time byte alone, a channel or
// common message of its status's length, or a piece of SysEx no longer than the longest
// piece. Real-time bytes all come out, in order; data bytes come out in the
// order they went in and none is invented; nothing stays stuck once the port has room.
// Built by CMake with -DVZ_FUZZ=ON (scripts/fuzz).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/midi_framer.h"

namespace {

class Port : public vz::host::MidiEventSink {
 public:
  size_t Room() const override { return room; }
  bool Write(const uint8_t* data, size_t size) override {
    if (size == 0) std::abort();
    if (size > room) return false;  // a full port refuses, as JACK's buffer does
    messages.emplace_back(data, data + size);
    return true;
  }
  size_t room = 0;
  std::vector<std::vector<uint8_t>> messages;
};

bool IsRealTime(uint8_t b) { return b >= 0xF8; }

// The length of a message by its status, 0 for SysEx and for what has no fixed length.
size_t LengthOf(uint8_t status) {
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    case 0xF4:
    case 0xF5:
    case 0xF6:
      return 1;
    default:
      return 0;
  }
}

void CheckMessage(const std::vector<uint8_t>& m, size_t max_piece) {
  const uint8_t first = m.front();
  if (m.size() == 1 && IsRealTime(first)) return;
  if (first == 0xF0 || (first < 0x80) || first == 0xF7) {
    // A SysEx piece: F0 may only open it, F7 only close it, no status byte inside.
    if (m.size() > max_piece) std::abort();
    for (size_t i = 0; i < m.size(); ++i) {
      const uint8_t b = m[i];
      if (b == 0xF0 && i != 0) std::abort();
      if (b == 0xF7 && i != m.size() - 1) std::abort();
      if (b >= 0x80 && b != 0xF0 && b != 0xF7) std::abort();
    }
    return;
  }
  const size_t length = LengthOf(first);
  if (length == 0 || m.size() != length) std::abort();
  for (size_t i = 1; i < m.size(); ++i) {
    if (m[i] >= 0x80) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t max_piece = 16 + data[0] % 64;
  const uint8_t room_seed = data[1];
  data += 2;
  size -= 2;

  vz::host::MidiFramer framer(max_piece);
  Port port;
  size_t pos = 0;
  unsigned turn = room_seed;
  unsigned stalls = 0;
  while (pos < size) {
    // The room changes from period to period; now and then the port is full.
    turn = turn * 1103515245u + 12345u;
    port.room = (turn >> 16) % 5 == 0 ? 0 : 1 + (turn >> 8) % 80;
    const size_t offer = std::min<size_t>(size - pos, 1 + (turn >> 4) % 32);
    const size_t taken = framer.Frame(data + pos, offer, port);
    if (taken > offer) std::abort();
    pos += taken;
    if (taken == 0 && port.room >= max_piece) {
      if (++stalls > 4) std::abort();  // room enough for anything, yet nothing moves
    } else {
      stalls = 0;
    }
  }
  port.room = 1024;
  framer.FlushPiece(port);

  std::vector<uint8_t> real_time_in, data_in;
  for (size_t i = 0; i < size; ++i) {
    if (IsRealTime(data[i])) real_time_in.push_back(data[i]);
    if (data[i] < 0x80) data_in.push_back(data[i]);
  }
  std::vector<uint8_t> real_time_out, data_out;
  for (const auto& m : port.messages) {
    CheckMessage(m, max_piece);
    for (const uint8_t b : m) {
      if (IsRealTime(b) && m.size() == 1) real_time_out.push_back(b);
      if (b < 0x80) data_out.push_back(b);
    }
  }
  if (real_time_out != real_time_in) std::abort();
  // Every data byte that came out went in, in the same order (dropped ones are counted).
  size_t at = 0;
  for (const uint8_t b : data_out) {
    while (at < data_in.size() && data_in[at] != b) ++at;
    if (at == data_in.size()) std::abort();
    ++at;
  }
  // Missing data bytes were dropped and counted, or wait in an unfinished message (two at most).
  if (data_in.size() - data_out.size() > framer.dropped() + 2) std::abort();
  return 0;
}
