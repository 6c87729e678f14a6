// Time from starting mox_ime on a pseudo-terminal to its first output and to the splash on
// the screen. The binary is the one next to this benchmark's folder, or $MOX_IME_BINARY.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string BinaryPath() {
  if (const char* path = std::getenv("MOX_IME_BINARY")) return path;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "mox_ime")
      .string();
}

struct Run {
  double first_byte_s = -1;
  double splash_s = -1;
};

// Starts the binary on an 80x25 pty (with --no-sound unless sound), waits for the splash's last
// line, presses a key and reaps it. Negative figures mean it never got there within ten seconds.
Run StartToSplash(const std::string& binary, bool sound) {
  Run run;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("XDG_STATE_HOME", "/tmp", 1);
    if (sound) {
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(binary.c_str(), binary.c_str(), "--no-sound", static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  std::string output;
  const auto deadline = start + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[8192];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    if (run.first_byte_s < 0) run.first_byte_s = t;
    output.append(buf, static_cast<size_t>(n));
    if (output.find("PRESS KEY OR MOUSE BUTTON") != std::string::npos) {
      run.splash_s = t;
      break;
    }
  }
  (void)!write(master, "x", 1);
  for (int i = 0; i < 500; ++i) {  // drain until it has ended, at most five seconds
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    pollfd p{master, POLLIN, 0};
    char buf[8192];
    if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) break;
    if (i == 499) kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return run;
}

void BM_StartToSplash(benchmark::State& state) {
  const std::string binary = BinaryPath();
  double first_byte_total = 0;
  int count = 0;
  for (auto _ : state) {
    const Run run = StartToSplash(binary, state.range(0) != 0);
    if (run.splash_s < 0) {
      state.SkipWithError(("no splash from " + binary).c_str());
      break;
    }
    state.SetIterationTime(run.splash_s);
    first_byte_total += run.first_byte_s;
    ++count;
  }
  if (count > 0) state.counters["first_output_ms"] = 1000 * first_byte_total / count;
}
BENCHMARK(BM_StartToSplash)
    ->ArgName("sound")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
