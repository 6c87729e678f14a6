// DOS text files: the line reader and the CR LF writer.
#include "pc/dos_text.h"

#include <algorithm>

namespace vz::pc {

namespace {
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCtrlZ = 0x1A;
}  // namespace

DosTextReader::DosTextReader(Dos& dos, size_t buffer_bytes)
    : dos_(dos), buffer_(std::max<size_t>(buffer_bytes, 1)) {}

DosTextReader::~DosTextReader() {
  if (open_) dos_.Close(handle_);
}

DosError DosTextReader::Open(std::string_view path) {
  if (open_) Close();
  pos_ = len_ = 0;
  physical_end_ = false;
  error_ = DosError::kNone;
  const DosError e = dos_.Open(path, OpenMode::kRead, handle_);
  open_ = e == DosError::kNone;
  return e;
}

DosError DosTextReader::Close() {
  if (!open_) return DosError::kInvalidHandle;
  open_ = false;
  return dos_.Close(handle_);
}

bool DosTextReader::Fill() {
  if (pos_ < len_) return true;
  if (!open_ || physical_end_ || error_ != DosError::kNone) return false;
  size_t done = 0;
  error_ = dos_.Read(handle_, buffer_.data(), buffer_.size(), done);
  pos_ = 0;
  len_ = error_ == DosError::kNone ? done : 0;
  if (len_ == 0) physical_end_ = true;
  return len_ > 0;
}

int DosTextReader::Peek() {
  if (!Fill()) return kEnd;
  const uint8_t c = buffer_[pos_];
  return c == kCtrlZ ? kEnd : c;
}

int DosTextReader::Get() {
  const int c = Peek();
  if (c != kEnd) ++pos_;
  return c;
}

bool DosTextReader::Eof() {
  return Peek() == kEnd;
}

bool DosTextReader::ReadLine(std::string& line) {
  line.clear();
  if (Eof()) return false;
  for (;;) {
    // Take the run of ordinary characters in the buffer at once.
    if (!Fill()) return true;
    const uint8_t* begin = buffer_.data() + pos_;
    const uint8_t* end = buffer_.data() + len_;
    const uint8_t* stop =
        std::find_if(begin, end, [](uint8_t c) { return c == kCr || c == kCtrlZ; });
    line.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
    pos_ += static_cast<size_t>(stop - begin);
    if (stop == end) continue;
    if (*stop == kCtrlZ) return true;  // the Ctrl-Z stays: it ends the file
    ++pos_;                            // the CR
    if (Peek() == kLf) ++pos_;
    return true;
  }
}

DosTextWriter::DosTextWriter(Dos& dos, size_t buffer_bytes)
    : dos_(dos), capacity_(std::max<size_t>(buffer_bytes, 1)) {}

DosTextWriter::~DosTextWriter() {
  if (open_) Close();
}

DosError DosTextWriter::Create(std::string_view path) {
  if (open_) Close();
  buffer_.clear();
  error_ = dos_.Create(path, handle_);
  open_ = error_ == DosError::kNone;
  return error_;
}

DosError DosTextWriter::Append(std::string_view path) {
  if (open_) Close();
  buffer_.clear();
  error_ = dos_.Open(path, OpenMode::kReadWrite, handle_);
  open_ = error_ == DosError::kNone;
  if (!open_) return error_;
  // A Ctrl-Z within the last 128 bytes ends the old text: cut the file there.
  uint64_t size = 0;
  if ((error_ = dos_.Seek(handle_, 0, SeekFrom::kEnd, size)) != DosError::kNone) return error_;
  const uint64_t tail = std::min<uint64_t>(size, 128);
  uint64_t at = 0;
  std::string last(static_cast<size_t>(tail), '\0');
  size_t done = 0;
  if ((error_ = dos_.Seek(handle_, static_cast<int64_t>(size - tail), SeekFrom::kStart, at)) !=
          DosError::kNone ||
      (error_ = dos_.Read(handle_, last.data(), last.size(), done)) != DosError::kNone) {
    return error_;
  }
  last.resize(done);
  const size_t z = last.find(static_cast<char>(kCtrlZ));
  const uint64_t end = z == std::string::npos ? size : size - tail + z;
  if ((error_ = dos_.Seek(handle_, static_cast<int64_t>(end), SeekFrom::kStart, at)) !=
      DosError::kNone) {
    return error_;
  }
  if (end != size) error_ = dos_.Write(handle_, nullptr, 0, done);
  return error_;
}

DosError DosTextWriter::Write(std::string_view text) {
  if (!open_) return DosError::kInvalidHandle;
  if (error_ != DosError::kNone) return error_;
  buffer_.append(text);
  if (buffer_.size() >= capacity_) return Flush();
  return DosError::kNone;
}

DosError DosTextWriter::WriteLine(std::string_view text) {
  if (DosError e = Write(text); e != DosError::kNone) return e;
  return Write("\r\n");
}

DosError DosTextWriter::Flush() {
  if (!open_) return DosError::kInvalidHandle;
  if (error_ != DosError::kNone || buffer_.empty()) return error_;
  uint64_t start = 0;
  const bool start_known = dos_.Seek(handle_, 0, SeekFrom::kCurrent, start) == DosError::kNone;
  size_t done = 0;
  error_ = dos_.Write(handle_, buffer_.data(), buffer_.size(), done);
  // Fewer bytes written than given: the disk is full.
  if (error_ == DosError::kNone && done < buffer_.size()) error_ = DosError::kWriteFault;
  if (error_ != DosError::kNone && done > 0 && start_known) {
    // The file ends where it did before this write, never inside what the write was given
    // (a capture writes one item a time, so it ends on a whole item).
    uint64_t at = 0;
    size_t none = 0;
    if (dos_.Seek(handle_, static_cast<int64_t>(start), SeekFrom::kStart, at) == DosError::kNone)
      dos_.Write(handle_, nullptr, 0, none);
  }
  buffer_.clear();
  return error_;
}

DosError DosTextWriter::Close() {
  if (!open_) return DosError::kInvalidHandle;
  Flush();
  const DosError closed = dos_.Close(handle_);
  open_ = false;
  if (error_ == DosError::kNone) error_ = closed;
  return error_;
}

}  // namespace vz::pc
