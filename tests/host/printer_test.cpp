#include "host/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/printer_device.h"
#include "host/printer_file.h"
#include "host/printer_queue.h"
#include "support/headless.h"

namespace vz::host {
namespace {

using namespace pc::lpt_status;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OpenPrinter, TargetsByName) {
  test::TempDir dir;
  const std::string file = (dir.path() / "out.prn").string();
  struct Case {
    std::string target;
    std::string describe;  // "" = refused
  } cases[] = {
      {"", "none"},
      {"none", "none"},
      {"file:" + file, "file:" + file},
      {"device:/dev/no-such-lp", "device:/dev/no-such-lp"},
      {"file:", ""},
      {"device:", ""},
      {"queue:", ""},
      {"lpt1", ""},
      {"/dev/usb/lp0", ""},
      {"FILE:x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string error;
    auto printer = OpenPrinter(c.target, error);
    if (c.describe.empty()) {
      EXPECT_EQ(printer, nullptr);
      EXPECT_NE(error.find("file:PATH"), std::string::npos) << error;
    } else {
      ASSERT_NE(printer, nullptr);
      EXPECT_EQ(printer->Describe(), c.describe);
    }
  }
}

TEST(NoPrinter, ReadsAsDisconnectedAndSaysWhy) {
  std::string error;
  auto printer = OpenPrinter("", error);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->Status(), kOutOfPaper);
  EXPECT_FALSE(printer->Write("x"));
  EXPECT_NE(printer->Reason().find("--printer"), std::string::npos);
}

TEST(FilePrinter, AppendsToWhatTheFileHolds) {
  test::TempDir dir;
  dir.Write("out.prn", "earlier\r\n");
  FilePrinter printer((dir.path() / "out.prn").string());
  EXPECT_EQ(printer.Status(), kReady);
  EXPECT_TRUE(printer.Write(std::string("\x1B@line\r\n\0\x0C", 10)));
  EXPECT_EQ(dir.Read("out.prn"), std::string("earlier\r\n\x1B@line\r\n\0\x0C", 19));
}

TEST(FilePrinter, MissingFolderIsAnIoErrorUntilItExists) {
  test::TempDir dir;
  const auto path = dir.path() / "later" / "out.prn";
  FilePrinter printer(path.string());
  EXPECT_EQ(printer.Status(), kIoError);
  EXPECT_NE(printer.Reason().find("later"), std::string::npos);
  EXPECT_FALSE(printer.Write("x"));
  std::filesystem::create_directory(dir.path() / "later");
  EXPECT_EQ(printer.Status(), kReady);
  EXPECT_TRUE(printer.Reason().empty());
  EXPECT_TRUE(printer.Write("x"));
  EXPECT_EQ(ReadAll(path), "x");
}

TEST(FilePrinter, FullDiskFailsTheWriteAndReportsIt) {
  FilePrinter printer("/dev/full");
  EXPECT_EQ(printer.Status(), kReady);
  EXPECT_FALSE(printer.Write("page"));
  EXPECT_FALSE(printer.Reason().empty());
  // Refused until the status has been read again: a printout stops at the first failure.
  EXPECT_FALSE(printer.Write("more"));
}

TEST(DevicePrinter, StatusBitsFromThePort) {
  struct Case {
    uint8_t port;
    bool usb;
    uint8_t bios;
  } cases[] = {
      // parallel port: not busy, no ack, selected, no error -> 90h
      {0xD8, false, 0x90},
      {0xDF, false, 0x90},  // the low three bits are not status
      {0xF8, false, 0xB0},  // paper out
      {0xD0, false, 0x98},  // error line low: I/O error
      {0xC8, false, 0x80},  // not selected
      {0x58, false, 0x10},  // busy
      {0x98, false, 0xD0},  // acknowledge pulse
      {0x00, false, 0x48},  // nothing drives the lines
      // USB printer: only paper, select and error; never busy
      {0x18, true, 0x90},
      {0x38, true, 0xB0},
      {0x10, true, 0x98},
      {0x08, true, 0x80},
      {0xC7, true, 0x88},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.port} << (c.usb ? " usb" : " lp"));
    EXPECT_EQ(BiosStatusFromPortStatus(c.port, c.usb), c.bios);
  }
}

TEST(DevicePrinter, UnopenableDevice) {
  test::TempDir dir;
  struct Case {
    std::string path;
    uint8_t status;
  } cases[] = {
      {(dir.path() / "lp0").string(), kOutOfPaper},          // not there: disconnected
      {dir.path().string(), uint8_t(kIoError | kSelected)},  // refused: off line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    DevicePrinter printer(c.path);
    EXPECT_EQ(printer.Status(), c.status);
    EXPECT_NE(printer.Reason().find(c.path), std::string::npos);
    EXPECT_FALSE(printer.Write("x"));
  }
  // Never created by trying.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "lp0"));
}

TEST(DevicePrinter, FoundOnceItAppears) {
  test::TempDir dir;
  const auto path = dir.path() / "lp0";
  DevicePrinter printer(path.string());
  EXPECT_EQ(printer.Status(), kOutOfPaper);
  dir.Write("lp0", "");
  EXPECT_EQ(printer.Status(), kReady);
  EXPECT_TRUE(printer.Write("\x1B@"));
  EXPECT_EQ(ReadAll(path), "\x1B@");
}

TEST(DevicePrinter, WriteFailureIsReported) {
  DevicePrinter printer("/dev/full");
  EXPECT_EQ(printer.Status(), kReady);
  EXPECT_FALSE(printer.Write("x"));
  EXPECT_FALSE(printer.Reason().empty());
}

// A print service that keeps the jobs it is given.
class FakeQueueService : public PrintQueueService {
 public:
  struct State {
    bool available = true;
    bool accept = true;
    std::vector<std::string> jobs;
    int availability_checks = 0;
  };
  explicit FakeQueueService(State& state) : state_(state) {}
  bool Available(const std::string& queue, std::string& error) override {
    ++state_.availability_checks;
    if (!state_.available) error = queue + " is down";
    return state_.available;
  }
  bool Submit(const std::string&, const std::string&, const std::string& bytes,
              std::string& error) override {
    if (!state_.accept) {
      error = "job refused";
      return false;
    }
    state_.jobs.push_back(bytes);
    return true;
  }

 private:
  State& state_;
};

// The idle moment is made long so that only the printout's own end makes a job here.
constexpr auto kNeverIdle = std::chrono::hours(1);

TEST(QueuePrinter, OnePrintoutIsOneJob) {
  FakeQueueService::State state;
  {
    QueuePrinter printer("epson", std::make_unique<FakeQueueService>(state), kNeverIdle);
    EXPECT_EQ(printer.Status(), kReady);
    EXPECT_TRUE(printer.Write("FILE: A.TXT\r\n"));
    EXPECT_TRUE(printer.Write("line\r\n"));
    EXPECT_TRUE(state.jobs.empty());
    printer.Flush();
    ASSERT_EQ(state.jobs.size(), 1u);
    EXPECT_EQ(state.jobs[0], "FILE: A.TXT\r\nline\r\n");
    printer.Flush();  // nothing collected: no empty job
    EXPECT_EQ(state.jobs.size(), 1u);
    printer.Write("\x1B@");
    printer.Initialise();  // a reset ends a printout too
    printer.Write("\n\x07");
  }  // the rest goes when the program ends
  ASSERT_EQ(state.jobs.size(), 3u);
  EXPECT_EQ(state.jobs[1], "\x1B@");
  EXPECT_EQ(state.jobs[2], "\n\x07");
}

TEST(QueuePrinter, UnavailableQueueIsOffLineAndAskedAgain) {
  FakeQueueService::State state;
  state.available = false;
  QueuePrinter printer("epson", std::make_unique<FakeQueueService>(state), kNeverIdle);
  EXPECT_EQ(printer.Status(), uint8_t(kIoError | kSelected));
  EXPECT_EQ(printer.Reason(), "epson is down");
  EXPECT_EQ(state.availability_checks, 1);
}

TEST(QueuePrinter, RefusedJobShowsOnceAsIoError) {
  FakeQueueService::State state;
  state.accept = false;
  QueuePrinter printer("epson", std::make_unique<FakeQueueService>(state), kNeverIdle);
  EXPECT_EQ(printer.Status(), kReady);
  printer.Write("page");
  printer.Flush();
  EXPECT_EQ(printer.Status(), kIoError);
  EXPECT_EQ(printer.Reason(), "job refused");
  state.accept = true;
  EXPECT_EQ(printer.Status(), kReady);
  EXPECT_EQ(state.availability_checks, 2);
}

TEST(QueuePrinter, WithoutAPrintServerTheQueueIsOffLine) {
  // A server address where nothing listens: libcups answers at once with an error.
  const char* before = std::getenv("CUPS_SERVER");
  const std::string saved = before ? before : "";
  setenv("CUPS_SERVER", "127.0.0.1:9", 1);
  {
    std::string error;
    auto printer = OpenPrinter("queue:no_such_queue", error);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->Status(), uint8_t(kIoError | kSelected));
    EXPECT_NE(printer->Reason().find("no_such_queue"), std::string::npos) << printer->Reason();
  }
  if (before)
    setenv("CUPS_SERVER", saved.c_str(), 1);
  else
    unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace vz::host
