// Byte source and sink over an open std::FILE*.
#include "midi_tools/hex_stdio.h"

namespace vz::tools {

std::size_t StdioByteSource::Read(uint8_t* buf, std::size_t n) {
  const std::size_t got = std::fread(buf, 1, n, file_);
  if (got < n && std::ferror(file_)) throw HexFileError("read error on a HEX text file");
  return got;
}

void StdioByteSink::Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    throw HexFileError("write error on a HEX text file");
  }
}

void StdioByteSink::Flush() {
  if (std::fflush(file_) != 0) throw HexFileError("write error on a HEX text file");
}

}  // namespace vz::tools
