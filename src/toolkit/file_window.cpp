// The browser's window over a file: blocks read on demand, rows, line counts and search.
#include "toolkit/file_window.h"

#include <algorithm>
#include <cstring>

namespace vz::toolkit {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
// How far back a row's line start is looked for before the fixed breaks of a long line
// decide alone: two pieces and the line end that may stand before them.
constexpr uint64_t kBackScan = 2 * FileWindow::kSegment + 2;
// Scans ask whether to stop after this many bytes.
constexpr uint64_t kStopEvery = 1 << 20;

uint8_t Lower(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c;
}

}  // namespace

pc::DosError FileWindow::Open(std::string_view dos_name) {
  Close();
  read_failed_ = false;
  blocks_.assign(kBlocks, Block{});
  uint16_t handle = 0;
  if (pc::DosError e = dos_.Open(dos_name, pc::OpenMode::kRead, handle); e != pc::DosError::kNone) {
    return e;
  }
  handle_ = handle;
  open_ = true;
  name_ = std::string(dos_name);
  if (!Refresh()) {
    Close();
    return pc::DosError::kReadFault;
  }
  return pc::DosError::kNone;
}

pc::DosError FileWindow::Close() {
  if (!open_) return pc::DosError::kNone;
  open_ = false;
  blocks_.clear();
  size_ = 0;
  return dos_.Close(handle_);
}

bool FileWindow::Refresh() {
  if (!open_) return false;
  uint64_t end = 0;
  if (dos_.Seek(handle_, 0, pc::SeekFrom::kEnd, end) != pc::DosError::kNone) return false;
  if (end != size_) {
    size_ = end;
    for (Block& b : blocks_) b.start = UINT64_MAX;
  }
  return true;
}

const FileWindow::Block* FileWindow::BlockFor(uint64_t pos) {
  if (!open_ || pos >= size_) return nullptr;
  const uint64_t start = pos / kBlockBytes * kBlockBytes;
  Block& last = blocks_[last_block_];
  if (last.start == start) return &last;
  size_t pick = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].start == start) {
      blocks_[i].used = ++use_clock_;
      last_block_ = i;
      return &blocks_[i];
    }
    if (blocks_[i].used < blocks_[pick].used) pick = i;
  }
  Block& b = blocks_[pick];
  b.start = UINT64_MAX;
  b.bytes.resize(kBlockBytes);
  uint64_t at = 0;
  size_t done = 0;
  if (dos_.Seek(handle_, static_cast<int64_t>(start), pc::SeekFrom::kStart, at) !=
          pc::DosError::kNone ||
      dos_.Read(handle_, b.bytes.data(), kBlockBytes, done) != pc::DosError::kNone) {
    read_failed_ = true;
    return nullptr;
  }
  const uint64_t wanted = std::min<uint64_t>(kBlockBytes, size_ - start);
  if (done < wanted) {
    // The file was cut short since its size was taken: what is gone reads as the end.
    size_ = start + done;
    if (pos >= size_) return nullptr;
  }
  b.bytes.resize(done);
  b.start = start;
  b.used = ++use_clock_;
  last_block_ = pick;
  return &b;
}

int FileWindow::ByteAt(uint64_t pos) {
  const Block* b = BlockFor(pos);
  if (!b) return -1;
  const uint64_t i = pos - b->start;
  return i < b->bytes.size() ? b->bytes[i] : -1;
}

bool FileWindow::Read(uint64_t pos, size_t count, std::string& out) {
  out.clear();
  while (out.size() < count) {
    const Block* b = BlockFor(pos);
    if (!b) break;
    const uint64_t i = pos - b->start;
    if (i >= b->bytes.size()) break;
    const size_t n = std::min<size_t>(count - out.size(), b->bytes.size() - i);
    out.append(reinterpret_cast<const char*>(b->bytes.data() + i), n);
    pos += n;
  }
  return !read_failed_;
}

bool FileWindow::IsLineStart(uint64_t pos) {
  if (pos == 0) return true;
  const int before = ByteAt(pos - 1);
  if (before == kLf) return true;
  return before == kCr && ByteAt(pos) != kLf;
}

FileWindow::Row FileWindow::RowAt(uint64_t row_start) {
  Row row{row_start, row_start, row_start};
  if (row_start >= size_) {
    row.text_end = row.next = size_;
    return row;
  }
  // A row that starts on a fixed break runs to the next one; a line's first row to the first
  // break a whole piece after its start.
  const uint64_t limit = std::min(size_, row_start % kSegment == 0 && !IsLineStart(row_start)
                                             ? row_start + kSegment
                                             : FirstBreakAfter(row_start));
  for (uint64_t p = row_start; p < limit; ++p) {
    const int c = ByteAt(p);
    if (c < 0) {
      row.text_end = row.next = std::min(p, size_);
      return row;
    }
    if (c == kLf) {
      row.text_end = p;
      row.next = p + 1;
      return row;
    }
    if (c == kCr) {
      row.text_end = p;
      row.next = ByteAt(p + 1) == kLf ? p + 2 : p + 1;
      return row;
    }
  }
  row.text_end = row.next = limit;
  return row;
}

std::optional<uint64_t> FileWindow::LineStartBefore(uint64_t pos, uint64_t limit) {
  // A line start S <= pos: the byte before S ends a line.
  const uint64_t lowest = pos > limit ? pos - limit : 0;
  for (uint64_t p = pos; p > lowest; --p) {
    const int c = ByteAt(p - 1);
    if (c == kLf) return p;
    if (c == kCr && ByteAt(p) != kLf) return p;
  }
  if (lowest == 0) return uint64_t{0};
  return std::nullopt;
}

uint64_t FileWindow::RowStartOf(uint64_t pos) {
  if (size_ == 0) return 0;
  if (pos >= size_) pos = size_ - 1;
  // The LF of a CR LF belongs to the row of its CR.
  uint64_t q = pos;
  if (q > 0 && ByteAt(q) == kLf && ByteAt(q - 1) == kCr) q -= 1;
  const auto start = LineStartBefore(q, kBackScan);
  if (start && q < FirstBreakAfter(*start)) return *start;
  return q / kSegment * kSegment;
}

uint64_t FileWindow::PreviousRow(uint64_t row_start) {
  if (row_start == 0 || size_ == 0) return 0;
  // The row before holds the byte before this one (its last character or its line end).
  return RowStartOf(std::min(row_start, size_) - 1);
}

uint64_t FileWindow::LastRow() {
  if (size_ == 0) return 0;
  return RowStartOf(size_ - 1);
}

std::optional<uint64_t> FileWindow::CountLineStarts(uint64_t from, uint64_t to, const Stop& stop) {
  stopped_ = false;
  uint64_t count = 0;
  uint64_t since_check = 0;
  to = std::min(to, size_);
  // A line start at p follows a LF at p - 1, or a CR at p - 1 with no LF at p.
  for (uint64_t p = from; p < to;) {
    const Block* b = BlockFor(p);
    if (!b) break;
    const uint64_t i0 = p - b->start;
    const uint64_t n = std::min<uint64_t>(b->bytes.size() - i0, to - p);
    const uint8_t* d = b->bytes.data() + i0;
    for (uint64_t i = 0; i < n; ++i) {
      if (d[i] == kLf) {
        ++count;
      } else if (d[i] == kCr) {
        const int next = (i + 1 < n) ? d[i + 1] : ByteAt(p + i + 1);
        if (next != kLf) ++count;
      }
    }
    p += n;
    since_check += n;
    if (since_check >= kStopEvery) {
      since_check = 0;
      if (stop && stop()) {
        stopped_ = true;
        return std::nullopt;
      }
    }
  }
  return count;
}

std::optional<uint64_t> FileWindow::FindLine(uint64_t from, uint64_t from_line, uint64_t line,
                                             const Stop& stop, uint64_t* found_line) {
  stopped_ = false;
  uint64_t current = from_line;
  uint64_t last_start = from;
  uint64_t since_check = 0;
  for (uint64_t p = from; current < line && p < size_;) {
    const Block* b = BlockFor(p);
    if (!b) break;
    const uint64_t i0 = p - b->start;
    const std::vector<uint8_t> bytes(b->bytes.begin() + static_cast<long>(i0), b->bytes.end());
    uint64_t i = 0;
    for (; i < bytes.size() && current < line; ++i) {
      const uint8_t c = bytes[i];
      if (c == kLf || (c == kCr && ByteAt(p + i + 1) != kLf)) {
        if (p + i + 1 >= size_) break;  // a line end at the very end starts no line
        ++current;
        last_start = p + i + 1;
      }
    }
    p += i;
    since_check += i;
    if (since_check >= kStopEvery) {
      since_check = 0;
      if (stop && stop()) {
        stopped_ = true;
        return std::nullopt;
      }
    }
    if (i == 0) break;
  }
  if (found_line) *found_line = current;
  return last_start;
}

std::optional<uint64_t> FileWindow::Find(uint64_t from, std::string_view needle, bool ignore_case,
                                         const Stop& stop) {
  stopped_ = false;
  if (needle.empty() || from >= size_) return std::nullopt;
  std::string want(needle);
  if (ignore_case) {
    for (char& c : want) c = static_cast<char>(Lower(static_cast<uint8_t>(c)));
  }
  const size_t overlap = want.size() - 1;
  std::string chunk;
  uint64_t since_check = 0;
  for (uint64_t p = from; p < size_;) {
    if (!Read(p, kBlockBytes + overlap, chunk)) return std::nullopt;
    if (chunk.size() < want.size()) return std::nullopt;
    if (ignore_case) {
      for (char& c : chunk) c = static_cast<char>(Lower(static_cast<uint8_t>(c)));
    }
    const size_t at = std::string_view(chunk).find(want);
    if (at != std::string_view::npos) return p + at;
    p += chunk.size() - overlap;
    since_check += chunk.size();
    if (since_check >= kStopEvery) {
      since_check = 0;
      if (stop && stop()) {
        stopped_ = true;
        return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

}  // namespace vz::toolkit
