// The batch commands run as a user runs them: the real binary with its exit status, stdout
// and stderr, on files in a folder of its own, against the loopback link and against a
// separate JACK client under a private JACK server (stopped by its process id).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/jack_peer.h"
#include "host/jack_server.h"
#include "support/headless.h"

namespace vz::test {
namespace {

const std::string kBinary = VZ_BINARY_DIR "/mox_ime";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One run of the binary, started at once; Wait gives its exit status.
class BatchRun {
 public:
  BatchRun(const TempDir& dir, const std::vector<std::string>& args) : dir_(dir) {
    out_ = dir.path() / "stdout.txt";
    err_ = dir.path() / "stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      for (const char* name : {"MOX_IME_MIDI", "MOX_IME_MIDI_IN", "MOX_IME_MIDI_OUT"}) {
        unsetenv(name);
      }
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(kBinary.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kBinary.c_str(), argv.data());
      _exit(127);
    }
  }
  ~BatchRun() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status (128 + signal for a killed run), or -1 after timeout_s.
  int Wait(int timeout_s = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Signal(int number) { kill(pid_, number); }
  std::string out() const { return ReadFile(out_); }
  std::string err() const { return ReadFile(err_); }

 private:
  const TempDir& dir_;
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  bool done_ = false;
};

int RunMox(const TempDir& dir, const std::vector<std::string>& args, std::string* err = nullptr,
           std::string* out = nullptr) {
  BatchRun run(dir, args);
  const int status = run.Wait();
  if (err) *err = run.err();
  if (out) *out = run.out();
  return status;
}

TEST(BatchE2E, HelpForEachCommandAndBadCommandLines) {
  TempDir dir;
  for (const char* command : {"send", "capture", "sysex", "compare", "convert"}) {
    std::string out;
    EXPECT_EQ(RunMox(dir, {command, "--help"}, nullptr, &out), 0) << command;
    EXPECT_NE(out.find(std::string("Usage: mox_ime ") + command), std::string::npos) << out;
    EXPECT_NE(out.find("Exit status"), std::string::npos) << command;
  }
  std::string err;
  EXPECT_EQ(RunMox(dir, {"send"}, &err), 2);
  EXPECT_NE(err.find("mox_ime send: needs one argument"), std::string::npos) << err;
  EXPECT_EQ(RunMox(dir, {"send", "a.hex", "--bogus"}, &err), 2);
  EXPECT_NE(err.find("unknown option '--bogus'"), std::string::npos) << err;
  EXPECT_EQ(RunMox(dir, {"send", "a.hex", "--byte-delay", "x"}, &err), 2);
  EXPECT_EQ(RunMox(dir, {"capture", "a.hex", "--midi", "carrier-pigeon"}, &err), 2);
  EXPECT_NE(err.find("is not a MIDI link"), std::string::npos) << err;
  EXPECT_EQ(RunMox(dir, {"sysex", "F0 41 F7", "--idle", "1"}, &err), 2);
  std::string help;
  EXPECT_EQ(RunMox(dir, {"--help"}, nullptr, &help), 0);
  EXPECT_NE(help.find("mox_ime send FILE"), std::string::npos);
}

TEST(BatchE2E, CompareExitsZeroOneOrTwo) {
  TempDir dir;
  dir.Write("a.hex", "F0 41 10 F7 \r\n");
  dir.Write("same.hex", "f0 41\r\n10 f7");
  dir.Write("b.hex", "F0 42 10 F7 \r\n");
  dir.Write("long.hex", "F0 41 10 F7 00 \r\n");
  std::string out;
  EXPECT_EQ(RunMox(dir, {"compare", "a.hex", "same.hex"}, nullptr, &out), 0);
  EXPECT_NE(out.find("Total errors = 0"), std::string::npos) << out;
  EXPECT_EQ(RunMox(dir, {"compare", "a.hex", "b.hex"}, nullptr, &out), 1);
  EXPECT_NE(out.find("a.hex 41h    b.hex 42h  Error at location: 1"), std::string::npos) << out;
  EXPECT_NE(out.find("Total bytes compared = 4"), std::string::npos) << out;
  EXPECT_EQ(RunMox(dir, {"compare", "a.hex", "long.hex"}, nullptr, &out), 1);
  EXPECT_NE(out.find("long.hex has 1 more byte(s)"), std::string::npos) << out;
  std::string err;
  EXPECT_EQ(RunMox(dir, {"compare", "a.hex", "missing.hex"}, &err), 2);
  EXPECT_NE(err.find("missing.hex: cannot be opened"), std::string::npos) << err;
}

TEST(BatchE2E, ConvertBothWaysAndRefusesWhatASyxCannotHold) {
  TempDir dir;
  dir.Write("a.hex", "F0 41 10 42 F7\r\nF0 7E F7\r\n");
  EXPECT_EQ(RunMox(dir, {"convert", "a.hex", "a.syx"}), 0);
  EXPECT_EQ(dir.Read("a.syx"), std::string("\xF0\x41\x10\x42\xF7\xF0\x7E\xF7"));
  EXPECT_EQ(RunMox(dir, {"convert", "a.syx", "back.hex"}), 0);
  EXPECT_EQ(dir.Read("back.hex"), "F0 41 10 42 F7 \r\nF0 7E F7 \r\n");

  // Garbage items and a note outside any SysEx: listed, nothing written, status 1.
  dir.Write("bad.hex", "F0 41 GG F7 90 40 7F\r\n");
  std::string err;
  EXPECT_EQ(RunMox(dir, {"convert", "bad.hex", "bad.syx"}, &err), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.syx"));
  EXPECT_NE(err.find("1 item(s) that are not hexadecimal bytes"), std::string::npos) << err;
  EXPECT_NE(err.find("3 stray byte(s)"), std::string::npos) << err;
  EXPECT_NE(err.find("nothing written"), std::string::npos) << err;
  EXPECT_EQ(RunMox(dir, {"convert", "bad.hex", "bad.syx", "--skip-bad"}, &err), 0);
  EXPECT_EQ(dir.Read("bad.syx"), std::string("\xF0\x41\xF7"));
  EXPECT_NE(err.find("4 byte(s) skipped"), std::string::npos) << err;
  // An existing output is replaced only by a complete one.
  dir.Write("keep.syx", "old");
  EXPECT_EQ(RunMox(dir, {"convert", "bad.hex", "keep.syx"}), 1);
  EXPECT_EQ(dir.Read("keep.syx"), "old");
}

TEST(BatchE2E, LoopbackSendSysExCatchAndCapture) {
  TempDir dir;
  dir.Write("dump.hex", "F0 41 10 F7\r\n");
  std::string err;
  EXPECT_EQ(RunMox(dir, {"send", "dump.hex", "--midi", "loopback", "--f7-delay", "5"}, &err), 0)
      << err;
  EXPECT_NE(err.find("sent 4 bytes from dump.hex"), std::string::npos) << err;

  dir.Write("bad.hex", "F0 41 XY F7\r\n");
  EXPECT_EQ(RunMox(dir, {"send", "bad.hex", "--midi", "loopback"}, &err), 1);
  EXPECT_NE(err.find("item 3 'XY'"), std::string::npos) << err;
  EXPECT_NE(err.find("nothing sent"), std::string::npos) << err;

  // A file that leans on another file's running status: its orphan data bytes are named.
  dir.Write("tail.hex", "3C 40 90 3E 40\r\n");
  EXPECT_EQ(RunMox(dir, {"send", "tail.hex", "--midi", "loopback"}, &err), 1);
  EXPECT_NE(err.find("2 data byte(s) with no status byte"), std::string::npos) << err;
  EXPECT_EQ(RunMox(dir, {"send", "tail.hex", "--midi", "loopback", "--skip-bad"}, &err), 0);
  EXPECT_NE(err.find("sent 3 bytes"), std::string::npos) << err;

  // The loopback brings the message itself back: the catch has it, whole.
  EXPECT_EQ(RunMox(dir,
                   {"sysex", "F0 7E 7F 06 01 F7", "--catch", "answer.hex", "--midi", "loopback",
                    "--idle", "0.5"},
                   &err),
            0)
      << err;
  EXPECT_EQ(dir.Read("answer.hex"), "F0 7E 7F 06 01 F7 \r\n");
  EXPECT_EQ(RunMox(dir, {"sysex", "F0 41 F7 F7", "--midi", "loopback"}, &err), 2);

  // Nothing arrives: an idle capture writes an empty file and ends well.
  EXPECT_EQ(RunMox(dir, {"capture", "quiet.syx", "--midi", "loopback", "--idle", "0.3"}, &err), 0)
      << err;
  EXPECT_EQ(dir.Read("quiet.syx"), "");
}

TEST(BatchE2E, CaptureEndsOnASignalWithItsFileComplete) {
  TempDir dir;
  BatchRun run(dir, {"capture", "sig.hex", "--midi", "loopback", "--quiet"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "sig.hex")) << run.err();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sig.hex.part"));
}

class BatchJackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << why;
  }
  JackServer server;
};

TEST_F(BatchJackTest, SendAndSysExCatchAgainstAPeer) {
  JackPeer peer(1 << 16, "peer");
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  TempDir dir;
  dir.Write("dump.syx", std::string("\xF0\x41\x10\x42\x12\xF7\xF0\x43\x00\xF7", 10));
  std::string err;
  EXPECT_EQ(RunMox(dir, {"send", "dump.syx", "--midi", "jack:peer"}, &err), 0) << err;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (peer.ReceivedCount() < 10 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(peer.Received(), (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7, 0xF0, 0x43, 0x00, 0xF7}));

  // The peer answers once it has the request; the catch has the answer in its file.
  const Bytes answer = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  BatchRun catching(dir, {"sysex", "F0 41 10 42 11 40 00 7F 00 01 41 F7", "--catch", "reply.syx",
                          "--midi", "jack:peer", "--idle", "2", "--quiet"});
  const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (peer.ReceivedCount() < 22 && std::chrono::steady_clock::now() < asked) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(peer.ReceivedCount(), 22u);
  peer.Send(&answer);
  EXPECT_EQ(catching.Wait(), 0) << catching.err();
  EXPECT_EQ(dir.Read("reply.syx"), std::string(answer.begin(), answer.end()));
}

// A server that stops under a capture: the capture ends, the bytes before it are kept, and
// the loss is named on stderr with a non-zero exit status.
TEST_F(BatchJackTest, ALinkLostUnderACaptureIsReported) {
  TempDir dir;
  BatchRun run(dir, {"capture", "lost.hex", "--midi", "jack", "--idle", "20", "--quiet"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  server.Stop();
  EXPECT_EQ(run.Wait(15), 1) << run.err();
  EXPECT_NE(run.err().find("MIDI link was lost"), std::string::npos) << run.err();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "lost.hex")) << run.err();
}

}  // namespace
}  // namespace vz::test
