// MIDI bytes in HEX text and .syx files: formats by name, garbage items, stray bytes, cut and
// interrupted SysEx messages, the HEX line rule, and .syx read as HEX items.
#include "midi_tools/midi_file_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz::tools {
namespace {

using Bytes = std::vector<uint8_t>;

class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  std::size_t Read(uint8_t* buf, std::size_t n) override {
    const std::size_t take = std::min(n, text_.size() - pos_);
    for (std::size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(text_[pos_ + i]);
    pos_ += take;
    return take;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

TEST(MidiFileBytes, FormatByName) {
  EXPECT_EQ(FormatForName("a.syx"), MidiFileFormat::kSyx);
  EXPECT_EQ(FormatForName("C:\\DUMP.SYX"), MidiFileFormat::kSyx);
  EXPECT_EQ(FormatForName("dump.hex"), MidiFileFormat::kHex);
  EXPECT_EQ(FormatForName("syx"), MidiFileFormat::kHex);
  EXPECT_EQ(FormatForName("dump"), MidiFileFormat::kHex);
}

TEST(MidiFileBytes, HexGarbageItemsAreCountedWithTheFirstPlace) {
  TextSource source("F0 41 G1 10\r\nzz f7 \x1A 99");
  const LoadedBytes loaded = ReadHexBytes(source);
  EXPECT_EQ(loaded.bytes, (Bytes{0xF0, 0x41, 0x10, 0xF7}));
  EXPECT_EQ(loaded.skipped.bad_items, 2u);
  EXPECT_EQ(loaded.skipped.total(), 2u);
  EXPECT_EQ(loaded.skipped.first_problem, "item 3 'G1'");
  EXPECT_FALSE(loaded.skipped.Describe().empty());
}

TEST(MidiFileBytes, SyxKeepsWholeMessagesAndCountsTheRest) {
  struct Case {
    const char* name;
    Bytes raw;
    Bytes kept;
    uint32_t stray, cut_messages, cut_bytes, realtime;
  } cases[] = {
      {"clean", {0xF0, 0x41, 0xF7, 0xF0, 0x42, 0xF7}, {0xF0, 0x41, 0xF7, 0xF0, 0x42, 0xF7}, 0, 0, 0, 0},
      {"stray bytes between", {0x01, 0xF0, 0x41, 0xF7, 0x90, 0x40}, {0xF0, 0x41, 0xF7}, 3, 0, 0, 0},
      {"unterminated at the end", {0xF0, 0x41, 0xF7, 0xF0, 0x10, 0x20}, {0xF0, 0x41, 0xF7}, 0, 1, 3, 0},
      {"a new F0 cuts the last", {0xF0, 0x10, 0xF0, 0x20, 0xF7}, {0xF0, 0x20, 0xF7}, 0, 1, 2, 0},
      {"a status cuts it", {0xF0, 0x10, 0x90, 0x40, 0xF7}, Bytes{}, 3, 1, 2, 0},
      {"real-time inside", {0xF0, 0x10, 0xF8, 0x20, 0xFE, 0xF7}, {0xF0, 0x10, 0x20, 0xF7}, 0, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedBytes loaded = ReadSyxBytes(c.raw);
    EXPECT_EQ(loaded.bytes, c.kept);
    EXPECT_EQ(loaded.skipped.stray_bytes, c.stray);
    EXPECT_EQ(loaded.skipped.cut_messages, c.cut_messages);
    EXPECT_EQ(loaded.skipped.cut_bytes, c.cut_bytes);
    EXPECT_EQ(loaded.skipped.realtime_bytes, c.realtime);
    EXPECT_EQ(loaded.bytes.size() + loaded.skipped.total(), c.raw.size());  // nothing unaccounted
  }
}

TEST(MidiFileBytes, HexTextFollowsTheCaptureLineRule) {
  Bytes bytes = {0xF0, 0x41, 0xF7};
  for (int i = 0; i < 17; ++i) bytes.push_back(0xF8);
  bytes.push_back(0xFF);
  std::string clocks;
  for (int i = 0; i < 16; ++i) clocks += "F8 ";
  EXPECT_EQ(HexTextOf(bytes), "F0 41 F7 \r\n" + clocks + "\r\nF8 FF ");
}

TEST(MidiFileBytes, SyxReadsAsHexItems) {
  const std::string raw("\xF0\x41\x10\xF7\x00", 5);
  TextSource source(raw);
  SyxAsHexSource syx(source);
  const LoadedBytes loaded = ReadHexBytes(syx);
  EXPECT_EQ(loaded.bytes, (Bytes{0xF0, 0x41, 0x10, 0xF7, 0x00}));
  EXPECT_EQ(loaded.skipped.total(), 0u);
}

}  // namespace
}  // namespace vz::tools

namespace vz::tools {
namespace {

TEST(MidiFileBytes, TheStreamCheckTakesOutWhatNoLinkCanFrame) {
  struct Case {
    const char* name;
    Bytes in;
    Bytes kept;
    uint32_t orphan, cut_messages, stray;
  } cases[] = {
      {"running status within the file", {0x90, 0x3C, 0x40, 0x3E, 0x40}, {0x90, 0x3C, 0x40, 0x3E, 0x40}, 0, 0, 0},
      {"running status from another file", {0x3C, 0x40, 0x90, 0x3E, 0x40}, {0x90, 0x3E, 0x40}, 2, 0, 0},
      {"data after a SysEx", {0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7, 0x3E, 0x40}, {0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7}, 2, 0, 0},
      {"song position owns two", {0xF2, 0x10, 0x01, 0x05}, {0xF2, 0x10, 0x01}, 1, 0, 0},
      {"real-time inside a SysEx stays", {0xF0, 0x01, 0xF8, 0x02, 0xF7}, {0xF0, 0x01, 0xF8, 0x02, 0xF7}, 0, 0, 0},
      {"a SysEx open at the end", {0xC0, 0x05, 0xF0, 0x41, 0x10}, {0xC0, 0x05}, 0, 1, 0},
      {"a status breaks a SysEx", {0xF0, 0x41, 0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x40}, 0, 1, 0},
      {"a lone F7", {0xF7, 0xF8}, {0xF8}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedBytes out = CheckStream(c.in);
    EXPECT_EQ(out.bytes, c.kept);
    EXPECT_EQ(out.skipped.orphan_bytes, c.orphan);
    EXPECT_EQ(out.skipped.cut_messages, c.cut_messages);
    EXPECT_EQ(out.skipped.stray_bytes, c.stray);
    EXPECT_EQ(out.bytes.size() + out.skipped.total(), c.in.size());
  }
}

}  // namespace
}  // namespace vz::tools
