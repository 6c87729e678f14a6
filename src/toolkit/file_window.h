// A window over a file for the browser: bytes are read through the DOS services on demand
// and a few blocks are kept, so a file of any size opens at once and memory stays the same
// whatever the file's size. Also the file's division into screen rows, line counting and
// search, all without reading more of the file than the step needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos.h"

namespace vz::toolkit {

// Rows: a line ends at LF, at CR LF and at a CR alone (files from DOS, from Unix and from old
// Macs all read as lines). A line longer than kSegment bytes is shown in pieces: the first
// piece runs to the first multiple of kSegment that lies at least kSegment bytes after the
// line's start, the later pieces from one multiple of kSegment to the next. Because the
// breaks sit at fixed file offsets, a row's start is found from either side with a bounded
// scan, also inside a line of gigabytes.
class FileWindow {
 public:
  static constexpr uint64_t kSegment = 4096;
  static constexpr size_t kBlockBytes = 64 * 1024;
  static constexpr size_t kBlocks = 8;

  explicit FileWindow(pc::Dos& dos) : dos_(dos) {}
  ~FileWindow() { Close(); }
  FileWindow(const FileWindow&) = delete;
  FileWindow& operator=(const FileWindow&) = delete;

  pc::DosError Open(std::string_view dos_name);
  pc::DosError Close();
  bool is_open() const { return open_; }
  const std::string& name() const { return name_; }
  uint64_t size() const { return size_; }

  // Asks the file for its size again (it may have been cut short or grown while open) and
  // drops the kept blocks when it changed. False when the size could not be had.
  bool Refresh();
  // True once a read failed; cleared by Open.
  bool read_failed() const { return read_failed_; }

  // The byte at pos, or -1 at or beyond the end (or when it cannot be read).
  int ByteAt(uint64_t pos);
  // Up to count bytes from pos into out (fewer at the end). False on a read error.
  bool Read(uint64_t pos, size_t count, std::string& out);

  // --- Rows.
  struct Row {
    uint64_t start = 0;
    uint64_t text_end = 0;  // the row's text is [start, text_end)
    uint64_t next = 0;      // the next row's start; == size at the last row
  };
  bool IsLineStart(uint64_t pos);
  Row RowAt(uint64_t row_start);
  // The start of the row before row_start (0 for the first row).
  uint64_t PreviousRow(uint64_t row_start);
  // The start of the row that holds the byte at pos.
  uint64_t RowStartOf(uint64_t pos);
  // The start of the last row of the file.
  uint64_t LastRow();

  // --- Lines and search. stop is asked now and then; when it says true the scan gives up.
  using Stop = std::function<bool()>;
  // The number of line starts in (from, to].
  std::optional<uint64_t> CountLineStarts(uint64_t from, uint64_t to, const Stop& stop);
  // The start of line `line` (1-based), scanning on from a known line start `from` that is
  // line `from_line`. nullopt when stopped; the last line's start when the file has fewer.
  std::optional<uint64_t> FindLine(uint64_t from, uint64_t from_line, uint64_t line,
                                   const Stop& stop, uint64_t* found_line = nullptr);
  // The first place at or after from where needle stands. nullopt when not found or stopped
  // (stopped() tells which).
  std::optional<uint64_t> Find(uint64_t from, std::string_view needle, bool ignore_case,
                               const Stop& stop);
  bool stopped() const { return stopped_; }

 private:
  struct Block {
    uint64_t start = UINT64_MAX;
    std::vector<uint8_t> bytes;
    uint64_t used = 0;
  };
  const Block* BlockFor(uint64_t pos);
  // A true line start at or before pos scanned back at most limit bytes, or nullopt.
  std::optional<uint64_t> LineStartBefore(uint64_t pos, uint64_t limit);
  static uint64_t FirstBreakAfter(uint64_t line_start) {
    return (line_start + kSegment + kSegment - 1) / kSegment * kSegment;
  }

  pc::Dos& dos_;
  bool open_ = false;
  uint16_t handle_ = 0;
  std::string name_;
  uint64_t size_ = 0;
  bool read_failed_ = false;
  bool stopped_ = false;
  std::vector<Block> blocks_;
  uint64_t use_clock_ = 0;
  size_t last_block_ = 0;
};

}  // namespace vz::toolkit
