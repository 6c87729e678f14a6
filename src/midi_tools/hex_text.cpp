// HEX text files: the capture writer's line rule and the tolerant stream item reader.
#include "midi_tools/hex_text.h"

#include <array>
#include <limits>

namespace vz::tools {

namespace {

constexpr char kCr = '\r';

// The value of a hex digit of either case, or -1.
// The value of every character as a hexadecimal digit, -1 for the others.
int DigitValue(char c) {
  return kHexDigitValues[static_cast<uint8_t>(c)];
}

}  // namespace

BufferedByteSink::BufferedByteSink(ByteSink& out, std::size_t size)
    : out_(out), size_(size == 0 ? 1 : size) {
  held_.reserve(size_);
}

BufferedByteSink::~BufferedByteSink() {
  try {
    Flush();
  } catch (const HexFileError&) {
    // The owner flushes before closing to hear of a failure; a destructor cannot report one.
  }
}

void BufferedByteSink::Write(std::string_view bytes) {
  if (held_.size() + bytes.size() > size_) Flush();
  if (bytes.size() >= size_) {
    out_.Write(bytes);
    return;
  }
  held_.append(bytes);
}

void BufferedByteSink::Flush() {
  if (held_.empty()) return;
  std::string pending;
  pending.swap(held_);
  held_.reserve(size_);
  out_.Write(pending);
}

std::array<char, 2> HexDigits(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

CapturedItem HexCaptureWriter::Put(uint8_t byte) {
  CapturedItem item;
  if (byte == 0xFF) return item;
  item.written = true;
  item.digits = HexDigits(byte);
  const bool is_f7 = byte == 0xF7;
  item.line_end = is_f7 || line_counter_ == kItemsPerLine - 1;
  const char text[5] = {item.digits[0], item.digits[1], ' ', '\r', '\n'};
  sink_.Write(std::string_view(text, item.line_end ? 5 : 3));
  line_counter_ = item.line_end ? 0 : line_counter_ + 1;
  return item;
}

bool HexItem::IsF7() const {
  return text() == "F7" || text() == "f7";
}

uint8_t ItemValueSlow(const HexItem& item) {
  int value = 0;
  int weight = 1;
  for (int i = item.length - 1; i >= 0; --i) {
    const char c = item.raw[static_cast<std::size_t>(i)];
    if (c != ' ') {
      const int digit = DigitValue(c);
      if (digit < 0) return 0;
      value += digit * weight;
    }
    weight *= 16;
  }
  return static_cast<uint8_t>(value);
}

bool IsValidBulkDumpItem(const HexItem& item) {
  std::string_view text = item.text();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (DigitValue(c) < 0) return false;
  }
  return true;
}

std::optional<uint8_t> BulkDumpValueSlow(const HexItem& item) {
  // The two rules above made short for the items a reader gives: one character, or two of
  // which the first is no blank (blanks separate items).
  const int first = DigitValue(item.raw[0]);
  if (item.length == 2 && item.raw[0] != ' ') {
    if (first < 0) return std::nullopt;
    if (item.raw[1] == ' ') return static_cast<uint8_t>(first * 16);
    const int second = DigitValue(item.raw[1]);
    if (second < 0) return std::nullopt;
    return static_cast<uint8_t>(first * 16 + second);
  }
  if (!IsValidBulkDumpItem(item)) return std::nullopt;
  return ItemValue(item);
}

HexItemReader::HexItemReader(ByteSource& source, std::size_t buffer_size)
    : source_(source), buffer_(buffer_size == 0 ? 1 : buffer_size) {}

std::optional<uint8_t> HexItemReader::Peek() {
  if (pos_ == filled_) {
    if (physical_end_) return std::nullopt;
    filled_ = source_.Read(buffer_.data(), buffer_.size());
    pos_ = 0;
    if (filled_ == 0) {
      physical_end_ = true;
      return std::nullopt;
    }
  }
  return buffer_[pos_];
}

bool HexItemReader::AtEndRefilling() {
  for (;;) {
    const auto c = Peek();
    if (!c || *c == kCtrlZ) return true;  // a Ctrl-Z stays unread and keeps ending the file
    if (*c > kLastSeparator) return false;
    Take();
  }
}

std::optional<HexItem> HexItemReader::NextRefilling() {
  HexItem item;
  item.raw[0] = static_cast<char>(*Peek());
  Take();
  item.length = 1;
  const auto second = Peek();
  if (second && *second != kCr && *second != kCtrlZ) {
    item.raw[1] = static_cast<char>(*second);
    Take();
    item.length = 2;
  }
  return item;
}

int32_t CountHexItems(ByteSource& source, const std::function<void()>& on_item) {
  HexItemReader reader(source);
  int32_t count = 0;
  while (!reader.AtEnd()) {
    if (on_item) on_item();
    reader.Next();
    if (count < std::numeric_limits<int32_t>::max()) ++count;
  }
  return count;
}

}  // namespace vz::tools
