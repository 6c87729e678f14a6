// The file printer target: every byte LPT1 receives is appended to one file.
#pragma once

#include <string>

#include "pc/lpt.h"

namespace vz::host {

class FilePrinter : public pc::PrinterDevice {
 public:
  explicit FilePrinter(std::string path);
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  // Ready while the file is open and the last write went through; an I/O error otherwise.
  // A failed file is tried again at the next status read, so a freed disk prints again.
  uint8_t Status() override;
  void Initialise() override {}
  bool Write(std::string_view bytes) override;
  std::string Reason() override { return error_; }
  std::string Describe() const override { return "file:" + path_; }
  std::string HostFile() const override { return path_; }

 private:
  bool Open();

  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  std::string error_;  // what went wrong last, for the alert
};

}  // namespace vz::host
