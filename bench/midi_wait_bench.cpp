// What waiting costs the real program, and how close BulkDump comes to the wire: the binary
// on a pseudo-terminal with its card on a raw FIFO or on a private JACK server, a peer on the
// other end. The CPU share is the process's user and system time over the wall time, read
// from /proc; the rate is the peer's, from the first byte it got to the last.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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

// Where the program's card goes.
enum class Link {
  kRaw,        // input from a FIFO this program holds open; output to none, or to a FIFO
               // this program reads when the output is recorded
  kJack,       // both directions to a JACK peer that records what it gets
  kJackPaced,  // input from a JACK peer that plays notes at a steady rate once started
};

// The tool the benchmark measures, opened from the main menu with its keys.
enum class Tool {
  kReader,       // F6: the Midi Reader capturing into CAP.HEX
  kCatch,        // F4: SysEx & Catch, its SysEx out and waiting for the answer
  kBulkDump,     // F5: BulkDump of DUMP.HEX, up to its first byte at the other end
  kInterpreter,  // Midi Options > Midi Interpreter
};

// The link, the tool, and what the benchmark needs besides.
struct RigSpec {
  RigSpec(Link link, Tool tool) : link(link), tool(tool) {}
  // A file written in the home folder before the program starts.
  RigSpec& File(std::string name, std::string content) {
    files.emplace_back(std::move(name), std::move(content));
    return *this;
  }
  // The card's output kept: read from a FIFO on raw, up to bytes by the peer on JACK.
  RigSpec& RecordOutput(size_t bytes) {
    record_output = true;
    peer_capacity = bytes;
    return *this;
  }
  // kJackPaced: the peer's rate and how long it plays.
  RigSpec& Paced(double bytes_per_second, double seconds) {
    paced_bytes_per_second = bytes_per_second;
    paced_seconds = seconds;
    return *this;
  }

  Link link;
  Tool tool;
  std::vector<std::pair<std::string, std::string>> files;
  bool record_output = false;
  size_t peer_capacity = 1 << 16;
  double paced_bytes_per_second = 0;
  double paced_seconds = 0;
};

Link LinkArg(const benchmark::State& state) {
  return state.range(0) != 0 ? Link::kJack : Link::kRaw;
}

// The program on its link with the tool open, ready to measure; the peer at the other end.
// A set-up that fails says why on the benchmark and leaves ok() false.
class Rig {
 public:
  Rig(benchmark::State& state, RigSpec spec) : spec_(std::move(spec)) {
    std::string why = Start();
    if (why.empty()) why = Open();
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      ok_ = false;
    }
  }
  ~Rig() {
    // The peer leaves the server first: once the program is killed, its client is dead, and a
    // synchronous server may take some 50 s over the peer's leaving after that.
    peer_.reset();
    pacer_.reset();
    run_.reset();
    reading_ = false;
    if (reader_.joinable()) reader_.join();
    if (feed_ >= 0) close(feed_);
    if (out_fd_ >= 0) close(out_fd_);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  bool ok() const { return ok_; }
  PtyRunner& run() { return *run_; }
  const TempDir& home() const { return home_; }
  JackPacedPeer& pacer() { return *pacer_; }
  bool Shows(const std::string& text) const { return ::Shows(*run_, text); }
  bool WaitToShow(const std::string& text, int timeout_ms = kDeadlineMs) {
    return run_->WaitFor([&] { return Shows(text); }, timeout_ms);
  }

  // The program's CPU share, in percent of a core, while the output is read for seconds.
  double CpuShareOver(double seconds) {
    const double cpu0 = CpuSeconds(run_->pid());
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    run_->WaitFor([&] { return Clock::now() >= end; }, static_cast<int>(seconds * 1000) + 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return (CpuSeconds(run_->pid()) - cpu0) / wall * 100.0;
  }
  // The share over ten seconds, after a second to settle.
  double SettledCpuShare() {
    CpuShareOver(1.0);
    return CpuShareOver(10.0);
  }

  // What the card sent that reached the other end, and the seconds from its first byte to
  // its last (JACK: by the frames of the peer's events).
  size_t ReceivedCount() {
    if (peer_) return peer_->ReceivedCount();
    std::lock_guard lock(got_mutex_);
    return got_.size();
  }
  std::vector<uint8_t> Received() {
    if (peer_) return peer_->Received();
    std::lock_guard lock(got_mutex_);
    return got_;
  }
  double FirstToLastSeconds() {
    if (peer_) {
      const auto events = peer_->Events();
      if (events.size() < 2) return 0;
      return static_cast<double>(events.back().frame - events.front().frame) /
             peer_->SampleRate();
    }
    std::lock_guard lock(got_mutex_);
    return std::chrono::duration<double>(last_ - first_).count();
  }

 private:
  // The link and the program up to the main menu; the reason when not.
  std::string Start() {
    home_.Write("MOX_IME.CFG", "0330\r\n2\r\n");
    for (const auto& [name, content] : spec_.files) home_.Write(name, content);
    std::vector<std::string> args = {"--no-sound"};
    if (spec_.link == Link::kRaw) {
      const std::string in_fifo = (home_.path() / "in.fifo").string();
      mkfifo(in_fifo.c_str(), 0600);
      feed_ = open(in_fifo.c_str(), O_RDWR | O_NONBLOCK);  // held open: the writer never goes
      std::string out = "none";
      if (spec_.record_output) {
        const std::string out_fifo = (home_.path() / "out.fifo").string();
        mkfifo(out_fifo.c_str(), 0600);
        out_fd_ = open(out_fifo.c_str(), O_RDWR | O_NONBLOCK);
        reader_ = std::thread([this] { ReadOutput(); });
        out = "raw:" + out_fifo;
      }
      args.insert(args.end(), {"--midi-in", "raw:" + in_fifo, "--midi-out", out});
    } else {
      if (JackServer::FindJackd().empty() || !JackServerUp()) {
        return "no JACK server could be started";
      }
      if (spec_.link == Link::kJack) {
        peer_ = std::make_unique<JackPeer>(spec_.peer_capacity, "peer");
        if (!peer_->ok()) return "the peer did not join the server";
        args.insert(args.end(), {"--midi", "jack:peer"});
      } else {
        pacer_ = std::make_unique<JackPacedPeer>("pacer", spec_.paced_bytes_per_second,
                                                 spec_.paced_seconds);
        if (!pacer_->ok()) return "the paced peer did not join the server";
        args.insert(args.end(), {"--midi", "jack:pacer"});
      }
    }
    run_ = std::make_unique<PtyRunner>(Binary(), args, 25, 80, Env(home_, state_),
                                       home_.path().string());
    if (!WaitToShow("PRESS KEY OR MOUSE BUTTON")) return "the opening screen did not come";
    run_->Send("x");
    if (!WaitToShow(" HOT KEYS ")) return "the main menu did not come";
    return "";
  }

  // The tool from the main menu, up to the point its benchmark measures from.
  std::string Open() {
    switch (spec_.tool) {
      case Tool::kReader:
        run_->Send("\x1b[17~");  // F6
        WaitToShow("File Path or Name Error");
        run_->Send("x");
        WaitToShow(" File:");
        run_->Send("CAP.HEX\r");
        return WaitToShow("Collecting HEX") ? "" : "the capture screen did not come";
      case Tool::kCatch:
        run_->Send("\x1bOS");  // F4
        WaitToShow("Create Ten Byte System Exclusive");
        run_->Send("\x1b[C");
        WaitToShow("File Path or Name Error");
        run_->Send("x");
        WaitToShow("File:");
        run_->Send("C:\\REPLY.HEX\r");
        return run_->WaitFor([&] { return ReceivedCount() >= 10; }, kDeadlineMs)
                   ? ""
                   : "the SysEx did not reach the peer";
      case Tool::kBulkDump:
        // F5 asks for the file, then BulkDump's own prompt proposes it: Enter sends.
        run_->Send("\x1b[15~");
        WaitToShow("Send File:");
        run_->Send("C:\\DUMP.HEX\r");
        WaitToShow("File:C:\\DUMP.HEX");
        run_->Send("\r");
        return run_->WaitFor([&] { return ReceivedCount() > 0; }, kDeadlineMs)
                   ? ""
                   : "nothing reached the peer:\n" + run_->screen().Screen();
      case Tool::kInterpreter:
        run_->Send("mm");  // Midi Options > Midi Interpreter
        return WaitToShow("Press any key or mouse click to stop MoxInterpret")
                   ? ""
                   : "the Interpreter's screen did not come";
    }
    return "no such tool";
  }

  // The card's output on raw: kept with the times of the first and the last byte.
  void ReadOutput() {
    uint8_t buf[4096];
    while (reading_) {
      pollfd ready{out_fd_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      const ssize_t n = read(out_fd_, buf, sizeof buf);
      if (n <= 0) continue;
      const auto now = Clock::now();
      std::lock_guard lock(got_mutex_);
      if (got_.empty()) first_ = now;
      last_ = now;
      got_.insert(got_.end(), buf, buf + n);
    }
  }

  RigSpec spec_;
  bool ok_ = true;
  TempDir home_, state_;
  int feed_ = -1;
  int out_fd_ = -1;
  std::unique_ptr<JackPeer> peer_;
  std::unique_ptr<JackPacedPeer> pacer_;
  std::unique_ptr<PtyRunner> run_;
  std::thread reader_;
  std::atomic<bool> reading_{true};
  std::mutex got_mutex_;
  std::vector<uint8_t> got_;
  Clock::time_point first_{}, last_{};
};

// The Midi Reader waiting for bytes that do not come.
void BM_ReaderIdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig(state, RigSpec(LinkArg(state), Tool::kReader));
    if (!rig.ok()) return;
    state.counters["cpu_percent"] = rig.SettledCpuShare();
  }
}
BENCHMARK(BM_ReaderIdleCpu)->ArgName("jack")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kSecond);

// SysEx & Catch waiting for the answer, which does not come.
void BM_CatchIdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig(state, RigSpec(Link::kJack, Tool::kCatch));
    if (!rig.ok()) return;
    state.counters["cpu_percent"] = rig.SettledCpuShare();
  }
}
BENCHMARK(BM_CatchIdleCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The MIDI Interpreter waiting for messages that do not come.
void BM_InterpreterIdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig(state, RigSpec(LinkArg(state), Tool::kInterpreter));
    if (!rig.ok()) return;
    state.counters["cpu_percent"] = rig.SettledCpuShare();
  }
}
BENCHMARK(BM_InterpreterIdleCpu)->ArgName("jack")->Arg(0)->Arg(1)->Iterations(1)
    ->UseRealTime()->Unit(benchmark::kSecond);

// The MIDI Interpreter decoding a note every 10 ms from a JACK peer: the CPU share while the
// notes come, and the last note's line on the screen once the peer has played them all.
void BM_InterpreterNoteEvery10Ms(benchmark::State& state) {
  constexpr double kPlaySeconds = 13.0;  // a second to settle, ten measured, two to spare
  for (auto _ : state) {
    // Three bytes every 10 ms.
    Rig rig(state, RigSpec(Link::kJackPaced, Tool::kInterpreter).Paced(300.0, kPlaySeconds));
    if (!rig.ok()) return;
    rig.pacer().Start();
    state.counters["cpu_percent"] = rig.SettledCpuShare();
    // The peer's last message: note on or off, the key and the velocity it carries.
    const auto& stream = rig.pacer().stream();
    const uint8_t* last = stream.data() + stream.size() - 3;
    std::string label = last[0] == 0x90 ? "Note On" : "Note Off";
    label.resize(20, ' ');
    const std::string line = label + "Channel=1 key=" + std::to_string(last[1]) +
                             " velocity=" + std::to_string(last[2]);
    if (!rig.run().WaitFor([&] { return rig.pacer().Done() && rig.Shows(line); },
                           kDeadlineMs)) {
      state.SkipWithError(("the last note was not shown: " + line).c_str());
    }
  }
}
BENCHMARK(BM_InterpreterNoteEvery10Ms)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The file BulkDump sends: bytes of notes on and off (whole messages only: a link that
// carries messages cannot carry half of one), sixteen items a line.
std::pair<std::vector<uint8_t>, std::string> BulkDumpFile(size_t bytes) {
  const uint8_t pattern[6] = {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00};
  std::vector<uint8_t> sent;
  std::string text;
  for (size_t i = 0; i < bytes / 6 * 6; ++i) {
    const uint8_t b = pattern[i % 6];
    sent.push_back(b);
    char item[4];
    std::snprintf(item, sizeof item, "%02X ", b);
    text += item;
    if (i % 16 == 15) text += "\r\n";
  }
  return {sent, text};
}

// BulkDump of a file of VZ_BULK_BENCH_KB kilobytes (1024 unless set) with both delays at 0,
// to a raw FIFO read by this program or to a JACK peer: the rate the peer saw, the CPU
// share of the program over the send, and every byte checked.
void BM_BulkDumpAtZeroDelay(benchmark::State& state) {
  const char* kb_text = std::getenv("VZ_BULK_BENCH_KB");
  const auto [sent, text] = BulkDumpFile(static_cast<size_t>(kb_text ? std::atol(kb_text) : 1024) *
                                         1024);
  for (auto _ : state) {
    Rig rig(state, RigSpec(LinkArg(state), Tool::kBulkDump)
                       .File("DUMP.HEX", text)
                       .RecordOutput(sent.size() + 64));
    if (!rig.ok()) return;
    const double cpu0 = CpuSeconds(rig.run().pid());
    const auto t0 = Clock::now();
    const int limit_ms = static_cast<int>(static_cast<double>(sent.size()) /
                                          kWireBytesPerSecond * 2000.0) + kDeadlineMs;
    rig.run().WaitFor([&] { return rig.ReceivedCount() >= sent.size(); }, limit_ms);
    const double cpu = CpuSeconds(rig.run().pid()) - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::vector<uint8_t> arrived = rig.Received();
    const double seconds = rig.FirstToLastSeconds();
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
    rig.WaitToShow("Total bytes sent");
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
    Rig rig(state, RigSpec(Link::kJackPaced, Tool::kReader)
                       .Paced(kWireBytesPerSecond * times_the_wire, 10.0));
    if (!rig.ok()) return;
    const auto& stream = rig.pacer().stream();
    const std::string total = "Total bytes received = " +
                              std::string(15 - std::to_string(stream.size()).size(), ' ') +
                              std::to_string(stream.size());
    const double cpu0 = CpuSeconds(rig.run().pid());
    const auto t0 = Clock::now();
    rig.pacer().Start();
    const bool all = rig.WaitToShow(total, 120'000);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds(rig.run().pid()) - cpu0;
    const bool lost = rig.Shows("lost");
    rig.run().Send(" ");
    rig.WaitToShow("Scan through HEX file");
    rig.run().Send("n");
    rig.WaitToShow(" HOT KEYS ");
    std::string expected;
    int on_line = 0;
    for (uint8_t b : stream) {
      char item[4];
      std::snprintf(item, sizeof item, "%02X ", b);
      expected += item;
      if (b == 0xF7 || ++on_line == 16) {
        expected += "\r\n";
        on_line = 0;
      }
    }
    state.counters["bytes"] = static_cast<double>(stream.size());
    state.counters["seconds_to_take_all"] = wall;
    state.counters["cpu_percent"] = cpu / wall * 100.0;
    if (!all || lost || rig.home().Read("CAP.HEX") != expected) {
      state.SkipWithError("the capture is not byte-exact");
    }
  }
}
BENCHMARK(BM_CaptureFromJackPeer)->ArgName("times_the_wire")->Arg(1)->Arg(2)->Iterations(1)
    ->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
