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
  uint8_t Status() override {
    if (failed_) return status_after_failure;
    return bytes.size() >= ready_until ? status_later : status;
  }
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
  // After this many bytes the status turns to status_later (a printer going off line).
  size_t ready_until = static_cast<size_t>(-1);
  uint8_t status_later = pc::lpt_status::kIoError | pc::lpt_status::kSelected;
  std::string reason;
  int initialised = 0;
  int flushed = 0;

 private:
  bool failed_ = false;
};

}  // namespace vz::test
