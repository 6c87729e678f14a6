// HEX text files: every MIDI byte as two hexadecimal digits and a blank. The capture writer
// with its line rule, and the stream item reader that BulkDump, Compare and the byte tally use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vz::tools {

// A read or write failure on a HEX text file after it was opened: the run-time error path.
struct HexFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the capture writer's text goes. Write throws HexFileError when the bytes cannot go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Where the item reader's text comes from. Read fills up to n bytes and returns how many;
// 0 means the physical end. It throws HexFileError on a read failure.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(uint8_t* buf, std::size_t n) = 0;
};

// Holds written bytes and passes them on in blocks: the capture's file buffer. Flush (also
// run by the destructor, which swallows a failure there) writes out what it holds.
class BufferedByteSink : public ByteSink {
 public:
  static constexpr std::size_t kCaptureBufferSize = 10'240;

  explicit BufferedByteSink(ByteSink& out, std::size_t size = kCaptureBufferSize);
  ~BufferedByteSink() override;
  BufferedByteSink(const BufferedByteSink&) = delete;
  BufferedByteSink& operator=(const BufferedByteSink&) = delete;

  void Write(std::string_view bytes) override;
  void Flush();

 private:
  ByteSink& out_;
  std::size_t size_;
  std::string held_;
};

constexpr char kCtrlZ = 0x1A;

// The item text of a byte: two upper-case digits, high nibble first.
std::array<char, 2> HexDigits(uint8_t byte);

// What the writer did with one captured byte, so the capture can echo the same on screen.
struct CapturedItem {
  bool written = false;          // false for 0xFF, which is never recorded
  std::array<char, 2> digits{};  // the item text
  bool line_end = false;         // a CR LF followed the item and its blank
};

// Writes captured bytes as items: "XX " each, CR LF after an F7 item or after the 16th item
// of a line. The line counter starts at 0 with every writer, also when the sink appends to
// a file whose last line is unended: the new items continue that line.
class HexCaptureWriter {
 public:
  static constexpr int kItemsPerLine = 16;

  explicit HexCaptureWriter(ByteSink& sink) : sink_(sink) {}

  CapturedItem Put(uint8_t byte);
  int line_counter() const { return line_counter_; }

 private:
  ByteSink& sink_;
  int line_counter_ = 0;
};

// One item as taken from the text: one or two raw characters, nothing converted.
struct HexItem {
  std::array<char, 2> raw{};
  uint8_t length = 0;  // 1 or 2
  std::string_view text() const { return {raw.data(), length}; }
  // The end-of-exclusive test is made on the text: "F7" or "f7".
  bool IsF7() const;
};

// The item value rule: from the last character to the first with weights 1 and 16; a blank
// counts as digit 0; any other character that is not a hex digit makes the whole value 0.
// "A " is A0h, "A" alone 0Ah, "G1" 0.
uint8_t ItemValueSlow(const HexItem& item);
inline uint8_t ItemValue(const HexItem& item);

// BulkDump's validity test: trailing blanks dropped, one or two hex digits of either case.
bool IsValidBulkDumpItem(const HexItem& item);

// The value of a hex digit of either case, -1 for any other character.
inline constexpr std::array<int8_t, 256> kHexDigitValues = [] {
  std::array<int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = c >= '0' && c <= '9'   ? static_cast<int8_t>(c - '0')
                                         : c >= 'A' && c <= 'F' ? static_cast<int8_t>(c - 'A' + 10)
                                         : c >= 'a' && c <= 'f' ? static_cast<int8_t>(c - 'a' + 10)
                                                                : int8_t{-1};
  }
  return table;
}();

// BulkDump's reading of an item: its value, or nothing when the item is malformed. Inline
// for the common item, two digits, as a send loop reads millions of them.
std::optional<uint8_t> BulkDumpValueSlow(const HexItem& item);
inline std::optional<uint8_t> BulkDumpValue(const HexItem& item) {
  if (item.length == 2) {
    const int first = kHexDigitValues[static_cast<uint8_t>(item.raw[0])];
    const int second = kHexDigitValues[static_cast<uint8_t>(item.raw[1])];
    if ((first | second) >= 0) return static_cast<uint8_t>(first * 16 + second);
  }
  return BulkDumpValueSlow(item);
}

// Two digits, the common item, without a call; the rest by the rule above.
inline uint8_t ItemValue(const HexItem& item) {
  if (item.length == 2) {
    const int first = kHexDigitValues[static_cast<uint8_t>(item.raw[0])];
    const int second = kHexDigitValues[static_cast<uint8_t>(item.raw[1])];
    if ((first | second) >= 0) return static_cast<uint8_t>(first * 16 + second);
  }
  return ItemValueSlow(item);
}

// Takes a HEX text file apart item by item, reading through a buffer. Separators are every
// code from 00h to 20h; an item is the next two characters, fewer when a CR or a Ctrl-Z
// follows the first one or the file ends. The file ends at its physical end or a Ctrl-Z.
class HexItemReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 65536;

  explicit HexItemReader(ByteSource& source, std::size_t buffer_size = kDefaultBufferSize);

  // Skips separators; true when no item follows.
  bool AtEnd() {
    // The buffered characters are looked at here; a refill goes the long way.
    while (pos_ < filled_) {
      const uint8_t c = buffer_[pos_];
      if (c == kCtrlZ) return true;  // a Ctrl-Z stays unread and keeps ending the file
      if (c > kLastSeparator) return false;
      ++pos_;
    }
    return AtEndRefilling();
  }
  // Skips separators and takes the next item; nothing at the end.
  std::optional<HexItem> Next() {
    // The common case in registers: separators, two characters, all inside the buffer.
    const uint8_t* const data = buffer_.data();
    std::size_t pos = pos_;
    while (pos + 2 < filled_) {
      const uint8_t c = data[pos];
      if (c > kLastSeparator) {
        const uint8_t second = data[pos + 1];
        HexItem item;
        item.raw[0] = static_cast<char>(c);
        if (second != kReaderCr && second != kCtrlZ) {
          item.raw[1] = static_cast<char>(second);
          item.length = 2;
          pos_ = pos + 2;
        } else {
          item.length = 1;
          pos_ = pos + 1;
        }
        return item;
      }
      if (c == kCtrlZ) break;  // a Ctrl-Z stays unread and keeps ending the file
      ++pos;
    }
    pos_ = pos;
    if (AtEnd()) return std::nullopt;
    if (pos_ + 1 >= filled_) return NextRefilling();
    HexItem item;
    item.raw[0] = static_cast<char>(buffer_[pos_]);
    const uint8_t second = buffer_[pos_ + 1];
    if (second != kReaderCr && second != kCtrlZ) {
      item.raw[1] = static_cast<char>(second);
      item.length = 2;
      pos_ += 2;
    } else {
      item.length = 1;
      pos_ += 1;
    }
    return item;
  }

 private:
  static constexpr uint8_t kLastSeparator = 0x20;
  static constexpr uint8_t kReaderCr = '\r';
  bool AtEndRefilling();
  std::optional<HexItem> NextRefilling();
  // The next character without taking it; nothing at the physical end.
  std::optional<uint8_t> Peek();
  void Take() { ++pos_; }

  ByteSource& source_;
  std::vector<uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
  bool physical_end_ = false;
};

// The byte tally's reading: every item counts as one byte, whatever it holds. on_item runs
// once per item before it is counted (the tally draws its progress mark there).
int32_t CountHexItems(ByteSource& source, const std::function<void()>& on_item = {});

}  // namespace vz::tools
