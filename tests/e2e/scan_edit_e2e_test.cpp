// The real binary's MoxScanEdit on a pseudo-terminal: a marked HEX line written with F4 (and
// its Ctrl-Z), printed with F6 to a file printer, and sent with F5 through BulkDump to a
// byte-stream MIDI link and to a JACK client, where the bytes arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/jack_peer.h"
#include "host/jack_server.h"
#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 30'000;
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

// From the splash to MoxScanEdit on C:\MOXNEW.HEX, made the current file through View File
// (F10 leaves the browser).
void OpenScanEdit(PtyRunner& run, const std::string& first_line) {
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 9, "PRESS KEY OR MOUSE BUTTON"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("x");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 24, "FILE: "); }, kDeadlineMs))
      << run.screen().Screen();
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
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 3, " MoxScanEdit ") && Has(run, 5, first_line); },
                          kDeadlineMs))
      << run.screen().Screen();
}

// F5 on the marked block: the proposed VUZOROR.HEX taken, then BulkDump's own prompt.
void BlockBulkDump(PtyRunner& run) {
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
}

TEST(ScanEditEndToEnd, BlockToDiskToPrinterAndToTheMidiLink) {
  TempDir home, out;
  home.Write("MOXNEW.HEX", kLine + "\r\n90 3C 40\r\n");
  const auto midi_out = out.path() / "midi.bin";
  const auto printed = out.path() / "printer.prn";
  { std::ofstream(midi_out).flush(); }
  BinaryOptions options;
  options.args = {"--midi-in", "none", "--midi-out", "raw:" + midi_out.string(), "--printer",
                  "file:" + printed.string(), "--no-sound"};
  options.config = "0330\r\n2\r\n";
  options.home = &home;
  BinaryRun binary(options);
  PtyRunner& run = *binary;
  ASSERT_NO_FATAL_FAILURE(OpenScanEdit(run, kLine));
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
  // F5: the block written to VUZOROR.HEX and sent by BulkDump; the bytes reach the link.
  ASSERT_NO_FATAL_FAILURE(BlockBulkDump(run));
  const std::string sent("\xF0\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7\x90\x3C\x40\x80\x3C", 16);
  ASSERT_TRUE(run.WaitFor([&] { return Slurp(midi_out) == sent; }, kDeadlineMs))
      << run.screen().Screen() << "\nlink got " << Slurp(midi_out).size() << " bytes";
  EXPECT_EQ(Slurp(home.path() / "VUZOROR.HEX"), kLine + "\r\n\x1A");
}

// F5 with the card on a JACK link: a separate JACK client under a private server receives
// every byte of the block, whole messages (a SysEx, a note on and its note off).
TEST(ScanEditEndToEnd, BlockBulkDumpReachesAJackPeer) {
  JackServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << why;
  JackPeer peer(1024, "peer");
  ASSERT_TRUE(peer.ok()) << "JACK status " << std::hex << peer.status();
  TempDir home;
  home.Write("MOXNEW.HEX", kLine + "\r\n00 \r\nC0 05\r\n");
  BinaryOptions options;
  options.args = {"--midi", "jack:peer", "--no-sound"};
  options.config = "0330\r\n2\r\n";
  options.home = &home;
  BinaryRun binary(options);
  PtyRunner& run = *binary;
  ASSERT_NO_FATAL_FAILURE(OpenScanEdit(run, kLine));
  // The first two lines as the block; the program change on the third stays out.
  run.Send(kF7);
  run.Send(kDown);
  run.Send(kDown);
  run.Send(kF8);
  ASSERT_NO_FATAL_FAILURE(BlockBulkDump(run));
  const Bytes sent = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00,
                      0x41, 0xF7, 0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  while (peer.ReceivedCount() < sent.size() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(peer.Received(), sent) << run.screen().Screen();
  EXPECT_EQ(home.Read("VUZOROR.HEX"), kLine + "\r\n00 \r\n\x1A");
  // Nothing more follows once BulkDump is over.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(peer.ReceivedCount(), sent.size());
}

}  // namespace
}  // namespace vz::test
