// The Midi Reader of the real binary capturing from a JACK peer that plays steadily for ten
// seconds, at the wire's rate and at twice it: the file holds every byte, in order, none
// doubled, and nothing is reported lost (the link's input holds what the card has not taken
// yet, and the card takes it at its own rate).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/jack_paced_peer.h"
#include "host/jack_server.h"
#include "support/answer_question.h"
#include "support/binary_run.h"
#include "support/capture_text.h"
#include "support/headless.h"
#include "support/pty_runner.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 30'000;
constexpr double kWireBytesPerSecond = 3125.0;
constexpr double kPlaySeconds = 10.0;

class JackCapture : public testing::TestWithParam<double> {};

TEST_P(JackCapture, EveryByteArrivesOnceAndInOrder) {
  const double times_the_wire = GetParam();
  JackServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << why;
  TempDir home;
  home.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  JackPacedPeer peer("pacer", kWireBytesPerSecond * times_the_wire, kPlaySeconds);
  ASSERT_TRUE(peer.ok());

  BinaryOptions options;
  options.args = {"--midi", "jack:pacer", "--no-sound"};
  options.home = &home;
  BinaryRun binary(std::move(options));
  PtyRunner& run = *binary;
  auto shows = [&](const std::string& text) {
    return run.WaitFor([&] { return run.screen().Screen().find(text) != std::string::npos; },
                       kDeadlineMs);
  };
  ASSERT_NO_FATAL_FAILURE(binary.PastTheSplash());
  ASSERT_NO_FATAL_FAILURE(binary.StartCapture("CAP.HEX"));

  peer.Start();
  const auto expected = static_cast<long>(peer.stream().size());
  // At twice the wire's rate the card needs twice the playing time to take it all.
  const int take_ms = static_cast<int>(kPlaySeconds * 1000 * times_the_wire) + kDeadlineMs;
  ASSERT_TRUE(run.WaitFor([&] { return ShownTotal(run.screen().Row(0)) >= expected; }, take_ms))
      << "received " << ShownTotal(run.screen().Row(0)) << " of " << expected << "\n"
      << run.screen().Screen();
  ASSERT_TRUE(peer.Done());
  // Nothing more comes after the last byte, and nothing was lost on the way.
  run.WaitFor([] { return false; }, 500);
  EXPECT_EQ(ShownTotal(run.screen().Row(0)), expected);
  EXPECT_EQ(run.screen().Screen().find("lost"), std::string::npos) << run.screen().Screen();

  run.Send(" ");
  ASSERT_TRUE(shows("Scan through HEX file")) << run.screen().Screen();
  ASSERT_TRUE(AnswerQuestion(run, "Scan through HEX file", "n", " HOT KEYS ", kDeadlineMs))
      << run.screen().Screen();
  const std::string file = home.Read("CAP.HEX");
  ASSERT_EQ(file.size(), HexText(peer.stream()).size());
  EXPECT_TRUE(file == HexText(peer.stream())) << "the captured bytes differ from those played";
  for (int i = 0; i < 40; ++i) {
    run.Send("\x1b");
    if (run.WaitExit(500)) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, JackCapture, testing::Values(1.0, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                           return info.param == 1.0 ? std::string("AtTheWireRate")
                                                    : std::string("AtTwiceTheWireRate");
                         });

}  // namespace
}  // namespace vz::test
