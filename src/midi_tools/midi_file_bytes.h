// MIDI bytes in files, both ways: HEX text (two hexadecimal digits an item) and .syx (System
// Exclusive messages as raw bytes), with a check of what a file holds that cannot be sent as
// it stands: garbage items, stray bytes, unterminated or interrupted SysEx messages. Nothing
// is dropped without being counted and described.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "midi_tools/hex_text.h"

namespace vz::tools {

enum class MidiFileFormat { kHex, kSyx };

// .syx (any case) is raw SysEx; every other name is HEX text.
MidiFileFormat FormatForName(std::string_view name);

// What reading a file left out, and where the first of each kind stood.
struct SkippedBytes {
  uint32_t bad_items = 0;       // HEX items that are not one or two hexadecimal digits
  uint32_t stray_bytes = 0;     // .syx bytes outside any F0 ... F7 message
  uint32_t cut_messages = 0;    // .syx messages with no F7 (a new F0, or the file ended)
  uint32_t cut_bytes = 0;       // the bytes of those messages
  uint32_t realtime_bytes = 0;  // .syx real-time bytes (F8-FF) inside a message
  uint32_t orphan_bytes = 0;    // data bytes with no status before them (running status
                                // from another file, or after a SysEx)
  std::string first_problem;    // a description of the first one, with its place
  uint32_t total() const {
    return bad_items + stray_bytes + cut_bytes + realtime_bytes + orphan_bytes;
  }
  // One line per kind that occurred, for the user.
  std::vector<std::string> Describe() const;
};

struct LoadedBytes {
  std::vector<uint8_t> bytes;  // what can be sent
  SkippedBytes skipped;
};

// HEX text read item by item: a valid item gives its byte, another is counted (with its item
// number) and left out.
LoadedBytes ReadHexBytes(ByteSource& source);

// A .syx file's bytes: whole F0 ... F7 messages are kept; bytes outside them, messages cut
// by a new F0 or the end of the file, and real-time bytes inside a message are counted
// (with their offset) and left out.
LoadedBytes ReadSyxBytes(std::span<const uint8_t> raw);

// A byte stream as a MIDI link frames it: data bytes that no status byte owns (at the start
// of a file that relied on another file's running status, or after a SysEx or a system
// message) and a SysEx the stream leaves unterminated are counted and taken out; every
// other byte, real-time bytes inside a SysEx included, stays in order.
LoadedBytes CheckStream(std::span<const uint8_t> bytes);

// Bytes as HEX text with the capture's line rule (a line end after F7 and after 16 items).
// 0xFF is written too.
std::string HexTextOf(std::span<const uint8_t> bytes);

// Wraps a .syx file's raw bytes as HEX text ("F0 41 ... F7 " with a line end after F7), so
// a tool that reads HEX items can send a .syx file unchanged.
class SyxAsHexSource : public ByteSource {
 public:
  explicit SyxAsHexSource(ByteSource& raw) : raw_(raw) {}
  std::size_t Read(uint8_t* buf, std::size_t n) override;

 private:
  ByteSource& raw_;
  std::string pending_;
  std::size_t pos_ = 0;
};

}  // namespace vz::tools
