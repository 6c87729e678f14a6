// The printer LPT1 reaches, chosen with --printer (or MOX_IME_PRINTER): a file, a printer
// device, a print queue, or none. Bytes only ever go to the target the user named.
#pragma once

#include <memory>
#include <string>

#include "pc/lpt.h"

namespace vz::host {

// Builds the printer for a target text:
//   ""  or "none"     no printer chosen: LPT1 reads as disconnected and says why
//   "file:PATH"       bytes appended to PATH
//   "device:PATH"     a printer device such as /dev/usb/lp0 or /dev/lp0
//   "queue:NAME"      a print queue; each printout goes as one raw job
// A target that is merely unavailable (a device unplugged, a queue down) still gives a
// printer, whose status says so; only a malformed target gives nullptr and an error text.
std::unique_ptr<pc::PrinterDevice> OpenPrinter(const std::string& target, std::string& error);

// The printer when none was chosen.
class NoPrinter : public pc::PrinterDevice {
 public:
  uint8_t Status() override { return pc::lpt_status::kNothingAttached; }
  void Initialise() override {}
  bool Write(std::string_view) override { return false; }
  std::string Reason() override { return "no printer chosen: start with --printer"; }
  std::string Describe() const override { return "none"; }
};

}  // namespace vz::host
