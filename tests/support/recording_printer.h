// A printer for tests: keeps every byte it is sent, reports the status a test sets, and can
// be told to fail after a number of bytes, as a printer that jams or a disk that fills.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pc/lpt.h"

namespace vz::test {

class RecordingPrinter : public pc::PrinterDevice {
 public:
  uint8_t Status() override { return failed_ ? status_after_failure : status; }
  void Initialise() override { ++initialised; }
  bool Write(std::string_view data) override {
    for (char c : data) {
      if (bytes.size() >= fail_after) {
        failed_ = true;
        return false;
      }
      bytes.push_back(c);
    }
    return true;
  }
  void Flush() override { ++flushed; }
  std::string Reason() override { return reason; }
  std::string Describe() const override { return "recording printer"; }

  std::string bytes;  // everything the printer took, in order
  uint8_t status = pc::lpt_status::kReady;
  uint8_t status_after_failure = pc::lpt_status::kIoError;
  size_t fail_after = static_cast<size_t>(-1);  // bytes taken before writes fail
  std::string reason;
  int initialised = 0;
  int flushed = 0;

 private:
  bool failed_ = false;
};

}  // namespace vz::test
