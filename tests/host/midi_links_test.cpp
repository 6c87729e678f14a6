// Choosing, combining and listing the host MIDI links.
#include "host/midi_links.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "host/jack_server.h"
#include "host/midi_alsa.h"
#include "support/headless.h"

namespace vz::host {
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = MidiLinkChoice::Kind;

HostSettings Links(const std::string& in, const std::string& out) {
  HostSettings settings;
  settings.midi_in = in;
  settings.midi_out = out;
  return settings;
}

Bytes ReceiveAll(pc::MidiLink& link, size_t want) {
  Bytes got;
  uint8_t buf[512];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
    const size_t n = link.Receive(buf, sizeof buf);
    got.insert(got.end(), buf, buf + n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

TEST(MidiLinkChoice, ReadsEveryForm) {
  struct Case {
    const char* text;
    bool ok;
    Kind kind;
    const char* port;
  } cases[] = {
      {"auto", true, Kind::kAuto, ""},
      {"alsa", true, Kind::kAlsa, ""},
      {"alsa:128:0", true, Kind::kAlsa, "128:0"},
      {"alsa:USB Keys:0", true, Kind::kAlsa, "USB Keys:0"},
      {"jack", true, Kind::kJack, ""},
      {"jack:system:midi_playback_1", true, Kind::kJack, "system:midi_playback_1"},
      {"raw:hw:1,0", true, Kind::kRaw, "hw:1,0"},
      {"raw:/dev/midi1", true, Kind::kRaw, "/dev/midi1"},
      {"loopback", true, Kind::kLoopback, ""},
      {"none", true, Kind::kNone, ""},
      {"raw", false, Kind::kAuto, ""},
      {"raw:", false, Kind::kAuto, ""},
      {"jack:", false, Kind::kAuto, ""},
      {"none:x", false, Kind::kAuto, ""},
      {"JACK", false, Kind::kAuto, ""},
      {"", false, Kind::kAuto, ""},
      {"midi", false, Kind::kAuto, ""},
  };
  for (const auto& c : cases) {
    MidiLinkChoice choice;
    std::string error;
    EXPECT_EQ(ParseMidiLinkChoice(c.text, choice, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(choice.kind, c.kind) << c.text;
      EXPECT_EQ(choice.port, c.port) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

TEST(MidiLinks, LoopbackReturnsWhatWasSentInOrder) {
  std::string error;
  auto link = OpenMidiLink(Links("loopback", "loopback"), error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->Describe(), "loopback");
  EXPECT_FALSE(IsNoneLink(*link));
  for (int i = 0; i < 1000; ++i) link->Send(static_cast<uint8_t>(i));
  uint8_t buf[300];
  Bytes got;
  for (size_t n; (n = link->Receive(buf, sizeof buf)) > 0;) got.insert(got.end(), buf, buf + n);
  ASSERT_EQ(got.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(got[i], static_cast<uint8_t>(i)) << i;
  EXPECT_EQ(link->Receive(buf, 0), 0u);
}

TEST(MidiLinks, NoneSendsNowhereAndReceivesNothing) {
  std::string error;
  auto link = OpenMidiLink(Links("none", "none"), error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->Describe(), "none");
  EXPECT_TRUE(IsNoneLink(*link));
  link->Send(0x90);
  uint8_t byte;
  EXPECT_EQ(link->Receive(&byte, 1), 0u);
}

TEST(MidiLinks, InputAndOutputFromDifferentLinks) {
  test::TempDir dir;
  dir.Write("in.bin", std::string("\x90\x3C\x40\xF0\x01\xF7", 6));
  const std::string in_path = (dir.path() / "in.bin").string();
  const std::string out_path = (dir.path() / "out.bin").string();
  std::string error;
  {
    auto link = OpenMidiLink(Links("raw:" + in_path, "raw:" + out_path), error);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(link->Describe(), "in: raw " + in_path + ", out: raw " + out_path);
    for (uint8_t b : {0xC0, 0x05, 0xF8}) link->Send(b);
    EXPECT_EQ(ReceiveAll(*link, 6), (Bytes{0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7}));
  }
  EXPECT_EQ(dir.Read("out.bin"), std::string("\xC0\x05\xF8", 3));

  // A loopback on one side only carries nothing back.
  auto half = OpenMidiLink(Links("none", "loopback"), error);
  ASSERT_TRUE(half) << error;
  EXPECT_EQ(half->Describe(), "in: none, out: loopback");
  EXPECT_FALSE(IsNoneLink(*half));
  half->Send(0xF8);
  uint8_t byte;
  EXPECT_EQ(half->Receive(&byte, 1), 0u);
}

TEST(MidiLinks, NamedLinkThatFailsSaysWhich) {
  setenv("JACK_DEFAULT_SERVER", "vz_test_nobody_here", 1);
  struct Case {
    std::string in, out;
    std::string error_starts;
  } cases[] = {
      {"jack", "jack", "MIDI link \"jack\": no JACK server is running"},
      {"jack", "none", "MIDI link \"jack\": no JACK server is running"},
      {"none", "jack:system:midi_playback_1", "MIDI link \"jack:system:midi_playback_1\": no JACK"},
      {"raw:/nonexistent/midi", "raw:/nonexistent/midi",
       "MIDI link \"raw:/nonexistent/midi\": cannot open /nonexistent/midi"},
      {"loopback", "raw:/nonexistent/dir/out",
       "MIDI link \"raw:/nonexistent/dir/out\": cannot open"},
      {"midi", "none", "unknown MIDI link \"midi\""},
      {"none", "raw", "raw: needs a device"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(OpenMidiLink(Links(c.in, c.out), error)) << c.in << " " << c.out;
    EXPECT_EQ(error.substr(0, c.error_starts.size()), c.error_starts) << error;
  }
  if (!AlsaSequencerPresent()) {
    std::string error;
    EXPECT_FALSE(OpenMidiLink(Links("alsa", "alsa"), error));
    EXPECT_EQ(error.rfind("MIDI link \"alsa\": no ALSA sequencer", 0), 0u) << error;
  }
}

TEST(MidiLinks, AutoWithNothingToFindIsNone) {
  if (AlsaSequencerPresent()) GTEST_SKIP() << "this machine has an ALSA sequencer";
  setenv("JACK_DEFAULT_SERVER", "vz_test_nobody_here", 1);
  std::string error;
  auto link = OpenMidiLink(Links("auto", "auto"), error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->Describe(), "none (no MIDI system found)");
  EXPECT_TRUE(IsNoneLink(*link));
  std::ostringstream listing;
  ListMidiPorts(listing);
  EXPECT_NE(listing.str().find("(no ALSA sequencer on this machine)"), std::string::npos)
      << listing.str();
  EXPECT_NE(listing.str().find("(no JACK server is running)"), std::string::npos) << listing.str();
}

class MidiLinksWithJack : public testing::Test {
 protected:
  void SetUp() override {
    if (test::JackServer::FindJackd().empty()) GTEST_SKIP() << "jackd is not installed";
    std::string why;
    ASSERT_TRUE(server_.Start(why)) << why;
  }
  test::JackServer server_;
};

TEST_F(MidiLinksWithJack, AutoFindsTheServerAndTheListShowsOurPorts) {
  if (AlsaSequencerPresent()) GTEST_SKIP() << "auto prefers this machine's ALSA sequencer";
  std::string error;
  auto link = OpenMidiLink(Links("auto", "auto"), error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->Describe(), "JACK VuzOror II");
  std::ostringstream listing;
  ListMidiPorts(listing);
  const std::string text = listing.str();
  EXPECT_NE(text.find("JACK MIDI ports (jack:PORT):\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  VuzOror II:midi_out  (source, for --midi-in)\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  VuzOror II:midi_in  (destination, for --midi-out)\n"), std::string::npos)
      << text;
}

TEST_F(MidiLinksWithJack, OneClientNamedForBothWays) {
  std::string error;
  JackLinkOptions synth_options;
  synth_options.client_name = "synth";
  auto synth = JackLink::Open(synth_options, error);
  ASSERT_TRUE(synth) << error;
  auto link = OpenMidiLink(Links("jack:synth", "jack:synth"), error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->Describe(), "JACK VuzOror II from synth:midi_out to synth:midi_in");
  link->Send(0xC1);
  link->Send(0x10);
  EXPECT_EQ(ReceiveAll(*synth, 2), (Bytes{0xC1, 0x10}));
  synth->Send(0xFA);
  EXPECT_EQ(ReceiveAll(*link, 1), (Bytes{0xFA}));
}

TEST_F(MidiLinksWithJack, InFromJackOutToAFile) {
  test::TempDir dir;
  const std::string out_path = (dir.path() / "out.bin").string();
  std::string error;
  // A second link stands in for a synthesizer on the JACK side.
  JackLinkOptions synth_options;
  synth_options.client_name = "synth";
  auto synth = JackLink::Open(synth_options, error);
  ASSERT_TRUE(synth) << error;
  {
    auto link = OpenMidiLink(Links("jack:synth:midi_out", "raw:" + out_path), error);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(link->Describe(), "in: JACK VuzOror II from synth:midi_out, out: raw " + out_path);
    for (uint8_t b : {0xB0, 0x07, 0x64, 0x0A, 0x40}) synth->Send(b);
    EXPECT_EQ(ReceiveAll(*link, 6), (Bytes{0xB0, 0x07, 0x64, 0xB0, 0x0A, 0x40}));
    link->Send(0xFE);
  }
  EXPECT_EQ(dir.Read("out.bin"), "\xFE");
}

}  // namespace
}  // namespace vz::host
