// What waiting costs the real program, and how close BulkDump comes to the wire: the binary
// on a pseudo-terminal with its card on a raw FIFO or on a private JACK server, a peer on the
// other end. The CPU share is the process's user and system time over the wall time, read
// from /proc; the rate is the peer's, from the first byte it got to the last.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/host/jack_paced_peer.h"
#include "../tests/host/jack_peer.h"
#include "../tests/host/jack_server.h"
#include "support/headless.h"
#include "support/pty_runner.h"

namespace {

using namespace vz::test;
using Clock = std::chrono::steady_clock;

constexpr int kDeadlineMs = 30'000;
constexpr double kWireBytesPerSecond = 3125.0;

std::string Binary() {
  const char* other = std::getenv("MOX_IME_BINARY");
  return other && *other ? other : VZ_BINARY_DIR "/mox_ime";
}

// Seconds of processor time (user and system) the process has used.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool JackServerUp() {
  static JackServer server;
  static const bool up = [] {
    std::string why;
    return server.Start(why);
  }();
  return up;
}

std::map<std::string, std::string> Env(const TempDir& home, const TempDir& state) {
  return {{"TERM", "xterm-256color"},     {"XDG_STATE_HOME", state.path().string()},
          {"HOME", home.path().string()}, {"MOX_IME_MIDI", ""},
          {"MOX_IME_MIDI_IN", ""},        {"MOX_IME_MIDI_OUT", ""},
          {"MOX_IME_PRINTER", ""},        {"NO_COLOR", ""}};
}

bool Shows(const PtyRunner& run, const std::string& text) {
  return run.screen().Screen().find(text) != std::string::npos;
}

bool ToMenu(PtyRunner& run) {
  if (!run.WaitFor([&] { return Shows(run, "PRESS KEY OR MOUSE BUTTON"); }, kDeadlineMs)) {
    return false;
  }
  run.Send("x");
  return run.WaitFor([&] { return Shows(run, " HOT KEYS "); }, kDeadlineMs);
}

// Keeps reading the program's output for seconds and returns its CPU share meanwhile.
double CpuShareOver(PtyRunner& run, double seconds) {
  const double cpu0 = CpuSeconds(run.pid());
  const auto t0 = Clock::now();
  const auto end = t0 + std::chrono::duration<double>(seconds);
  run.WaitFor([&] { return Clock::now() >= end; }, static_cast<int>(seconds * 1000) + 1000);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  return (CpuSeconds(run.pid()) - cpu0) / wall * 100.0;
}

// The program's card on a raw FIFO (input) or on JACK with a peer, both directions.
struct Rig {
  TempDir home, state;
  std::string in_fifo;
  int feed = -1;
  std::unique_ptr<JackPeer> peer;
  std::unique_ptr<PtyRunner> run;
  std::string error;

  explicit Rig(bool jack, size_t peer_capacity = 1 << 16) {
    home.Write("MOX_IME.CFG", "0330\r\n2\r\n");
    std::vector<std::string> args = {"--no-sound"};
    if (jack) {
      if (JackServer::FindJackd().empty() || !JackServerUp()) {
        error = "no JACK server could be started";
        return;
      }
      peer = std::make_unique<JackPeer>(peer_capacity, "peer");
      if (!peer->ok()) {
        error = "the peer did not join the server";
        return;
      }
      args.insert(args.end(), {"--midi", "jack:peer"});
    } else {
      in_fifo = (home.path() / "in.fifo").string();
      mkfifo(in_fifo.c_str(), 0600);
      feed = open(in_fifo.c_str(), O_RDWR | O_NONBLOCK);  // held open: the writer never goes
      args.insert(args.end(), {"--midi-in", "raw:" + in_fifo, "--midi-out", "none"});
    }
    run = std::make_unique<PtyRunner>(Binary(), args, 25, 80, Env(home, state),
                                      home.path().string());
    if (!ToMenu(*run)) error = "the main menu did not come";
  }
  ~Rig() {
    run.reset();
    if (feed >= 0) close(feed);
  }
};

// The Midi Reader waiting for bytes that do not come.
void BM_ReaderIdleCpu(benchmark::State& state) {
  const bool jack = state.range(0) != 0;
  for (auto _ : state) {
    Rig rig(jack);
    if (!rig.error.empty()) {
      state.SkipWithError(rig.error.c_str());
      return;
    }
    PtyRunner& run = *rig.run;
    run.Send("\x1b[17~");  // F6
    run.WaitFor([&] { return Shows(run, "File Path or Name Error"); }, kDeadlineMs);
    run.Send("x");
    run.WaitFor([&] { return Shows(run, " File:"); }, kDeadlineMs);
    run.Send("CAP.HEX\r");
    if (!run.WaitFor([&] { return Shows(run, "Collecting HEX"); }, kDeadlineMs)) {
      state.SkipWithError("the capture screen did not come");
      return;
    }
    CpuShareOver(run, 1.0);
    state.counters["cpu_percent"] = CpuShareOver(run, 10.0);
  }
}
BENCHMARK(BM_ReaderIdleCpu)->ArgName("jack")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kSecond);

// SysEx & Catch waiting for the answer, which does not come.
void BM_CatchIdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig(true);
    if (!rig.error.empty()) {
      state.SkipWithError(rig.error.c_str());
      return;
    }
    PtyRunner& run = *rig.run;
    run.Send("\x1bOS");  // F4
    run.WaitFor([&] { return Shows(run, "Create Ten Byte System Exclusive"); }, kDeadlineMs);
    run.Send("\x1b[C");
    run.WaitFor([&] { return Shows(run, "File Path or Name Error"); }, kDeadlineMs);
    run.Send("x");
    run.WaitFor([&] { return Shows(run, "File:"); }, kDeadlineMs);
    run.Send("C:\\REPLY.HEX\r");
    if (!run.WaitFor([&] { return rig.peer->ReceivedCount() >= 10; }, kDeadlineMs)) {
      state.SkipWithError("the SysEx did not reach the peer");
      return;
    }
    CpuShareOver(run, 1.0);
    state.counters["cpu_percent"] = CpuShareOver(run, 10.0);
  }
}
BENCHMARK(BM_CatchIdleCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// BulkDump of a file of VZ_BULK_BENCH_KB kilobytes (1024 unless set) with both delays at 0,
// to a raw FIFO read by this program or to a JACK peer: the rate the peer saw, the CPU
// share of the program over the send, and every byte checked.
void BM_BulkDumpAtZeroDelay(benchmark::State& state) {
  const bool jack = state.range(0) != 0;
  const char* kb_text = std::getenv("VZ_BULK_BENCH_KB");
  // Whole messages only: a link that carries messages cannot carry half of one.
  const size_t bytes = static_cast<size_t>(kb_text ? std::atol(kb_text) : 1024) * 1024 / 6 * 6;
  std::vector<uint8_t> sent;
  std::string text;
  // Notes on and off, sixteen items a line: every byte is carried by every link.
  const uint8_t pattern[6] = {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00};
  for (size_t i = 0; i < bytes; ++i) {
    const uint8_t b = pattern[i % 6];
    sent.push_back(b);
    char item[4];
    std::snprintf(item, sizeof item, "%02X ", b);
    text += item;
    if (i % 16 == 15) text += "\r\n";
  }
  for (auto _ : state) {
    Rig rig(jack, bytes + 64);
    if (!rig.error.empty()) {
      state.SkipWithError(rig.error.c_str());
      return;
    }
    rig.home.Write("DUMP.HEX", text);
    // On raw, the card's output goes to a FIFO this program reads.
    std::vector<uint8_t> got;
    std::atomic<bool> reading{true};
    Clock::time_point first{}, last{};
    std::thread reader;
    int out_fd = -1;
    if (!jack) {
      rig.run.reset();
      const std::string out_fifo = (rig.home.path() / "out.fifo").string();
      mkfifo(out_fifo.c_str(), 0600);
      out_fd = open(out_fifo.c_str(), O_RDWR | O_NONBLOCK);
      reader = std::thread([&] {
        uint8_t buf[4096];
        while (reading) {
          const ssize_t n = read(out_fd, buf, sizeof buf);
          if (n > 0) {
            const auto now = Clock::now();
            if (got.empty()) first = now;
            last = now;
            got.insert(got.end(), buf, buf + n);
          } else {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
          }
        }
      });
      rig.run = std::make_unique<PtyRunner>(
          Binary(), std::vector<std::string>{"--no-sound", "--midi-in", "raw:" + rig.in_fifo,
                                             "--midi-out", "raw:" + out_fifo},
          25, 80, Env(rig.home, rig.state), rig.home.path().string());
      ToMenu(*rig.run);
    }
    PtyRunner& run = *rig.run;
    // F5 asks for the file, then BulkDump's own prompt proposes it: Enter sends.
    run.Send("\x1b[15~");
    run.WaitFor([&] { return Shows(run, "Send File:"); }, kDeadlineMs);
    run.Send("C:\\DUMP.HEX\r");
    run.WaitFor([&] { return Shows(run, "File:C:\\DUMP.HEX"); }, kDeadlineMs);
    run.Send("\r");
    auto received = [&] { return jack ? rig.peer->ReceivedCount() : got.size(); };
    if (!run.WaitFor([&] { return received() > 0; }, kDeadlineMs)) {
      state.SkipWithError(("nothing reached the peer:\n" + run.screen().Screen()).c_str());
      reading = false;
      if (reader.joinable()) reader.join();
      return;
    }
    const double cpu0 = CpuSeconds(run.pid());
    const auto t0 = Clock::now();
    const int limit_ms = static_cast<int>(static_cast<double>(bytes) / kWireBytesPerSecond *
                                          2000.0) + kDeadlineMs;
    run.WaitFor([&] { return received() >= bytes; }, limit_ms);
    const double cpu = CpuSeconds(run.pid()) - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double seconds = 0;
    std::vector<uint8_t> arrived;
    if (jack) {
      const auto events = rig.peer->Events();
      if (events.size() >= 2) {
        seconds = static_cast<double>(events.back().frame - events.front().frame) /
                  rig.peer->SampleRate();
      }
      arrived = rig.peer->Received();
    } else {
      reading = false;
      reader.join();
      seconds = std::chrono::duration<double>(last - first).count();
      arrived = got;
      close(out_fd);
    }
    // From the first byte's arrival to the last's: bytes - 1 byte times of the wire.
    const double rate = seconds > 0 ? static_cast<double>(arrived.size() - 1) / seconds : 0;
    state.counters["bytes"] = static_cast<double>(arrived.size());
    state.counters["bytes_per_second"] = rate;
    state.counters["wire_percent"] = rate / kWireBytesPerSecond * 100.0;
    state.counters["cpu_percent"] = cpu / wall * 100.0;
    if (arrived != sent) {
      size_t at = 0;
      while (at < arrived.size() && at < sent.size() && arrived[at] == sent[at]) ++at;
      const std::string why = "the bytes that arrived are not the bytes sent: " +
                              std::to_string(arrived.size()) + " of " +
                              std::to_string(sent.size()) + ", first difference at " +
                              std::to_string(at);
      state.SkipWithError(why.c_str());
    }
    run.WaitFor([&] { return Shows(run, "Total bytes sent"); }, kDeadlineMs);
  }
}
BENCHMARK(BM_BulkDumpAtZeroDelay)->ArgName("jack")->Arg(0)->Arg(1)->Iterations(1)
    ->UseRealTime()->Unit(benchmark::kSecond);

// The Midi Reader capturing ten seconds of notes a JACK peer plays at 1x or 2x the wire's
// rate: how long the card takes to bring them all in, the CPU share meanwhile, and whether
// the file holds every byte in order.
void BM_CaptureFromJackPeer(benchmark::State& state) {
  const double times_the_wire = static_cast<double>(state.range(0));
  for (auto _ : state) {
    if (JackServer::FindJackd().empty() || !JackServerUp()) {
      state.SkipWithError("no JACK server could be started");
      return;
    }
    JackPacedPeer pacer("pacer", kWireBytesPerSecond * times_the_wire, 10.0);
    TempDir home, xdg;
    home.Write("MOX_IME.CFG", "0330\r\n2\r\n");
    PtyRunner run(Binary(), {"--no-sound", "--midi", "jack:pacer"}, 25, 80, Env(home, xdg),
                  home.path().string());
    if (!pacer.ok() || !ToMenu(run)) {
      state.SkipWithError("no peer or no menu");
      return;
    }
    run.Send("\x1b[17~");  // F6
    run.WaitFor([&] { return Shows(run, "File Path or Name Error"); }, kDeadlineMs);
    run.Send("x");
    run.WaitFor([&] { return Shows(run, " File:"); }, kDeadlineMs);
    run.Send("CAP.HEX\r");
    if (!run.WaitFor([&] { return Shows(run, "Collecting HEX"); }, kDeadlineMs)) {
      state.SkipWithError("the capture screen did not come");
      return;
    }
    const std::string total = "Total bytes received = " +
                               std::string(15 - std::to_string(pacer.stream().size()).size(), ' ') +
                               std::to_string(pacer.stream().size());
    const double cpu0 = CpuSeconds(run.pid());
    const auto t0 = Clock::now();
    pacer.Start();
    const bool all = run.WaitFor([&] { return Shows(run, total); }, 120'000);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds(run.pid()) - cpu0;
    const bool lost = Shows(run, "lost");
    run.Send(" ");
    run.WaitFor([&] { return Shows(run, "Scan through HEX file"); }, kDeadlineMs);
    run.Send("n");
    run.WaitFor([&] { return Shows(run, " HOT KEYS "); }, kDeadlineMs);
    std::string expected;
    int on_line = 0;
    for (uint8_t b : pacer.stream()) {
      char item[4];
      std::snprintf(item, sizeof item, "%02X ", b);
      expected += item;
      if (b == 0xF7 || ++on_line == 16) {
        expected += "\r\n";
        on_line = 0;
      }
    }
    state.counters["bytes"] = static_cast<double>(pacer.stream().size());
    state.counters["seconds_to_take_all"] = wall;
    state.counters["cpu_percent"] = cpu / wall * 100.0;
    if (!all || lost || home.Read("CAP.HEX") != expected) {
      state.SkipWithError("the capture is not byte-exact");
    }
  }
}
BENCHMARK(BM_CaptureFromJackPeer)->ArgName("times_the_wire")->Arg(1)->Arg(2)->Iterations(1)
    ->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
