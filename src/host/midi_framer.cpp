// The byte-stream-to-message framer for the JACK link.
#include "host/midi_framer.h"

#include <algorithm>

namespace vz::host {
namespace {

// Data bytes that follow a status byte (SysEx and real-time are handled apart).
size_t DataLength(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      switch (status) {
        case 0xF1:
        case 0xF3:
          return 1;
        case 0xF2:
          return 2;
        default:
          return 0;  // F6 tune request, F4 and F5 undefined
      }
    default:
      return 2;
  }
}

}  // namespace

MidiFramer::MidiFramer(size_t max_piece) : max_piece_(std::max(max_piece, kMinPiece)) {
  current_.reserve(max_piece_ + 1);
}

bool MidiFramer::EndStream(MidiEventSink& sink) {
  if (!in_sysex_) {
    DropPartial();
    return true;
  }
  if (!current_.empty() && !EndPiece(sink)) return false;
  in_sysex_ = false;
  return true;
}

void MidiFramer::LimitPiece(size_t max_piece) {
  max_piece_ = std::clamp(max_piece, kMinPiece, max_piece_);
}

size_t MidiFramer::Frame(const uint8_t* bytes, size_t count, MidiEventSink& sink) {
  size_t done = 0;
  while (done < count && Feed(bytes[done], sink)) ++done;
  return done;
}

bool MidiFramer::FlushPiece(MidiEventSink& sink) {
  if (!in_sysex_ || current_.empty()) return true;
  return EndPiece(sink);
}

size_t MidiFramer::PieceLimit(const MidiEventSink& sink) const {
  // Fill what is left of the port with a shorter piece rather than leave it unused, but
  // never cut pieces so small that the message count explodes.
  return std::clamp(sink.Room(), kMinPiece, max_piece_);
}

bool MidiFramer::EndPiece(MidiEventSink& sink) {
  if (!sink.Write(current_.data(), current_.size())) return false;
  current_.clear();
  return true;
}

void MidiFramer::DropPartial() {
  if (!in_sysex_ && !current_.empty()) {
    dropped_ += current_.size() - (status_implicit_ ? 1 : 0);
    current_.clear();
  }
}

bool MidiFramer::Feed(uint8_t byte, MidiEventSink& sink) {
  if (byte >= 0xF8) {
    // Real-time: out at once, also inside a SysEx. The SysEx bytes gathered before it leave
    // first, so the peer sees every byte in the order the program sent it.
    if (in_sysex_ && !current_.empty() && !EndPiece(sink)) return false;
    return sink.Write(&byte, 1);
  }

  if (in_sysex_) {
    if (byte < 0x80) {
      if (current_.size() >= PieceLimit(sink) && !EndPiece(sink)) return false;
      current_.push_back(byte);
      return true;
    }
    if (byte == 0xF7) {
      if (current_.size() >= PieceLimit(sink) && !EndPiece(sink)) return false;
      current_.push_back(byte);
      if (!EndPiece(sink)) {
        current_.pop_back();
        return false;
      }
      in_sysex_ = false;
      return true;
    }
    // Any other status byte ends the SysEx without an F7; what was gathered still goes out.
    if (!current_.empty() && !EndPiece(sink)) return false;
    in_sysex_ = false;
  }

  if (byte >= 0x80) {
    DropPartial();
    running_status_ = byte < 0xF0 ? byte : 0;
    if (byte == 0xF0) {
      in_sysex_ = true;
      current_.push_back(byte);
      return true;
    }
    if (byte == 0xF7) {  // an end of exclusive with no SysEx open
      ++dropped_;
      return true;
    }
    if (DataLength(byte) == 0) return sink.Write(&byte, 1);
    current_.push_back(byte);
    status_implicit_ = false;
    return true;
  }

  // A data byte outside SysEx.
  if (current_.empty()) {
    if (running_status_ == 0) {
      ++dropped_;
      return true;
    }
    current_.push_back(running_status_);
    status_implicit_ = true;
  }
  current_.push_back(byte);
  if (current_.size() < 1 + DataLength(current_[0])) return true;
  if (!sink.Write(current_.data(), current_.size())) {
    current_.pop_back();
    if (current_.size() == 1 && status_implicit_) current_.clear();
    return false;
  }
  current_.clear();
  return true;
}

}  // namespace vz::host
