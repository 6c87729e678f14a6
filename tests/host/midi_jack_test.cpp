// The JACK link end to end against a private jackd and a peer client on the other end.
#include "host/midi_jack.h"

#include <gtest/gtest.h>

#include <chrono>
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
  EXPECT_LE(peer.LargestMessage(), 4096u);
}

TEST_F(JackLinkTest, ServerStoppedMidRunLeavesTheLinkHarmless) {
  test::JackPeer peer(1 << 16);
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  std::string error;
  auto link = JackLink::Open({"VuzOror II", "peer:out", "peer:in", ""}, error);
  ASSERT_TRUE(link) << error;
  const Bytes sysex = SysEx(100000, 3);
  for (uint8_t b : sysex) link->Send(b);

  server_.Stop();
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!link->ServerGone() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(link->ServerGone());

  for (uint8_t b : sysex) link->Send(b);
  uint8_t buf[256];
  size_t after = 0;
  for (int i = 0; i < 10; ++i) after += link->Receive(buf, sizeof buf);
  EXPECT_EQ(after, 0u);
  EXPECT_EQ(link->Describe(), "JACK VuzOror II from peer:out to peer:in");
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
