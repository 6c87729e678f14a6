// What a presentation costs: bytes sent and CPU time for one changed cell and for a whole
// 80x50 repaint, in 16 colours and in 24-bit colour.
#include <benchmark/benchmark.h>

#include "host/presenter.h"
#include "pc/mouse.h"
#include "pc/video.h"

namespace {

vz::host::TerminalCaps Caps(bool direct) {
  vz::host::TerminalCaps caps;
  caps.rows = 50;
  caps.columns = 80;
  caps.colours = direct ? 256 : 16;
  caps.direct_colour = direct;
  return caps;
}

// A busy 50-row screen: every cell a different glyph, attributes changing often.
void Fill(vz::pc::Video& video) {
  video.SetFont8x8(true);
  for (int r = 0; r < video.rows(); ++r) {
    for (int c = 0; c < video.columns(); ++c) {
      video.at(r, c) = {static_cast<uint8_t>(r * 80 + c), static_cast<uint8_t>((r * 7 + c / 5))};
    }
  }
}

void BM_PresentOneChangedCell(benchmark::State& state) {
  size_t bytes = 0;
  vz::host::Presenter presenter(Caps(state.range(0) != 0),
                                [&bytes](std::string_view b) { bytes += b.size(); });
  vz::pc::Video video;
  vz::pc::Mouse mouse;
  Fill(video);
  video.SetCursor(10, 10);
  presenter.Present(video, mouse);
  bytes = 0;
  uint8_t n = 0;
  for (auto _ : state) {
    video.at(25, 40) = {static_cast<uint8_t>('0' + n % 10), static_cast<uint8_t>(0x1E + (n & 1))};
    ++n;
    presenter.Present(video, mouse);
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PresentOneChangedCell)->Arg(0)->Arg(1)->ArgName("direct_colour");

void BM_PresentWholeRepaint80x50(benchmark::State& state) {
  size_t bytes = 0;
  vz::host::Presenter presenter(Caps(state.range(0) != 0),
                                [&bytes](std::string_view b) { bytes += b.size(); });
  vz::pc::Video video;
  vz::pc::Mouse mouse;
  Fill(video);
  for (auto _ : state) {
    presenter.Invalidate();
    presenter.Present(video, mouse);
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PresentWholeRepaint80x50)->Arg(0)->Arg(1)->ArgName("direct_colour");

void BM_PresentUnchanged(benchmark::State& state) {
  size_t bytes = 0;
  vz::host::Presenter presenter(Caps(false), [&bytes](std::string_view b) { bytes += b.size(); });
  vz::pc::Video video;
  vz::pc::Mouse mouse;
  Fill(video);
  presenter.Present(video, mouse);
  bytes = 0;
  for (auto _ : state) presenter.Present(video, mouse);
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PresentUnchanged);

}  // namespace

BENCHMARK_MAIN();
