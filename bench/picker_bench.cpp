// The file pickers on big folders, beside their peer: gathering the tree of 100,000 folders
// against `find DIR -type d | wc -l` on the same folder in the same run, and the directory
// list showing a folder of 50,000 entries. The folders are made once under $VZ_BENCH_DIR
// (default /tmp/vz_picker_bench) and kept for the next run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/standard_colors.h"
#include "host/host_files.h"
#include "host/real_clock.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "toolkit/directory_list.h"
#include "toolkit/directory_tree.h"
#include "toolkit/kit.h"

namespace {

namespace fs = std::filesystem;
using namespace vz;

constexpr int kTreeFolders = 100'000;
constexpr int kListEntries = 50'000;

fs::path BenchDir() {
  if (const char* dir = std::getenv("VZ_BENCH_DIR")) return dir;
  return "/tmp/vz_picker_bench";
}

// 100,000 folders: 100 top folders of 10 with 99 leaves each ... made once.
fs::path TreeFolder() {
  const fs::path root = BenchDir() / "tree";
  const fs::path done = BenchDir() / "tree.done";
  if (fs::exists(done)) return root;
  fs::remove_all(root);
  int made = 0;
  for (int a = 0; made < kTreeFolders; ++a) {
    const fs::path top = root / ("TOP" + std::to_string(a));
    fs::create_directories(top);
    ++made;
    for (int b = 0; b < 10 && made < kTreeFolders; ++b) {
      const fs::path mid = top / ("MID" + std::to_string(b));
      fs::create_directory(mid);
      ++made;
      for (int c = 0; c < 99 && made < kTreeFolders; ++c, ++made) {
        fs::create_directory(mid / ("LEAF" + std::to_string(c)));
      }
    }
  }
  std::ofstream(done) << made << "\n";
  return root;
}

fs::path ListFolder() {
  const fs::path root = BenchDir() / "list";
  const fs::path done = BenchDir() / "list.done";
  if (fs::exists(done)) return root;
  fs::remove_all(root);
  fs::create_directories(root);
  for (int i = 0; i < kListEntries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SONG%05d.HEX", i);
    std::ofstream(root / name) << "F0 F7\r\n";
  }
  std::ofstream(done) << kListEntries << "\n";
  return root;
}

class NullDisplay : public pc::Display {
 public:
  void Present(const pc::Video&, const pc::Mouse&) override {}
};
// Every look for a key finds Esc: the list ends as soon as it is drawn.
class EscInput : public pc::InputSource {
 public:
  void Pump(pc::Keyboard& keyboard, pc::Mouse&, int) override {
    if (keyboard.Empty()) keyboard.Push(pc::keys::kEsc);
  }
};
class NullTones : public pc::ToneSink {
 public:
  void Tone(uint64_t, unsigned) override {}
};

struct BenchMachine {
  explicit BenchMachine(const fs::path& drive) {
    machine.dos.SetHost(&files);
    machine.dos.Mount('C', drive);
    machine.dos.SetCurrentDrive('C');
  }
  NullDisplay display;
  EscInput input;
  host::RealClock clock;
  NullTones tones;
  host::HostFileSystem files;
  pc::Machine machine{pc::World{&display, &input, &clock, &tones}};
  toolkit::Kit kit{machine};
};

void BM_FindTypeD(benchmark::State& state) {
  const std::string command = "find '" + TreeFolder().string() + "' -type d | wc -l";
  long folders = 0;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe || std::fscanf(pipe, "%ld", &folders) != 1) state.SkipWithError("find failed");
    if (pipe) pclose(pipe);
  }
  state.counters["folders"] = static_cast<double>(folders);
}
BENCHMARK(BM_FindTypeD)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TreeGather(benchmark::State& state) {
  BenchMachine m(TreeFolder());
  size_t folders = 0;
  for (auto _ : state) {
    toolkit::DirectoryTree tree(m.kit, {20, 3, 60, 22}, console::StandardColors);
    if (tree.Gather() != toolkit::GatherEnd::kComplete) state.SkipWithError("gathering failed");
    folders = tree.folders();
  }
  state.counters["folders"] = static_cast<double>(folders);
}
BENCHMARK(BM_TreeGather)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ListShowsFolder(benchmark::State& state) {
  BenchMachine m(ListFolder());
  size_t entries = 0;
  for (auto _ : state) {
    toolkit::DirectoryList list(m.kit, {4, 3, 76, 22}, console::StandardColors);
    list.SetMask("C:\\");
    if (list.Run() != toolkit::LastCommand::kEscape) state.SkipWithError("list failed");
    entries = list.entries().size();
    list.Erase();
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ListShowsFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
