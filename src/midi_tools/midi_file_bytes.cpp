// MIDI bytes in HEX text and .syx files.
#include "midi_tools/midi_file_bytes.h"

#include <algorithm>
#include <cctype>

namespace vz::tools {

namespace {

void Note(SkippedBytes& skipped, const std::string& text) {
  if (skipped.first_problem.empty()) skipped.first_problem = text;
}

std::string Hex2(uint8_t byte) {
  const auto digits = HexDigits(byte);
  return std::string(digits.data(), digits.size());
}

}  // namespace

MidiFileFormat FormatForName(std::string_view name) {
  if (name.size() < 4) return MidiFileFormat::kHex;
  std::string ext(name.substr(name.size() - 4));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".syx" ? MidiFileFormat::kSyx : MidiFileFormat::kHex;
}

std::vector<std::string> SkippedBytes::Describe() const {
  std::vector<std::string> lines;
  if (bad_items > 0) lines.push_back(std::to_string(bad_items) + " item(s) that are not hexadecimal bytes");
  if (stray_bytes > 0) lines.push_back(std::to_string(stray_bytes) + " stray byte(s) outside any F0 ... F7 message");
  if (cut_messages > 0) {
    lines.push_back(std::to_string(cut_messages) + " SysEx message(s) without F7 (" +
                    std::to_string(cut_bytes) + " bytes)");
  }
  if (orphan_bytes > 0) {
    lines.push_back(std::to_string(orphan_bytes) +
                    " data byte(s) with no status byte before them (running status from another file?)");
  }
  if (realtime_bytes > 0) lines.push_back(std::to_string(realtime_bytes) + " real-time byte(s) inside SysEx messages");
  if (!first_problem.empty()) lines.push_back("first: " + first_problem);
  return lines;
}

LoadedBytes ReadHexBytes(ByteSource& source) {
  LoadedBytes out;
  HexItemReader reader(source);
  uint64_t number = 0;
  while (const auto item = reader.Next()) {
    ++number;
    if (const auto value = BulkDumpValue(*item)) {
      out.bytes.push_back(*value);
    } else {
      ++out.skipped.bad_items;
      Note(out.skipped, "item " + std::to_string(number) + " '" + std::string(item->text()) + "'");
    }
  }
  return out;
}

LoadedBytes ReadSyxBytes(std::span<const uint8_t> raw) {
  LoadedBytes out;
  SkippedBytes& s = out.skipped;
  std::vector<uint8_t> message;
  size_t message_start = 0;
  bool inside = false;
  const auto cut = [&](size_t at, const std::string& why) {
    ++s.cut_messages;
    s.cut_bytes += static_cast<uint32_t>(message.size());
    Note(s, "SysEx at offset " + std::to_string(message_start) + " " + why + " at offset " +
                std::to_string(at));
    message.clear();
    inside = false;
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    const uint8_t b = raw[i];
    if (b == 0xF0) {
      if (inside) cut(i, "ends without F7");
      inside = true;
      message_start = i;
      message.assign(1, b);
    } else if (!inside) {
      ++s.stray_bytes;
      Note(s, "stray byte " + Hex2(b) + " at offset " + std::to_string(i));
    } else if (b >= 0xF8) {
      ++s.realtime_bytes;
      Note(s, "real-time byte " + Hex2(b) + " inside a SysEx at offset " + std::to_string(i));
    } else if (b == 0xF7) {
      message.push_back(b);
      out.bytes.insert(out.bytes.end(), message.begin(), message.end());
      message.clear();
      inside = false;
    } else if (b >= 0x80) {
      // Any other status ends a SysEx: the message is cut there, and the status, which
      // starts no SysEx, is a stray byte of its own.
      cut(i, "is broken by status " + Hex2(b));
      ++s.stray_bytes;
    } else {
      message.push_back(b);
    }
  }
  if (inside) cut(raw.size(), "ends without F7");
  return out;
}

LoadedBytes CheckStream(std::span<const uint8_t> bytes) {
  LoadedBytes out;
  SkippedBytes& s = out.skipped;
  bool running = false;     // a channel status owns the data bytes that follow
  int common_left = 0;      // data bytes a system common message still takes
  bool in_sysex = false;
  size_t sysex_at = 0, sysex_start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (b >= 0xF8) {  // real-time: anywhere, owns nothing
      out.bytes.push_back(b);
      continue;
    }
    if (in_sysex && b < 0x80) {
      out.bytes.push_back(b);
      continue;
    }
    if (in_sysex && b != 0xF7) {
      // Any other status ends the SysEx without its F7: the message goes, counted.
      ++s.cut_messages;
      s.cut_bytes += static_cast<uint32_t>(out.bytes.size() - sysex_at);
      Note(s, "SysEx at byte " + std::to_string(sysex_start + 1) + " is broken by status " + Hex2(b));
      out.bytes.resize(sysex_at);
      in_sysex = false;
    }
    if (b < 0x80) {
      if (running || common_left > 0) {
        if (common_left > 0) --common_left;
        out.bytes.push_back(b);
      } else {
        ++s.orphan_bytes;
        Note(s, "data byte " + Hex2(b) + " at byte " + std::to_string(i + 1) + " has no status byte");
      }
      continue;
    }
    out.bytes.push_back(b);
    if (b < 0xF0) {
      running = true;
      common_left = 0;
      continue;
    }
    running = false;  // system messages cancel running status
    common_left = (b == 0xF1 || b == 0xF3) ? 1 : b == 0xF2 ? 2 : 0;
    if (b == 0xF0) {
      in_sysex = true;
      sysex_at = out.bytes.size() - 1;
      sysex_start = i;
    } else if (b == 0xF7) {
      if (in_sysex) {
        in_sysex = false;
      } else {
        out.bytes.pop_back();
        ++s.stray_bytes;
        Note(s, "F7 at byte " + std::to_string(i + 1) + " ends no SysEx");
      }
    }
  }
  if (in_sysex) {
    ++s.cut_messages;
    s.cut_bytes += static_cast<uint32_t>(out.bytes.size() - sysex_at);
    Note(s, "SysEx at byte " + std::to_string(sysex_start + 1) + " has no F7 before the end");
    out.bytes.resize(sysex_at);
  }
  return out;
}

std::string HexTextOf(std::span<const uint8_t> bytes) {
  std::string text;
  int on_line = 0;
  for (const uint8_t b : bytes) {
    text += Hex2(b);
    text += ' ';
    if (b == 0xF7 || ++on_line == HexCaptureWriter::kItemsPerLine) {
      text += "\r\n";
      on_line = 0;
    }
  }
  return text;
}

std::size_t SyxAsHexSource::Read(uint8_t* buf, std::size_t n) {
  std::size_t given = 0;
  while (given < n) {
    if (pos_ == pending_.size()) {
      uint8_t raw[512];
      const std::size_t got = raw_.Read(raw, sizeof raw);
      if (got == 0) break;
      // Each block becomes items; a line ends after every F7.
      pending_.clear();
      pos_ = 0;
      for (std::size_t i = 0; i < got; ++i) {
        pending_ += Hex2(raw[i]);
        pending_ += raw[i] == 0xF7 ? " \r\n" : " ";
      }
    }
    const std::size_t take = std::min(n - given, pending_.size() - pos_);
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pos_), take, buf + given);
    pos_ += take;
    given += take;
  }
  return given;
}

}  // namespace vz::tools
