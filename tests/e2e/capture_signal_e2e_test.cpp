// The real binary capturing MIDI from a FIFO into a HEX file on a pseudo-terminal, stopped by
// a signal in the middle of the capture: the file holds every byte the screen had counted,
// each item whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/binary_run.h"
#include "support/capture_text.h"
#include "support/headless.h"
#include "support/pty_runner.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 20'000;

class CaptureSignal : public testing::TestWithParam<int> {};

TEST_P(CaptureSignal, TheFileHoldsEveryByteTheScreenCounted) {
  const int signal = GetParam();
  TempDir home;
  home.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  const std::string fifo = (home.path() / "midi.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The test holds the FIFO open both ways, so the program never sees its writer go.
  const int feed = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(feed, 0);

  BinaryOptions options;
  options.args = {"--midi-in", "raw:" + fifo, "--midi-out", "none", "--no-sound"};
  options.home = &home;
  BinaryRun binary(std::move(options));
  PtyRunner& run = *binary;
  ASSERT_NO_FATAL_FAILURE(binary.PastTheSplash());
  ASSERT_NO_FATAL_FAILURE(binary.StartCapture("CAP.HEX"));

  // Three seconds of bytes at the wire's rate, stopped a little way in.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 9000; ++i) bytes.push_back(static_cast<uint8_t>(0x10 + i % 0x60));
  ASSERT_EQ(write(feed, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_TRUE(run.WaitFor([&] { return ShownTotal(run.screen().Row(0)) >= 200; }, kDeadlineMs))
      << run.screen().Screen();
  const long counted = ShownTotal(run.screen().Row(0));
  kill(run.pid(), signal);
  const auto status = run.WaitExit(kDeadlineMs);
  close(feed);
  ASSERT_TRUE(status) << "still running after signal " << signal;

  const std::string file = home.Read("CAP.HEX");
  size_t items = 0;
  for (char c : file) items += c == ' ' ? 1 : 0;
  EXPECT_GE(static_cast<long>(items), counted) << "signal " << signal;
  EXPECT_LT(items, bytes.size()) << "the capture was not stopped part way";
  // Whole items, in order, nothing doubled.
  EXPECT_EQ(file, HexText({bytes.begin(), bytes.begin() + static_cast<long>(items)}))
      << "signal " << signal;
}

INSTANTIATE_TEST_SUITE_P(Signals, CaptureSignal,
                         testing::Values(SIGTERM, SIGINT, SIGQUIT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           switch (info.param) {
                             case SIGTERM: return std::string("Term");
                             case SIGINT: return std::string("Int");
                             case SIGQUIT: return std::string("Quit");
                             default: return std::string("Hup");
                           }
                         });

}  // namespace
}  // namespace vz::test
