// The editor's text: a gap buffer of bytes kept apart from any view of it, with a running
// count of line ends so that a 50 MB text edits at the same speed at its end as at its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz::toolkit {

class TextBuffer {
 public:
  // The byte that ends a line: LF for LF and CR LF texts, CR for texts whose lines end in CR
  // alone. A CR right before an LF belongs to the line end.
  explicit TextBuffer(char eol = '\n') : eol_(eol) {}

  size_t size() const { return data_.size() - gap_len(); }
  // Bytes held before the buffer must grow: what the status line calls its capacity.
  size_t capacity() const { return data_.size(); }
  char eol() const { return eol_; }
  // Replaces the whole text (and the line-end byte).
  void Assign(std::string_view text, char eol);
  // Takes another line-end byte and counts the line ends again.
  void SetEol(char eol);
  // Makes room for at least this many bytes. False when memory is short.
  bool Reserve(size_t bytes);

  char At(size_t pos) const { return pos < gap_begin_ ? data_[pos] : data_[pos + gap_len()]; }
  std::string Text(size_t pos, size_t count) const;
  std::string Text() const { return Text(0, size()); }
  // Copies the text into out in at most two pieces (before and after the gap).
  template <class F>
  void ForEachPiece(size_t pos, size_t count, F&& f) const {
    const size_t end = pos + count;
    if (pos < gap_begin_) {
      const size_t stop = end < gap_begin_ ? end : gap_begin_;
      f(std::string_view(data_.data() + pos, stop - pos));
      pos = stop;
    }
    if (pos < end) f(std::string_view(data_.data() + pos + gap_len(), end - pos));
  }

  // False (and nothing changes) when the memory for the text cannot be had.
  bool Insert(size_t pos, std::string_view text);
  void Erase(size_t pos, size_t count);

  // Lines, counted from 1. line_count is 1 + the number of line-end bytes.
  size_t line_count() const { return eol_count_ + 1; }
  // Start of the line holding pos, and the position of its line-end byte (or size()).
  size_t LineStart(size_t pos) const;
  size_t LineEnd(size_t pos) const;
  // End of the line's visible text: before its CR LF or line-end byte.
  size_t LineTextEnd(size_t pos) const;
  // Start of the next line (size() when this is the last).
  size_t NextLine(size_t pos) const;
  // Start of the previous line (0 when this is the first).
  size_t PrevLine(size_t pos) const;
  // Start of line n (clamped to the last line), scanning from the nearer end; known gives a
  // position whose line number is known, to start from there.
  size_t LineStartOf(size_t line, size_t known_pos = 0, size_t known_line = 1) const;
  // Number of line ends in [0, pos): the line of pos is that + 1.
  size_t LineOf(size_t pos) const { return CountEols(0, pos) + 1; }
  size_t CountEols(size_t from, size_t to) const;

  // Finds text from pos onwards (or backwards from pos); npos when not there.
  size_t Find(std::string_view text, size_t pos, bool ignore_case) const;
  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  size_t gap_len() const { return gap_end_ - gap_begin_; }
  void MoveGap(size_t pos);
  bool Grow(size_t extra, bool exact = false);

  std::vector<char> data_;
  size_t gap_begin_ = 0;
  size_t gap_end_ = 0;
  size_t eol_count_ = 0;
  char eol_;
};

}  // namespace vz::toolkit
