// The pty is opened here with its settings recorded first, then the program is started on
// it as the session leader with the pty as its controlling terminal.
#include "support/pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vz::test {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtyRunner::PtyRunner(const std::string& program, const std::vector<std::string>& args, int rows,
                     int columns, const std::map<std::string, std::string>& env,
                     const std::string& cwd)
    : screen_(rows, columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  tcgetattr(slave_, &initial_);

  // Everything the child needs is built before the fork.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      merged.erase(name);
    } else {
      merged[name] = value;
    }
  }
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : merged) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

PtyRunner::~PtyRunner() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtyRunner::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyRunner::ReadAvailable(int wait_ms) {
  pollfd p{master_, POLLIN, 0};
  int timeout = wait_ms;
  while (poll(&p, 1, timeout) > 0 && (p.revents & POLLIN) != 0) {
    char buf[8192];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    output_.append(buf, static_cast<size_t>(n));
    screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    timeout = 0;
  }
}

bool PtyRunner::WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    ReadAvailable(0);
    if (done()) return true;
    if (MsLeft(deadline) == 0) return false;
    ReadAvailable(std::min(MsLeft(deadline), 50));
  }
}

std::optional<int> PtyRunner::WaitExit(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!status_) {
    ReadAvailable(0);
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = status;
      break;
    }
    if (MsLeft(deadline) == 0) return std::nullopt;
    ReadAvailable(std::min(MsLeft(deadline), 20));
  }
  ReadAvailable(0);  // what it wrote just before it ended
  return status_;
}

termios PtyRunner::CurrentTermios() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

std::optional<bool> PtyRunner::LastModeState(int mode) const {
  std::optional<bool> state;
  for (size_t i = 0; i + 3 < output_.size(); ++i) {
    if (output_[i] != '\x1b' || output_[i + 1] != '[' || output_[i + 2] != '?') continue;
    std::vector<int> numbers;
    int value = 0;
    size_t j = i + 3;
    for (; j < output_.size(); ++j) {
      const char c = output_[j];
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
      } else if (c == ';') {
        numbers.push_back(value);
        value = 0;
      } else {
        break;
      }
    }
    if (j >= output_.size()) break;
    numbers.push_back(value);
    if (output_[j] != 'h' && output_[j] != 'l') continue;
    for (int n : numbers) {
      if (n == mode) state = output_[j] == 'h';
    }
  }
  return state;
}

}  // namespace vz::test
