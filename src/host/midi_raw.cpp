// The raw link: an I/O thread moves bytes between a device and two byte queues.
#include "host/midi_raw.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "host/midi_byte_queue.h"
#include "host/midi_chatter.h"

namespace vz::host {
namespace {

constexpr long kNothingNow = -EAGAIN;

// What the I/O thread needs from a device.
class RawDevice {
 public:
  virtual ~RawDevice() = default;
  // Fills up to space poll entries; returns how many.
  virtual int PollFds(pollfd* fds, int space, bool want_in, bool want_out) = 0;
  struct Ready {
    bool in = false, out = false, failed = false;
  };
  virtual Ready Check(pollfd* fds, int count) = 0;
  // Bytes read or written; kNothingNow; 0 from Read at the end of input; another negative errno
  // when the device has failed.
  virtual long Read(uint8_t* buf, size_t max) = 0;
  virtual long Write(const uint8_t* buf, size_t count) = 0;
  // A regular file's end is the end of its input, not a lost device.
  virtual bool EndIsQuiet() const = 0;
  virtual std::string Name() const = 0;
  // A write that may raise SIGPIPE (a FIFO open for writing only, a socket) belongs to the
  // I/O thread, which blocks that signal; the others may be written from the program's.
  virtual bool MayRaiseSigpipe() const { return false; }
};

class FileDevice : public RawDevice {
 public:
  FileDevice(int fd, std::string path, bool regular)
      : fd_(fd), path_(std::move(path)), regular_(regular) {
    struct stat st {};
    const int flags = fcntl(fd_, F_GETFL);
    sigpipe_ = fstat(fd_, &st) != 0 || S_ISSOCK(st.st_mode) ||
               (S_ISFIFO(st.st_mode) && (flags < 0 || (flags & O_ACCMODE) == O_WRONLY));
    if (isatty(fd_) && tcgetattr(fd_, &saved_) == 0) {
      // A terminal line would echo, translate CR and LF and take Ctrl-C; MIDI wants none of it.
      termios raw = saved_;
      cfmakeraw(&raw);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      restore_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
  }
  ~FileDevice() override {
    if (restore_) tcsetattr(fd_, TCSANOW, &saved_);
    close(fd_);
  }
  int PollFds(pollfd* fds, int space, bool want_in, bool want_out) override {
    if (space < 1) return 0;
    fds[0] = {fd_, static_cast<short>((want_in ? POLLIN : 0) | (want_out ? POLLOUT : 0)), 0};
    return 1;
  }
  Ready Check(pollfd* fds, int count) override {
    Ready r;
    if (count < 1) return r;
    r.in = fds[0].revents & POLLIN;
    r.out = fds[0].revents & POLLOUT;
    r.failed = fds[0].revents & (POLLERR | POLLHUP | POLLNVAL);
    return r;
  }
  long Read(uint8_t* buf, size_t max) override {
    const ssize_t n = read(fd_, buf, max);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EINTR ? kNothingNow : -errno;
  }
  long Write(const uint8_t* buf, size_t count) override {
    const ssize_t n = write(fd_, buf, count);
    if (n > 0) return n;
    if (n == 0) return kNothingNow;
    return errno == EAGAIN || errno == EINTR ? kNothingNow : -errno;
  }
  bool EndIsQuiet() const override { return regular_; }
  std::string Name() const override { return "raw " + path_; }
  bool MayRaiseSigpipe() const override { return sigpipe_; }

 private:
  int fd_;
  std::string path_;
  bool regular_;
  bool sigpipe_ = true;
  termios saved_{};
  bool restore_ = false;
};

class AlsaRawDevice : public RawDevice {
 public:
  AlsaRawDevice(snd_rawmidi_t* in, snd_rawmidi_t* out, std::string name)
      : in_(in), out_(out), name_(std::move(name)) {}
  ~AlsaRawDevice() override {
    if (in_) snd_rawmidi_close(in_);
    if (out_) {
      snd_rawmidi_drain(out_);
      snd_rawmidi_close(out_);
    }
  }
  int PollFds(pollfd* fds, int space, bool want_in, bool want_out) override {
    int n = 0;
    in_count_ = out_count_ = 0;
    if (want_in && in_) {
      in_count_ = snd_rawmidi_poll_descriptors(in_, fds, static_cast<unsigned>(space));
      n += in_count_;
    }
    if (want_out && out_ && n < space) {
      out_count_ = snd_rawmidi_poll_descriptors(out_, fds + n, static_cast<unsigned>(space - n));
      n += out_count_;
    }
    return n;
  }
  Ready Check(pollfd* fds, int count) override {
    Ready r;
    unsigned short revents = 0;
    if (in_count_ > 0 && in_count_ <= count &&
        snd_rawmidi_poll_descriptors_revents(in_, fds, static_cast<unsigned>(in_count_),
                                             &revents) == 0) {
      r.in = revents & POLLIN;
      r.failed = revents & (POLLERR | POLLHUP | POLLNVAL);
    }
    revents = 0;
    if (out_count_ > 0 && in_count_ + out_count_ <= count &&
        snd_rawmidi_poll_descriptors_revents(out_, fds + in_count_,
                                             static_cast<unsigned>(out_count_), &revents) == 0) {
      r.out = revents & POLLOUT;
      r.failed = r.failed || (revents & (POLLERR | POLLHUP | POLLNVAL));
    }
    return r;
  }
  long Read(uint8_t* buf, size_t max) override {
    const ssize_t n = in_ ? snd_rawmidi_read(in_, buf, max) : -EAGAIN;
    return n == 0 ? kNothingNow : n;
  }
  long Write(const uint8_t* buf, size_t count) override {
    const ssize_t n = out_ ? snd_rawmidi_write(out_, buf, count) : -EAGAIN;
    return n == 0 ? kNothingNow : n;
  }
  bool EndIsQuiet() const override { return false; }
  std::string Name() const override { return "ALSA raw MIDI " + name_; }

 private:
  snd_rawmidi_t* in_;
  snd_rawmidi_t* out_;
  std::string name_;
  int in_count_ = 0, out_count_ = 0;
};

// Opens the device again by the name it was opened with; nullptr while it is not there.
using DeviceOpener = std::function<std::unique_ptr<RawDevice>()>;

// How often a link whose device went away looks for it again.
constexpr int kReopenEveryMs = 200;

class RawLink : public pc::MidiLink {
 public:
  RawLink(std::unique_ptr<RawDevice> device, DeviceOpener reopen, LinkDirection direction,
          int wake_fd)
      : device_(std::move(device)),
        reopen_(std::move(reopen)),
        name_(device_->Name()),
        direction_(direction),
        wake_fd_(wake_fd) {
    thread_ = std::thread([this] { Run(); });
  }
  ~RawLink() override {
    stop_ = true;
    Wake();
    thread_.join();
    device_.reset();
    close(wake_fd_);
  }
  void Send(uint8_t byte) override {
    if (!CarriesOut(direction_)) return;
    if (gone_) {
      ++not_carried_;  // counted, so the tools can say the device did not take it
      return;
    }
    {
      // Straight to the device while nothing waits before the byte: no thread to wake for
      // each byte a sending program puts on the wire.
      std::lock_guard<std::mutex> lock(write_mutex_);
      if (device_ && out_.size() == 0 && !device_->MayRaiseSigpipe() &&
          device_->Write(&byte, 1) == 1) {
        return;
      }
      // The device is full or failing: the I/O thread waits for room or finds the loss.
      if (out_.Push(&byte, 1) != 0) return;  // it is already awake for the bytes before
    }
    Wake();
  }
  size_t Receive(uint8_t* out, size_t max) override { return in_.Pop(out, max); }
  std::string Describe() const override { return name_; }
  void SetArrivalBell(pc::ArrivalBell* bell) override { in_.SetBell(bell); }
  pc::MidiLinkHealth Health() const override { return {gone_, 0, not_carried_}; }

 private:
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
  }
  // The device has gone: what waited for it is counted as not carried, and the device is
  // closed so that its name is free for the one that comes back.
  void Lose() {
    std::lock_guard<std::mutex> lock(write_mutex_);
    gone_ = true;
    not_carried_ += out_.Clear();
    device_.reset();
  }
  void Run();
  bool ReadAll();
  bool WriteAll();
  // Waits for the device to come back at its name; false when the link is closing.
  bool AwaitDevice();

  // Replaced only by the I/O thread, under write_mutex_; written to by either thread under it.
  std::unique_ptr<RawDevice> device_;
  std::mutex write_mutex_;
  DeviceOpener reopen_;
  const std::string name_;
  LinkDirection direction_;
  int wake_fd_;
  ByteQueue in_, out_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> gone_{false};
  std::atomic<uint64_t> not_carried_{0};  // bytes sent that the lost device never took
  bool reading_ = true;
  std::thread thread_;
};

// Returns false when the device is lost.
bool RawLink::ReadAll() {
  uint8_t buf[4096];
  for (;;) {
    const long n = device_->Read(buf, sizeof buf);
    if (n > 0) {
      in_.Push(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == kNothingNow) return true;
    if (n == 0 && device_->EndIsQuiet()) {
      reading_ = false;
      return true;
    }
    return false;
  }
}

bool RawLink::WriteAll() {
  std::lock_guard<std::mutex> lock(write_mutex_);
  uint8_t buf[4096];
  for (;;) {
    const size_t have = out_.Peek(buf, sizeof buf);
    if (have == 0) return true;
    const long n = device_->Write(buf, have);
    if (n == kNothingNow) return true;
    if (n < 0) return false;
    out_.Drop(static_cast<size_t>(n));
  }
}

bool RawLink::AwaitDevice() {
  for (;;) {
    if (stop_ || !reopen_) return false;
    pollfd wake{wake_fd_, POLLIN, 0};
    if (poll(&wake, 1, kReopenEveryMs) > 0) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = read(wake_fd_, &value, sizeof value);
    }
    if (stop_) return false;
    if (auto device = reopen_()) {
      std::lock_guard<std::mutex> lock(write_mutex_);
      device_ = std::move(device);
      reading_ = CarriesIn(direction_);
      // Bytes sent while the device was away were counted; what comes now goes to it.
      gone_ = false;
      return true;
    }
  }
}

void RawLink::Run() {
  // A pipe without a reader would raise SIGPIPE; here it should just fail the write.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, nullptr);
  reading_ = CarriesIn(direction_);
  // On closing, what the program sent still goes out, unless the device takes nothing for
  // a second: a file is complete, a stuck device does not hold up the program's exit.
  std::chrono::steady_clock::time_point close_by{};
  for (;;) {
    if (!device_ && !AwaitDevice()) return;
    int timeout_ms = -1;
    if (stop_) {
      if (!CarriesOut(direction_) || out_.size() == 0) return;
      const auto now = std::chrono::steady_clock::now();
      if (close_by == std::chrono::steady_clock::time_point{})
        close_by = now + std::chrono::seconds(1);
      if (now >= close_by) return;
      timeout_ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(close_by - now).count() + 1);
    }
    pollfd fds[9];
    fds[0] = {wake_fd_, POLLIN, 0};
    const bool want_out = CarriesOut(direction_) && out_.size() > 0;
    const int count = 1 + device_->PollFds(fds + 1, 8, reading_, want_out);
    if (poll(fds, static_cast<nfds_t>(count), timeout_ms) < 0) {
      if (errno == EINTR) continue;
      Lose();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = read(wake_fd_, &value, sizeof value);
    }
    const RawDevice::Ready ready = device_->Check(fds + 1, count - 1);
    bool ok = true;
    if (reading_ && (ready.in || ready.failed)) ok = ReadAll();
    if (ok && want_out) ok = WriteAll();
    // A hang-up with nothing left to read, a read or write error (EIO, ENODEV): the device
    // has gone. The link looks for it again at its name until it returns.
    if (!ok || (ready.failed && !ready.in)) Lose();
  }
}

// Opens a device file (not a plain file) both ways where it may, one way where only that is
// allowed. Read and write even for one way: a FIFO then never sees an end of input when its
// writer goes, and opening it for output does not fail while no reader is there yet.
int OpenDeviceFile(const std::string& path, LinkDirection direction) {
  int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_RDWR;
  int fd = open(path.c_str(), flags);
  if (fd < 0 && (errno == EACCES || errno == EROFS) && direction != LinkDirection::kBoth) {
    flags = (flags & ~O_RDWR) | (direction == LinkDirection::kIn ? O_RDONLY : O_WRONLY);
    fd = open(path.c_str(), flags);
  }
  return fd;
}

// The device that comes back at path: the same kind of file (a device, a FIFO, a pty), never
// a plain file or a folder someone put in its place.
std::unique_ptr<RawDevice> ReopenDeviceFile(const std::string& path, LinkDirection direction) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) return nullptr;
  const int fd = OpenDeviceFile(path, direction);
  if (fd < 0) return nullptr;
  return std::make_unique<FileDevice>(fd, path, false);
}

int MakeWakeFd(std::string& error) {
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) error = std::string("cannot make an event descriptor: ") + std::strerror(errno);
  return wake;
}

std::unique_ptr<pc::MidiLink> OpenFile(const std::string& path, LinkDirection direction,
                                       std::string& error) {
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = path + " is a folder, not a MIDI device";
    return nullptr;
  }
  if (!exists && direction != LinkDirection::kOut) {
    error = "cannot open " + path + ": " + std::strerror(ENOENT);
    return nullptr;
  }
  if (exists && S_ISFIFO(st.st_mode) && direction == LinkDirection::kBoth) {
    // Both ways through one FIFO, the program would read back its own bytes.
    error = path +
            " is a FIFO, which carries MIDI one way only: give it to --midi-in or "
            "--midi-out";
    return nullptr;
  }
  const bool regular = !exists || S_ISREG(st.st_mode);
  int fd = -1;
  if (regular) {
    if (direction == LinkDirection::kBoth) {
      error = path +
              " is a plain file, which carries MIDI one way only: give it to --midi-in "
              "or --midi-out";
      return nullptr;
    }
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (direction == LinkDirection::kIn ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC));
    fd = open(path.c_str(), flags, 0666);
  } else {
    fd = OpenDeviceFile(path, direction);
  }
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  const int wake = MakeWakeFd(error);
  if (wake < 0) {
    close(fd);
    return nullptr;
  }
  // A plain file that fails is not looked for again: opening it anew would empty it.
  DeviceOpener reopen;
  if (!regular) reopen = [path, direction] { return ReopenDeviceFile(path, direction); };
  return std::make_unique<RawLink>(std::make_unique<FileDevice>(fd, path, regular),
                                   std::move(reopen), direction, wake);
}

// Opens an ALSA raw MIDI device; a negative errno when it cannot.
int OpenAlsaRawDevice(const std::string& name, LinkDirection direction,
                      std::unique_ptr<RawDevice>& device) {
  QuietMidiLibraries();
  snd_rawmidi_t* in = nullptr;
  snd_rawmidi_t* out = nullptr;
  const int err =
      snd_rawmidi_open(CarriesIn(direction) ? &in : nullptr, CarriesOut(direction) ? &out : nullptr,
                       name.c_str(), SND_RAWMIDI_NONBLOCK);
  TakeMidiLibraryMessage();
  if (err < 0) return err;
  device = std::make_unique<AlsaRawDevice>(in, out, name);
  return 0;
}

std::unique_ptr<pc::MidiLink> OpenAlsaRaw(const std::string& name, LinkDirection direction,
                                          std::string& error) {
  std::unique_ptr<RawDevice> device;
  const int err = OpenAlsaRawDevice(name, direction, device);
  if (err < 0) {
    error = "cannot open ALSA raw MIDI device " + name + ": " + snd_strerror(err);
    return nullptr;
  }
  const int wake = MakeWakeFd(error);
  if (wake < 0) return nullptr;
  DeviceOpener reopen = [name, direction] {
    std::unique_ptr<RawDevice> again;
    OpenAlsaRawDevice(name, direction, again);
    return again;
  };
  return std::make_unique<RawLink>(std::move(device), std::move(reopen), direction, wake);
}

}  // namespace

std::unique_ptr<pc::MidiLink> OpenRawMidiLink(const std::string& device, LinkDirection direction,
                                              std::string& error) {
  if (device.empty()) {
    error = "raw: needs a device, such as raw:hw:1,0 or raw:/dev/midi1";
    return nullptr;
  }
  if (device.find('/') != std::string::npos) return OpenFile(device, direction, error);
  return OpenAlsaRaw(device, direction, error);
}

}  // namespace vz::host
