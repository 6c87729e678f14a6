// The driver's third byte handler: the parser of the stream a card sends when it is not in
// UART mode (timing bytes with recorded events, track and conductor requests, the all-end
// report, clock-to-host ticks, acknowledgements and system messages after FFh), the flags
// and counters the main flow reads and clears, the recording area, and sixteen tick timers.
//
// Parse runs in the interrupt handler. Every other operation runs in the main flow and
// touches the shared fields with interrupts disabled (when the parser was given the CPU).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vz::pc {
class Cpu;
}

namespace vz::midi {

class InputParser {
 public:
  static constexpr size_t kEventBytes = 16;     // the longest event the parser assembles
  static constexpr size_t kAreaReserve = 12;    // below this much space the area is full
  static constexpr uint8_t kEndMark[2] = {0x00, 0xFC};  // closes a full recording area
  static constexpr int kTimers = 16;
  static constexpr int kTimerHandleStep = 7;    // a timer's handle is its slot number x 7

  explicit InputParser(pc::Cpu* cpu = nullptr) : cpu_(cpu) {}
  InputParser(const InputParser&) = delete;
  InputParser& operator=(const InputParser&) = delete;

  // The byte handler.
  void Parse(uint8_t byte);

  // Recorded events go to area from its start; clears the total, the area-full flag, every
  // flag and counter, the track requests, and the event being assembled.
  void StartRecording(std::span<uint8_t> area);
  size_t RecordedBytes();

  // Read-and-clear operations (the acknowledgement count is decremented instead).
  bool TakeTrackRequest(int track);
  bool TakeConductorRequest();
  bool TakeAllEnd();
  int TakeAcknowledge();          // the count before the decrement
  uint32_t TakeClockTicks();
  bool TakeDataEnd();
  bool TakeMeasureEnd();
  bool TakeSongPosition(uint16_t& position);
  // hh mm ss ff as two words: hh * 256 + mm and ss * 256 + ff.
  bool TakeTimeCode(uint16_t& hours_minutes, uint16_t& seconds_frames);
  uint8_t TakeTransport();        // 0 when none since the last take
  bool TakeSpecial0();
  bool TakeSpecial1();
  bool TakeAreaFull();
  // What the parser could not keep, since the last take: bytes of exclusive messages longer
  // than the event buffer, events that found no room in the area, and status bytes that
  // followed a timing byte where no message may start.
  uint32_t TakeOverflowBytes();
  uint32_t TakeLostEvents();
  uint32_t TakeStrayBytes();

  // The clock: the step each clock-to-host byte adds to the clock counter and takes from the
  // timers; setting it clears the counter and the clock-on nesting count.
  void SetTickStep(uint16_t step);
  uint32_t TakeClockCount();
  // The clock-on nesting count (ClockOn adds one, ClockOff takes one).
  void AddClockNesting(int delta);
  int clock_nesting() const { return nesting_; }
  uint32_t PeekClockCount();

  // Timers. The first StartTimer clears every slot. A timer writes FFh into its owner's done
  // word when its count reaches zero or goes below; a count of 0 does that at once.
  // Returns the handle (slot x 7) or -1 when all sixteen are in use.
  int StartTimer(uint16_t& done, int32_t count);
  // Handles that name no running timer are ignored.
  void SetTimer(int handle, int32_t count);
  void AddToTimer(int handle, int32_t amount);
  void StopTimer(int handle);
  void ClearDoneWord(uint16_t& done);

 private:
  enum class State { kIdle, kAfterTiming, kData, kSystem, kExclusive, kSongPos1, kSongPos2, kSpecial };
  struct Timer {
    bool active = false;
    int32_t count = 0;
    uint16_t* done = nullptr;
  };

  void ToIdle();
  void Store(uint8_t byte);
  void Append();
  void Tick();
  bool IsTimeCode() const;
  Timer* TimerOf(int handle);

  pc::Cpu* cpu_;

  State state_ = State::kIdle;
  std::array<uint8_t, kEventBytes> event_{};
  size_t event_length_ = 0;
  uint32_t event_overflow_ = 0;  // bytes of the current event that did not fit
  int remaining_ = 0;
  int running_count_ = 2;
  uint8_t song_low_ = 0;

  std::span<uint8_t> area_;
  size_t total_ = 0;
  size_t space_left_ = 0;
  bool area_full_ = false;

  std::array<bool, 8> track_requests_{};
  bool conductor_ = false;
  bool all_end_ = false;
  int acknowledges_ = 0;
  uint32_t clock_ticks_ = 0;
  bool data_end_ = false;
  bool measure_end_ = false;
  bool song_position_flag_ = false;
  uint16_t song_position_ = 0;
  bool time_code_flag_ = false;
  std::array<uint8_t, 4> time_code_{};
  uint8_t transport_ = 0;
  bool special0_ = false;
  bool special1_ = false;
  uint32_t overflow_bytes_ = 0;
  uint32_t lost_events_ = 0;
  uint32_t stray_bytes_ = 0;

  uint16_t tick_step_ = 1;
  uint32_t clock_count_ = 0;
  int nesting_ = 0;
  bool timers_started_ = false;
  std::array<Timer, kTimers> timers_{};
};

}  // namespace vz::midi
