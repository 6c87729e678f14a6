/*
 * Checks MidiFramer, which turns a raw MIDI byte stream into whole messages written to a
 * MidiEventSink that has a limited room each period. PeriodSink plays a port buffer that charges
 * each message its bytes plus a fixed header, and RunPeriods calls Frame and then FlushPiece
 * period after period, as the process callback does, until the stream is used up. The tests
 * compare framed messages and the dropped count against hand-made cases, check that a SysEx longer
 * than a period leaves in pieces that join back to it, that messages a full port refuses are
 * offered again next period, and that random input only ever yields well-formed messages.
 */
#include "host/midi_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vz::host {
namespace {

using Bytes = std::vector<uint8_t>;

// Two hex digits and a space for each byte, so {0x90, 0x3C} gives "90 3C "; buf holds those three
// characters and the terminating NUL.
std::string Hex(const Bytes& bytes) {
  std::string out;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  return out;
}

// Each message is bracketed so its bounds show in a failure, e.g. "[90 3C 40 ][F8 ]".
std::string Hex(const std::vector<Bytes>& messages) {
  std::string out;
  // Appended piece by piece: "[" + Hex(m) draws a false -Wrestrict from GCC 12 at -O3.
  for (const auto& m : messages) {
    out += '[';
    out += Hex(m);
    out += ']';
  }
  return out;
}

// A port buffer of one period: takes messages until its byte budget is spent. Like JACK's, a
// message costs its bytes plus a header.
class PeriodSink : public MidiEventSink {
 public:
  // What each message costs on top of its bytes.
  static constexpr size_t kHeader = 8;
  explicit PeriodSink(size_t budget) : left_(budget) {}
  // Room is what is left after one more header, or 0 when not even a header fits: a budget of 11
  // gives room for 3 bytes.
  size_t Room() const override { return left_ > kHeader ? left_ - kHeader : 0; }
  // A message larger than Room is refused with nothing charged; one that is taken costs its size
  // plus kHeader, so writing 3 bytes with 11 left leaves 0.
  bool Write(const uint8_t* data, size_t size) override {
    if (size > Room()) return false;
    left_ -= size + kHeader;
    messages.emplace_back(data, data + size);
    return true;
  }
  std::vector<Bytes> messages;

 private:
  size_t left_;
};

// What the JACK process callback does: each period frames what the queue holds, keeps what
// the port did not take, and flushes a SysEx piece when the queue is empty.
std::vector<std::vector<Bytes>> RunPeriods(MidiFramer& framer, const Bytes& stream, size_t budget,
                                           int max_periods = 1000000) {
  std::vector<std::vector<Bytes>> periods;
  size_t at = 0;
  bool flushed = false;
  // Runs until every byte is taken and FlushPiece reports true; max_periods caps the run so a
  // framer that never drains ends the loop.
  while ((at < stream.size() || !flushed) && max_periods-- > 0) {
    PeriodSink sink(budget);
    at += framer.Frame(stream.data() + at, stream.size() - at, sink);
    // FlushPiece is called only once the stream is used up, because && skips it while bytes
    // remain.
    flushed = at == stream.size() && framer.FlushPiece(sink);
    // Every period is recorded, empty ones too, so periods.size() counts the calls to Frame.
    periods.push_back(std::move(sink.messages));
  }
  return periods;
}

// Joins the messages of all periods in order, dropping the period bounds.
std::vector<Bytes> AllMessages(const std::vector<std::vector<Bytes>>& periods) {
  std::vector<Bytes> all;
  for (const auto& p : periods) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(MidiFramer, FramesTheByteStreamIntoMessages) {
  struct Case {
    const char* what;
    Bytes stream;
    std::vector<Bytes> messages;
    uint64_t dropped;
  } cases[] = {
      {"running status expanded",
       {0x90, 0x3C, 0x40, 0x3C, 0x00, 0x3E, 0x7F},
       {{0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x00}, {0x90, 0x3E, 0x7F}},
       0},
      {"one-data-byte running status", {0xC3, 0x05, 0x06}, {{0xC3, 0x05}, {0xC3, 0x06}}, 0},
      {"real-time inside SysEx keeps byte order",
       {0xF0, 0x41, 0x10, 0xF8, 0x42, 0xF7},
       {{0xF0, 0x41, 0x10}, {0xF8}, {0x42, 0xF7}},
       0},
      {"real-time at the start of SysEx",
       {0xF0, 0xFE, 0x01, 0xF7},
       {{0xF0}, {0xFE}, {0x01, 0xF7}},
       0},
      {"real-time inside a channel message",
       {0x90, 0x3C, 0xF8, 0x40},
       {{0xF8}, {0x90, 0x3C, 0x40}},
       0},
      {"real-time keeps running status",
       {0xB0, 0x07, 0x64, 0xFE, 0x0A, 0x40},
       {{0xB0, 0x07, 0x64}, {0xFE}, {0xB0, 0x0A, 0x40}},
       0},
      {"system common ends running status",
       {0x90, 0x3C, 0x40, 0xF6, 0x3D, 0x41},
       {{0x90, 0x3C, 0x40}, {0xF6}},
       2},
      {"SysEx ends running status",
       {0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7, 0x3D, 0x41},
       {{0x90, 0x3C, 0x40}, {0xF0, 0x01, 0xF7}},
       2},
      {"system common messages",
       {0xF1, 0x25, 0xF2, 0x10, 0x20, 0xF3, 0x03, 0xF6},
       {{0xF1, 0x25}, {0xF2, 0x10, 0x20}, {0xF3, 0x03}, {0xF6}},
       0},
      {"data without a status is left out",
       {0x01, 0x02, 0x80, 0x3C, 0x00},
       {{0x80, 0x3C, 0x00}},
       2},
      {"a new status cuts a message short",
       {0x90, 0x3C, 0xB0, 0x07, 0x64},
       {{0xB0, 0x07, 0x64}},
       2},
      {"a status byte ends a SysEx without F7",
       {0xF0, 0x01, 0x02, 0x90, 0x3C, 0x40},
       {{0xF0, 0x01, 0x02}, {0x90, 0x3C, 0x40}},
       0},
      {"F0 inside SysEx starts a new one",
       {0xF0, 0x01, 0xF0, 0x02, 0xF7},
       {{0xF0, 0x01}, {0xF0, 0x02, 0xF7}},
       0},
      {"F7 with no SysEx open", {0xF7, 0xF8}, {{0xF8}}, 1},
      {"empty SysEx", {0xF0, 0xF7}, {{0xF0, 0xF7}}, 0},
      {"undefined real-time bytes pass", {0xF9, 0xFD}, {{0xF9}, {0xFD}}, 0},
  };
  // dropped counts bytes left out: in "system common ends running status", 3D and 41 follow F6
  // with no status to run on, so 2.
  for (const auto& c : cases) {
    // A generous piece limit and a 4096-byte budget, so only the framing itself is tested here.
    MidiFramer framer(256);
    const auto got = AllMessages(RunPeriods(framer, c.stream, 4096));
    EXPECT_EQ(Hex(got), Hex(c.messages)) << c.what;
    EXPECT_EQ(framer.dropped(), c.dropped) << c.what;
  }
}

// Frame takes both bytes of the unfinished note and holds them, writing nothing; FlushPiece has no
// SysEx to flush and still reports true; the last byte, in the next period, completes the note.
TEST(MidiFramer, IncompleteMessageWaitsForItsLastByte) {
  MidiFramer framer(64);
  PeriodSink first(1024);
  const Bytes head = {0x90, 0x3C};
  EXPECT_EQ(framer.Frame(head.data(), head.size(), first), 2u);
  EXPECT_TRUE(framer.FlushPiece(first));
  EXPECT_TRUE(first.messages.empty());
  PeriodSink second(1024);
  const uint8_t tail = 0x40;
  EXPECT_EQ(framer.Frame(&tail, 1, second), 1u);
  EXPECT_EQ(Hex(second.messages), Hex(std::vector<Bytes>{{0x90, 0x3C, 0x40}}));
}

// Each part of a SysEx that arrives slowly is flushed as its own piece in its period instead of
// waiting for the F7.
TEST(MidiFramer, SlowSysExLeavesInPiecesAsItArrives) {
  MidiFramer framer(1024);
  const Bytes parts[] = {{0xF0, 0x43, 0x12}, {0x00}, {0x01, 0x02, 0xF7}};
  std::vector<Bytes> got;
  for (const auto& part : parts) {
    PeriodSink sink(4096);
    ASSERT_EQ(framer.Frame(part.data(), part.size(), sink), part.size());
    ASSERT_TRUE(framer.FlushPiece(sink));
    got.insert(got.end(), sink.messages.begin(), sink.messages.end());
  }
  EXPECT_EQ(Hex(got), Hex(std::vector<Bytes>{{0xF0, 0x43, 0x12}, {0x00}, {0x01, 0x02, 0xF7}}));
}

// Data bytes come from a fixed linear congruential sequence, so every run is the same, and are
// masked to seven bits so none of them is a status byte.
Bytes LongSysEx(size_t data_bytes) {
  Bytes sysex = {0xF0};
  uint32_t seed = 12345;
  for (size_t i = 0; i < data_bytes; ++i) {
    seed = seed * 1103515245u + 12345u;
    sysex.push_back(static_cast<uint8_t>((seed >> 16) & 0x7F));
  }
  sysex.push_back(0xF7);
  return sysex;
}

// A SysEx of 204802 bytes through several piece limits and per-period budgets, some smaller than a
// piece.
TEST(MidiFramer, LongSysExCrossesInPiecesThatFit) {
  const Bytes sysex = LongSysEx(200 * 1024);
  struct Case {
    size_t max_piece;
    size_t budget;  // port bytes per period
  } cases[] = {{4096, 32768}, {1024, 32768}, {4096, 3000}, {256, 1000}};
  for (const auto& c : cases) {
    MidiFramer framer(c.max_piece);
    const auto periods = RunPeriods(framer, sysex, c.budget);
    Bytes joined;
    size_t pieces = 0;
    for (const auto& period : periods) {
      size_t used = 0;
      for (const auto& piece : period) {
        ASSERT_LE(piece.size(), c.max_piece) << "piece " << pieces;
        ASSERT_FALSE(piece.empty());
        // Only the first piece starts with F0, only the last ends with F7.
        EXPECT_EQ(piece.front() == 0xF0, pieces == 0) << "piece " << pieces;
        // Charged as PeriodSink charges it, so the sum can be held against the budget.
        used += piece.size() + PeriodSink::kHeader;
        joined.insert(joined.end(), piece.begin(), piece.end());
        ++pieces;
      }
      EXPECT_LE(used, c.budget);
    }
    EXPECT_EQ(joined, sysex) << "max piece " << c.max_piece << ", budget " << c.budget;
    EXPECT_EQ(framer.dropped(), 0u);
    // The port is used well: not much more than the bare minimum of periods.
    const size_t minimum = sysex.size() / c.budget + 1;
    EXPECT_LE(periods.size(), minimum * 2) << "max piece " << c.max_piece;
  }
}

TEST(MidiFramer, FullPortHoldsBytesUntilTheNextPeriod) {
  // A mixed stream through a port that takes only a few messages a period: every message
  // arrives whole, in order, none lost, none duplicated.
  Bytes stream;
  std::vector<Bytes> expected;
  for (int i = 0; i < 200; ++i) {
    const uint8_t note = static_cast<uint8_t>(i % 128);
    stream.insert(stream.end(), {0x90, note, 0x40, note, 0x00});
    expected.push_back({0x90, note, 0x40});
    expected.push_back({0x90, note, 0x00});
    stream.push_back(0xF8);
    expected.push_back({0xF8});
    if (i % 50 == 0) {
      const Bytes sysex = LongSysEx(100);
      stream.insert(stream.end(), sysex.begin(), sysex.end());
      expected.push_back(sysex);
    }
  }
  // Budgets this small take only a few messages a period: 24 leaves room for two 3-byte notes (24
  // - 11 - 11 = 2).
  for (size_t budget : {24u, 40u, 100u}) {
    MidiFramer framer(64);
    const auto periods = RunPeriods(framer, stream, budget);
    Bytes joined_got, joined_expected;
    std::vector<Bytes> short_messages;
    for (const auto& m : AllMessages(periods)) {
      joined_got.insert(joined_got.end(), m.begin(), m.end());
      // SysEx pieces are left out: the first starts with F0, the last ends with F7, and the middle
      // ones start with a data byte, so only channel and real-time messages remain.
      if (m.front() != 0xF0 && m.back() != 0xF7 && m.front() >= 0x80) short_messages.push_back(m);
    }
    for (const auto& m : expected)
      joined_expected.insert(joined_expected.end(), m.begin(), m.end());
    EXPECT_EQ(joined_got, joined_expected) << "budget " << budget;
    // Channel and real-time messages are never split across periods.
    for (const auto& m : short_messages) EXPECT_TRUE(m.size() == 1 || m.size() == 3) << Hex(m);
    // The port really was full: the stream needed many periods.
    EXPECT_GE(periods.size(), joined_expected.size() / budget) << "budget " << budget;
  }
}

// A sink with a budget of 0 has no room at all. A message longer than one byte is held up to its
// last byte, which is not taken; a one-byte message takes nothing. Fed the untaken rest the next
// period, the held message goes out whole.
TEST(MidiFramer, RefusedMessageIsOfferedAgain) {
  struct Case {
    const char* what;
    Bytes stream;
    size_t consumed_when_full;  // bytes taken while the port has no room at all
    Bytes message;
  } cases[] = {
      {"note", {0x90, 0x3C, 0x40}, 2, {0x90, 0x3C, 0x40}},
      {"tune request", {0xF6}, 0, {0xF6}},
      {"real-time", {0xFA}, 0, {0xFA}},
      {"short SysEx", {0xF0, 0x01, 0xF7}, 2, {0xF0, 0x01, 0xF7}},
  };
  for (const auto& c : cases) {
    MidiFramer framer(64);
    PeriodSink full(0);
    EXPECT_EQ(framer.Frame(c.stream.data(), c.stream.size(), full), c.consumed_when_full) << c.what;
    EXPECT_TRUE(full.messages.empty()) << c.what;
    PeriodSink next(1024);
    const size_t rest = c.stream.size() - c.consumed_when_full;
    EXPECT_EQ(framer.Frame(c.stream.data() + c.consumed_when_full, rest, next), rest) << c.what;
    EXPECT_EQ(Hex(next.messages), Hex(std::vector<Bytes>{c.message})) << c.what;
  }
}

// Room 3 fits the first note and leaves none, so 3D is taken and held with running status 90, and
// 41 in the next period completes 90 3D 41.
TEST(MidiFramer, RunningStatusSurvivesARefusal) {
  MidiFramer framer(64);
  const Bytes stream = {0x90, 0x3C, 0x40, 0x3D, 0x41};
  PeriodSink small(3 + PeriodSink::kHeader);  // room for the first note only
  EXPECT_EQ(framer.Frame(stream.data(), stream.size(), small), 4u);
  PeriodSink next(1024);
  EXPECT_EQ(framer.Frame(stream.data() + 4, 1, next), 1u);
  EXPECT_EQ(Hex(AllMessages({small.messages, next.messages})),
            Hex(std::vector<Bytes>{{0x90, 0x3C, 0x40}, {0x90, 0x3D, 0x41}}));
}

TEST(MidiFramer, AnyByteStreamFramesIntoWellFormedMessages) {
  // Random bytes, weighted towards status bytes, through ports of several sizes: every byte
  // is consumed in the end, and every message is one a MIDI receiver can take.
  uint32_t seed = 1;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (size_t budget : {30u, 200u, 5000u}) {
    Bytes stream;
    for (int i = 0; i < 50000; ++i) {
      const uint32_t r = next();
      // One byte in four, on average, is a status byte (top bit set); the rest are data bytes.
      stream.push_back(static_cast<uint8_t>(r % 4 == 0 ? 0x80 | (r >> 4) : (r >> 4) & 0x7F));
    }
    MidiFramer framer(64);
    // The period cap makes a framer that never drains fail the next check rather than loop
    // forever.
    const auto periods = RunPeriods(framer, stream, budget, 100000);
    ASSERT_LT(periods.size(), 100000u) << "the stream never drained, budget " << budget;
    bool in_sysex = false;
    for (const auto& m : AllMessages(periods)) {
      ASSERT_FALSE(m.empty());
      ASSERT_LE(m.size(), 64u);
      const uint8_t first = m.front();
      if (first >= 0xF8) {
        EXPECT_EQ(m.size(), 1u) << Hex(m);
        continue;
      }
      // A SysEx piece starts with F0 or, when one is open, with a data byte; it stays open until a
      // piece ends in F7, and its inner bytes must all be data.
      if (first == 0xF0 || (first < 0x80 && in_sysex)) {
        for (size_t i = 1; i + 1 < m.size(); ++i) ASSERT_LT(m[i], 0x80) << Hex(m);
        in_sysex = m.back() != 0xF7;
        continue;
      }
      in_sysex = false;
      ASSERT_GE(first, 0x80) << "a message without a status: " << Hex(m);
      // Expected length by status: three by default, two for C0, D0, F1 and F3, one for F4, F5 and
      // F6.
      size_t length = 3;
      if ((first & 0xF0) == 0xC0 || (first & 0xF0) == 0xD0 || first == 0xF1 || first == 0xF3)
        length = 2;
      if (first == 0xF6 || first == 0xF4 || first == 0xF5) length = 1;
      // F7 may only close a SysEx, never start a message.
      ASSERT_NE(first, 0xF7) << Hex(m);
      EXPECT_EQ(m.size(), length) << Hex(m);
      for (size_t i = 1; i < m.size(); ++i) ASSERT_LT(m[i], 0x80) << Hex(m);
    }
  }
}

// LimitPiece only ever lowers the limit: a larger value leaves 4096, and 1 is raised to 16.
TEST(MidiFramer, PieceLimitOnlyShrinks) {
  MidiFramer framer(4096);
  framer.LimitPiece(100000);
  EXPECT_EQ(framer.max_piece(), 4096u);
  framer.LimitPiece(1000);
  EXPECT_EQ(framer.max_piece(), 1000u);
  framer.LimitPiece(1);
  EXPECT_EQ(framer.max_piece(), 16u);
}

}  // namespace
}  // namespace vz::host
