// The file browser on a 4 GB sparse file: time to open it, to jump to its end (Ctrl+PgDn) and
// back to its top (Ctrl+PgUp), each with the screen drawn, and the resident memory next to
// that of a 1 MB file; then `less` on the same file in a pseudo-terminal, jumping to the end
// (+G) and back (g). Not a Google Benchmark: each figure is one cold step, the median of runs.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "toolkit/file_browser.h"
#include "toolkit/kit.h"

namespace {

namespace fs = std::filesystem;
namespace keys = vz::pc::keys;
using Clock = std::chrono::steady_clock;  // wall time of the figures

struct NoDisplay : vz::pc::Display {
  void Present(const vz::pc::Video&, const vz::pc::Mouse&) override {}
};
struct QueuedKeys : vz::pc::InputSource {
  std::deque<uint16_t> keys;
  void Pump(vz::pc::Keyboard& keyboard, vz::pc::Mouse&, int) override {
    if (!keys.empty() && keyboard.Empty()) {
      keyboard.Push(keys.front());
      keys.pop_front();
    }
  }
};
struct RealClock : vz::pc::Clock {  // the machine's clock
  uint64_t NowUs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  void WaitUntilUs(uint64_t) override {}
};
struct NoTones : vz::pc::ToneSink {
  void Tone(uint64_t, unsigned) override {}
};

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A file of `size` bytes: "FIRSTLINE" at the start, "LASTLINE" at the end, holes between.
void MakeFile(const fs::path& path, uint64_t size) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "FIRSTLINE\n";
  }
  fs::resize_file(path, size - 9);
  std::ofstream(path, std::ios::binary | std::ios::app) << "LASTLINE\n";
}

struct BrowserFigures {
  double open_ms, end_ms, top_ms;
  long rss_kb;
  bool end_seen, top_seen;
};

BrowserFigures Browse(const fs::path& folder, const std::string& name) {
  NoDisplay display;
  QueuedKeys input;
  RealClock clock;
  NoTones tones;
  vz::pc::Machine machine(vz::pc::World{&display, &input, &clock, &tones});
  machine.dos.Mount('C', folder);
  machine.dos.SetCurrentDrive('C');
  vz::toolkit::Kit kit(machine);
  vz::toolkit::FileBrowser browser(kit, {1, 2, 79, 24}, vz::console::StandardColors);
  const uint16_t stop = keys::kF9;
  browser.commands().AddUserCommand(stop);
  BrowserFigures f{};
  auto t0 = Clock::now();
  browser.OpenFile("C:\\" + name);
  input.keys = {stop};
  browser.Run();  // the first screen drawn
  auto t1 = Clock::now();
  f.open_ms = Ms(t0, t1);
  input.keys = {keys::kCtrlPgDn, stop};
  t0 = Clock::now();
  browser.Run();
  t1 = Clock::now();
  f.end_ms = Ms(t0, t1);
  std::string screen;
  for (int r = 0; r < machine.video.rows(); ++r) {
    for (int c = 0; c < 80; ++c) screen += static_cast<char>(machine.video.at(r, c).ch);
  }
  f.end_seen = screen.find("LASTLINE") != std::string::npos;
  input.keys = {keys::kCtrlPgUp, stop};
  t0 = Clock::now();
  browser.Run();
  t1 = Clock::now();
  f.top_ms = Ms(t0, t1);
  f.top_seen = machine.video.at(1, 0).ch == 'F';
  f.rss_kb = RssKb();
  return f;
}

// less on a pty: ms until the text `want` appears after starting with +G, then after 'g'.
// -1 when it did not come within the limit.
std::pair<double, double> Less(const fs::path& file) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    setenv("LESS", "", 1);
    execlp("less", "less", "+G", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto wait_for = [&](const std::string& want, Clock::time_point from, double limit_ms) {
    std::string seen;
    while (Ms(from, Clock::now()) < limit_ms) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find(want) != std::string::npos) return Ms(from, Clock::now());
      }
    }
    return -1.0;
  };
  const double end_ms = wait_for("LASTLINE", start, 30000);
  double top_ms = -1;
  if (end_ms >= 0) {
    const auto t = Clock::now();
    if (write(master, "g", 1) == 1) top_ms = wait_for("FIRSTLINE", t, 30000);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(master);
  return {end_ms, top_ms};
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("vz-browser-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  MakeFile(folder / "SMALL.TXT", 1 << 20);
  MakeFile(folder / "BIG.BIN", 4ull << 30);
  const BrowserFigures small = Browse(folder, "SMALL.TXT");
  std::vector<BrowserFigures> runs;
  for (int i = 0; i < 5; ++i) runs.push_back(Browse(folder, "BIG.BIN"));
  const auto median = [&](double BrowserFigures::*field) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("browser, 4 GB sparse file (median of %zu runs):\n", runs.size());
  std::printf("  open and first screen  %8.2f ms\n", median(&BrowserFigures::open_ms));
  std::printf("  Ctrl+PgDn to the end   %8.2f ms (last line %s)\n", median(&BrowserFigures::end_ms),
              runs.back().end_seen ? "shown" : "NOT shown");
  std::printf("  Ctrl+PgUp to the top   %8.2f ms (first line %s)\n", median(&BrowserFigures::top_ms),
              runs.back().top_seen ? "shown" : "NOT shown");
  std::printf("  resident memory        %8ld KB (1 MB file: %ld KB)\n", runs.back().rss_kb,
              small.rss_kb);
  const auto [less_end, less_top] = Less(folder / "BIG.BIN");
  std::printf("less, same file on an 80x25 pty:\n");
  std::printf("  +G to the end          %8.2f ms%s\n", less_end, less_end < 0 ? " (not within 30 s)" : "");
  std::printf("  g to the top           %8.2f ms%s\n", less_top, less_top < 0 ? " (not reached)" : "");
  fs::remove_all(folder);
  return 0;
}
