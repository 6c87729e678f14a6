// The page header of a printout: file name, heading, and the underlined date line.
#include "files/printing.h"
#include "toolkit/pictures.h"

namespace vz::files {

namespace {

// Name and extension of a DOS path: what follows its last backslash, slash or colon.
std::string_view NameAndExtension(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string HeaderDateLine(const pc::CalendarMoment& now) {
  return toolkit::FormatDateTime("MM/dd/yyyy ", now) + toolkit::FormatDateTime("hh:mmt", now) +
         "  " + std::string(kPrintBanner);
}

bool PageHeader(PrinterOutput& out, std::string_view file_name, std::string_view heading,
                const pc::CalendarMoment& now) {
  return out.WriteLine("FILE: " + std::string(NameAndExtension(file_name))) &&
         out.WriteLine(heading) && Send(out, PrinterSequence::kUnderlineOn) &&
         out.WriteLine(HeaderDateLine(now)) && Send(out, PrinterSequence::kUnderlineOff);
}

}  // namespace vz::files
