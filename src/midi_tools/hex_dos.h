// Byte source and sink over a DOS file handle of the emulated PC, and a sink over a DOS text
// writer, for HEX text files the tools open by their DOS names. The handle or writer stays
// the caller's: these adapters never close it.
#pragma once

#include <cstdint>

#include "midi_tools/hex_text.h"
#include "pc/dos.h"
#include "pc/dos_text.h"

namespace vz::tools {

class DosByteSource : public ByteSource {
 public:
  DosByteSource(pc::Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  std::size_t Read(uint8_t* buf, std::size_t n) override;

 private:
  pc::Dos& dos_;
  uint16_t handle_;
};

// Every write goes straight to the handle; a short write (a full disk) is a failure.
class DosByteSink : public ByteSink {
 public:
  DosByteSink(pc::Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  void Write(std::string_view bytes) override;

 private:
  pc::Dos& dos_;
  uint16_t handle_;
};

// Capture output through an open DOS text writer, which buffers and, when appending, drops a
// Ctrl-Z that ended the old text. A failed write (a full disk included) throws HexFileError.
class DosTextSink : public ByteSink {
 public:
  explicit DosTextSink(pc::DosTextWriter& writer) : writer_(writer) {}
  void Write(std::string_view bytes) override;
  // Writes out the writer's buffer; throws HexFileError when that fails.
  void Flush();

 private:
  pc::DosTextWriter& writer_;
};

}  // namespace vz::tools
