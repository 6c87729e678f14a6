// Fuzz target for the terminal key decoder. The first byte picks one of two runs:
// - any bytes, in reads of sizes and at moments the input chooses, decode without a crash
//   into keys that are never 0, mouse cells on the screen, and nothing held back once the
//   Esc timeout has passed;
// - keys typed as a terminal sends them (a table of sequences of common terminals), cut into
//   reads anywhere, decode into exactly the keys that were sent: none lost, none invented.
// Built by CMake with -DVZ_FUZZ=ON (scripts/fuzz).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_decoder.h"
#include "pc/keys.h"

namespace {

using vz::host::InputEvent;
using vz::host::KeyDecoder;
namespace k = vz::pc::keys;

struct Typed {
  const char* bytes;
  uint16_t key;
};

// What terminals send for a key, whole: each is complete on its own, so any order of them is
// unambiguous while no pause comes between the bytes.
const Typed kTyped[] = {
    {"a", k::Letter('a')},     {"Z", k::Letter('Z')},         {" ", 0x3920},
    {"1", 0x0231},             {"\r", k::kEnter},             {"\t", k::kTab},
    {"\x7f", k::kBackspace},   {"\x01", k::Ctrl('A')},        {"\x1bx", k::kAltX},
    {"\x1bh", k::kAltH},       {"\x1b[A", k::kUp},            {"\x1b[B", k::kDown},
    {"\x1b[D", k::kLeft},      {"\x1b[C", k::kRight},         {"\x1bOA", k::kUp},
    {"\x1b[H", k::kHome},      {"\x1b[F", k::kEnd},           {"\x1b[1~", k::kHome},
    {"\x1b[4~", k::kEnd},      {"\x1b[2~", k::kIns},          {"\x1b[3~", k::kDel},
    {"\x1b[5~", k::kPgUp},     {"\x1b[6~", k::kPgDn},         {"\x1b[1;5D", k::kCtrlLeft},
    {"\x1b[1;5C", k::kCtrlRight}, {"\x1b[1;5H", k::kCtrlHome}, {"\x1b[5;5~", k::kCtrlPgUp},
    {"\x1b[Z", k::kShiftTab},  {"\x1bOP", k::kF1},            {"\x1b[15~", k::kF5},
    {"\x1b[21~", k::kF10},     {"\x1b[1;5Q", k::kCtrlF2},     {"\x1b[[A", k::kF1},
};

// Raw bytes: no crash, only keys that exist, nothing left waiting after the timeout.
void AnyBytes(const uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  uint64_t now = 1'000'000;
  std::size_t pos = 0;
  while (pos < size) {
    // One control byte: the low nibble picks the read's length, the high one the pause.
    const uint8_t control = data[pos++];
    const std::size_t length = std::min<std::size_t>(1 + (control & 0x0F), size - pos);
    now += (control >> 4) * 4'000u;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + pos), length), now, out);
    pos += length;
  }
  decoder.Tick(now + KeyDecoder::kDefaultEscTimeoutUs, out);
  if (decoder.Deadline()) std::abort();
  for (const InputEvent& e : out) {
    if (e.kind == InputEvent::Kind::kKey && e.key == 0) std::abort();
    if (e.kind == InputEvent::Kind::kMouse &&
        (e.row < 0 || e.row >= KeyDecoder::kMaxRows || e.col < 0 || e.col >= KeyDecoder::kColumns ||
         e.buttons > 3)) {
      std::abort();
    }
  }
}

// Keys typed: each byte pair picks a key and where the read after it is cut.
void TypedKeys(const uint8_t* data, std::size_t size) {
  constexpr std::size_t kCount = sizeof kTyped / sizeof kTyped[0];
  std::string stream;
  std::vector<std::size_t> cuts;
  std::vector<uint16_t> sent;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const Typed& t = kTyped[data[i] % kCount];
    stream += t.bytes;
    sent.push_back(t.key);
    cuts.push_back(stream.size() - std::min<std::size_t>(data[i + 1] % 4, stream.size()));
  }
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  uint64_t now = 1'000'000;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    if (cut <= from) continue;
    decoder.Feed(std::string_view(stream).substr(from, cut - from), now, out);
    from = cut;
    now += 1'000;  // well inside the Esc timeout
  }
  decoder.Feed(std::string_view(stream).substr(from), now, out);
  decoder.Tick(now + KeyDecoder::kDefaultEscTimeoutUs, out);
  std::vector<uint16_t> got;
  for (const InputEvent& e : out) {
    if (e.kind != InputEvent::Kind::kKey) std::abort();
    got.push_back(e.key);
  }
  if (got != sent) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    TypedKeys(data + 1, size - 1);
  } else {
    AnyBytes(data + 1, size - 1);
  }
  return 0;
}
