// HEX text files: the capture writer's line rule and the three readings of an item.
#include "midi_tools/hex_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "midi_tools/hex_dos.h"
#include "midi_tools/hex_stdio.h"
#include "support/headless.h"

namespace vz::tools {
namespace {

// Hands out a string at most `chunk` bytes per read, and notes the largest request.
class StringSource : public ByteSource {
 public:
  StringSource(std::string text, std::size_t chunk) : text_(std::move(text)), chunk_(chunk) {}
  std::size_t Read(uint8_t* buf, std::size_t n) override {
    largest_request = std::max(largest_request, n);
    const std::size_t count = std::min({n, chunk_, text_.size() - pos_});
    std::copy_n(text_.data() + pos_, count, reinterpret_cast<char*>(buf));
    pos_ += count;
    return count;
  }
  std::size_t delivered() const { return pos_; }
  std::size_t largest_request = 0;

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

struct BulkDumpRun {
  std::vector<int> values;
  bool stopped = false;  // " not .HEX file !"
  int f7_items = 0;
};

BulkDumpRun ReadAsBulkDump(ByteSource& source, std::size_t buffer_size) {
  HexItemReader reader(source, buffer_size);
  BulkDumpRun run;
  while (!reader.AtEnd()) {
    const auto item = reader.Next();
    if (!item) break;
    const auto value = BulkDumpValue(*item);
    if (!value) {
      run.stopped = true;
      break;
    }
    run.values.push_back(*value);
    run.f7_items += item->IsF7() ? 1 : 0;
  }
  return run;
}

std::vector<int> ReadAsCompare(ByteSource& source, std::size_t buffer_size) {
  HexItemReader reader(source, buffer_size);
  std::vector<int> values;
  while (auto item = reader.Next()) values.push_back(ItemValue(*item));
  return values;
}

struct ReaderCase {
  const char* name;
  std::string text;
  std::vector<int> bulk_dump;  // values sent before the end or the stop
  bool bulk_dump_stops;
  int f7_items;
  std::vector<int> compare;
  int tally;
};

const std::vector<ReaderCase>& ReaderCases() {
  using std::string;
  static const std::vector<ReaderCase> cases = {
      {"captured lines",
       "F0 41 10 42 F7 \r\nF8 \r\n",
       {0xF0, 0x41, 0x10, 0x42, 0xF7, 0xF8},
       false,
       1,
       {0xF0, 0x41, 0x10, 0x42, 0xF7, 0xF8},
       6},
      {"tabs",
       "F0\t41\t\t42 \tF7",
       {0xF0, 0x41, 0x42, 0xF7},
       false,
       1,
       {0xF0, 0x41, 0x42, 0xF7},
       4},
      {"LF-only line ends",
       "F0 41\n10\n\n42 F7\n",
       {0xF0, 0x41, 0x10, 0x42, 0xF7},
       false,
       1,
       {0xF0, 0x41, 0x10, 0x42, 0xF7},
       5},
      {"one long line",
       "F0411042F7",
       {0xF0, 0x41, 0x10, 0x42, 0xF7},
       false,
       1,
       {0xF0, 0x41, 0x10, 0x42, 0xF7},
       5},
      {"other control codes separate",
       string("\x01"
              "F0\x1F"
              "41\x00"
              "42",
              9),
       {0xF0, 0x41, 0x42},
       false,
       0,
       {0xF0, 0x41, 0x42},
       3},
      {"digit then blank", "A \r\n", {0xA0}, false, 0, {0xA0}, 1},
      {"digit then CR LF", "A\r\n", {0x0A}, false, 0, {0x0A}, 1},
      {"digit at the physical end", "41 A", {0x41, 0x0A}, false, 0, {0x41, 0x0A}, 2},
      {"digit then Ctrl-Z",
       "A\x1A"
       "41",
       {0x0A},
       false,
       0,
       {0x0A},
       1},
      {"digit, CR, digit", "F\r7", {0x0F, 0x07}, false, 0, {0x0F, 0x07}, 2},
      {"G1 in the middle", "F0 G1 F7 ", {0xF0}, true, 0, {0xF0, 0x00, 0xF7}, 3},
      {"digit then tab", "F\t41", {}, true, 0, {0x00, 0x41}, 2},
      {"digit then LF", "F\n41", {}, true, 0, {0x00, 0x41}, 2},
      {"digit then NUL",
       string("F\0"
              "41",
              4),
       {},
       true,
       0,
       {0x00, 0x41},
       2},
      {"blank then digit", "F0  7", {0xF0, 0x07}, false, 0, {0xF0, 0x07}, 2},
      {"codes above 7Fh", "\xFF\xFE 41", {}, true, 0, {0x00, 0x41}, 2},
      {"Ctrl-Z ends the file", "F0 41\x1A 42 F7", {0xF0, 0x41}, false, 0, {0xF0, 0x41}, 2},
      {"Ctrl-Z after the last line end", "F0 F7 \r\n\x1A", {0xF0, 0xF7}, false, 1, {0xF0, 0xF7}, 2},
      {"empty file", "", {}, false, 0, {}, 0},
      {"blanks and line ends only", "  \r\n\t \r\n\n", {}, false, 0, {}, 0},
      {"lower case", "f0 4a f7 ", {0xF0, 0x4A, 0xF7}, false, 1, {0xF0, 0x4A, 0xF7}, 3},
      {"three characters", "ABC\r\n", {0xAB, 0x0C}, false, 0, {0xAB, 0x0C}, 2},
      {"F0, blank, 4", "F0 4\r\n", {0xF0, 0x04}, false, 0, {0xF0, 0x04}, 2},
      {"7F is not F7", "7F", {0x7F}, false, 0, {0x7F}, 1},
  };
  return cases;
}

// Each case read whole, one byte per read, and through a one- and three-byte buffer.
TEST(HexItemReader, ReadsEveryCaseByTheThreeRules) {
  struct Feed {
    std::size_t chunk;
    std::size_t buffer;
  } feeds[] = {{1 << 20, HexItemReader::kDefaultBufferSize}, {1, 64}, {1 << 20, 1}, {2, 3}};
  for (const auto& c : ReaderCases()) {
    for (const auto& feed : feeds) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(feed.chunk) + ", buffer " +
                   std::to_string(feed.buffer));
      StringSource bulk(c.text, feed.chunk);
      const auto run = ReadAsBulkDump(bulk, feed.buffer);
      EXPECT_EQ(run.values, c.bulk_dump);
      EXPECT_EQ(run.stopped, c.bulk_dump_stops);
      EXPECT_EQ(run.f7_items, c.f7_items);

      StringSource compare(c.text, feed.chunk);
      EXPECT_EQ(ReadAsCompare(compare, feed.buffer), c.compare);

      StringSource tally(c.text, feed.chunk);
      int marks = 0;
      EXPECT_EQ(CountHexItems(tally, [&] { ++marks; }), c.tally);
      EXPECT_EQ(marks, c.tally);
    }
  }
}

TEST(HexItemReader, EndStaysEndAndTheCtrlZStaysUnread) {
  StringSource source(
      "41\x1A"
      "42",
      1);
  HexItemReader reader(source, 1);
  ASSERT_TRUE(reader.Next());
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(source.delivered(), 3u);  // nothing past the Ctrl-Z was pulled
}

TEST(HexItemReader, ReadsThroughItsBufferNeverTheWholeFile) {
  std::string big;
  for (int i = 0; i < 100'000; ++i) big += "F8 ";
  StringSource source(big, big.size());
  HexItemReader reader(source, 512);
  ASSERT_TRUE(reader.Next());
  EXPECT_LE(source.delivered(), 512u);
  EXPECT_LE(source.largest_request, 512u);
  int items = 1;
  while (reader.Next()) ++items;
  EXPECT_EQ(items, 100'000);
}

TEST(HexItem, ValueRuleAndValidity) {
  struct Case {
    std::string text;
    int value;
    bool valid;
    bool f7;
  } cases[] = {
      {"00", 0x00, true, false},
      {"FF", 0xFF, true, false},
      {"fe", 0xFE, true, false},
      {"9a", 0x9A, true, false},
      {"A ", 0xA0, true, false},
      {"A", 0x0A, true, false},
      {" A", 0x0A, false, false},
      {"G1", 0x00, false, false},
      {"1G", 0x00, false, false},
      {"F7", 0xF7, true, true},
      {"f7", 0xF7, true, true},
      {"F\t", 0x00, false, false},
      {"\x80"
       "1",
       0x00, false, false},
      {"g", 0x00, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("item \"" + c.text + "\"");
    HexItem item;
    item.length = static_cast<uint8_t>(c.text.size());
    std::copy(c.text.begin(), c.text.end(), item.raw.begin());
    EXPECT_EQ(ItemValue(item), c.value);
    EXPECT_EQ(IsValidBulkDumpItem(item), c.valid);
    EXPECT_EQ(BulkDumpValue(item).has_value(), c.valid);
    EXPECT_EQ(item.IsF7(), c.f7);
  }
}

std::string Repeat(const std::string& item, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += item;
  return out;
}

TEST(HexCaptureWriter, TenByteMessageThenSeventeenClocksMakeThreeLines) {
  StringSink sink;
  HexCaptureWriter writer(sink);
  const uint8_t message[] = {0xF0, 0x06, 0x05, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
  for (uint8_t b : message) writer.Put(b);
  for (int i = 0; i < 17; ++i) writer.Put(0xF8);
  EXPECT_EQ(sink.text, "F0 06 05 30 00 00 00 00 00 F7 \r\n" + Repeat("F8 ", 16) + "\r\nF8 ");
  EXPECT_EQ(writer.line_counter(), 1);
}

TEST(HexCaptureWriter, ReportsWhatItWroteAndDropsFF) {
  StringSink sink;
  HexCaptureWriter writer(sink);
  for (int i = 0; i < 15; ++i) EXPECT_FALSE(writer.Put(0x3C).line_end);
  const auto dropped = writer.Put(0xFF);
  EXPECT_FALSE(dropped.written);
  EXPECT_FALSE(dropped.line_end);
  const auto sixteenth = writer.Put(0xab);
  EXPECT_TRUE(sixteenth.written);
  EXPECT_TRUE(sixteenth.line_end);
  EXPECT_EQ(std::string(sixteenth.digits.begin(), sixteenth.digits.end()), "AB");
  EXPECT_EQ(sink.text, Repeat("3C ", 15) + "AB \r\n");
  EXPECT_EQ(sink.text.find("FF"), std::string::npos);
  // An F7 ends even a line of one item.
  EXPECT_TRUE(writer.Put(0xF7).line_end);
  EXPECT_EQ(writer.line_counter(), 0);
}

// Records each block the buffer passes on.
class BlockSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { blocks.emplace_back(bytes); }
  std::string All() const {
    std::string out;
    for (const auto& b : blocks) out += b;
    return out;
  }
  std::vector<std::string> blocks;
};

TEST(BufferedByteSink, PassesBlocksOnInOrderAndFlushesTheRest) {
  BlockSink out;
  {
    BufferedByteSink buffered(out, 10);
    HexCaptureWriter writer(buffered);
    for (uint8_t b : {0x01, 0x02, 0x03}) writer.Put(b);
    EXPECT_TRUE(out.blocks.empty());  // nine bytes held
    writer.Put(0x04);
    ASSERT_EQ(out.blocks.size(), 1u);
    EXPECT_EQ(out.blocks[0], "01 02 03 ");
    buffered.Write("a write larger than the buffer");
    buffered.Write("end");
    EXPECT_EQ(out.All(), "01 02 03 04 a write larger than the buffer");
    buffered.Flush();
    EXPECT_EQ(out.All(), "01 02 03 04 a write larger than the bufferend");
    buffered.Write("tail");
  }
  EXPECT_EQ(out.blocks.back(), "tail");  // the destructor writes out what was held
  for (const auto& b : out.blocks) {
    if (b != "a write larger than the buffer") {
      EXPECT_LE(b.size(), 10u);
    }
  }
}

// A file on disk through the stdio adapters, as the capture and the readers use it.
class HexFile : public ::testing::Test {
 protected:
  std::string Path() const { return (dir_.path() / "DUMP.HEX").string(); }
  void Capture(const char* mode, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(Path().c_str(), mode);
    ASSERT_NE(f, nullptr);
    StdioByteSink sink(f);
    HexCaptureWriter writer(sink);
    for (uint8_t b : bytes) writer.Put(b);
    sink.Flush();
    std::fclose(f);
  }
  test::TempDir dir_;
};

TEST_F(HexFile, AppendContinuesAnUnendedLastLineWithTheCounterAtZero) {
  dir_.Write("DUMP.HEX", "F0 41 ");
  Capture("ab", std::vector<uint8_t>(17, 0xF8));
  EXPECT_EQ(dir_.Read("DUMP.HEX"), "F0 41 " + Repeat("F8 ", 16) + "\r\nF8 ");
}

TEST_F(HexFile, AppendAfterAnEndedLineStartsANewOne) {
  dir_.Write("DUMP.HEX", "F0 F7 \r\n");
  Capture("ab", {0x10, 0xF7, 0x20});
  EXPECT_EQ(dir_.Read("DUMP.HEX"), "F0 F7 \r\n10 F7 \r\n20 ");
}

TEST_F(HexFile, EveryByteButFFReadsBackByBothRules) {
  std::vector<uint8_t> bytes;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  }
  Capture("wb", bytes);
  std::vector<int> expected;
  for (uint8_t b : bytes) {
    if (b != 0xFF) expected.push_back(b);
  }
  const std::string text = dir_.Read("DUMP.HEX");
  EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);

  std::FILE* f = std::fopen(Path().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  StdioByteSource source(f);
  const auto run = ReadAsBulkDump(source, 7);
  EXPECT_FALSE(run.stopped);
  EXPECT_EQ(run.values, expected);
  std::rewind(f);
  EXPECT_EQ(ReadAsCompare(source, 5), expected);
  std::rewind(f);
  EXPECT_EQ(CountHexItems(source), static_cast<int32_t>(expected.size()));
  std::fclose(f);
}

TEST_F(HexFile, ReadAndWriteFailuresAreReportedNotSwallowed) {
  dir_.Write("DUMP.HEX", "F0 F7 ");
  std::FILE* write_only = std::fopen(Path().c_str(), "ab");
  ASSERT_NE(write_only, nullptr);
  StdioByteSource source(write_only);
  EXPECT_THROW(CountHexItems(source), HexFileError);
  std::fclose(write_only);

  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  std::setvbuf(full, nullptr, _IONBF, 0);
  StdioByteSink sink(full);
  HexCaptureWriter writer(sink);
  EXPECT_THROW(writer.Put(0x90), HexFileError);
  std::fclose(full);
}

// The same through the emulated PC's DOS, as the tools open files by their DOS names.
class HexDosFile : public ::testing::Test {
 protected:
  test::Headless h;
  pc::Dos& dos = h.machine.dos;
};

TEST_F(HexDosFile, AppendThroughTheTextWriterDropsTheOldCtrlZ) {
  h.drive_c.Write("DUMP.HEX", "F0 41 \x1A");
  pc::DosTextWriter text(dos, 16);
  ASSERT_EQ(text.Append("C:\\dump.hex"), pc::DosError::kNone);
  DosTextSink sink(text);
  HexCaptureWriter writer(sink);
  for (int i = 0; i < 17; ++i) writer.Put(0xF8);
  sink.Flush();
  ASSERT_EQ(text.Close(), pc::DosError::kNone);
  EXPECT_EQ(h.drive_c.Read("DUMP.HEX"), "F0 41 " + Repeat("F8 ", 16) + "\r\nF8 ");
}

TEST_F(HexDosFile, HandlesCarryItemsBothWays) {
  uint16_t handle = 0;
  ASSERT_EQ(dos.Create("C:\\NEW.HEX", handle), pc::DosError::kNone);
  {
    DosByteSink sink(dos, handle);
    HexCaptureWriter writer(sink);
    for (uint8_t b : {0xF0, 0x7E, 0xFF, 0xF7, 0x00}) writer.Put(b);
  }
  ASSERT_EQ(dos.Close(handle), pc::DosError::kNone);
  EXPECT_EQ(h.drive_c.Read("NEW.HEX"), "F0 7E F7 \r\n00 ");

  ASSERT_EQ(dos.Open("C:\\NEW.HEX", pc::OpenMode::kRead, handle), pc::DosError::kNone);
  DosByteSource source(dos, handle);
  EXPECT_EQ(ReadAsCompare(source, 2), (std::vector<int>{0xF0, 0x7E, 0xF7, 0x00}));
  ASSERT_EQ(dos.Close(handle), pc::DosError::kNone);

  // A handle that is not open fails loudly rather than reading as an empty file.
  DosByteSource closed(dos, handle);
  EXPECT_THROW(CountHexItems(closed), HexFileError);
  DosByteSink closed_sink(dos, handle);
  EXPECT_THROW(closed_sink.Write("F0 "), HexFileError);
}

}  // namespace
}  // namespace vz::tools
