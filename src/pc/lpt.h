// LPT1 of the emulated PC: the BIOS printer services (print a character, initialise, read
// status) and the DOS device "LPT1" as a byte stream, over a printer the host provides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vz::pc {

// Bits of the BIOS printer status byte.
namespace lpt_status {
constexpr uint8_t kTimeout = 0x01;
constexpr uint8_t kIoError = 0x08;
constexpr uint8_t kSelected = 0x10;
constexpr uint8_t kOutOfPaper = 0x20;
constexpr uint8_t kAcknowledge = 0x40;
constexpr uint8_t kNotBusy = 0x80;
// A printer on line, with paper, waiting for data.
constexpr uint8_t kReady = kNotBusy | kSelected;
// What a port with nothing attached reads.
constexpr uint8_t kNothingAttached = kOutOfPaper;
}  // namespace lpt_status

// The printer at the end of the cable, as the host provides it.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // The BIOS status bits (lpt_status) as the printer reports them now.
  virtual uint8_t Status() = 0;
  // The initialise line pulsed: the printer resets itself.
  virtual void Initialise() = 0;
  // Sends bytes on; false when the printer did not take them all.
  virtual bool Write(std::string_view bytes) = 0;
  // The printout is complete for now (a print queue submits what it holds).
  virtual void Flush() {}
  // Why the printer is not ready, in a few words for the user ("" when nothing to add).
  virtual std::string Reason() { return {}; }
  // Where the bytes go, for messages ("file:/tmp/out.prn").
  virtual std::string Describe() const = 0;
  // The host file the bytes are written into, when they land in one ("" otherwise).
  virtual std::string HostFile() const { return {}; }
};

class Lpt {
 public:
  // Port numbers of the BIOS service; only LPT1 exists on this machine.
  static constexpr int kLpt1 = 0;

  // Attaches the host's printer; nullptr leaves the port with nothing attached. Not owned.
  void Connect(PrinterDevice* device) { device_ = device; }
  bool connected() const { return device_ != nullptr; }

  // BIOS printer service, function 00h: prints one character, returns the status after it.
  uint8_t PrintChar(int port, uint8_t ch);
  // Function 01h: initialises the port, returns the status.
  uint8_t Initialise(int port);
  // Function 02h: reads the status.
  uint8_t Status(int port);

  // The DOS device "LPT1": writes the bytes; false when the printer failed to take them
  // (a write fault, as DOS reports it).
  bool Write(std::string_view bytes);
  // Ends the current printout for printers that collect one (a print queue).
  void Flush();

  // Why the printer is not ready, beyond the status bits ("" when nothing to add).
  std::string Reason();
  std::string Describe() const;
  // The host file LPT1 writes into; "" when it writes into none.
  std::string HostFile() const;

 private:
  PrinterDevice* device_ = nullptr;
};

}  // namespace vz::pc
