// The kit's text editor on a 50 MB text file: reading it and drawing the first screen, a
// keystroke at the end of the file redrawn, and the memory the process holds afterwards; a
// keystroke re-wrapping a long paragraph.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/standard_colors.h"
#include "pc/machine.h"
#include "pc/world.h"
#include "toolkit/kit.h"
#include "toolkit/text_editor.h"

namespace {

namespace fs = std::filesystem;

struct NoDisplay : vz::pc::Display {
  void Present(const vz::pc::Video&, const vz::pc::Mouse&) override {}
};
struct NoInput : vz::pc::InputSource {
  void Pump(vz::pc::Keyboard&, vz::pc::Mouse&, int) override {}
};
struct StillClock : vz::pc::Clock {
  uint64_t NowUs() override { return now; }
  void WaitUntilUs(uint64_t t) override { now = t; }
  uint64_t now = 0;
};
struct NoTones : vz::pc::ToneSink {
  void Tone(uint64_t, unsigned) override {}
};

constexpr size_t kFileBytes = size_t{50} << 20;

// A folder with BIG.TXT: 50 MB of 70-character lines ending in CR LF.
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / "vz_editor_bench";
    fs::create_directories(dir);
    const fs::path file = dir / "BIG.TXT";
    if (!fs::exists(file) || fs::file_size(file) != kFileBytes) {
      std::ofstream out(file, std::ios::binary);
      std::string line;
      size_t written = 0;
      for (size_t n = 0; written < kFileBytes; ++n) {
        line = "line " + std::to_string(n) + " ";
        line.resize(68, static_cast<char>('a' + n % 26));
        line += "\r\n";
        if (written + line.size() > kFileBytes) line.resize(kFileBytes - written);
        out << line;
        written += line.size();
      }
    }
    return dir;
  }();
  return folder;
}

struct Bench {
  NoDisplay display;
  NoInput input;
  StillClock clock;
  NoTones tones;
  vz::pc::Machine machine{vz::pc::World{&display, &input, &clock, &tones}};
  vz::toolkit::Kit kit{machine};
  Bench() { machine.dos.Mount('C', Folder()); }
  std::unique_ptr<vz::toolkit::TextEditor> Open() {
    auto editor = std::make_unique<vz::toolkit::TextEditor>(kit, vz::toolkit::Rect{1, 3, 79, 24},
                                                            vz::console::StandardColors, 65521);
    editor->options().load_cut = true;
    editor->Load("C:\\BIG.TXT");
    editor->BeforeRead();  // the first screen, drawn
    return editor;
  }
};

long RssKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

void BM_EditorOpen50MB(benchmark::State& state) {
  Bench bench;
  size_t bytes = 0;
  for (auto _ : state) {
    auto editor = bench.Open();
    bytes = editor->buffer().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_EditorOpen50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// One typed character at the end of the file and the window, status and cursor redrawn.
void BM_EditorKeystrokeAtEnd(benchmark::State& state) {
  Bench bench;
  auto editor = bench.Open();
  editor->Do(vz::toolkit::EditorCommand::kFileEnd);
  editor->BeforeRead();
  const long rss_open = RssKilobytes();
  for (auto _ : state) {
    editor->TypeChar('x');
    editor->BeforeRead();
  }
  state.counters["RSS_MB"] = static_cast<double>(RssKilobytes()) / 1024;
  state.counters["RSS_open_MB"] = static_cast<double>(rss_open) / 1024;
  state.counters["RSS_per_file"] = static_cast<double>(RssKilobytes()) * 1024 / kFileBytes;
}
BENCHMARK(BM_EditorKeystrokeAtEnd)->Unit(benchmark::kMicrosecond);

// A line deleted in the middle of the file and redrawn (the gap moves 25 MB once, then stays).
void BM_EditorDeleteLineInTheMiddle(benchmark::State& state) {
  Bench bench;
  auto editor = bench.Open();
  editor->GotoLine(editor->buffer().line_count() / 2);
  editor->BeforeRead();
  for (auto _ : state) {
    editor->Do(vz::toolkit::EditorCommand::kDeleteLine);
    editor->BeforeRead();
  }
}
BENCHMARK(BM_EditorDeleteLineInTheMiddle)->Unit(benchmark::kMicrosecond);

// Word wrap on: a character typed at the start of a paragraph of a megabyte (one line of
// words when it came, broken at the margin by the first key before the timing), so every key
// carries words down the paragraph's lines until one has room.
void BM_EditorWrapTypingInAMegabyteParagraph(benchmark::State& state) {
  Bench bench;
  auto editor = std::make_unique<vz::toolkit::TextEditor>(
      bench.kit, vz::toolkit::Rect{1, 3, 79, 24}, vz::console::StandardColors, 65521);
  std::string text;
  while (text.size() < (size_t{1} << 20)) text += "word ";
  editor->SetText(text);
  editor->options().word_wrap = true;
  editor->TypeChar('x');
  editor->BeforeRead();
  for (auto _ : state) {
    editor->TypeChar('x');
    editor->BeforeRead();
  }
  state.counters["lines"] = static_cast<double>(editor->buffer().line_count());
}
BENCHMARK(BM_EditorWrapTypingInAMegabyteParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
