// The ALSA sequencer link, where the machine has a sequencer: two links wired to each other.
#include "host/midi_alsa.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace vz::host {
namespace {

using Bytes = std::vector<uint8_t>;

// Polls Receive until at least want bytes have come or 30 seconds pass, and returns whatever
// arrived, so a link that stalls fails the comparison after it instead of hanging; an empty read
// sleeps 1 ms rather than spinning.
Bytes ReceiveAll(pc::MidiLink& link, size_t want) {
  Bytes got;
  uint8_t buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
    const size_t n = link.Receive(buf, sizeof buf);
    got.insert(got.end(), buf, buf + n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

// Two real clients: the peer opened under its own name, and a link that connects from the peer's
// port 1 and to its port 0, so bytes sent on either one arrive at the other.
TEST(AlsaSeqLink, BytesAndLongSysExCrossBothWays) {
  if (!AlsaSequencerPresent()) GTEST_SKIP() << "this machine has no ALSA sequencer (/dev/snd/seq)";
  std::string error;
  AlsaLinkOptions peer_options;
  peer_options.client_name = "vz peer";
  auto peer = OpenAlsaSeqLink(peer_options, error);
  ASSERT_TRUE(peer) << error;
  // The peer's ports are 0 (midi_in) and 1 (midi_out).
  AlsaLinkOptions options;
  options.connect_from = "vz peer:1";
  options.connect_to = "vz peer:0";
  auto link = OpenAlsaSeqLink(options, error);
  ASSERT_TRUE(link) << error;
  EXPECT_NE(link->Describe().find(" from vz peer:1 to vz peer:0"), std::string::npos)
      << link->Describe();

  // Running status arrives expanded; a SysEx far beyond the encoder's buffer arrives whole.
  Bytes stream = {0x90, 0x3C, 0x40, 0x3E, 0x40};
  // Running status is expanded on the way: the second note arrives with its 0x90 repeated.
  Bytes expected = {0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40};
  Bytes sysex = {0xF0};
  for (int i = 0; i < 100000; ++i) sysex.push_back(static_cast<uint8_t>(i % 128));
  sysex.push_back(0xF7);
  stream.insert(stream.end(), sysex.begin(), sysex.end());
  expected.insert(expected.end(), sysex.begin(), sysex.end());

  Bytes at_peer;
  // The peer is drained during sending, at the first byte and every 512th after it, so the
  // 100000-byte SysEx does not wait until the end to be read.
  for (size_t i = 0; i < stream.size(); ++i) {
    link->Send(stream[i]);
    uint8_t buf[1024];
    if (i % 512 == 0) at_peer.insert(at_peer.end(), buf, buf + peer->Receive(buf, sizeof buf));
  }
  // Only the bytes not already taken during sending are awaited.
  const Bytes rest = ReceiveAll(*peer, expected.size() - at_peer.size());
  at_peer.insert(at_peer.end(), rest.begin(), rest.end());
  // Comparing with == keeps a failure from printing both vectors of about 100000 bytes; only the
  // two sizes are shown.
  EXPECT_TRUE(at_peer == expected) << at_peer.size() << " of " << expected.size() << " bytes";

  // The other direction, the SysEx alone, from the peer to the link.
  for (uint8_t b : sysex) peer->Send(b);
  EXPECT_TRUE(ReceiveAll(*link, sysex.size()) == sysex);
}

// Calls Receive (as the card does at every safe point) until the health is as asked.
bool AwaitLost(pc::MidiLink& link, bool lost) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  uint8_t buf[64];
  // The result is checked once more after the loop, so running out of time returns false.
  while (link.Health().lost != lost && std::chrono::steady_clock::now() < deadline) {
    link.Receive(buf, sizeof buf);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return link.Health().lost == lost;
}

// The link names the peer's ports by client name; when the peer closes and a new client opens
// under the same name, the link must find it again and carry bytes both ways.
TEST(AlsaSeqLink, ANamedPortThatGoesAndComesBackIsConnectedAgain) {
  if (!AlsaSequencerPresent()) GTEST_SKIP() << "this machine has no ALSA sequencer (/dev/snd/seq)";
  std::string error;
  AlsaLinkOptions peer_options;
  peer_options.client_name = "vz comeback";
  auto peer = OpenAlsaSeqLink(peer_options, error);
  ASSERT_TRUE(peer) << error;
  AlsaLinkOptions options;
  options.connect_from = "vz comeback:1";
  options.connect_to = "vz comeback:0";
  auto link = OpenAlsaSeqLink(options, error);
  ASSERT_TRUE(link) << error;
  EXPECT_FALSE(link->Health().lost);
  // Destroying the peer closes its client, and its ports go with it.
  peer.reset();
  ASSERT_TRUE(AwaitLost(*link, true));
  // The same options, so the same client name, which is all the link has to find it by.
  peer = OpenAlsaSeqLink(peer_options, error);
  ASSERT_TRUE(peer) << error;
  ASSERT_TRUE(AwaitLost(*link, false));
  for (uint8_t b : {0xC0, 0x05}) link->Send(b);
  EXPECT_TRUE(ReceiveAll(*peer, 2) == (Bytes{0xC0, 0x05}));
  for (uint8_t b : {0xC0, 0x06}) peer->Send(b);
  EXPECT_TRUE(ReceiveAll(*link, 2) == (Bytes{0xC0, 0x06}));
}

// The error names the port exactly as it was asked for.
TEST(AlsaSeqLink, UnknownPortFailsClearly) {
  if (!AlsaSequencerPresent()) GTEST_SKIP() << "this machine has no ALSA sequencer (/dev/snd/seq)";
  AlsaLinkOptions options;
  options.connect_to = "no such client:0";
  std::string error;
  EXPECT_FALSE(OpenAlsaSeqLink(options, error));
  EXPECT_EQ(error, "the ALSA sequencer has no port named no such client:0");
}

}  // namespace
}  // namespace vz::host
