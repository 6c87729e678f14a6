// Lossless throughput of the JACK link: a 1 MB SysEx from the program to a peer client and
// from the peer to the program, through a private jackd (dummy driver, 2048-frame periods).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// The card's pacing as a peer hears it: notes sent a byte every 320 us (the wire's rate,
// BulkDump at 0 ms) and then a byte every 2 ms (BulkDump's 2 ms byte delay). Counters: the
// median and 99th percentile of |gap the peer measured - gap the program made| per message,
// and the rate the peer measured over the wire-rate part, against the wire's 3,125 bytes/s.
void BM_JackLinkPacing(benchmark::State& state) {
  if (vz::test::JackServer::FindJackd().empty() || !JackServerUp()) {
    state.SkipWithError("no JACK server could be started");
    return;
  }
  const int byte_gap_us = static_cast<int>(state.range(0));
  constexpr int kMessages = 1000;
  for (auto _ : state) {
    vz::test::JackPeer peer(1 << 16, "pace_peer");
    std::string error;
    vz::host::JackLinkOptions options;
    options.connect_to = "pace_peer:in";
    auto link = vz::host::JackLink::Open(options, error);
    if (!link || !peer.ok()) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::vector<Clock::time_point> sent;
    auto next = Clock::now();
    for (int m = 0; m < kMessages; ++m) {
      const uint8_t note[3] = {0x90, static_cast<uint8_t>(m % 128), 0x40};
      for (uint8_t b : note) {
        while (Clock::now() + std::chrono::microseconds(300) < next)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        while (Clock::now() < next) {
        }
        link->Send(b);
        next += std::chrono::microseconds(byte_gap_us);
      }
      sent.push_back(Clock::now());
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (peer.Events().size() < kMessages && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto events = peer.Events();
    if (events.size() != kMessages) {
      state.SkipWithError("messages lost or cut");
      return;
    }
    std::vector<double> errors;
    for (int m = 1; m < kMessages; ++m) {
      const double made = std::chrono::duration<double, std::milli>(sent[m] - sent[m - 1]).count();
      const double heard =
          static_cast<double>(events[m].frame - events[m - 1].frame) * 1000.0 / peer.SampleRate();
      errors.push_back(std::abs(heard - made));
    }
    std::sort(errors.begin(), errors.end());
    state.counters["median_err_ms"] = errors[errors.size() / 2];
    state.counters["p99_err_ms"] = errors[errors.size() * 99 / 100];
    const double span_s =
        static_cast<double>(events.back().frame - events.front().frame) / peer.SampleRate();
    state.counters["peer_bytes_per_s"] = 3.0 * (kMessages - 1) / span_s;
    state.SetIterationTime(span_s);
  }
}

BENCHMARK(BM_JackLinkPacing)->Arg(320)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JackLinkProgramToPeer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JackLinkPeerToProgram)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
