// The full-screen SysEx tool of the real binary on a pseudo-terminal, its card wired to a
// separate JACK client under a private JACK server: SysEx Only sends the edited ten bytes and
// the peer checks them; SysEx & Catch (F4) records the peer's answer into a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/jack_peer.h"
#include "host/jack_server.h"
#include "support/answer_question.h"
#include "support/headless.h"
#include "support/pty_runner.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 30'000;
const std::string kBinary = VZ_BINARY_DIR "/mox_ime";
constexpr const char* kF4 = "\x1bOS";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kDown = "\x1b[B";

class SysExE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << why;
    home.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  }
  std::unique_ptr<PtyRunner> Start() {
    return std::make_unique<PtyRunner>(
        kBinary, std::vector<std::string>{"--midi", "jack:peer", "--no-sound"}, 25, 80,
        std::map<std::string, std::string>{{"TERM", "xterm-256color"},
                                           {"XDG_STATE_HOME", state.path().string()},
                                           {"HOME", home.path().string()},
                                           {"MOX_IME_MIDI", ""},
                                           {"MOX_IME_MIDI_IN", ""},
                                           {"MOX_IME_MIDI_OUT", ""},
                                           {"MOX_IME_PRINTER", ""},
                                           {"NO_COLOR", ""}},
        home.path().string());
  }
  static bool Shows(const PtyRunner& run, const std::string& text) {
    return run.screen().Screen().find(text) != std::string::npos;
  }
  static void ToMenu(PtyRunner& run) {
    ASSERT_TRUE(run.WaitFor([&] { return Shows(run, "PRESS KEY OR MOUSE BUTTON"); }, kDeadlineMs))
        << run.screen().Screen();
    run.Send("x");
    ASSERT_TRUE(run.WaitFor([&] { return Shows(run, " HOT KEYS ") && Shows(run, "ADDR=0330h"); },
                            kDeadlineMs))
        << run.screen().Screen();
  }
  static void Quit(PtyRunner& run) {
    for (int i = 0; i < 40; ++i) {
      run.Send("\x1b");
      if (const auto status = run.WaitExit(500)) {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        return;
      }
    }
    ADD_FAILURE() << "the program did not quit";
  }
  static bool WaitPeer(const JackPeer& peer, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (peer.ReceivedCount() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return peer.ReceivedCount() >= count;
  }

  JackServer server;
  TempDir home, state;
};

TEST_F(SysExE2E, SysExOnlySendsTheEditedBytesToThePeer) {
  JackPeer peer(1024, "peer");
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  auto run = Start();
  ToMenu(*run);
  // S on the bar opens SysEx; S S goes to SysEx Only; Enter chooses it.
  run->Send("s");
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, "SysEx Only"); }, kDeadlineMs));
  run->Send("ss\r");
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, "Create Ten Byte System Exclusive"); },
                           kDeadlineMs))
      << run->screen().Screen();
  // Byte 2 up by one, byte 3 down by eight, send.
  run->Send("+");
  run->Send(kDown);
  run->Send("\x1b[6~");  // PgDn
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, "F0 07 FD 30 00 00 00 00 00 F7"); },
                           kDeadlineMs))
      << run->screen().Screen();
  run->Send(kRight);
  ASSERT_TRUE(WaitPeer(peer, 10));
  EXPECT_EQ(peer.Received(), (Bytes{0xF0, 0x07, 0xFD, 0x30, 0, 0, 0, 0, 0, 0xF7}));
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, " HOT KEYS "); }, kDeadlineMs));
  Quit(*run);
}

TEST_F(SysExE2E, SysExAndCatchRecordsThePeersAnswer) {
  JackPeer peer(1024, "peer");
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  auto run = Start();
  ToMenu(*run);
  run->Send(kF4);
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, "Create Ten Byte System Exclusive"); },
                           kDeadlineMs))
      << run->screen().Screen();
  run->Send(kRight);
  // CurrentFile starts as C:\, which names no file: any key asks for another name.
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, "File Path or Name Error"); }, kDeadlineMs))
      << run->screen().Screen();
  run->Send("x");
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, "File:"); }, kDeadlineMs));
  run->Send("C:\\REPLY.HEX\r");
  ASSERT_TRUE(WaitPeer(peer, 10)) << run->screen().Screen();
  EXPECT_EQ(peer.Received(), (Bytes{0xF0, 0x06, 0x05, 0x30, 0, 0, 0, 0, 0, 0xF7}));
  const Bytes answer = {0xF0, 0x06, 0x05, 0x12, 0x34, 0x56, 0x78, 0xF7};
  peer.Send(&answer);
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, "Total bytes received =               8"); },
                           kDeadlineMs))
      << run->screen().Screen();
  run->Send(" ");
  ASSERT_TRUE(run->WaitFor([&] { return Shows(*run, "Scan through HEX file C:\\REPLY.HEX"); },
                           kDeadlineMs))
      << run->screen().Screen();
  ASSERT_TRUE(AnswerQuestion(*run, "Scan through HEX file", "n", " HOT KEYS ", kDeadlineMs))
      << run->screen().Screen();
  EXPECT_EQ(home.Read("REPLY.HEX"), "F0 06 05 12 34 56 78 F7 \r\n");
  Quit(*run);
}

}  // namespace
}  // namespace vz::test
