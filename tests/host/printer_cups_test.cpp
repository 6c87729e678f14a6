// The print-queue target against a real CUPS scheduler started by the test (skipped where
// the scheduler cannot start): what LPT1 prints reaches the queue's device byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "cups_server.h"
#include "host/printer.h"
#include "pc/lpt.h"

namespace vz::host {
namespace {

using namespace pc::lpt_status;

// Points the print system's client at the test's scheduler and back when done.
class CupsServerVariable {
 public:
  explicit CupsServerVariable(const std::string& value) {
    if (const char* before = std::getenv("CUPS_SERVER")) saved_ = before;
    had_ = std::getenv("CUPS_SERVER") != nullptr;
    setenv("CUPS_SERVER", value.c_str(), 1);
  }
  ~CupsServerVariable() {
    if (had_)
      setenv("CUPS_SERVER", saved_.c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// The print system's client keeps its server per thread, read from CUPS_SERVER at first use;
// a thread of its own sees the test's scheduler whatever an earlier test set.
void OnFreshThread(const std::function<void()>& work) { std::thread(work).join(); }

class CupsQueueTest : public ::testing::Test {
 protected:
  static constexpr const char* kQueue = "vz_raw";
  void SetUp() override {
    std::string why;
    if (!cups_.Start(kQueue, why)) GTEST_SKIP() << "no CUPS scheduler for this test: " << why;
    variable_.emplace(cups_.socket());
  }
  test::CupsServer cups_;
  std::optional<CupsServerVariable> variable_;
};

// Every byte value, the printer's control codes and DOS's end-of-file mark among them.
std::string AllByteValues() {
  std::string bytes = "FILE: A:\\NOTES.TXT\r\n\x1B@\x0C";
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST_F(CupsQueueTest, PrintoutThroughLpt1ReachesTheQueuesDeviceUnchanged) {
  const std::string printout = AllByteValues();
  OnFreshThread([&] {
    std::string error;
    auto printer = OpenPrinter(std::string("queue:") + kQueue, error);
    ASSERT_NE(printer, nullptr) << error;
    pc::Lpt lpt;
    lpt.Connect(printer.get());
    EXPECT_EQ(lpt.Status(pc::Lpt::kLpt1), kReady) << printer->Reason() << cups_.Log();
    for (char c : printout) lpt.PrintChar(pc::Lpt::kLpt1, static_cast<uint8_t>(c));
    lpt.Initialise(pc::Lpt::kLpt1);  // the reset at the printout's end makes it one job
    EXPECT_EQ(lpt.Status(pc::Lpt::kLpt1), kReady) << printer->Reason();
  });
  const std::string got = cups_.WaitForOutput(printout.size());
  EXPECT_EQ(got, printout) << cups_.Log();
}

TEST_F(CupsQueueTest, AQueueTheSchedulerDoesNotKnowIsOffLineWithItsName) {
  OnFreshThread([&] {
    std::string error;
    auto printer = OpenPrinter("queue:no_such_queue", error);
    ASSERT_NE(printer, nullptr) << error;
    EXPECT_EQ(printer->Status(), uint8_t(kIoError | kSelected));
    EXPECT_NE(printer->Reason().find("no_such_queue"), std::string::npos) << printer->Reason();
  });
}

TEST_F(CupsQueueTest, AJobTheQueueRefusesShowsOnceAsAnIoErrorAndTheNextOneGoes) {
  if (cups_.Admin("cupsreject", {kQueue}) != 0) GTEST_SKIP() << "cupsreject is not installed";
  OnFreshThread([&] {
    std::string error;
    auto printer = OpenPrinter(std::string("queue:") + kQueue, error);
    ASSERT_NE(printer, nullptr) << error;
    EXPECT_EQ(printer->Status(), kReady);
    EXPECT_TRUE(printer->Write("refused\r\n"));
    printer->Flush();
    EXPECT_EQ(printer->Status(), kIoError);
    EXPECT_NE(printer->Reason().find(kQueue), std::string::npos) << printer->Reason();
    ASSERT_EQ(cups_.Admin("cupsaccept", {kQueue}), 0);
    EXPECT_EQ(printer->Status(), kReady);
    EXPECT_TRUE(printer->Write("accepted\r\n"));
    printer->Flush();
    EXPECT_EQ(printer->Status(), kReady) << printer->Reason();
  });
  EXPECT_EQ(cups_.WaitForOutput(10), "accepted\r\n") << cups_.Log();
}

}  // namespace
}  // namespace vz::host
