// The JACK link end to end against a private jackd and a peer client on the other end.
#include "host/midi_jack.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "host/jack_peer.h"
#include "host/jack_server.h"

namespace vz::host {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes SysEx(size_t data_bytes, uint32_t seed) {
  Bytes sysex = {0xF0};
  for (size_t i = 0; i < data_bytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    sysex.push_back(static_cast<uint8_t>(seed >> 25));
  }
  sysex.push_back(0xF7);
  return sysex;
}

class JackLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (test::JackServer::FindJackd().empty()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start(why)) << why;
  }
  test::JackServer server_;
};

TEST_F(JackLinkTest, OwnClientAndPortNames) {
  std::string error;
  auto link = JackLink::Open({}, error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->InputPortName(), "VuzOror II:midi_in");
  EXPECT_EQ(link->OutputPortName(), "VuzOror II:midi_out");
  EXPECT_EQ(link->Describe(), "JACK VuzOror II");
}

TEST_F(JackLinkTest, NamedPortsThatDoNotExistFailClearly) {
  struct Case {
    JackLinkOptions options;
    const char* error;
  } cases[] = {
      {{"VuzOror II", "nobody:out", "", ""}, "JACK has no MIDI source named nobody:out"},
      {{"VuzOror II", "", "nobody", ""}, "JACK has no MIDI destination named nobody"},
      // An audio port is no MIDI destination.
      {{"VuzOror II", "", "system:playback_1", ""},
       "JACK has no MIDI destination named system:playback_1"},
      {{"VuzOror II", "", "", "nobody"}, "JACK has no MIDI port named nobody"},
      {{"VuzOror II", "", "", "system:capture_1"}, "JACK has no MIDI port named system:capture_1"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(JackLink::Open(c.options, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(JackLinkTest, OneNameForBothWaysConnectsWhereItFits) {
  test::JackPeer peer(1024);
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  struct Case {
    const char* name;
    const char* description;
  } cases[] = {
      {"peer", "JACK VuzOror II from peer:out to peer:in"},
      {"peer:in", "JACK VuzOror II to peer:in"},
      {"peer:out", "JACK VuzOror II from peer:out"},
  };
  for (const auto& c : cases) {
    JackLinkOptions options;
    options.connect_both = c.name;
    std::string error;
    auto link = JackLink::Open(options, error);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(link->Describe(), c.description);
  }
}

TEST_F(JackLinkTest, MegabyteSysExCrossesBothWays) {
  // Program to peer: running status, a 1 MB SysEx with clock bytes inside, a last note.
  Bytes program_stream = {0x90, 0x3C, 0x40, 0x3E, 0x40};
  Bytes peer_expects = {0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40};
  const Bytes big = SysEx(1 << 20, 7);
  for (size_t i = 0; i < big.size(); ++i) {
    program_stream.push_back(big[i]);
    peer_expects.push_back(big[i]);
    if (i % 100000 == 50000) {
      program_stream.push_back(0xF8);
      peer_expects.push_back(0xF8);
    }
  }
  program_stream.insert(program_stream.end(), {0x80, 0x3C, 0x00});
  peer_expects.insert(peer_expects.end(), {0x80, 0x3C, 0x00});
  // Peer to program: a 1 MB SysEx of its own.
  const Bytes from_peer = SysEx(1 << 20, 99);

  test::JackPeer peer(peer_expects.size() + 4096);
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  std::string error;
  auto link = JackLink::Open({"VuzOror II", "peer:out", "peer:in", ""}, error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->Describe(), "JACK VuzOror II from peer:out to peer:in");

  peer.Send(&from_peer);
  Bytes got;
  uint8_t buf[4096];
  // The program reads while it sends, as the card's driver does.
  for (size_t i = 0; i < program_stream.size(); ++i) {
    link->Send(program_stream[i]);
    if (i % 4096 == 0) got.insert(got.end(), buf, buf + link->Receive(buf, sizeof buf));
  }
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while ((got.size() < from_peer.size() || peer.ReceivedCount() < peer_expects.size()) &&
         Clock::now() < deadline) {
    const size_t n = link->Receive(buf, sizeof buf);
    got.insert(got.end(), buf, buf + n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(got.size(), from_peer.size());
  EXPECT_TRUE(got == from_peer) << "bytes from the peer lost or reordered (" << peer.Xruns()
                                << " xruns)";
  const Bytes at_peer = peer.Received();
  EXPECT_EQ(at_peer.size(), peer_expects.size());
  EXPECT_TRUE(at_peer == peer_expects)
      << "bytes to the peer lost or reordered (" << peer.Xruns() << " xruns)";
  EXPECT_FALSE(peer.Overflowed());
  EXPECT_EQ(link->LostIncoming(), 0u);
  EXPECT_EQ(link->LeftOutOutgoing(), 0u);
  EXPECT_EQ(link->PendingOut(), 0u);
  // Pieces only where the SysEx is longer than the port takes in one event.
  EXPECT_GT(peer.LargestMessage(), 4096u);
}

TEST_F(JackLinkTest, AFloodLongerThanTheInputHoldsIsCountedAsLost) {
  // 6 MB from the peer while the program takes nothing: the link holds 4 MB, and every byte
  // it could not hold is counted, none silently.
  const Bytes flood = SysEx(6 << 20, 11);
  test::JackPeer peer(1 << 12);
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  std::string error;
  auto link = JackLink::Open({"VuzOror II", "peer:out", "", ""}, error);
  ASSERT_TRUE(link) << error;
  peer.Send(&flood);
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (peer.Sent() < flood.size() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(peer.Sent(), flood.size());
  size_t got = 0;
  uint8_t buf[1 << 16];
  for (size_t n; (n = link->Receive(buf, sizeof buf)) > 0;) got += n;
  EXPECT_GT(link->Health().lost_incoming, 0u);
  EXPECT_EQ(got + link->Health().lost_incoming, flood.size());
  EXPECT_GE(got, (size_t{4} << 20) - 1000);
}

// The JACK library cannot close a client its server threw out once another client of the
// same process has tried to join a server that is not there; the program has one client, the
// tests close their peer before the link tries again.
void AwaitServerGone(const JackLink& link) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!link.ServerGone() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST_F(JackLinkTest, ServerStoppedMidRunLeavesTheLinkHarmless) {
  std::string error;
  std::unique_ptr<JackLink> link;
  const Bytes sysex = SysEx(100000, 3);
  {
    test::JackPeer peer(1 << 16);
    ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
    link = JackLink::Open({"VuzOror II", "peer:out", "peer:in", ""}, error);
    ASSERT_TRUE(link) << error;
    for (uint8_t b : sysex) link->Send(b);
    server_.Stop();
    AwaitServerGone(*link);
    ASSERT_TRUE(link->ServerGone());
  }

  for (uint8_t b : sysex) link->Send(b);
  uint8_t buf[256];
  size_t after = 0;
  for (int i = 0; i < 10; ++i) after += link->Receive(buf, sizeof buf);
  EXPECT_EQ(after, 0u);
  EXPECT_EQ(link->Describe(), "JACK VuzOror II from peer:out to peer:in");
  // Nothing sent into the void is reported as carried.
  EXPECT_TRUE(link->Health().lost);
  EXPECT_GE(link->LeftOutOutgoing(), sysex.size());
}

// Waits until t, sleeping the most of it; returns the moment the wait ended.
Clock::time_point WaitUntil(Clock::time_point t) {
  while (Clock::now() + std::chrono::microseconds(300) < t)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  while (Clock::now() < t) {
  }
  return Clock::now();
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Waits until the peer has count events (or a long while has passed).
void AwaitEvents(const test::JackPeer& peer, size_t count) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (peer.Events().size() < count && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Waits until the peer has heard count bytes (or 10 s), then a moment more, so bytes that
// should not come have had their chance to.
void AwaitBytesThenQuiet(const test::JackPeer& peer, size_t count) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (peer.ReceivedCount() < count && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Under ThreadSanitizer the test's own sending thread runs many times slower than the wire it
// paces, so the times it notes say nothing about the link; the events and bytes still count.
#if defined(__SANITIZE_THREAD__)
constexpr bool kTimesAreMeasured = false;
#else
constexpr bool kTimesAreMeasured = true;
#endif

// One message of a paced run: what was sent, how, and how often.
struct PacedCase {
  const char* what;
  Bytes message;
  int byte_gap_us;     // after every byte
  int message_gap_us;  // after the last byte of a message
  int count;
  int ahead_us = 0;    // every other message's last byte is handed over this early, dated on
};

// Sends the cases through a fresh link to a fresh peer, paced by the test's own clock.
// Returns the timing faults seen (none when every gap the peer heard matched the gap sent);
// the events and bytes are checked as they must hold on every run.
std::vector<std::string> RunPaced(const std::vector<PacedCase>& cases) {
  size_t total_events = 0;
  for (const auto& c : cases) total_events += static_cast<size_t>(c.count);
  test::JackPeer peer(1 << 16);
  EXPECT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  std::string error;
  auto link = JackLink::Open({"VuzOror II", "peer:out", "peer:in", ""}, error);
  EXPECT_TRUE(link) << error;
  if (!peer.ok() || !link) return {"no link"};

  std::vector<Clock::time_point> sent;  // when each message's last byte was sent
  auto next = Clock::now();
  for (const auto& c : cases) {
    for (int m = 0; m < c.count; ++m) {
      for (size_t i = 0; i < c.message.size(); ++i) {
        const bool last = i + 1 == c.message.size();
        const auto ahead = std::chrono::microseconds(last && m % 2 == 1 ? c.ahead_us : 0);
        next = WaitUntil(next - ahead) + ahead;
        link->SendAhead(c.message[i], static_cast<uint64_t>(ahead.count()));
        if (last) sent.push_back(Clock::now() + ahead);
        next += std::chrono::microseconds(c.byte_gap_us);
      }
      next += std::chrono::microseconds(c.message_gap_us);
    }
  }
  AwaitEvents(peer, total_events);
  const auto events = peer.Events();
  EXPECT_EQ(events.size(), total_events) << "messages cut into pieces or lost";
  EXPECT_TRUE(peer.Received() == [&] {
    Bytes all;
    for (const auto& c : cases)
      for (int m = 0; m < c.count; ++m) all.insert(all.end(), c.message.begin(), c.message.end());
    return all;
  }());
  if (events.size() != total_events) return {"events"};

  // The figures are taken over all gaps: a case of a few messages on a loaded machine may
  // see the test itself held up between a send and its note of the time. Each case must still
  // keep its gaps on the whole (events at the start of each period would miss by the gap).
  std::vector<std::string> faults;
  size_t at = 0;
  std::vector<double> all_errors_ms;
  for (const auto& c : cases) {
    std::vector<double> errors_ms;
    for (int m = 0; m < c.count; ++m, ++at) {
      EXPECT_EQ(events[at].size, c.message.size()) << c.what << ", message " << m;
      if (m == 0) continue;
      const double sent_ms =
          std::chrono::duration<double, std::milli>(sent[at] - sent[at - 1]).count();
      const double heard_ms = static_cast<double>(events[at].frame - events[at - 1].frame) *
                              1000.0 / peer.SampleRate();
      errors_ms.push_back(std::abs(heard_ms - sent_ms));
    }
    const double median = Percentile(errors_ms, 0.5);
    if (median >= 0.5)
      faults.push_back(std::string(c.what) + ": median error " + std::to_string(median) + " ms");
    all_errors_ms.insert(all_errors_ms.end(), errors_ms.begin(), errors_ms.end());
  }
  const double median = Percentile(all_errors_ms, 0.5);
  const double p99 = Percentile(all_errors_ms, 0.99);
  if (median >= 0.1) faults.push_back("all gaps: median error " + std::to_string(median) + " ms");
  if (p99 >= 1.0) faults.push_back("all gaps: 99th percentile " + std::to_string(p99) + " ms");
  return faults;
}

TEST_F(JackLinkTest, EachMessageIsOneEventAtTheTimeItWasSent) {
  // Paced as BulkDump paces: bytes with a pause after each, longer pauses after an F7, a
  // dump sent back to back at the wire's rate.
  const Bytes note = {0x90, 0x3C, 0x40};
  const Bytes short_sysex = {0xF0, 0x43, 0x10, 0x01, 0xF7};
  const std::vector<PacedCase> cases = {
      {"notes, 2 ms after each byte", note, 2000, 0, 60},
      {"SysEx, 100 ms after each F7", short_sysex, 0, 100000, 8},
      {"notes at the wire's rate", note, 320, 0, 200},
      {"bulk dump at the wire's rate", SysEx(4102, 5), 320, 0, 3},
      {"SysEx, 1 ms after each byte and 20 ms after each F7", short_sysex, 1000, 20000, 20},
      // The card's transmit buffer hands a byte over before the bytes ahead of it are out.
      {"notes, 5 ms apart, every other one handed over 2 ms early", note, 0, 5000, 40, 2000},
  };
  // The test paces the bytes with its own thread. On a loaded machine (a sanitizer build, the
  // other tests beside it) that thread or the server's may be held up for milliseconds, which
  // says nothing about the link; so the timing must hold in one of three runs. A link that
  // puts events at the wrong frames misses in every run. Events and bytes count in each run.
  std::vector<std::string> faults;
  for (int run = 0; run < 3; ++run) {
    faults = RunPaced(cases);
    if (faults.empty() || HasFailure() || !kTimesAreMeasured) break;
    for (const auto& fault : faults) std::cout << "run " << run + 1 << " missed: " << fault << "\n";
  }
  if (!kTimesAreMeasured) return;
  for (const auto& fault : faults) ADD_FAILURE() << fault;
}

TEST_F(JackLinkTest, BytesThatFormNoMessageAreCountedNotSent) {
  struct Case {
    const char* what;
    Bytes sent;
    Bytes heard;
    uint64_t left_out;
  } cases[] = {
      {"a data byte with no status", {0x3C, 0xC0, 0x05}, {0xC0, 0x05}, 1},
      {"an F7 outside SysEx", {0xF7, 0xC0, 0x06}, {0xC0, 0x06}, 1},
      {"a note cut short", {0x90, 0x3C, 0xC0, 0x07}, {0xC0, 0x07}, 2},
      // A SysEx a status byte breaks off is still carried, without its F7.
      {"a SysEx left open", {0xF0, 0x01, 0x02, 0xC0, 0x08}, {0xF0, 0x01, 0x02, 0xC0, 0x08}, 0},
  };
  for (const auto& c : cases) {
    test::JackPeer peer(1 << 12);
    ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
    std::string error;
    auto link = JackLink::Open({"VuzOror II", "", "peer:in", ""}, error);
    ASSERT_TRUE(link) << error;
    for (uint8_t b : c.sent) link->Send(b);
    AwaitBytesThenQuiet(peer, c.heard.size());
    EXPECT_TRUE(peer.Received() == c.heard) << c.what;
    EXPECT_EQ(link->LeftOutOutgoing(), c.left_out) << c.what;
  }
}

// When the sending stops (the card is reset at a tool's end), nothing stays in the link
// unseen: a SysEx still open leaves as one event without its F7, a message cut short is
// counted as left out.
TEST_F(JackLinkTest, WhatIsOpenWhenTheSendingStopsIsCarriedOrCounted) {
  struct Case {
    const char* what;
    Bytes sent;
    Bytes heard;
    size_t events;
    uint64_t left_out;
  } cases[] = {
      {"a SysEx with no F7", {0xF0, 0x41, 0x10, 0x42}, {0xF0, 0x41, 0x10, 0x42}, 1, 0},
      {"a note cut short", {0xC0, 0x05, 0x90, 0x3C}, {0xC0, 0x05}, 1, 2},
      {"a whole SysEx", {0xF0, 0x01, 0xF7}, {0xF0, 0x01, 0xF7}, 1, 0},
  };
  for (const auto& c : cases) {
    test::JackPeer peer(1 << 12);
    ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
    std::string error;
    auto link = JackLink::Open({"VuzOror II", "", "peer:in", ""}, error);
    ASSERT_TRUE(link) << error;
    for (uint8_t b : c.sent) link->Send(b);
    link->Settle();
    AwaitBytesThenQuiet(peer, c.heard.size());
    EXPECT_TRUE(peer.Received() == c.heard) << c.what;
    EXPECT_EQ(peer.Events().size(), c.events) << c.what;
    EXPECT_EQ(link->Health().left_out, c.left_out) << c.what;
    EXPECT_EQ(link->PendingOut(), 0u) << c.what;
  }
}

// Sends bytes until the peer has heard them all (the link may need a moment to connect).
bool Carries(JackLink& link, test::JackPeer& peer, const Bytes& bytes) {
  for (uint8_t b : bytes) link.Send(b);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  uint8_t buf[64];
  while (peer.ReceivedCount() < bytes.size() && Clock::now() < deadline) {
    link.Receive(buf, sizeof buf);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return peer.Received() == bytes;
}

// Calls Receive (as the card does at every safe point) until the link's health is as asked.
bool AwaitLost(JackLink& link, bool lost) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  uint8_t buf[64];
  while (link.Health().lost != lost && Clock::now() < deadline) {
    link.Receive(buf, sizeof buf);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return link.Health().lost == lost;
}

TEST_F(JackLinkTest, AServerThatStopsAndComesBackIsJoinedAgain) {
  std::string error;
  std::unique_ptr<JackLink> link;
  {
    test::JackPeer peer(1 << 12);
    ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
    link = JackLink::Open({"VuzOror II", "", "", "peer"}, error);
    ASSERT_TRUE(link) << error;
    EXPECT_FALSE(link->Health().lost);
    server_.Stop();
    AwaitServerGone(*link);
  }
  ASSERT_TRUE(AwaitLost(*link, true));
  // What is sent meanwhile is counted, not carried.
  for (uint8_t b : {0x90, 0x3C, 0x40}) link->Send(b);
  EXPECT_EQ(link->Health().left_out, 3u);

  std::string why;
  ASSERT_TRUE(server_.Start(why)) << why;
  test::JackPeer peer(1 << 12);
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  ASSERT_TRUE(AwaitLost(*link, false)) << "the link did not join the server again";
  EXPECT_TRUE(Carries(*link, peer, {0x90, 0x3E, 0x40}));
  // And the other way.
  const Bytes from_peer = {0xC0, 0x09};
  peer.Send(&from_peer);
  Bytes got;
  uint8_t buf[16];
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (got.size() < from_peer.size() && Clock::now() < deadline) {
    got.insert(got.end(), buf, buf + link->Receive(buf, sizeof buf));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(got, from_peer);
}

TEST_F(JackLinkTest, ANamedPortThatGoesAndComesBackIsConnectedAgain) {
  std::string error;
  std::unique_ptr<JackLink> link;
  {
    test::JackPeer peer(1 << 12, "synth");
    ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
    link = JackLink::Open({"VuzOror II", "", "", "synth"}, error);
    ASSERT_TRUE(link) << error;
    EXPECT_TRUE(Carries(*link, peer, {0xC0, 0x01}));
  }
  ASSERT_TRUE(AwaitLost(*link, true)) << "the port's going went unnoticed";
  test::JackPeer peer(1 << 12, "synth");
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  ASSERT_TRUE(AwaitLost(*link, false));
  EXPECT_TRUE(Carries(*link, peer, {0xC0, 0x02}));
}

// The program stopped for 100 ms in the middle of a send (SIGSTOP, as a busy machine or a
// debugger does) makes the server miss it for a few periods: still every byte arrives once,
// whether the link made its connections or a patchbay made them, input first.
TEST(JackLinkXrun, ASendArrivesOnceAcrossXruns) {
  if (test::JackServer::FindJackd().empty()) GTEST_SKIP() << "jackd is not installed";
  struct Case {
    const char* what;
    bool link_connects;
  } const cases[] = {{"the link connects both ways", true},
                     {"a patchbay connects the input first", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::JackServer server(test::JackServer::Mode::kAsynchronous);
    std::string why;
    ASSERT_TRUE(server.Start(why)) << why;
    Bytes stream;
    for (int i = 0; i < 1500; ++i) stream.insert(stream.end(), {0x90, uint8_t(i % 128), 0x40});
    // The program's side runs in a child process, so that it alone can be stopped. It is
    // started before this process has a JACK client of its own.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char ch;
      if (read(go[0], &ch, 1) != 1) _exit(2);
      std::string error;
      auto link = JackLink::Open({"VuzOror II", "", "", c.link_connects ? "peer" : ""}, error);
      if (!link) _exit(3);
      // Time for the patchbay; the link looks at the connections as it sends.
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      auto next = Clock::now();
      for (uint8_t b : stream) {
        next = WaitUntil(next + std::chrono::microseconds(320));
        link->Send(b);
      }
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      while (link->PendingOut() > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      _exit(0);
    }
    test::JackPeer peer(stream.size() * 2);
    ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
    ASSERT_EQ(write(go[1], "g", 1), 1);
    if (!c.link_connects) {
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (!peer.PortExists("VuzOror II:midi_out") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // The ports are there before the client is running; the first connection is retried
      // until it takes.
      while (!peer.Connect(peer.OutName(), "VuzOror II:midi_in") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_TRUE(peer.Connect("VuzOror II:midi_out", peer.InName()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    for (int i = 0; i < 2; ++i) {
      kill(child, SIGSTOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      kill(child, SIGCONT);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(go[0]);
    close(go[1]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_GT(peer.Xruns(), 0) << "the stop made no xrun";
    if (kTimesAreMeasured) {
      EXPECT_EQ(peer.ReceivedCount(), stream.size()) << peer.Xruns() << " xruns";
      EXPECT_TRUE(peer.Received() == stream);
    } else {
      // Under the thread checker the peer in this process is itself late for periods, and an
      // asynchronous server drops what a late client's period held: only the link's part is
      // checked, that nothing came twice or out of order.
      const Bytes got = peer.Received();
      EXPECT_LE(got.size(), stream.size());
      size_t at = 0;
      for (uint8_t b : got) {
        while (at < stream.size() && stream[at] != b) ++at;
        ASSERT_LT(at, stream.size()) << "a byte came twice or out of order";
        ++at;
      }
    }
  }
}

TEST(JackLinkNoServer, OpenSaysThereIsNoServer) {
  setenv("JACK_DEFAULT_SERVER", "vz_test_nobody_here", 1);
  std::string error;
  EXPECT_FALSE(JackLink::Open({}, error));
  EXPECT_EQ(error, "no JACK server is running");
  EXPECT_FALSE(JackServerRunning());
}

}  // namespace
}  // namespace vz::host
