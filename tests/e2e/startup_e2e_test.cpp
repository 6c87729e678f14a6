// The real binary's start-up on a pseudo-terminal: the configuration dialog typed through
// the terminal and saved, a configuration that does not parse, and the card under a real
// JACK server (it opens) against no MIDI link (the failure lines).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/jack_server.h"
#include "support/headless.h"
#include "support/pty_runner.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 20'000;  // generous: a loaded machine may start slowly
const std::string kBinary = VZ_BINARY_DIR "/mox_ime";

// The binary with drive C: on a folder of its own, no settings from the caller's environment
// and a private stderr log.
class StartupRun {
 public:
  StartupRun(const TempDir& drive_c, std::vector<std::string> args)
      : runner_(kBinary, WithDrive(drive_c, std::move(args)), 25, 80,
                {{"TERM", "xterm-256color"},
                 {"XDG_STATE_HOME", state_.path().string()},
                 {"HOME", drive_c.path().string()},
                 {"MOX_IME_MIDI", ""},
                 {"MOX_IME_MIDI_IN", ""},
                 {"MOX_IME_MIDI_OUT", ""},
                 {"MOX_IME_PRINTER", ""},
                 {"MOX_IME_NO_SOUND", "1"},
                 {"NO_COLOR", ""}}) {}

  PtyRunner& operator*() { return runner_; }
  PtyRunner* operator->() { return &runner_; }

  // Waits until some row shows text.
  bool WaitForText(const std::string& text) {
    return runner_.WaitFor([&] { return Shows(text); }, kDeadlineMs);
  }
  bool Shows(const std::string& text) const {
    return runner_.screen().Screen().find(text) != std::string::npos;
  }
  // The splash has arrived; a key ends it.
  void PastTheSplash() {
    ASSERT_TRUE(WaitForText("PRESS KEY OR MOUSE BUTTON")) << runner_.screen().Screen();
    runner_.Send("x");
  }
  // Ends the run from where start-up leaves it: Esc (which also leaves the main menu's bar)
  // until the program has gone; its exit code, or -1. Call once the splash has gone, so no
  // flush of the splash takes the key.
  int Quit() {
    for (int i = 0; i < 40; ++i) {
      runner_.Send("\x1b");
      if (const auto status = runner_.WaitExit(500)) {
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
      }
    }
    return -1;
  }
  // Waits for the end of the run: its exit code, or -1.
  int ExitCode() {
    const auto status = runner_.WaitExit(kDeadlineMs);
    if (!status || !WIFEXITED(*status)) return -1;
    return WEXITSTATUS(*status);
  }

 private:
  static std::vector<std::string> WithDrive(const TempDir& drive_c, std::vector<std::string> args) {
    args.insert(args.begin(), {"--drive", "C=" + drive_c.path().string()});
    return args;
  }

  TempDir state_;
  PtyRunner runner_;
};

TEST(StartupEndToEnd, TheDialogSavesWhatWasTypedAndTheNextRunReadsIt) {
  TempDir drive_c;
  {
    StartupRun run(drive_c, {"--midi", "none"});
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

  StartupRun again(drive_c, {"--midi", "none"});
  again.PastTheSplash();
  ASSERT_TRUE(again.WaitForText("MIDI CARD CAN'T BE USED...")) << again->screen().Screen();
  EXPECT_TRUE(again.Shows("ERROR OPENING MIDI... ADDR: 0300 IRQ: 5"));
  EXPECT_EQ(again.Quit(), 0);
  EXPECT_EQ(again->output().find("not found"), std::string::npos) << "the dialog ran again";
}

TEST(StartupEndToEnd, AConfigurationThatDoesNotParseEndsTheRunWithExitCodeZero) {
  TempDir drive_c;
  drive_c.Write("MOX_IME.CFG", "33G\r\n2\r\n");
  StartupRun run(drive_c, {"--midi", "none"});
  run.PastTheSplash();
  EXPECT_EQ(run.ExitCode(), 0);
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
  StartupRun run(drive_c, c.args);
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
  StartupRun run(drive_c, {"--list-midi"});
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_NE(run->output().find("Other links:"), std::string::npos) << run->output();
  EXPECT_EQ(run->LastModeState(1049), std::nullopt) << "the screen was taken over";
}

}  // namespace
}  // namespace vz::test
