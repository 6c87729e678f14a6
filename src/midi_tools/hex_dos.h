// Byte source and sink over a DOS file handle of the emulated PC, for HEX text files the
// tools open by their DOS names. The handle stays the caller's: these adapters never close it.
#pragma once

#include <cstdint>

#include "midi_tools/hex_text.h"
#include "pc/dos.h"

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

}  // namespace vz::tools
