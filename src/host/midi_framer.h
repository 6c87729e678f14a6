// Frames the card's raw MIDI byte stream into whole messages for links that carry messages
// (JACK): running status expanded, real-time bytes sent at once, long SysEx cut into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz::host {

// Where framed messages go: the JACK port buffer of one period, or a recorder in tests.
class MidiEventSink {
 public:
  virtual ~MidiEventSink() = default;
  // The largest message the sink takes now (0 when it is full).
  virtual size_t Room() const = 0;
  // Writes one message; false when there is no room for it now (nothing is written then).
  virtual bool Write(const uint8_t* data, size_t size) = 0;
};

// Runs on the thread that owns the sink (the JACK process callback): it never allocates after
// construction and never blocks. A message the sink cannot take stays unconsumed in the
// caller's byte queue, so nothing is dropped while the port is full; the next period retries.
class MidiFramer {
 public:
  // max_piece: the longest SysEx piece; 16 bytes at least.
  explicit MidiFramer(size_t max_piece);

  // Feeds bytes in order. Returns how many were consumed: fewer than count when the sink
  // could not take the message the next byte completes (that byte is offered again later).
  size_t Frame(const uint8_t* bytes, size_t count, MidiEventSink& sink);

  // Sends the SysEx bytes gathered so far as a piece, so a slow sender's SysEx is not held
  // back until its piece fills. Call it when the byte queue is empty. False when the sink is full.
  bool FlushPiece(MidiEventSink& sink);

  // The stream stops for now (the card was reset): a SysEx still open leaves as it stands,
  // without its F7, and what follows starts afresh; a message cut short is counted with the
  // dropped bytes. False when the sink is full (call again later).
  bool EndStream(MidiEventSink& sink);

  // Shortens the longest piece (a port buffer smaller than planned); never grows it.
  void LimitPiece(size_t max_piece);
  size_t max_piece() const { return max_piece_; }

  // Bytes that could not form a message and were left out: data bytes without a status, an
  // F7 outside SysEx, a message cut short by a new status byte.
  uint64_t dropped() const { return dropped_; }

 private:
  // Processes one byte; false when the sink refused the message it completes (byte unconsumed).
  bool Feed(uint8_t byte, MidiEventSink& sink);
  bool EndPiece(MidiEventSink& sink);
  void DropPartial();
  size_t PieceLimit(const MidiEventSink& sink) const;

  static constexpr size_t kMinPiece = 16;

  size_t max_piece_;
  std::vector<uint8_t> current_;  // the message or SysEx piece being gathered
  bool status_implicit_ = false;  // current_[0] came from running status, not from the stream
  bool in_sysex_ = false;
  uint8_t running_status_ = 0;  // last channel status, 0 when there is none
  uint64_t dropped_ = 0;
};

}  // namespace vz::host
