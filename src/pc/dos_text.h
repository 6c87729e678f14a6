// DOS text files over DOS handles: a buffered reader that ends a line at CR (an LF right
// after it belongs to the line end) and the file at a Ctrl-Z or the physical end, and a
// writer that ends lines with CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos.h"

namespace vz::pc {

class DosTextReader {
 public:
  static constexpr size_t kDefaultBuffer = 128;
  static constexpr int kEnd = -1;

  explicit DosTextReader(Dos& dos, size_t buffer_bytes = kDefaultBuffer);
  ~DosTextReader();
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;

  DosError Open(std::string_view path);
  DosError Close();
  bool IsOpen() const { return open_; }

  // True at a Ctrl-Z or the physical end (and after a read error).
  bool Eof();
  // The next line without its line end; false when the file has ended. A lone LF is an
  // ordinary character of the line, as DOS reads text. The whole line is returned, however
  // long; callers cut it.
  bool ReadLine(std::string& line);
  // One character, or kEnd at the end of the file; Peek leaves it unread.
  int Peek();
  int Get();
  // The error of a failed read; reading stops after one.
  DosError error() const { return error_; }

 private:
  bool Fill();

  Dos& dos_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint16_t handle_ = 0;
  bool open_ = false;
  bool physical_end_ = false;
  DosError error_ = DosError::kNone;
};

class DosTextWriter {
 public:
  static constexpr size_t kDefaultBuffer = 128;

  explicit DosTextWriter(Dos& dos, size_t buffer_bytes = kDefaultBuffer);
  ~DosTextWriter();  // closes, dropping any error: call Close to learn of one
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  // Creates or truncates the file.
  DosError Create(std::string_view path);
  // Opens an existing file for writing at its end; a Ctrl-Z ending the file is removed so
  // the new text follows the old.
  DosError Append(std::string_view path);
  // Buffered writes; an error (a full disk included) is kept and returned by every later call.
  DosError Write(std::string_view text);
  DosError WriteLine(std::string_view text);  // text, CR, LF
  DosError Flush();
  DosError Close();
  bool IsOpen() const { return open_; }
  DosError error() const { return error_; }

 private:
  Dos& dos_;
  std::string buffer_;
  size_t capacity_;
  uint16_t handle_ = 0;
  bool open_ = false;
  DosError error_ = DosError::kNone;
};

}  // namespace vz::pc
