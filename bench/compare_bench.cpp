// HEX file compare of two 100 MB files (VZ_COMPARE_BENCH_MB to change it), full-screen in
// the real binary on a pseudo-terminal and as the batch command, beside the peer
// `cmp <(xxd -r -p A) <(xxd -r -p B)` in the same run. The files differ in their last item
// only, so every program reads them to the end. They are made once under $VZ_BENCH_DIR
// (default /tmp/vz_compare_bench) and kept.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/pty_runner.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kDeadlineMs = 600'000;

std::string Binary() {
  const char* other = std::getenv("MOX_IME_BINARY");
  return other && *other ? other : VZ_BINARY_DIR "/mox_ime";
}

fs::path BenchDir() {
  const char* dir = std::getenv("VZ_BENCH_DIR");
  return fs::path(dir && *dir ? dir : "/tmp/vz_compare_bench");
}

size_t Megabytes() {
  const char* mb = std::getenv("VZ_COMPARE_BENCH_MB");
  return mb && *mb ? static_cast<size_t>(std::atol(mb)) : 100;
}

// A.HEX and B.HEX: captured-looking text of the given size, the last item changed in B.
void MakeFiles() {
  const fs::path dir = BenchDir();
  const size_t target = Megabytes() * 1'000'000;
  if (fs::exists(dir / "A.HEX") && fs::file_size(dir / "A.HEX") >= target &&
      fs::exists(dir / "B.HEX") && fs::file_size(dir / "B.HEX") == fs::file_size(dir / "A.HEX")) {
    return;
  }
  fs::create_directories(dir);
  std::string line;
  for (int i = 0; i < 16; ++i) {
    char item[4];
    std::snprintf(item, sizeof item, "%02X ", (i * 37 + 11) & 0x7F);
    line += item;
  }
  line += "\r\n";
  std::string block;
  while (block.size() < (1 << 20)) block += line;
  {
    std::ofstream a(dir / "A.HEX", std::ios::binary);
    for (size_t written = 0; written < target; written += block.size()) a << block;
    a << "10 \r\n";
  }
  fs::copy_file(dir / "A.HEX", dir / "B.HEX", fs::copy_options::overwrite_existing);
  std::fstream b(dir / "B.HEX", std::ios::in | std::ios::out | std::ios::binary);
  b.seekp(static_cast<std::streamoff>(fs::file_size(dir / "B.HEX") - 5));
  b << "11";
}

double RunShell(const std::string& command) {
  const auto t0 = Clock::now();
  const int status = std::system(command.c_str());
  (void)status;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_CmpOfXxd(benchmark::State& state) {
  MakeFiles();
  const std::string dir = BenchDir().string();
  for (auto _ : state) {
    state.SetIterationTime(
        RunShell("bash -c 'cmp <(xxd -r -p " + dir + "/A.HEX) <(xxd -r -p " + dir +
                 "/B.HEX)' >/dev/null 2>&1"));
  }
}
BENCHMARK(BM_CmpOfXxd)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_BatchCompare(benchmark::State& state) {
  MakeFiles();
  const std::string dir = BenchDir().string();
  for (auto _ : state) {
    state.SetIterationTime(RunShell(Binary() + " compare " + dir + "/A.HEX " + dir +
                                    "/B.HEX >/dev/null 2>&1"));
  }
}
BENCHMARK(BM_BatchCompare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

bool Shows(const vz::test::PtyRunner& run, const std::string& text) {
  return run.screen().Screen().find(text) != std::string::npos;
}

// Midi Options, Compare File, Enter Path/File; the time runs from the second name's Enter
// to the totals on the screen.
void BM_FullScreenCompare(benchmark::State& state) {
  MakeFiles();
  for (auto _ : state) {
    vz::test::TempDir home, xdg;
    home.Write("MOX_IME.CFG", "0330\r\n2\r\n");
    vz::test::PtyRunner run(Binary(),
                            {"--no-sound", "--midi", "none", "--drive", "D=" + BenchDir().string()},
                            25, 80,
                            {{"TERM", "xterm-256color"},
                             {"XDG_STATE_HOME", xdg.path().string()},
                             {"HOME", home.path().string()},
                             {"MOX_IME_MIDI", ""},
                             {"MOX_IME_PRINTER", ""},
                             {"NO_COLOR", ""}},
                            home.path().string());
    bool ok = run.WaitFor([&] { return Shows(run, "PRESS KEY OR MOUSE BUTTON"); }, 30'000);
    run.Send("x");
    ok = ok && run.WaitFor([&] { return Shows(run, " HOT KEYS "); }, 30'000);
    run.Send("m");
    run.Send("c");
    run.Send("e");
    ok = ok && run.WaitFor([&] { return Shows(run, "First File:"); }, 30'000);
    run.Send("D:\\A.HEX\r");
    ok = ok && run.WaitFor([&] { return Shows(run, "Second File:"); }, 30'000);
    if (!ok) {
      state.SkipWithError(("the compare's prompts did not come:\n" + run.screen().Screen()).c_str());
      return;
    }
    const auto t0 = Clock::now();
    run.Send("D:\\B.HEX\r");
    ok = run.WaitFor([&] { return Shows(run, "Total errors = 1 "); }, kDeadlineMs);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (!ok) state.SkipWithError(("no totals:\n" + run.screen().Screen()).c_str());
  }
}
BENCHMARK(BM_FullScreenCompare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
