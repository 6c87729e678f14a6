#include "host/printer_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vz::host {

namespace {

// Writes everything, going on after interruptions and short writes.
bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {
  Open();
}

FilePrinter::~FilePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

bool FilePrinter::Open() {
  if (fd_ >= 0) return true;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

uint8_t FilePrinter::Status() {
  if (failed_ || fd_ < 0) {
    // Try once more: the disk may have room again, the folder may exist now.
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (!Open()) return pc::lpt_status::kIoError;
    failed_ = false;
    error_.clear();
  }
  return pc::lpt_status::kReady;
}

bool FilePrinter::Write(std::string_view bytes) {
  if (failed_ || !Open()) {
    failed_ = true;
    return false;
  }
  int error = 0;
  if (!WriteAll(fd_, bytes, error)) {
    failed_ = true;
    error_ = path_ + ": " + std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace vz::host
