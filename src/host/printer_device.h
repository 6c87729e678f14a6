// The device printer target: a printer device such as /dev/usb/lp0 (USB) or /dev/lp0
// (parallel port), whose own status lines give the BIOS status bits.
#pragma once

#include <cstdint>
#include <string>

#include "pc/lpt.h"

namespace vz::host {

// The BIOS status byte from the status byte the kernel's LPGETSTATUS gives. A parallel
// port gives its status register (the BIOS masks it with F8h and flips acknowledge and
// error, which are active low); a USB printer gives only paper out, selected and not-error,
// and is never reported busy.
uint8_t BiosStatusFromPortStatus(uint8_t port_status, bool usb);

class DevicePrinter : public pc::PrinterDevice {
 public:
  explicit DevicePrinter(std::string path);
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;

  // A device that cannot be opened reads as disconnected (missing) or off line (refused);
  // it is opened again at each status read, so a printer switched on later is found.
  uint8_t Status() override;
  void Initialise() override {}
  bool Write(std::string_view bytes) override;
  std::string Reason() override { return error_; }
  std::string Describe() const override { return "device:" + path_; }
  // A device path may name a plain file too.
  std::string HostFile() const override { return path_; }

 private:
  bool Open();
  void Close();

  std::string path_;
  bool usb_;
  int fd_ = -1;
  int open_errno_ = 0;
  std::string error_;
};

}  // namespace vz::host
