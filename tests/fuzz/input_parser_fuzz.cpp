// Fuzz target for the driver's input parser, the byte handler of a card that is not in UART
// mode. Any byte stream, into a recording area of a size the input chooses, with tick timers
// running, ends without a crash; the recorded bytes never exceed the area; every flag is read
// and cleared (a second take finds nothing); a timer's done word holds 0 or FFh only.
// Built by CMake with -DVZ_FUZZ=ON (scripts/fuzz).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "midi_driver/input_parser.h"

namespace {

using vz::midi::InputParser;

void CheckTakes(InputParser& parser) {
  for (int track = 0; track < 8; ++track) {
    if (parser.TakeTrackRequest(track) && parser.TakeTrackRequest(track)) std::abort();
  }
  if (parser.TakeConductorRequest() && parser.TakeConductorRequest()) std::abort();
  if (parser.TakeAllEnd() && parser.TakeAllEnd()) std::abort();
  if (parser.TakeDataEnd() && parser.TakeDataEnd()) std::abort();
  if (parser.TakeMeasureEnd() && parser.TakeMeasureEnd()) std::abort();
  uint16_t a = 0, b = 0;
  if (parser.TakeSongPosition(a) && parser.TakeSongPosition(a)) std::abort();
  if (parser.TakeTimeCode(a, b) && parser.TakeTimeCode(a, b)) std::abort();
  if (parser.TakeTransport() != 0 && parser.TakeTransport() != 0) std::abort();
  if (parser.TakeSpecial0() && parser.TakeSpecial0()) std::abort();
  if (parser.TakeSpecial1() && parser.TakeSpecial1()) std::abort();
  if (parser.TakeAreaFull() && parser.TakeAreaFull()) std::abort();
  if (parser.TakeClockTicks() != 0 && parser.TakeClockTicks() != 0) std::abort();
  if (parser.TakeOverflowBytes() != 0 && parser.TakeOverflowBytes() != 0) std::abort();
  if (parser.TakeLostEvents() != 0 && parser.TakeLostEvents() != 0) std::abort();
  if (parser.TakeStrayBytes() != 0 && parser.TakeStrayBytes() != 0) std::abort();
  parser.TakeAcknowledge();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The area is a heap block of its own size, so a write past it is caught.
  std::vector<uint8_t> area(data[0]);
  const uint16_t step = static_cast<uint16_t>(1 + data[1] % 8);
  const int timers = data[2] % 4;
  const int32_t count = data[3] % 64;
  data += 4;
  size -= 4;

  InputParser parser;
  parser.SetTickStep(step);
  parser.StartRecording(area);
  uint16_t done[3] = {0, 0, 0};
  for (int i = 0; i < timers; ++i) {
    if (parser.StartTimer(done[i], count * (i + 1)) < 0) std::abort();  // 16 slots are free
  }
  for (std::size_t i = 0; i < size; ++i) {
    parser.Parse(data[i]);
    if (parser.RecordedBytes() > area.size()) std::abort();
    if (data[i] == 0xF9 && (i & 7) == 0) CheckTakes(parser);
  }
  CheckTakes(parser);
  for (const uint16_t d : done) {
    if (d != 0 && d != 0xFF) std::abort();
  }
  return 0;
}
