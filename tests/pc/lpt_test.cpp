#include "pc/lpt.h"

#include <gtest/gtest.h>

#include "support/recording_printer.h"

namespace vz::pc {
namespace {

using test::RecordingPrinter;

TEST(Lpt, NothingAttachedReadsAsDisconnectedAndTakesNothing) {
  Lpt lpt;
  EXPECT_EQ(lpt.Status(Lpt::kLpt1), lpt_status::kOutOfPaper);
  EXPECT_EQ(lpt.Initialise(Lpt::kLpt1), lpt_status::kOutOfPaper);
  EXPECT_TRUE(lpt.PrintChar(Lpt::kLpt1, 'A') & lpt_status::kTimeout);
  EXPECT_FALSE(lpt.Write("text"));
  EXPECT_EQ(lpt.Describe(), "none");
  EXPECT_FALSE(lpt.Reason().empty());
}

TEST(Lpt, BiosServicesReachThePrinterOnLpt1Only) {
  RecordingPrinter printer;
  Lpt lpt;
  lpt.Connect(&printer);
  struct Case {
    int port;
    bool reaches_printer;
  } cases[] = {{0, true}, {1, false}, {2, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    printer.bytes.clear();
    printer.initialised = 0;
    const uint8_t status = lpt.Status(c.port);
    const uint8_t after_print = lpt.PrintChar(c.port, 0x1B);
    lpt.Initialise(c.port);
    if (c.reaches_printer) {
      EXPECT_EQ(status, lpt_status::kReady);
      EXPECT_EQ(after_print, lpt_status::kReady);
      EXPECT_EQ(printer.bytes, "\x1B");
      EXPECT_EQ(printer.initialised, 1);
    } else {
      EXPECT_TRUE(status & lpt_status::kIoError);
      EXPECT_TRUE(after_print & lpt_status::kTimeout);
      EXPECT_EQ(printer.bytes, "");
      EXPECT_EQ(printer.initialised, 0);
    }
  }
}

TEST(Lpt, DeviceStreamReportsAFailingPrinter) {
  RecordingPrinter printer;
  printer.fail_after = 3;
  Lpt lpt;
  lpt.Connect(&printer);
  EXPECT_TRUE(lpt.Write("ab"));
  EXPECT_TRUE(lpt.Write(""));
  EXPECT_FALSE(lpt.Write("cd"));
  EXPECT_EQ(printer.bytes, "abc");
  const uint8_t after = lpt.PrintChar(Lpt::kLpt1, 'e');
  EXPECT_TRUE(after & lpt_status::kIoError);
  EXPECT_TRUE(after & lpt_status::kTimeout);
  lpt.Flush();
  EXPECT_EQ(printer.flushed, 1);
}

}  // namespace
}  // namespace vz::pc
