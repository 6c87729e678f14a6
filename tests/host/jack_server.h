// A private JACK server for tests and benchmarks: jackd with the dummy driver and a period of
// 2048 frames under a name of its own, started here and stopped by its process id. It runs
// synchronously with a long client timeout: on a busy test machine a late client is waited
// for, where the default mode would skip its period and lose the MIDI in it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/midi_jack.h"
#include "../support/stop_child.h"

namespace vz::test {

class JackServer {
 public:
  // A synchronous server waits for a late client; an asynchronous one (JACK's default) goes on
  // without it and counts an xrun, as a user's server does.
  enum class Mode { kSynchronous, kAsynchronous };
  explicit JackServer(Mode mode = Mode::kSynchronous) : mode_(mode) {}
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;
  ~JackServer() {
    Stop();
    if (slot_fd_ >= 0) close(slot_fd_);
  }

  // The jackd program on PATH (or in /usr/bin), empty when JACK is not installed.
  static std::string FindJackd() {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
      std::stringstream list(path);
      for (std::string dir; std::getline(list, dir, ':');) dirs.push_back(dir);
    }
    dirs.push_back("/usr/bin");
    for (const auto& dir : dirs) {
      const std::string candidate = dir + "/jackd";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
  }

  // Starts the server, points this process's JACK clients at it and waits until it takes
  // clients. False and a reason when it does not come up.
  bool Start(std::string& why) {
    const std::string jackd = FindJackd();
    if (jackd.empty()) {
      why = "jackd is not installed";
      return false;
    }
    // A server started again after Stop keeps its name, as a user's restarted server does.
    if (name_.empty()) name_ = ClaimName();
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    pid_ = fork();
    if (pid_ < 0) {
      why = "cannot fork";
      return false;
    }
    if (pid_ == 0) {
      // Should the test die before it stops the server, the server goes with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (mode_ == Mode::kSynchronous) {
        execl(jackd.c_str(), "jackd", "-S", "-t", "5000", "-n", name_.c_str(), "-d", "dummy",
              "-p", "2048", static_cast<char*>(nullptr));
      } else {
        execl(jackd.c_str(), "jackd", "-t", "2000", "-n", name_.c_str(), "-d", "dummy", "-p",
              "2048", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    // Readiness, not timing: poll until the server answers, giving up after a generous while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why = "jackd exited at start";
        return false;
      }
      if (host::JackServerRunning()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "jackd did not take clients";
    Stop();
    return false;
  }

  // Stops the server by its process id (SIGTERM, then SIGKILL if it lingers).
  void Stop() {
    StopChild(pid_);
    pid_ = -1;
  }

  const std::string& name() const { return name_; }

 private:
  // JACK keeps its servers in a registry of eight places and takes back a place whose server
  // died only for a server of the same name. Unique names would let servers that were killed
  // (a test stopped by its time limit) fill the registry for good, so a test server takes one
  // of eight names, held by a lock for as long as this object lives; only when all eight are
  // in use does it fall back to a name of its own.
  std::string ClaimName() {
    constexpr int kSlots = 8;
    for (int slot = 0; slot < kSlots; ++slot) {
      const std::string lock = "/tmp/vz_jack_slot_" + std::to_string(getuid()) + "_" +
                               std::to_string(slot) + ".lock";
      const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) continue;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        slot_fd_ = fd;
        return "vz_test_slot" + std::to_string(slot);
      }
      close(fd);
    }
    static int serial = 0;
    return "vz_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
  }

  Mode mode_;
  pid_t pid_ = -1;
  int slot_fd_ = -1;
  std::string name_;
};

}  // namespace vz::test
