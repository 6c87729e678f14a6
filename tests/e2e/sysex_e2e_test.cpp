// The full-screen SysEx tool of the real binary on a pseudo-terminal, its card wired to a
// separate JACK client under a private JACK server: SysEx Only sends the edited ten bytes and
// the peer checks them; SysEx & Catch (F4) records the peer's answer into a file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/jack_peer.h"
#include "host/jack_server.h"
#include "support/answer_question.h"
#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 30'000;
constexpr const char* kF4 = "\x1bOS";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kDown = "\x1b[B";

class SysExE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << why;
  }
  // The program in a home folder of its own, its card at 330h on the JACK link.
  static BinaryOptions Options() {
    BinaryOptions options;
    options.args = {"--midi", "jack:peer", "--no-sound"};
    options.config = "0330\r\n2\r\n";
    return options;
  }
  static void ToMenu(BinaryRun& run) {
    ASSERT_TRUE(run->WaitFor([&] { return run.Shows("PRESS KEY OR MOUSE BUTTON"); }, kDeadlineMs))
        << run->screen().Screen();
    run->Send("x");
    ASSERT_TRUE(run->WaitFor([&] { return run.Shows(" HOT KEYS ") && run.Shows("ADDR=0330h"); },
                             kDeadlineMs))
        << run->screen().Screen();
  }
  static void Quit(BinaryRun& run) {
    EXPECT_EQ(run.Quit(), 0) << "the program did not quit, or quit with a failure";
  }
  static bool WaitPeer(const JackPeer& peer, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (peer.ReceivedCount() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return peer.ReceivedCount() >= count;
  }

  JackServer server;
};

TEST_F(SysExE2E, SysExOnlySendsTheEditedBytesToThePeer) {
  JackPeer peer(1024, "peer");
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  BinaryRun run(Options());
  ToMenu(run);
  // S on the bar opens SysEx; S S goes to SysEx Only; Enter chooses it.
  run->Send("s");
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows("SysEx Only"); }, kDeadlineMs));
  run->Send("ss\r");
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows("Create Ten Byte System Exclusive"); },
                           kDeadlineMs))
      << run->screen().Screen();
  // Byte 2 up by one, byte 3 down by eight, send.
  run->Send("+");
  run->Send(kDown);
  run->Send("\x1b[6~");  // PgDn
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows("F0 07 FD 30 00 00 00 00 00 F7"); },
                           kDeadlineMs))
      << run->screen().Screen();
  run->Send(kRight);
  ASSERT_TRUE(WaitPeer(peer, 10));
  EXPECT_EQ(peer.Received(), (Bytes{0xF0, 0x07, 0xFD, 0x30, 0, 0, 0, 0, 0, 0xF7}));
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows(" HOT KEYS "); }, kDeadlineMs));
  Quit(run);
}

TEST_F(SysExE2E, SysExAndCatchRecordsThePeersAnswer) {
  JackPeer peer(1024, "peer");
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  BinaryRun run(Options());
  ToMenu(run);
  run->Send(kF4);
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows("Create Ten Byte System Exclusive"); },
                           kDeadlineMs))
      << run->screen().Screen();
  run->Send(kRight);
  // CurrentFile starts as C:\, which names no file: any key asks for another name.
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows("File Path or Name Error"); }, kDeadlineMs))
      << run->screen().Screen();
  run->Send("x");
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows("File:"); }, kDeadlineMs));
  run->Send("C:\\REPLY.HEX\r");
  ASSERT_TRUE(WaitPeer(peer, 10)) << run->screen().Screen();
  EXPECT_EQ(peer.Received(), (Bytes{0xF0, 0x06, 0x05, 0x30, 0, 0, 0, 0, 0, 0xF7}));
  const Bytes answer = {0xF0, 0x06, 0x05, 0x12, 0x34, 0x56, 0x78, 0xF7};
  peer.Send(&answer);
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows("Total bytes received =               8"); },
                           kDeadlineMs))
      << run->screen().Screen();
  run->Send(" ");
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows("Scan through HEX file C:\\REPLY.HEX"); },
                           kDeadlineMs))
      << run->screen().Screen();
  ASSERT_TRUE(AnswerQuestion(*run, "Scan through HEX file", "n", " HOT KEYS ", kDeadlineMs))
      << run->screen().Screen();
  EXPECT_EQ(run.home().Read("REPLY.HEX"), "F0 06 05 12 34 56 78 F7 \r\n");
  Quit(run);
}

}  // namespace
}  // namespace vz::test
