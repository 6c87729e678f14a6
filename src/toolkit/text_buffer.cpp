// The editor's gap buffer.
#include "toolkit/text_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vz::toolkit {

namespace {
// Spare room, in bytes, that Assign and a non-exact Grow add on top of the text, so that typing
// after a load or a growth does not have to grow again at once.
constexpr size_t kMinGap = 4096;

// Upper-cases ASCII letters only. Every other byte, including those above 0x7F, compares exactly,
// so ignore_case in Find affects only a-z.
char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
}  // namespace

// The text goes to the front of fresh storage and the gap takes all the rest, so the gap starts at
// the end of the text. For example, with an old capacity of 10000 and a 100-byte text, the
// capacity stays 10000 and the gap is [100, 10000). The line-end count is rebuilt from the new
// text alone.
void TextBuffer::Assign(std::string_view text, char eol) {
  eol_ = eol;
  // The buffer keeps the room it had.
  std::vector<char> fresh;
  fresh.reserve(std::max(data_.size(), text.size() + kMinGap));
  fresh.assign(text.begin(), text.end());
  fresh.resize(std::max(data_.size(), text.size() + kMinGap));
  data_.swap(fresh);
  gap_begin_ = text.size();
  gap_end_ = data_.size();
  eol_count_ = static_cast<size_t>(std::count(text.begin(), text.end(), eol_));
}

// A full recount over the whole text, so this costs time in proportion to size().
void TextBuffer::SetEol(char eol) {
  eol_ = eol;
  eol_count_ = CountEols(0, size());
}

// Nothing to do when the capacity already covers bytes. Otherwise an exact Grow asks for used +
// (bytes - used), which is exactly bytes of storage.
bool TextBuffer::Reserve(size_t bytes) {
  if (bytes <= data_.size()) return true;
  return Grow(bytes - size(), true);
}

// pos and count are clamped, so a range past the end gives a shorter string or an empty one, never
// an error.
std::string TextBuffer::Text(size_t pos, size_t count) const {
  pos = std::min(pos, size());
  count = std::min(count, size() - pos);
  std::string out;
  out.reserve(count);
  ForEachPiece(pos, count, [&](std::string_view piece) { out.append(piece); });
  return out;
}

// Moving the gap left slides the n bytes just before it to the end of the gap. Moving it right
// slides the n bytes just after it to the gap's start. For example, with the gap at [10, 20) and
// pos 4, bytes 4..9 go to 14..19 and the gap becomes [4, 14). memmove is needed because the
// regions overlap when the gap is shorter than n. The cost follows the distance moved.
void TextBuffer::MoveGap(size_t pos) {
  if (pos < gap_begin_) {
    const size_t n = gap_begin_ - pos;
    std::memmove(data_.data() + gap_end_ - n, data_.data() + pos, n);
    gap_begin_ -= n;
    gap_end_ -= n;
  } else if (pos > gap_begin_) {
    const size_t n = pos - gap_begin_;
    std::memmove(data_.data() + gap_begin_, data_.data() + gap_end_, n);
    gap_begin_ += n;
    gap_end_ += n;
  }
}

// An exact grow asks for used + extra bytes. Otherwise it asks for the larger of used + extra +
// kMinGap and one and a half times the capacity. For example, with capacity 8000, used 7990 and
// extra 20: max(14106, 12000) = 14106.
bool TextBuffer::Grow(size_t extra, bool exact) {
  const size_t used = size();
  const size_t wanted =
      exact ? used + extra : std::max(used + extra + kMinGap, data_.size() + data_.size() / 2);
  std::vector<char> fresh;
  try {
    fresh.resize(wanted);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t tail = data_.size() - gap_end_;
  // An empty vector has no storage to copy from.
  if (gap_begin_ > 0) std::memcpy(fresh.data(), data_.data(), gap_begin_);
  // The tail goes to the very end of the new storage, so the gap keeps its logical position and
  // takes all the new room.
  if (tail > 0) std::memcpy(fresh.data() + wanted - tail, data_.data() + gap_end_, tail);
  gap_end_ = wanted - tail;
  data_.swap(fresh);
  return true;
}

// A pos past the end appends. Storage grows only when the gap is too small, and a non-exact Grow
// always leaves a gap of at least text.size() + kMinGap.
bool TextBuffer::Insert(size_t pos, std::string_view text) {
  pos = std::min(pos, size());
  if (text.size() > gap_len() && !Grow(text.size())) return false;
  MoveGap(pos);
  if (!text.empty()) std::memcpy(data_.data() + gap_begin_, text.data(), text.size());
  gap_begin_ += text.size();
  eol_count_ += static_cast<size_t>(std::count(text.begin(), text.end(), eol_));
  return true;
}

// The line ends are counted before the gap moves. Erasing then only widens the gap over the count
// bytes after pos; the bytes are not cleared.
void TextBuffer::Erase(size_t pos, size_t count) {
  pos = std::min(pos, size());
  count = std::min(count, size() - pos);
  eol_count_ -= CountEols(pos, pos + count);
  MoveGap(pos);
  gap_end_ += count;
}

// Counts over the half-open range [from, to). to is clamped to size(), and an empty range gives 0.
size_t TextBuffer::CountEols(size_t from, size_t to) const {
  size_t n = 0;
  to = std::min(to, size());
  if (from >= to) return 0;
  ForEachPiece(from, to - from, [&](std::string_view piece) {
    n += static_cast<size_t>(std::count(piece.begin(), piece.end(), eol_));
  });
  return n;
}

// base is shifted by gap_len, so base + pos is where logical pos lies after the gap. The scan
// stops at from, the gap's far edge. If no line end is found there, it carries on backwards before
// the gap from gap_begin_.
size_t TextBuffer::LineStart(size_t pos) const {
  pos = std::min(pos, size());
  // Back through the part after the gap, then through the part before it.
  if (pos > gap_begin_) {
    const char* base = data_.data() + gap_len();
    const char* from = base + gap_begin_;
    const char* p = base + pos;
    while (p > from && p[-1] != eol_) --p;
    if (p > from) return static_cast<size_t>(p - base);
    pos = gap_begin_;
  }
  const char* base = data_.data();
  const char* p = base + pos;
  while (p > base && p[-1] != eol_) --p;
  return static_cast<size_t>(p - base);
}

// Searches before the gap and then after it. The result is the logical position of the line-end
// byte, or size() on the last line.
size_t TextBuffer::LineEnd(size_t pos) const {
  pos = std::min(pos, size());
  const size_t total = size();
  if (pos < gap_begin_) {
    const void* hit = std::memchr(data_.data() + pos, eol_, gap_begin_ - pos);
    if (hit) return static_cast<size_t>(static_cast<const char*>(hit) - data_.data());
    pos = gap_begin_;
  }
  if (pos < total) {
    const char* base = data_.data() + gap_len();
    const void* hit = std::memchr(base + pos, eol_, total - pos);
    if (hit) return static_cast<size_t>(static_cast<const char*>(hit) - base);
  }
  return total;
}

// Only LF buffers drop a CR. end < size() means a real LF was found, and end > LineStart means the
// CR belongs to this line. A CR at the very end of the text stays visible.
size_t TextBuffer::LineTextEnd(size_t pos) const {
  const size_t end = LineEnd(pos);
  if (eol_ == '\n' && end < size() && end > LineStart(pos) && At(end - 1) == '\r') return end - 1;
  return end;
}

// On the last line there is no next line, so the result is the end of the text.
size_t TextBuffer::NextLine(size_t pos) const {
  const size_t end = LineEnd(pos);
  return end < size() ? end + 1 : size();
}

// start - 1 is the previous line's end byte, so its LineStart is the previous line's start.
size_t TextBuffer::PrevLine(size_t pos) const {
  const size_t start = LineStart(pos);
  return start == 0 ? 0 : LineStart(start - 1);
}

size_t TextBuffer::LineStartOf(size_t line, size_t known_pos, size_t known_line) const {
  if (line < 1) line = 1;
  if (line > line_count()) line = line_count();
  size_t pos = LineStart(known_pos);
  size_t at = known_line;
  // From the start or the end when nearer than the known position.
  if (line < at && line - 1 < at - line) {
    pos = 0;
    at = 1;
  } else if (line > at && line_count() - line < line - at) {
    pos = LineStart(size());
    at = line_count();
  }
  while (at < line) {
    pos = NextLine(pos);
    ++at;
  }
  while (at > line) {
    pos = PrevLine(pos);
    --at;
  }
  return pos;
}

// Scans forward only, byte by byte, from pos. A full match is tried only where the first byte
// agrees. An empty pattern, or one longer than the text, gives npos.
size_t TextBuffer::Find(std::string_view text, size_t pos, bool ignore_case) const {
  const size_t total = size();
  if (text.empty() || text.size() > total) return npos;
  const auto match_at = [&](size_t at) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char a = At(at + i);
      if (ignore_case ? Fold(a) != Fold(text[i]) : a != text[i]) return false;
    }
    return true;
  };
  const char first = text[0];
  for (size_t at = pos; at + text.size() <= total; ++at) {
    const char c = At(at);
    if ((ignore_case ? Fold(c) == Fold(first) : c == first) && match_at(at)) return at;
  }
  return npos;
}

}  // namespace vz::toolkit
