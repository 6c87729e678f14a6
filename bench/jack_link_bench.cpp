// Lossless throughput of the JACK link: a 1 MB SysEx from the program to a peer client and
// from the peer to the program, through a private jackd (dummy driver, 2048-frame periods).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../tests/host/jack_peer.h"
#include "../tests/host/jack_server.h"
#include "host/midi_jack.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes SysEx(size_t data_bytes) {
  Bytes sysex = {0xF0};
  for (size_t i = 0; i < data_bytes; ++i) sysex.push_back(static_cast<uint8_t>(i % 128));
  sysex.push_back(0xF7);
  return sysex;
}

// The private server, started once and stopped by its process id when the program ends.
bool JackServerUp() {
  static vz::test::JackServer server;
  static const bool up = [] {
    std::string why;
    return server.Start(why);
  }();
  return up;
}

// to_peer: the program sends, the peer receives; otherwise the other way round. The
// iteration's time runs from the first byte to the last one received; a loss fails the run.
void Transfer(benchmark::State& state, bool to_peer) {
  if (vz::test::JackServer::FindJackd().empty() || !JackServerUp()) {
    state.SkipWithError("no JACK server could be started");
    return;
  }
  const Bytes sysex = SysEx(1 << 20);
  for (auto _ : state) {
    vz::test::JackPeer peer(sysex.size() + 16, "bench_peer");
    std::string error;
    vz::host::JackLinkOptions options;
    options.connect_from = "bench_peer:out";
    options.connect_to = "bench_peer:in";
    auto link = vz::host::JackLink::Open(options, error);
    if (!link || !peer.ok()) {
      state.SkipWithError(error.c_str());
      return;
    }
    Bytes got;
    uint8_t buf[4096];
    const auto start = Clock::now();
    if (to_peer) {
      for (uint8_t b : sysex) link->Send(b);
    } else {
      peer.Send(&sysex);
    }
    const auto deadline = start + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      if (to_peer) {
        link->Receive(buf, 0);  // moves held bytes on
        if (peer.ReceivedCount() >= sysex.size()) break;
      } else {
        got.insert(got.end(), buf, buf + link->Receive(buf, sizeof buf));
        if (got.size() >= sysex.size()) break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if ((to_peer ? peer.Received() : got) != sysex) {
      state.SkipWithError("bytes were lost or reordered");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["xruns"] = peer.Xruns();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sysex.size()));
}

void BM_JackLinkProgramToPeer(benchmark::State& state) {
  Transfer(state, true);
}
void BM_JackLinkPeerToProgram(benchmark::State& state) {
  Transfer(state, false);
}

BENCHMARK(BM_JackLinkProgramToPeer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JackLinkPeerToProgram)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
