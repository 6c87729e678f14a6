#include "pc/lpt.h"

namespace vz::pc {

namespace {
// A port number past LPT1 has no adapter: the BIOS reports a timeout and an error.
constexpr uint8_t kNoPort = lpt_status::kTimeout | lpt_status::kIoError;
}  // namespace

uint8_t Lpt::PrintChar(int port, uint8_t ch) {
  if (port != kLpt1) return kNoPort;
  if (device_ == nullptr) return lpt_status::kNothingAttached | lpt_status::kTimeout;
  const char byte = static_cast<char>(ch);
  if (!device_->Write(std::string_view(&byte, 1))) {
    return static_cast<uint8_t>(device_->Status() | lpt_status::kIoError | lpt_status::kTimeout);
  }
  return device_->Status();
}

uint8_t Lpt::Initialise(int port) {
  if (port != kLpt1) return kNoPort;
  if (device_ == nullptr) return lpt_status::kNothingAttached;
  device_->Initialise();
  return device_->Status();
}

uint8_t Lpt::Status(int port) {
  if (port != kLpt1) return kNoPort;
  if (device_ == nullptr) return lpt_status::kNothingAttached;
  return device_->Status();
}

bool Lpt::Write(std::string_view bytes) {
  if (device_ == nullptr) return false;
  if (bytes.empty()) return true;
  return device_->Write(bytes);
}

void Lpt::Flush() {
  if (device_ != nullptr) device_->Flush();
}

std::string Lpt::Reason() {
  if (device_ == nullptr) return "no printer attached";
  return device_->Reason();
}

std::string Lpt::Describe() const {
  if (device_ == nullptr) return "none";
  return device_->Describe();
}

std::string Lpt::HostFile() const {
  return device_ == nullptr ? std::string() : device_->HostFile();
}

}  // namespace vz::pc
