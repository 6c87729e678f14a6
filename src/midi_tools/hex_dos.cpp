// Byte source and sink over a DOS file handle of the emulated PC.
#include "midi_tools/hex_dos.h"

#include <string>

namespace vz::tools {

namespace {

[[noreturn]] void WriteFailed(pc::DosError error) {
  throw HexFileError("write error on a HEX text file (DOS error " +
                     std::to_string(pc::Code(error)) + ")");
}

}  // namespace

std::size_t DosByteSource::Read(uint8_t* buf, std::size_t n) {
  std::size_t done = 0;
  const pc::DosError error = dos_.Read(handle_, buf, n, done);
  if (error != pc::DosError::kNone) {
    throw HexFileError("read error on a HEX text file (DOS error " +
                       std::to_string(pc::Code(error)) + ")");
  }
  return done;
}

void DosByteSink::Write(std::string_view bytes) {
  // A count of 0 would truncate the file at the handle's position.
  if (bytes.empty()) return;
  std::size_t done = 0;
  const pc::DosError error = dos_.Write(handle_, bytes.data(), bytes.size(), done);
  if (error != pc::DosError::kNone) WriteFailed(error);
  if (done != bytes.size()) throw HexFileError("write error on a HEX text file (disk full)");
}

void DosTextSink::Write(std::string_view bytes) {
  const pc::DosError error = writer_.Write(bytes);
  if (error != pc::DosError::kNone) WriteFailed(error);
}

void DosTextSink::Flush() {
  const pc::DosError error = writer_.Flush();
  if (error != pc::DosError::kNone) WriteFailed(error);
}

}  // namespace vz::tools
