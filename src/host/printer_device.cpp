#include "host/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vz::host {

namespace {

using namespace pc::lpt_status;

// How long a printer may refuse data before the write counts as timed out.
constexpr int kWriteTimeoutMs = 10'000;

// The status bits of a parallel port's status register and of a USB printer's port status.
constexpr uint8_t kPortNotError = 0x08;
constexpr uint8_t kPortSelected = 0x10;
constexpr uint8_t kPortPaperEmpty = 0x20;

}  // namespace

uint8_t BiosStatusFromPortStatus(uint8_t port_status, bool usb) {
  if (usb) {
    const uint8_t lines = port_status & (kPortNotError | kPortSelected | kPortPaperEmpty);
    return static_cast<uint8_t>((lines ^ kPortNotError) | kNotBusy);
  }
  return static_cast<uint8_t>((port_status & 0xF8) ^ (kAcknowledge | kIoError));
}

DevicePrinter::DevicePrinter(std::string path)
    : path_(std::move(path)), usb_(path_.find("usb") != std::string::npos) {
  Open();
}

DevicePrinter::~DevicePrinter() {
  Close();
}

bool DevicePrinter::Open() {
  if (fd_ >= 0) return true;
  // Never O_CREAT: a mistyped device name must not become a file.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    open_errno_ = errno;
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  open_errno_ = 0;
  error_.clear();
  return true;
}

void DevicePrinter::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

uint8_t DevicePrinter::Status() {
  if (!Open()) {
    const bool missing = open_errno_ == ENOENT || open_errno_ == ENODEV || open_errno_ == ENXIO;
    return missing ? kOutOfPaper : static_cast<uint8_t>(kIoError | kSelected);
  }
  int port_status = 0;
  if (::ioctl(fd_, LPGETSTATUS, &port_status) != 0) {
    // Not a printer port (a FIFO, a plain file): it takes bytes, so it is ready.
    error_.clear();
    return kReady;
  }
  const uint8_t bios = BiosStatusFromPortStatus(static_cast<uint8_t>(port_status), usb_);
  if (bios & kOutOfPaper)
    error_ = path_ + ": out of paper or not connected";
  else if (bios & kIoError)
    error_ = path_ + ": the printer reports an error";
  else
    error_.clear();
  return bios;
}

bool DevicePrinter::Write(std::string_view bytes) {
  if (!Open()) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The printer is busy: wait for it, as the BIOS does, up to a timeout.
      pollfd p{fd_, POLLOUT, 0};
      const int ready = ::poll(&p, 1, kWriteTimeoutMs);
      if (ready > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL))) continue;
      if (ready < 0 && errno == EINTR) continue;
      error_ = path_ + (ready == 0 ? ": the printer does not take data" : ": the printer is gone");
      if (ready != 0) Close();
      return false;
    }
    error_ = path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC);
    // An unplugged printer comes back under the same name; open it afresh next time.
    Close();
    return false;
  }
  return true;
}

}  // namespace vz::host
