// The real binary on a pseudo-terminal seen through libvterm: the splash in its colours,
// a key, a click or SIGTERM ends it, and the terminal is left as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <string>
#include <utility>
#include <vector>

#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = BinaryRun::kDeadlineMs;
constexpr int kConfigStopExitCode = 4;  // start-up ends on a configuration that does not parse

// The binary in its home folder (drive C:), whose MOX_IME.CFG holds an address that does not
// parse: start-up then ends right after the splash, with the configuration's exit code.
BinaryOptions InHome(std::vector<std::string> args, int rows) {
  BinaryOptions options;
  options.args = std::move(args);
  options.rows = rows;
  options.config = "XYZ\r\n2\r\n";
  return options;
}

// The whole splash has arrived: its lines and the white field down to the last row of the
// 25-row mode the program starts in.
bool SplashShown(const PtyRunner& run) {
  const VtermScreen& screen = run.screen();
  return screen.Row(1).find("MOX_IME.EXE  V1.00") != std::string::npos &&
         screen.Row(9).find("PRESS KEY OR MOUSE BUTTON") != std::string::npos &&
         screen.At(24, 79).glyph == "\u2588";
}

// The terminal is back in its normal mode: line editing, echo and signals as before the
// program, the normal screen, no mouse reports, the cursor shown.
void ExpectTerminalRestored(const PtyRunner& run) {
  const termios& before = run.initial_termios();
  const termios now = run.CurrentTermios();
  EXPECT_TRUE(now.c_lflag & ICANON);
  EXPECT_TRUE(now.c_lflag & ECHO);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ECHOE | ISIG | IEXTEN),
            before.c_lflag & (ICANON | ECHO | ECHOE | ISIG | IEXTEN));
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(now.c_oflag & (OPOST | ONLCR), before.c_oflag & (OPOST | ONLCR));
  for (int mode : {1049, 1047, 47, 1000, 1002, 1003, 1006}) {
    EXPECT_NE(run.LastModeState(mode), std::optional<bool>(true)) << "mode " << mode << " left on";
  }
  EXPECT_NE(run.LastModeState(25), std::optional<bool>(false)) << "cursor left hidden";
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

class Splash : public ::testing::TestWithParam<int> {};

TEST_P(Splash, ShowsInBrightWhiteWithGreenLinesAndAKeyEndsIt) {
  BinaryRun run(InHome({}, GetParam()));
  ASSERT_TRUE(run->WaitFor([&] { return SplashShown(*run); }, kDeadlineMs))
      << run->screen().Screen();

  // The white field: full blocks in bright white; a taller terminal stays blank below it.
  const TermCell field = run->screen().At(24, 40);
  EXPECT_EQ(field.glyph, "\u2588");
  EXPECT_GE(field.fg.r, 0xF0);
  EXPECT_GE(field.fg.g, 0xF0);
  EXPECT_GE(field.fg.b, 0xF0);
  if (GetParam() > 25) {
    EXPECT_EQ(run->screen().Row(GetParam() - 1), std::string(80, ' '));
  }
  // The release lines: yellow on green.
  const TermCell line = run->screen().At(1, 40);
  EXPECT_GT(line.bg.g, 0x80);
  EXPECT_LT(line.bg.r, 0x40);
  EXPECT_LT(line.bg.b, 0x40);
  EXPECT_GT(line.fg.r, 0xC0);
  EXPECT_GT(line.fg.g, 0xC0);
  EXPECT_LT(line.fg.b, 0x80);
  // The mouse driver is there, so the terminal reports the mouse while the program runs.
  EXPECT_EQ(run->LastModeState(1006), std::optional<bool>(true));
  EXPECT_EQ(run->LastModeState(1003), std::optional<bool>(true));

  run->Send("x");
  const auto status = run->WaitExit(kDeadlineMs);
  ASSERT_TRUE(status) << "still running after the key";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == kConfigStopExitCode)
      << Describe(*status);
  ExpectTerminalRestored(*run);
}

INSTANTIATE_TEST_SUITE_P(Rows, Splash, ::testing::Values(25, 50),
                         [](const auto& info) { return std::to_string(info.param) + "Rows"; });

TEST(EndToEnd, AMouseClickEndsTheSplash) {
  BinaryRun run(InHome({}, 25));
  ASSERT_TRUE(run->WaitFor([&] { return SplashShown(*run); }, kDeadlineMs))
      << run->screen().Screen();
  run->Send("\x1b[<0;12;6M\x1b[<0;12;6m");
  const auto status = run->WaitExit(kDeadlineMs);
  ASSERT_TRUE(status) << "still running after the click";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == kConfigStopExitCode)
      << Describe(*status);
  ExpectTerminalRestored(*run);
}

TEST(EndToEnd, UnknownSequencesAreNotKeysAndTheMouseMovesThePointer) {
  BinaryRun run(InHome({}, 25));
  ASSERT_TRUE(run->WaitFor([&] { return SplashShown(*run); }, kDeadlineMs));
  // Focus reports and a device report the program never asked for, then pointer motion:
  // the pointer moves to row 12, column 30, and the splash still waits for a key.
  run->Send("\x1b[I\x1b[O\x1b[?62;c\x1b[<35;30;12M");
  ASSERT_TRUE(run->WaitFor([&] { return run->screen().At(11, 29).glyph != "\u2588"; }, kDeadlineMs))
      << run->screen().Screen();
  EXPECT_FALSE(run->WaitExit(0)) << "an unknown sequence ended the splash like a key";
  run->Send("\r");
  const auto status = run->WaitExit(kDeadlineMs);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == kConfigStopExitCode)
      << Describe(*status);
  ExpectTerminalRestored(*run);
}

TEST(EndToEnd, SigtermLeavesTheTerminalRestored) {
  BinaryRun run(InHome({}, 25));
  ASSERT_TRUE(run->WaitFor([&] { return SplashShown(*run); }, kDeadlineMs))
      << run->screen().Screen();
  ASSERT_EQ(kill(run->pid(), SIGTERM), 0);
  const auto status = run->WaitExit(kDeadlineMs);
  ASSERT_TRUE(status) << "still running after SIGTERM";
  const bool by_signal = WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM;
  const bool clean_exit = WIFEXITED(*status);
  EXPECT_TRUE(by_signal || clean_exit) << Describe(*status);
  ExpectTerminalRestored(*run);
}

// Every signal that ends the program leaves the terminal as it was: settings, screen,
// cursor and mouse reports.
class EndingSignals : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignals, LeaveTheTerminalRestored) {
  BinaryRun run(InHome({}, 25));
  ASSERT_TRUE(run->WaitFor([&] { return SplashShown(*run); }, kDeadlineMs))
      << run->screen().Screen();
  ASSERT_EQ(kill(run->pid(), GetParam()), 0);
  auto status = run->WaitExit(GetParam() == SIGPIPE ? 2000 : kDeadlineMs);
  if (!status && GetParam() == SIGPIPE) {
    // The printing and MIDI libraries ignore SIGPIPE for their sockets, and the program keeps
    // what it found: then the signal changes nothing and a key still ends the splash.
    run->Send("x");
    status = run->WaitExit(kDeadlineMs);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status)) << Describe(*status);
  } else {
    ASSERT_TRUE(status) << "still running after signal " << GetParam();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam()) << Describe(*status);
  }
  ExpectTerminalRestored(*run);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
                                           SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGINT, SIGHUP,
                                           SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The stderr log never goes through a link someone planted: not in the state folder, and
// without one (no HOME, no XDG_STATE_HOME) not at a name in /tmp that anyone could guess.
TEST(EndToEnd, TheStderrLogFollowsNoPlantedLink) {
  TempDir elsewhere;
  elsewhere.Write("victim", "precious");
  const auto victim = elsewhere.path() / "victim";
  const std::string guessable = "/tmp/mox_ime-" + std::to_string(::getuid()) + "-stderr.log";
  const bool planted_in_tmp = !std::filesystem::exists(std::filesystem::symlink_status(guessable));
  if (planted_in_tmp) std::filesystem::create_symlink(victim, guessable);
  TempDir state;
  std::filesystem::create_directories(state.path() / "mox_ime");
  std::filesystem::create_symlink(victim, state.path() / "mox_ime" / "stderr.log");

  for (const bool with_state : {false, true}) {
    SCOPED_TRACE(with_state ? "state folder" : "/tmp");
    BinaryOptions options = InHome({}, 25);
    options.env = {{"HOME", ""}, {"XDG_STATE_HOME", with_state ? state.path().string() : ""}};
    BinaryRun run(options);
    ASSERT_TRUE(run->WaitFor([&] { return SplashShown(*run); }, kDeadlineMs))
        << run->screen().Screen();
    run->Send("x");
    ASSERT_TRUE(run->WaitExit(kDeadlineMs));
    EXPECT_EQ(elsewhere.Read("victim"), "precious");
  }
  if (planted_in_tmp) std::filesystem::remove(guessable);
}

struct ShortRun {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string text;  // what the program writes
};

class ShortRuns : public ::testing::TestWithParam<ShortRun> {};

TEST_P(ShortRuns, PrintAndExitWithoutTakingTheScreen) {
  const ShortRun& c = GetParam();
  BinaryRun run(InHome(c.args, 25));
  const auto status = run->WaitExit(kDeadlineMs);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status)) << Describe(*status);
  EXPECT_EQ(WEXITSTATUS(*status), c.exit_code) << run->output();
  EXPECT_NE(run->output().find(c.text), std::string::npos) << run->output();
  EXPECT_EQ(run->LastModeState(1049), std::nullopt) << "the screen was taken over";
  const termios now = run->CurrentTermios();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), run->initial_termios().c_lflag & (ICANON | ECHO));
}

const ShortRun kShortRuns[] = {
    {"Help", {"--help"}, 0, "Usage: mox_ime"},
    {"Version", {"--version"}, 0, "mox_ime (VuzOror II) "},
    {"UnknownOption", {"--frobnicate"}, 2, "unknown option '--frobnicate'"},
    {"MissingDriveFolder", {"--drive", "D=/no/such/folder"}, 2, "not a folder that exists"},
    {"BadLink", {"--midi", "serial"}, 2, "is not a MIDI link"},
};

INSTANTIATE_TEST_SUITE_P(Options, ShortRuns, ::testing::ValuesIn(kShortRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vz::test
