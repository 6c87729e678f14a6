// The real binary's MoxScanEdit on a pseudo-terminal: a marked HEX line written with F4 (and
// its Ctrl-Z), printed with F6 to a file printer, and sent with F5 through BulkDump to a
// byte-stream MIDI link, where the bytes arrive.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/headless.h"
#include "support/pty_runner.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 20'000;
const std::string kBinary = VZ_BINARY_DIR "/mox_ime";
constexpr const char* kF4 = "\x1bOS";
constexpr const char* kF5 = "\x1b[15~";
constexpr const char* kF6 = "\x1b[17~";
constexpr const char* kF7 = "\x1b[18~";
constexpr const char* kF8 = "\x1b[19~";
constexpr const char* kDown = "\x1b[B";
const std::string kLine = "F0 41 10 42 12 40 00 7F 00 41 F7 90 3C 40 80 3C ";

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Has(const PtyRunner& run, int row0, const std::string& text) {
  return run.screen().Row(row0).find(text) != std::string::npos;
}

TEST(ScanEditEndToEnd, BlockToDiskToPrinterAndToTheMidiLink) {
  TempDir home, state, out;
  home.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  home.Write("MOXNEW.HEX", kLine + "\r\n90 3C 40\r\n");
  const auto midi_out = out.path() / "midi.bin";
  const auto printed = out.path() / "printer.prn";
  { std::ofstream(midi_out).flush(); }
  PtyRunner run(kBinary,
                {"--midi-in", "none", "--midi-out", "raw:" + midi_out.string(), "--printer",
                 "file:" + printed.string(), "--no-sound"},
                25, 80,
                {{"TERM", "xterm-256color"},
                 {"XDG_STATE_HOME", state.path().string()},
                 {"HOME", home.path().string()},
                 {"MOX_IME_MIDI", ""},
                 {"MOX_IME_PRINTER", ""},
                 {"NO_COLOR", ""}},
                home.path().string());
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 9, "PRESS KEY OR MOUSE BUTTON"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("x");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 24, "FILE: "); }, kDeadlineMs))
      << run.screen().Screen();
  // The current file: named through View File (F10 leaves the browser).
  run.Send("ove");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 4, "View File:"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("C:\\MOXNEW.HEX\r");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 0, " C:\\MOXNEW.HEX"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("\x1b[21~");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 24, "FILE: C:\\MOXNEW.HEX"); }, kDeadlineMs))
      << run.screen().Screen();
  // The menu comes back with its submenus open: Esc twice up to the bar.
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor([&] { return !Has(run, 5, "Tree & Pick"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor([&] { return !Has(run, 5, "Text Editor"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("m");
  run.Send("s");
  ASSERT_TRUE(
      run.WaitFor([&] { return Has(run, 3, " MoxScanEdit ") && Has(run, 5, kLine); }, kDeadlineMs))
      << run.screen().Screen();
  EXPECT_TRUE(run.WaitFor(
      [&] {
        return Has(run, 23, "F4 = Block to Disk  F5 = Block BulkDump  F6 = Block to Printer");
      },
      kDeadlineMs))
      << run.screen().Screen();
  // Mark the first line, write it with F4.
  run.Send(kF7);
  run.Send(kDown);
  run.Send(kF8);
  run.Send(kF4);
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 0, "File to write to:"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("C:\\OUT.HEX\r");
  ASSERT_TRUE(run.WaitFor([&] { return Slurp(home.path() / "OUT.HEX").size() == 51; }, kDeadlineMs))
      << run.screen().Screen();
  EXPECT_EQ(Slurp(home.path() / "OUT.HEX"), kLine + "\r\n\x1A");
  // F6: the block to the printer.
  run.Send(kF6);
  ASSERT_TRUE(
      run.WaitFor([&] { return Slurp(printed).find(kLine) != std::string::npos; }, kDeadlineMs))
      << run.screen().Screen();
  // F5: the proposed VUZOROR.HEX, BulkDump's own prompt, then the bytes on the link.
  run.Send(kF5);
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 0, "VUZOROR.HEX"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("\r");
  ASSERT_TRUE(run.WaitFor(
      [&] {
        return run.screen().Screen().find("VUZOROR") != std::string::npos &&
               !Has(run, 0, "File to write to:");
      },
      kDeadlineMs))
      << run.screen().Screen();
  run.Send("\r");
  const std::string sent("\xF0\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7\x90\x3C\x40\x80\x3C", 16);
  ASSERT_TRUE(run.WaitFor([&] { return Slurp(midi_out) == sent; }, kDeadlineMs))
      << run.screen().Screen() << "\nlink got " << Slurp(midi_out).size() << " bytes";
  EXPECT_EQ(Slurp(home.path() / "VUZOROR.HEX"), kLine + "\r\n\x1A");
}

}  // namespace
}  // namespace vz::test
