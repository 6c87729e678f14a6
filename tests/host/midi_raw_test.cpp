// The raw link over a pty pair, FIFOs and plain files.
#include "host/midi_raw.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/headless.h"

namespace vz::host {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

// Reads what the link receives until want bytes have come (or a generous deadline passes).
Bytes ReceiveFromLink(pc::MidiLink& link, size_t want) {
  Bytes got;
  uint8_t buf[4096];
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (got.size() < want && Clock::now() < deadline) {
    const size_t n = link.Receive(buf, sizeof buf);
    got.insert(got.end(), buf, buf + n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

// Reads from a file descriptor until want bytes have come (or the deadline passes).
Bytes ReadFd(int fd, size_t want) {
  Bytes got;
  uint8_t buf[4096];
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (got.size() < want && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.insert(got.end(), buf, buf + n);
  }
  return got;
}

// Writes all bytes to a non-blocking descriptor, draining the link meanwhile.
void WriteFd(int fd, const Bytes& bytes, pc::MidiLink& link, Bytes& received) {
  size_t at = 0;
  uint8_t buf[4096];
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (at < bytes.size() && Clock::now() < deadline) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n > 0) at += static_cast<size_t>(n);
    const size_t r = link.Receive(buf, sizeof buf);
    received.insert(received.end(), buf, buf + r);
  }
}

class PtyPair : public testing::Test {
 protected:
  void SetUp() override {
    int slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
    slave_name_ = name;
    close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
  }
  int master_ = -1;
  std::string slave_name_;
};

TEST_F(PtyPair, EveryByteValueCrossesUnchangedBothWays) {
  // A terminal line would echo, turn CR into LF, stop on XOFF and signal on Ctrl-C.
  std::string error;
  auto link = OpenRawMidiLink(slave_name_, LinkDirection::kBoth, error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->Describe(), "raw " + slave_name_);
  const Bytes all = [] {
    Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
  }();
  Bytes received;
  WriteFd(master_, all, *link, received);
  const Bytes rest = ReceiveFromLink(*link, all.size() - received.size());
  received.insert(received.end(), rest.begin(), rest.end());
  EXPECT_EQ(received, all);

  for (uint8_t b : all) link->Send(b);
  EXPECT_EQ(ReadFd(master_, all.size()), all);
  // Nothing came back: no echo.
  uint8_t extra;
  EXPECT_EQ(link->Receive(&extra, 1), 0u);
}

TEST_F(PtyPair, ManyBytesAreHeldNotDroppedWhileTheOtherEndIsSlow) {
  std::string error;
  auto link = OpenRawMidiLink(slave_name_, LinkDirection::kBoth, error);
  ASSERT_TRUE(link) << error;
  const Bytes out = Pattern(300000);  // far beyond what the pty buffers
  for (uint8_t b : out) link->Send(b);
  EXPECT_EQ(ReadFd(master_, out.size()), out);

  const Bytes in = Pattern(300001);
  Bytes received;
  WriteFd(master_, in, *link, received);
  const Bytes rest = ReceiveFromLink(*link, in.size() - received.size());
  received.insert(received.end(), rest.begin(), rest.end());
  EXPECT_EQ(received, in);
}

TEST_F(PtyPair, OtherEndClosingLeavesTheLinkHarmless) {
  std::string error;
  auto link = OpenRawMidiLink(slave_name_, LinkDirection::kBoth, error);
  ASSERT_TRUE(link) << error;
  EXPECT_FALSE(link->Health().lost);
  close(master_);
  master_ = -1;
  // The device's going is noticed: the link says it is lost.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!link->Health().lost && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(link->Health().lost);
  for (int i = 0; i < 100000; ++i) link->Send(static_cast<uint8_t>(i & 0x7F));
  uint8_t buf[64];
  size_t got = 0;
  for (int i = 0; i < 100; ++i) got += link->Receive(buf, sizeof buf);
  EXPECT_EQ(got, 0u);
  // What it could not take is counted, not reported as carried.
  EXPECT_GE(link->Health().left_out, 100000u);
}

// Waits until the link's health says lost (or not), or a generous deadline passes.
bool AwaitLost(const pc::MidiLink& link, bool lost) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (link.Health().lost != lost && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return link.Health().lost == lost;
}

// A device that goes away and comes back at the same name: a pty whose other end closes,
// then a new pty put at the name the link was given (a link in the file system, as udev
// names a device that is plugged in again).
TEST(RawDevice, VanishingDeviceIsLostThenReopenedAtItsName) {
  test::TempDir dir;
  const std::string name = (dir.path() / "midi").string();
  struct Pty {
    int master = -1;
    std::string slave;
  };
  auto new_pty = [&]() {
    Pty pty;
    int slave = -1;
    char slave_name[256];
    EXPECT_EQ(openpty(&pty.master, &slave, slave_name, nullptr, nullptr), 0);
    close(slave);
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    pty.slave = slave_name;
    std::filesystem::remove(name);
    std::filesystem::create_symlink(pty.slave, name);
    return pty;
  };
  Pty first = new_pty();
  std::string error;
  auto link = OpenRawMidiLink(name, LinkDirection::kBoth, error);
  ASSERT_TRUE(link) << error;
  link->Send(0x90);
  EXPECT_EQ(ReadFd(first.master, 1), Bytes{0x90});

  // Gone: the other end hangs up (reads and writes on the line fail with EIO from now on).
  std::filesystem::remove(name);
  close(first.master);
  ASSERT_TRUE(AwaitLost(*link, true));
  for (int i = 0; i < 10; ++i) link->Send(0x40);
  EXPECT_EQ(link->Health().left_out, 10u);

  // Back at the same name: the link opens it again by itself and carries bytes both ways.
  Pty second = new_pty();
  ASSERT_TRUE(AwaitLost(*link, false)) << "the device came back but the link did not reopen it";
  const Bytes out = {0xF0, 0x41, 0x10, 0xF7};
  for (uint8_t b : out) link->Send(b);
  EXPECT_EQ(ReadFd(second.master, out.size()), out);
  Bytes received;
  WriteFd(second.master, {0xB0, 0x07, 0x64}, *link, received);
  const Bytes rest = ReceiveFromLink(*link, 3 - received.size());
  received.insert(received.end(), rest.begin(), rest.end());
  EXPECT_EQ(received, (Bytes{0xB0, 0x07, 0x64}));
  EXPECT_EQ(link->Health().left_out, 10u) << "only what was sent while it was away is counted";
  close(second.master);
}

// A plain file in the device's place is not taken for the device coming back.
TEST(RawDevice, PlainFileAtTheNameIsNotTakenForTheDevice) {
  test::TempDir dir;
  const std::string name = (dir.path() / "midi").string();
  int master = -1, slave = -1;
  char slave_name[256];
  ASSERT_EQ(openpty(&master, &slave, slave_name, nullptr, nullptr), 0);
  close(slave);
  std::filesystem::create_symlink(slave_name, name);
  std::string error;
  auto link = OpenRawMidiLink(name, LinkDirection::kBoth, error);
  ASSERT_TRUE(link) << error;
  std::filesystem::remove(name);
  close(master);
  ASSERT_TRUE(AwaitLost(*link, true));
  dir.Write("midi", "not a device");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // three looks at the name
  EXPECT_TRUE(link->Health().lost);
  EXPECT_EQ(dir.Read("midi"), "not a device");
}

TEST(RawFifo, CarriesEachDirection) {
  test::TempDir dir;
  const std::string to_world = (dir.path() / "to_world").string();
  const std::string from_world = (dir.path() / "from_world").string();
  ASSERT_EQ(mkfifo(to_world.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(from_world.c_str(), 0600), 0);
  std::string error;
  // Opened before anyone reads or writes the FIFOs: neither open may fail or block.
  auto out = OpenRawMidiLink(to_world, LinkDirection::kOut, error);
  ASSERT_TRUE(out) << error;
  auto in = OpenRawMidiLink(from_world, LinkDirection::kIn, error);
  ASSERT_TRUE(in) << error;

  const int reader = open(to_world.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const Bytes sent = Pattern(1000);
  for (uint8_t b : sent) out->Send(b);
  EXPECT_EQ(ReadFd(reader, sent.size()), sent);
  uint8_t none;
  EXPECT_EQ(out->Receive(&none, 1), 0u) << "an output-only link reads nothing back";

  const int writer = open(from_world.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  Bytes received;
  WriteFd(writer, sent, *in, received);
  close(writer);  // the writer going away is no end for the link
  const Bytes rest = ReceiveFromLink(*in, sent.size() - received.size());
  received.insert(received.end(), rest.begin(), rest.end());
  EXPECT_EQ(received, sent);
  close(reader);
}

TEST(RawFile, WritesWholeFileAndReadsOne) {
  test::TempDir dir;
  const std::string path = (dir.path() / "sent.bin").string();
  const Bytes sent = Pattern(50000);
  std::string error;
  {
    auto link = OpenRawMidiLink(path, LinkDirection::kOut, error);
    ASSERT_TRUE(link) << error;
    for (uint8_t b : sent) link->Send(b);
  }  // closing finishes the file
  std::ifstream file(path, std::ios::binary);
  const Bytes written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, sent);

  auto link = OpenRawMidiLink(path, LinkDirection::kIn, error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(ReceiveFromLink(*link, sent.size()), sent);
}

TEST(RawLink, OpenFailuresSayWhy) {
  test::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string plain = (dir.path() / "plain").string();
  dir.Write("plain", "x");
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string device;
    LinkDirection direction;
    std::string error_starts;
  } cases[] = {
      {"", LinkDirection::kBoth, "raw: needs a device"},
      {"/nonexistent/dir/midi", LinkDirection::kIn,
       "cannot open /nonexistent/dir/midi: No such file or directory"},
      {"/nonexistent/dir/midi", LinkDirection::kOut,
       "cannot open /nonexistent/dir/midi: No such file or directory"},
      {folder, LinkDirection::kBoth, folder + " is a folder"},
      {plain, LinkDirection::kBoth, plain + " is a plain file, which carries MIDI one way only"},
      {fifo, LinkDirection::kBoth, fifo + " is a FIFO, which carries MIDI one way only"},
      {"hw:99,0", LinkDirection::kBoth, "cannot open ALSA raw MIDI device hw:99,0: "},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(OpenRawMidiLink(c.device, c.direction, error)) << c.device;
    EXPECT_EQ(error.substr(0, c.error_starts.size()), c.error_starts) << error;
  }
}

}  // namespace
}  // namespace vz::host
