// The input-message parser and the tick timers.
#include "midi_driver/input_parser.h"

#include <algorithm>

#include "pc/cpu.h"

namespace vz::midi {

namespace {

// Data bytes of a channel message, by bits 4 to 6 of its status: 8x to Fx.
constexpr int kDataBytes[8] = {2, 2, 2, 2, 1, 1, 2, 0};

// Interrupts disabled for the lifetime of the guard, then the caller's state back.
class Critical {
 public:
  explicit Critical(pc::Cpu* cpu) : cpu_(cpu) {
    if (cpu_ == nullptr) return;
    flags_ = cpu_->SaveFlags();
    cpu_->Cli();
  }
  ~Critical() {
    if (cpu_ != nullptr) cpu_->RestoreFlags(flags_);
  }
  Critical(const Critical&) = delete;
  Critical& operator=(const Critical&) = delete;

 private:
  pc::Cpu* cpu_;
  uint16_t flags_ = 0;
};

template <typename T>
T TakeAndClear(T& item) {
  const T value = item;
  item = T{};
  return value;
}

}  // namespace

void InputParser::ToIdle() {
  state_ = State::kIdle;
  event_length_ = 0;
  event_overflow_ = 0;
}

void InputParser::Store(uint8_t byte) {
  // The event buffer is bounded: what does not fit is counted, never written past its end.
  if (event_length_ < event_.size()) {
    event_[event_length_++] = byte;
  } else {
    ++event_overflow_;
  }
}

void InputParser::Append() {
  if (event_overflow_ > 0) {
    // A cut event would be read as another message: it is left out and counted whole.
    overflow_bytes_ += static_cast<uint32_t>(event_length_) + event_overflow_;
    ++lost_events_;
    return;
  }
  if (area_full_ || event_length_ > space_left_) {
    ++lost_events_;
    return;
  }
  std::copy_n(event_.begin(), event_length_, area_.begin() + static_cast<std::ptrdiff_t>(total_));
  total_ += event_length_;
  space_left_ -= event_length_;
  if (space_left_ < kAreaReserve) {
    const size_t mark = std::min(space_left_, sizeof kEndMark);
    std::copy_n(kEndMark, mark, area_.begin() + static_cast<std::ptrdiff_t>(total_));
    total_ += mark;
    space_left_ -= mark;
    area_full_ = true;
  }
}

void InputParser::Tick() {
  clock_count_ += tick_step_;
  for (Timer& timer : timers_) {
    if (!timer.active) continue;
    timer.count -= tick_step_;
    if (timer.count <= 0 && timer.done != nullptr) *timer.done = 0xFF;
  }
}

bool InputParser::IsTimeCode() const {
  // FF F0 7F dd 01 01 hh mm ss ff F7
  return event_overflow_ == 0 && event_length_ >= 11 && event_[2] == 0x7F && event_[4] == 0x01 &&
         event_[5] == 0x01;
}

void InputParser::Parse(uint8_t byte) {
  switch (state_) {
    case State::kIdle:
      if (byte <= 0xEF) {
        ToIdle();
        Store(byte);
        state_ = State::kAfterTiming;
        return;
      }
      switch (byte) {
        case 0xF8:
          ToIdle();
          Store(byte);
          Append();
          ToIdle();
          return;
        case 0xF9:
          conductor_ = true;
          return;
        case 0xFA:
        case 0xFB:
          return;
        case 0xFC:
          all_end_ = true;
          return;
        case 0xFD:
          ++clock_ticks_;
          Tick();
          return;
        case 0xFE:
          ++acknowledges_;
          return;
        case 0xFF:
          ToIdle();
          Store(byte);
          state_ = State::kSystem;
          return;
        default:  // F0 to F7
          track_requests_[byte & 0x07] = true;
          return;
      }
    case State::kAfterTiming:
      if (byte < 0x80) {
        Store(byte);
        remaining_ = running_count_ - 1;
        if (remaining_ <= 0) {
          Append();
          ToIdle();
        } else {
          state_ = State::kData;
        }
      } else if (byte <= 0xEF) {
        Store(byte);
        remaining_ = running_count_ = kDataBytes[(byte >> 4) & 0x07];
        state_ = State::kData;
      } else if (byte == 0xF9 || byte == 0xFC) {
        Store(byte);
        (byte == 0xF9 ? measure_end_ : data_end_) = true;
        Append();
        ToIdle();
      } else {
        // No message starts with this status after a timing byte: back to idle, counted.
        ++stray_bytes_;
        ToIdle();
      }
      return;
    case State::kData:
      Store(byte);
      if (--remaining_ <= 0) {
        Append();
        ToIdle();
      }
      return;
    case State::kSystem:
      Store(byte);
      switch (byte) {
        case 0xF0:
          state_ = State::kExclusive;
          return;
        case 0xF2:
          state_ = State::kSongPos1;
          return;
        case 0xF3:
          remaining_ = 1;
          state_ = State::kData;
          return;
        case 0xFA:
        case 0xFB:
        case 0xFC:
          transport_ = byte;
          ToIdle();
          return;
        case 0xFF:
          state_ = State::kSpecial;
          return;
        default:
          ToIdle();
          return;
      }
    case State::kExclusive:
      Store(byte);
      if (byte < 0x80) return;
      if (IsTimeCode()) {
        std::copy_n(event_.begin() + 6, 4, time_code_.begin());
        time_code_flag_ = true;
      } else {
        Append();
      }
      ToIdle();
      return;
    case State::kSongPos1:
      song_low_ = byte & 0x7F;
      state_ = State::kSongPos2;
      return;
    case State::kSongPos2:
      song_position_ = static_cast<uint16_t>(byte * 128 + song_low_);
      song_position_flag_ = true;
      ToIdle();
      return;
    case State::kSpecial:
      if (byte == 0x00) special0_ = true;
      if (byte == 0x01) special1_ = true;
      ToIdle();
      return;
  }
}

void InputParser::StartRecording(std::span<uint8_t> area) {
  Critical guard(cpu_);
  area_ = area;
  total_ = 0;
  space_left_ = area.size();
  area_full_ = false;
  track_requests_ = {};
  conductor_ = all_end_ = data_end_ = measure_end_ = false;
  acknowledges_ = 0;
  clock_ticks_ = 0;
  song_position_flag_ = time_code_flag_ = special0_ = special1_ = false;
  transport_ = 0;
  overflow_bytes_ = lost_events_ = stray_bytes_ = 0;
  ToIdle();
}

size_t InputParser::RecordedBytes() {
  Critical guard(cpu_);
  return total_;
}

bool InputParser::TakeTrackRequest(int track) {
  if (track < 0 || track > 7) return false;
  Critical guard(cpu_);
  return TakeAndClear(track_requests_[static_cast<size_t>(track)]);
}
bool InputParser::TakeConductorRequest() {
  Critical guard(cpu_);
  return TakeAndClear(conductor_);
}
bool InputParser::TakeAllEnd() {
  Critical guard(cpu_);
  return TakeAndClear(all_end_);
}
int InputParser::TakeAcknowledge() {
  Critical guard(cpu_);
  const int count = acknowledges_;
  if (acknowledges_ > 0) --acknowledges_;
  return count;
}
uint32_t InputParser::TakeClockTicks() {
  Critical guard(cpu_);
  return TakeAndClear(clock_ticks_);
}
bool InputParser::TakeDataEnd() {
  Critical guard(cpu_);
  return TakeAndClear(data_end_);
}
bool InputParser::TakeMeasureEnd() {
  Critical guard(cpu_);
  return TakeAndClear(measure_end_);
}
bool InputParser::TakeSongPosition(uint16_t& position) {
  Critical guard(cpu_);
  position = song_position_;
  return TakeAndClear(song_position_flag_);
}
bool InputParser::TakeTimeCode(uint16_t& hours_minutes, uint16_t& seconds_frames) {
  Critical guard(cpu_);
  hours_minutes = static_cast<uint16_t>(time_code_[0] << 8 | time_code_[1]);
  seconds_frames = static_cast<uint16_t>(time_code_[2] << 8 | time_code_[3]);
  return TakeAndClear(time_code_flag_);
}
uint8_t InputParser::TakeTransport() {
  Critical guard(cpu_);
  return TakeAndClear(transport_);
}
bool InputParser::TakeSpecial0() {
  Critical guard(cpu_);
  return TakeAndClear(special0_);
}
bool InputParser::TakeSpecial1() {
  Critical guard(cpu_);
  return TakeAndClear(special1_);
}
bool InputParser::TakeAreaFull() {
  Critical guard(cpu_);
  return TakeAndClear(area_full_);
}
uint32_t InputParser::TakeOverflowBytes() {
  Critical guard(cpu_);
  return TakeAndClear(overflow_bytes_);
}
uint32_t InputParser::TakeLostEvents() {
  Critical guard(cpu_);
  return TakeAndClear(lost_events_);
}
uint32_t InputParser::TakeStrayBytes() {
  Critical guard(cpu_);
  return TakeAndClear(stray_bytes_);
}

void InputParser::SetTickStep(uint16_t step) {
  Critical guard(cpu_);
  tick_step_ = step;
  clock_count_ = 0;
  nesting_ = 0;
}
uint32_t InputParser::TakeClockCount() {
  Critical guard(cpu_);
  return TakeAndClear(clock_count_);
}
uint32_t InputParser::PeekClockCount() {
  Critical guard(cpu_);
  return clock_count_;
}
void InputParser::AddClockNesting(int delta) {
  Critical guard(cpu_);
  nesting_ += delta;
}

InputParser::Timer* InputParser::TimerOf(int handle) {
  if (handle < 0 || handle % kTimerHandleStep != 0) return nullptr;
  const int slot = handle / kTimerHandleStep;
  if (slot >= kTimers || !timers_[static_cast<size_t>(slot)].active) return nullptr;
  return &timers_[static_cast<size_t>(slot)];
}

int InputParser::StartTimer(uint16_t& done, int32_t count) {
  Critical guard(cpu_);
  if (!timers_started_) {
    timers_ = {};
    timers_started_ = true;
  }
  for (int slot = 0; slot < kTimers; ++slot) {
    Timer& timer = timers_[static_cast<size_t>(slot)];
    if (timer.active) continue;
    timer = {true, count, &done};
    done = count <= 0 ? 0xFF : 0;
    return slot * kTimerHandleStep;
  }
  return -1;
}

void InputParser::SetTimer(int handle, int32_t count) {
  Critical guard(cpu_);
  Timer* timer = TimerOf(handle);
  if (timer == nullptr) return;
  timer->count = count;
  if (count == 0) *timer->done = 0xFF;
}

void InputParser::AddToTimer(int handle, int32_t amount) {
  Critical guard(cpu_);
  Timer* timer = TimerOf(handle);
  if (timer == nullptr) return;
  timer->count += amount;
  if (timer->count <= 0) *timer->done = 0xFF;
}

void InputParser::StopTimer(int handle) {
  Critical guard(cpu_);
  if (Timer* timer = TimerOf(handle)) *timer = {};
}

void InputParser::ClearDoneWord(uint16_t& done) {
  Critical guard(cpu_);
  done = 0;
}

}  // namespace vz::midi
