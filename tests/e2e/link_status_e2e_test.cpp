// The real binary on a raw MIDI device that goes away and comes back while the menu waits: a
// pty whose other end hangs up, then a new pty at the same name. The status panel follows
// both, without a key pressed and without a restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/headless.h"
#include "support/pty_runner.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 20'000;
const std::string kBinary = VZ_BINARY_DIR "/mox_ime";

bool Has(const PtyRunner& run, int row0, const std::string& text) {
  return run.screen().Row(row0).find(text) != std::string::npos;
}

// A pty whose slave stands at name; the master stays with the test.
int PtyAt(const std::filesystem::path& name) {
  int master = -1, slave = -1;
  char slave_name[256];
  if (openpty(&master, &slave, slave_name, nullptr, nullptr) != 0) return -1;
  close(slave);
  // The program must not inherit the master: the line hangs up only when no one holds it.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  std::filesystem::remove(name);
  std::filesystem::create_symlink(slave_name, name);
  return master;
}

TEST(LinkStatusEndToEnd, ARawDeviceThatGoesAndComesBackShowsOnThePanelWhileTheMenuWaits) {
  TempDir home, state, dev;
  home.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  const auto device = dev.path() / "midi";
  int master = PtyAt(device);
  ASSERT_GE(master, 0);
  PtyRunner run(kBinary, {"--midi", "raw:" + device.string(), "--no-sound"}, 25, 80,
                {{"TERM", "xterm-256color"},
                 {"XDG_STATE_HOME", state.path().string()},
                 {"HOME", home.path().string()},
                 {"MOX_IME_MIDI", ""},
                 {"NO_COLOR", ""}},
                home.path().string());
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 9, "PRESS KEY OR MOUSE BUTTON"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("x");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 22, "IRQ=2 ADDR=0330h"); }, kDeadlineMs))
      << run.screen().Screen();

  // The other end hangs up; no key is pressed.
  std::filesystem::remove(device);
  close(master);
  EXPECT_TRUE(run.WaitFor([&] { return Has(run, 22, "MIDI LINK LOST"); }, kDeadlineMs))
      << run.screen().Screen();

  // A device is back at the name: the link opens it and the panel shows the card again.
  master = PtyAt(device);
  ASSERT_GE(master, 0);
  EXPECT_TRUE(run.WaitFor([&] { return Has(run, 22, "IRQ=2 ADDR=0330h"); }, kDeadlineMs))
      << run.screen().Screen();
  close(master);
}

}  // namespace
}  // namespace vz::test
