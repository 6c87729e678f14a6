// Byte source and sink over an open std::FILE*, for HEX text files read and written through
// the C library. The stream stays the caller's: these adapters never close it.
#pragma once

#include <cstdio>

#include "midi_tools/hex_text.h"

namespace vz::tools {

class StdioByteSource : public ByteSource {
 public:
  explicit StdioByteSource(std::FILE* file) : file_(file) {}
  std::size_t Read(uint8_t* buf, std::size_t n) override;

 private:
  std::FILE* file_;
};

class StdioByteSink : public ByteSink {
 public:
  explicit StdioByteSink(std::FILE* file) : file_(file) {}
  void Write(std::string_view bytes) override;
  // Writes out what the stream still buffers; throws HexFileError when that fails.
  void Flush();

 private:
  std::FILE* file_;
};

}  // namespace vz::tools
