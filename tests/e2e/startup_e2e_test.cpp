// The real binary's start-up on a pseudo-terminal: the configuration dialog typed through
// the terminal and saved, a configuration that does not parse, and the card under a real
// JACK server (it opens) against no MIDI link (the failure lines).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/jack_server.h"
#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = BinaryRun::kDeadlineMs;

// The binary with drive C: on a folder the test keeps, given with --drive, started in this
// process's folder.
BinaryOptions OnDrive(const TempDir& drive_c, std::vector<std::string> args) {
  BinaryOptions options;
  options.args = std::move(args);
  options.home = &drive_c;
  options.drive_option = true;
  options.start_in_home = false;
  options.env = {{"MOX_IME_NO_SOUND", "1"}};
  return options;
}

TEST(StartupEndToEnd, TheDialogSavesWhatWasTypedAndTheNextRunReadsIt) {
  TempDir drive_c;
  {
    BinaryRun run(OnDrive(drive_c, {"--midi", "none"}));
    run.PastTheSplash();
    ASSERT_TRUE(run.WaitForText("MIDI card configuration file C:\\MOX_IME.CFG not found !"))
        << run->screen().Screen();
    ASSERT_TRUE(run.Shows(" Press any key ")) << run->screen().Screen();
    run->Send(" ");
    ASSERT_TRUE(run.WaitForText("Enter Midi Card Address: 0330")) << run->screen().Screen();
    EXPECT_TRUE(run.Shows("DON'T EXPERIMENT !"));
    run->Send("300\r");
    ASSERT_TRUE(run.WaitForText("Enter Midi Card IRQ: 2")) << run->screen().Screen();
    run->Send("5\r");
    ASSERT_TRUE(run.WaitForText("Save C:\\MOX_IME.CFG  (Y/N)?")) << run->screen().Screen();
    run->Send("y");
    // No card behind --midi none: the failure lines, then a key ends the run.
    ASSERT_TRUE(run.WaitForText("MIDI CARD CAN'T BE USED...")) << run->screen().Screen();
    EXPECT_TRUE(run.Shows("ERROR OPENING MIDI... ADDR: 0300 IRQ: 5")) << run->screen().Screen();
    EXPECT_EQ(run.Quit(), 0);
  }
  EXPECT_EQ(drive_c.Read("MOX_IME.CFG"), "300\r\n5\r\n");

  BinaryRun again(OnDrive(drive_c, {"--midi", "none"}));
  again.PastTheSplash();
  ASSERT_TRUE(again.WaitForText("MIDI CARD CAN'T BE USED...")) << again->screen().Screen();
  EXPECT_TRUE(again.Shows("ERROR OPENING MIDI... ADDR: 0300 IRQ: 5"));
  EXPECT_EQ(again.Quit(), 0);
  EXPECT_EQ(again->output().find("not found"), std::string::npos) << "the dialog ran again";
}

// A stop is a failure: it is not reported as success.
TEST(StartupEndToEnd, AConfigurationThatDoesNotParseEndsTheRunWithExitCodeFour) {
  TempDir drive_c;
  drive_c.Write("MOX_IME.CFG", "33G\r\n2\r\n");
  BinaryRun run(OnDrive(drive_c, {"--midi", "none"}));
  run.PastTheSplash();
  EXPECT_EQ(run.ExitCode(), 4);
  EXPECT_EQ(run->output().find("Checking/Opening"), std::string::npos);
  // On the restored terminal, a line that says why.
  EXPECT_NE(run->output().find("C:\\MOX_IME.CFG: the MIDI card address \"33G\""), std::string::npos)
      << run->output();
}

// With a card or without one: the run is ended after start-up, and everything the program
// presented is in its output, the failure lines (presented during their pause) included.
struct CardCase {
  const char* name;
  std::vector<std::string> args;
  bool jack_server;
  bool card_opens;
  std::string note;  // the line under the failure lines
};

class CardCases : public ::testing::TestWithParam<CardCase> {};

TEST_P(CardCases, OpenOrShowTheFailureLines) {
  const CardCase& c = GetParam();
  JackServer server;
  if (c.jack_server) {
    if (JackServer::FindJackd().empty()) GTEST_SKIP() << "jackd is not installed";
    std::string why;
    ASSERT_TRUE(server.Start(why)) << why;
  } else {
    setenv("JACK_DEFAULT_SERVER", "vz_test_no_such_server", 1);
  }
  struct Unset {
    ~Unset() { unsetenv("JACK_DEFAULT_SERVER"); }
  } unset_after;
  TempDir drive_c;
  drive_c.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  BinaryRun run(OnDrive(drive_c, c.args));
  run.PastTheSplash();
  ASSERT_TRUE(run->WaitFor([&] { return !run.Shows("PRESS KEY OR MOUSE BUTTON"); }, kDeadlineMs))
      << run->screen().Screen();
  if (!c.card_opens) {
    ASSERT_TRUE(run.WaitForText("MIDI CARD CAN'T BE USED...")) << run->screen().Screen();
  }
  EXPECT_EQ(run.Quit(), 0) << run->output();
  const std::string& out = run->output();
  const bool failed = out.find("ERROR OPENING MIDI... ADDR: 0330 IRQ: 2") != std::string::npos;
  EXPECT_EQ(failed, !c.card_opens) << out;
  EXPECT_EQ(out.find("MIDI CARD CAN'T BE USED...") != std::string::npos, !c.card_opens) << out;
  if (!c.card_opens) {
    EXPECT_NE(out.find("Checking/Opening MIDI card . . ."), std::string::npos) << out;
  }
  if (!c.note.empty()) {
    EXPECT_NE(out.find(c.note), std::string::npos) << out;
  }
}

const CardCase kCardCases[] = {
    {"JackOpensTheCard", {"--midi", "jack"}, true, true, ""},
    {"NoneLeavesNoCard", {"--midi", "none"}, false, false, "(MIDI link: none)"},
    {"JackWithoutAServer", {"--midi", "jack"}, false, false, "(MIDI link \"jack\""},
    {"LoopbackOpensTheCard", {"--midi", "loopback"}, false, true, ""},
    {"CardJumperedElsewhere", {"--midi", "loopback", "--card-address", "300"}, false, false, ""},
    {"CardOnAnIrqAboveSeven",
     {"--midi", "loopback", "--card-irq", "9"},
     false,
     false,
     "(MIDI card IRQ 9 is not 0 to 7)"},
};

INSTANTIATE_TEST_SUITE_P(Links, CardCases, ::testing::ValuesIn(kCardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartupEndToEnd, ListMidiPrintsThePortsWithoutTakingTheScreen) {
  TempDir drive_c;
  BinaryRun run(OnDrive(drive_c, {"--list-midi"}));
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_NE(run->output().find("Other links:"), std::string::npos) << run->output();
  EXPECT_EQ(run->LastModeState(1049), std::nullopt) << "the screen was taken over";
}

}  // namespace
}  // namespace vz::test
