#include "host/printer.h"

#include <string_view>

#include "host/printer_device.h"
#include "host/printer_file.h"
#include "host/printer_queue.h"

namespace vz::host {

std::unique_ptr<pc::PrinterDevice> OpenPrinter(const std::string& target, std::string& error) {
  const std::string_view t = target;
  const auto rest = [&](std::string_view prefix) -> std::string_view {
    return t.starts_with(prefix) ? t.substr(prefix.size()) : std::string_view();
  };
  if (t.empty() || t == "none") return std::make_unique<NoPrinter>();
  if (t.starts_with("file:") && !rest("file:").empty()) {
    return std::make_unique<FilePrinter>(std::string(rest("file:")));
  }
  if (t.starts_with("device:") && !rest("device:").empty()) {
    return std::make_unique<DevicePrinter>(std::string(rest("device:")));
  }
  if (t.starts_with("queue:") && !rest("queue:").empty()) {
    return std::make_unique<QueuePrinter>(std::string(rest("queue:")), CupsQueueService());
  }
  error =
      "unknown printer target \"" + target + "\": use file:PATH, device:PATH, queue:NAME or none";
  return nullptr;
}

}  // namespace vz::host
