// The batch commands: send, capture, sysex, compare, convert.
#include "batch/batch.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "batch/batch_card.h"
#include "batch/batch_command_line.h"
#include "host/stop_signals.h"
#include "midi_tools/hex_text.h"
#include "midi_tools/midi_file_bytes.h"
#include "midi_tools/sysex_command.h"

namespace vz::batch {

namespace {

using tools::LoadedBytes;
using tools::MidiFileFormat;

constexpr uint64_t kProgressEveryUs = 1'000'000;
constexpr double kCatchIdleS = 3.0;
constexpr uint32_t kPollUs = 200;

// Messages go to stderr, each line after the command's name.
class Messages {
 public:
  explicit Messages(std::string command) : command_(std::move(command)) {}
  void Line(const std::string& text) const {
    std::fprintf(stderr, "mox_ime %s: %s\n", command_.c_str(), text.c_str());
  }
  void Progress(const std::string& text) const {
    std::fprintf(stderr, "mox_ime %s: %s\n", command_.c_str(), text.c_str());
  }

 private:
  std::string command_;
};

class StringSource : public tools::ByteSource {
 public:
  explicit StringSource(const std::string& text) : text_(text) {}
  std::size_t Read(uint8_t* buf, std::size_t n) override {
    const std::size_t take = std::min(n, text_.size() - pos_);
    std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(pos_), take, buf);
    pos_ += take;
    return take;
  }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

std::optional<std::string> ReadWholeFile(const std::string& name, std::string& error) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    error = name + ": cannot be opened for reading";
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = name + ": read error";
    return std::nullopt;
  }
  return bytes;
}

// The bytes a file holds, in the format its name says.
LoadedBytes Load(const std::string& name, const std::string& content) {
  if (tools::FormatForName(name) == MidiFileFormat::kSyx) {
    return tools::ReadSyxBytes(
        std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
  }
  StringSource source(content);
  return tools::ReadHexBytes(source);
}

// What a file holds that a MIDI link can carry as it stands: a HEX file's stream checked for
// data bytes no status owns and a SysEx left open; .syx files hold whole messages already.
LoadedBytes LoadForSending(const std::string& name, const std::string& content) {
  LoadedBytes loaded = Load(name, content);
  if (tools::FormatForName(name) == MidiFileFormat::kSyx) return loaded;
  LoadedBytes checked = tools::CheckStream(loaded.bytes);
  tools::SkippedBytes& s = checked.skipped;
  s.bad_items = loaded.skipped.bad_items;
  if (!loaded.skipped.first_problem.empty()) s.first_problem = loaded.skipped.first_problem;
  return checked;
}

// Writes beside the file and renames over it, so a file is never left half written.
bool WriteWholeFile(const std::string& name, const std::string& bytes, std::string& error) {
  const std::string temp = name + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = name + ": cannot be written";
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      error = name + ": write error (disk full?)";
      out.close();
      std::filesystem::remove(temp);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, name, ec);
  if (ec) {
    error = name + ": cannot be replaced (" + ec.message() + ")";
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// The file's content in the format its name says.
std::string Encode(const std::string& name, std::span<const uint8_t> bytes) {
  if (tools::FormatForName(name) == MidiFileFormat::kSyx) {
    return std::string(bytes.begin(), bytes.end());
  }
  return tools::HexTextOf(bytes);
}

void Report(const Messages& m, const std::string& name, const tools::SkippedBytes& skipped) {
  for (const std::string& line : skipped.Describe()) m.Line(name + ": " + line);
}

std::unique_ptr<BatchCard> OpenCard(const BatchOptions& o, const Messages& m) {
  std::string error;
  auto card = BatchCard::Open(o.host, error);
  if (!card) m.Line(error);
  return card;
}

// What the card and the driver lost: bytes the transmitter had no room for, and input the
// ring had no room for. Reported, and a reason for exit status 1.
bool ReportLosses(const Messages& m, BatchCard& card, uint64_t unsent) {
  bool lost = false;
  if (unsent + card.card().overruns() > 0) {
    m.Line(std::to_string(unsent + card.card().overruns()) +
           " byte(s) could not be sent: the MIDI card did not take them in time");
    lost = true;
  }
  if (const uint32_t dropped = card.driver().DroppedBytes(); dropped > 0) {
    m.Line(std::to_string(dropped) + " incoming byte(s) dropped: the input ring overflowed");
    lost = true;
  }
  // What the link itself could not do: bytes it could not carry, input its queue had no
  // room for, and a server, port or device that went away.
  const pc::MidiLinkHealth health = card.link().Health();
  if (health.left_out > 0) {
    m.Line(std::to_string(health.left_out) + " byte(s) not carried by the MIDI link (" +
           card.link().Describe() + "): they form no message it can send");
    lost = true;
  }
  if (health.lost_incoming > 0) {
    m.Line(std::to_string(health.lost_incoming) +
           " incoming byte(s) lost: the MIDI link's input queue was full");
    lost = true;
  }
  if (health.lost) {
    m.Line("the MIDI link was lost (" + card.link().Describe() +
           "): its server, port or device went away");
    lost = true;
  }
  return lost;
}

// Records the input into bytes until count, idle time or a signal.
struct CaptureEnd {
  bool by_signal = false;
};
CaptureEnd CaptureInto(BatchCard& card, const BatchOptions& o, double idle_s,
                       const host::StopSignals& stop, const Messages& m,
                       std::vector<uint8_t>& bytes) {
  pc::Machine& machine = card.machine();
  midi::MidiDriver& driver = card.driver();
  uint64_t last_us = machine.NowUs();
  uint64_t progress_us = last_us;
  CaptureEnd end;
  for (;;) {
    if (stop.requested()) {
      end.by_signal = true;
      break;
    }
    const int16_t read = driver.ReadMidiByte();
    const uint64_t now = machine.NowUs();
    if (read >= 0) {
      bytes.push_back(static_cast<uint8_t>(read));
      last_us = now;
      if (o.count && bytes.size() >= *o.count) break;
      continue;
    }
    if (idle_s > 0 && now - last_us >= static_cast<uint64_t>(idle_s * 1e6)) break;
    // A link that went away ends the capture at once; what came before it is kept and the
    // loss is reported with the rest.
    if (card.link().Health().lost) break;
    if (!o.quiet && now - progress_us >= kProgressEveryUs) {
      progress_us = now;
      m.Progress("received " + std::to_string(bytes.size()) + " bytes");
    }
    machine.WaitUs(kPollUs);
  }
  return end;
}

// Writes what was captured into name; .syx keeps whole SysEx messages and reports the rest.
int SaveCapture(const std::string& name, const std::vector<uint8_t>& bytes, const Messages& m,
                bool& problem) {
  std::string error;
  std::vector<uint8_t> kept = bytes;
  if (tools::FormatForName(name) == MidiFileFormat::kSyx) {
    LoadedBytes checked = tools::ReadSyxBytes(bytes);
    if (checked.skipped.total() > 0) {
      m.Line(std::to_string(checked.skipped.total()) +
             " received byte(s) are not whole SysEx messages and were not written to " + name +
             " (capture to a .hex file to keep everything)");
      Report(m, name, checked.skipped);
      problem = true;
    }
    kept = std::move(checked.bytes);
  }
  if (!WriteWholeFile(name, Encode(name, kept), error)) {
    m.Line(error);
    return kExitUsage;
  }
  m.Line("wrote " + std::to_string(kept.size()) + " bytes to " + name);
  return kExitOk;
}

int Send(const BatchOptions& o) {
  const Messages m("send");
  const std::string& name = o.files[0];
  std::string error;
  const auto content = ReadWholeFile(name, error);
  if (!content) {
    m.Line(error);
    return kExitUsage;
  }
  const LoadedBytes loaded = LoadForSending(name, *content);
  const bool skipped = loaded.skipped.total() > 0;
  if (skipped) {
    Report(m, name, loaded.skipped);
    if (!o.skip_bad) {
      m.Line("nothing sent (--skip-bad sends the rest)");
      return kExitProblem;
    }
    m.Line(std::to_string(loaded.skipped.total()) + " item(s) skipped");
  }
  auto card = OpenCard(o, m);
  if (!card) return kExitUsage;
  host::StopSignals stop;
  midi::MidiDriver& driver = card->driver();
  pc::Machine& machine = card->machine();
  driver.IgnoreIncoming();
  driver.SendMidiCommand(midi::MidiDriver::kUartMode);
  uint64_t sent = 0, unsent = 0;
  uint64_t progress_us = machine.NowUs();
  const size_t total = loaded.bytes.size();
  for (const uint8_t byte : loaded.bytes) {
    if (stop.requested()) break;
    if (driver.SendMidiByte(byte) == 0) ++unsent;
    ++sent;
    if (o.byte_delay_ms > 0) machine.DelayMs(static_cast<uint32_t>(o.byte_delay_ms));
    if (byte == 0xF7 && o.f7_delay_ms > 0) machine.DelayMs(static_cast<uint32_t>(o.f7_delay_ms));
    if (!o.quiet && machine.NowUs() - progress_us >= kProgressEveryUs) {
      progress_us = machine.NowUs();
      m.Progress("sent " + std::to_string(sent) + " of " + std::to_string(total) + " bytes");
    }
  }
  card->Drain();
  const bool lost = ReportLosses(m, *card, unsent);
  if (stop.requested()) {
    m.Line("stopped by signal " + std::to_string(stop.signal_number()) + " after " +
           std::to_string(sent) + " of " + std::to_string(total) + " bytes");
    return 128 + stop.signal_number();
  }
  m.Line("sent " + std::to_string(sent - unsent) + " bytes from " + name + " on " +
         card->link().Describe());
  return lost || (skipped && !o.skip_bad) ? kExitProblem : kExitOk;
}

int Capture(const BatchOptions& o) {
  const Messages m("capture");
  auto card = OpenCard(o, m);
  if (!card) return kExitUsage;
  host::StopSignals stop;
  card->driver().BufferIncoming();
  card->driver().SendMidiCommand(midi::MidiDriver::kUartMode);
  std::vector<uint8_t> bytes;
  CaptureInto(*card, o, o.idle_s.value_or(0), stop, m, bytes);
  card->driver().IgnoreIncoming();
  bool problem = ReportLosses(m, *card, 0);
  const int saved = SaveCapture(o.files[0], bytes, m, problem);
  if (saved != kExitOk) return saved;
  return problem ? kExitProblem : kExitOk;
}

int SysEx(const BatchOptions& o) {
  const Messages m("sysex");
  StringSource source(o.files[0]);
  const LoadedBytes message = tools::ReadHexBytes(source);
  if (message.skipped.bad_items > 0) {
    m.Line("'" + o.files[0] + "' is not a list of hexadecimal bytes (" +
           message.skipped.first_problem + ")");
    return kExitUsage;
  }
  const auto& b = message.bytes;
  const bool shaped = b.size() >= 2 && b.front() == 0xF0 && b.back() == 0xF7 &&
                      std::count(b.begin(), b.end(), 0xF7) == 1 &&
                      std::count(b.begin(), b.end(), 0xF0) == 1;
  if (!shaped) {
    m.Line("a System Exclusive message starts with F0, ends with F7 and holds neither between");
    return kExitUsage;
  }
  auto card = OpenCard(o, m);
  if (!card) return kExitUsage;
  host::StopSignals stop;
  const int unsent = tools::SendMessage(card->driver(), b);
  int status = kExitOk;
  if (o.catch_file) {
    std::vector<uint8_t> bytes;
    const CaptureEnd end = CaptureInto(*card, o, o.idle_s.value_or(kCatchIdleS), stop, m, bytes);
    card->driver().IgnoreIncoming();
    bool problem = ReportLosses(m, *card, static_cast<uint64_t>(unsent));
    const int saved = SaveCapture(*o.catch_file, bytes, m, problem);
    if (saved != kExitOk) return saved;
    if (end.by_signal) m.Line("stopped by signal " + std::to_string(stop.signal_number()));
    status = problem ? kExitProblem : kExitOk;
  } else {
    card->Drain();
    if (ReportLosses(m, *card, static_cast<uint64_t>(unsent))) status = kExitProblem;
  }
  m.Line("sent " + std::to_string(b.size() - static_cast<size_t>(unsent)) + " bytes on " +
         card->link().Describe());
  return status;
}

int Compare(const BatchOptions& o) {
  const Messages m("compare");
  std::string error;
  const auto first = ReadWholeFile(o.files[0], error);
  const auto second = first ? ReadWholeFile(o.files[1], error) : std::nullopt;
  if (!first || !second) {
    m.Line(error);
    return kExitUsage;
  }
  // The items are compared by value as the full-screen compare takes them.
  std::vector<uint8_t> a, b;
  uint32_t garbage_a = 0, garbage_b = 0;
  const auto values = [](const std::string& name, const std::string& content,
                         std::vector<uint8_t>& out, uint32_t& garbage) {
    if (tools::FormatForName(name) == MidiFileFormat::kSyx) {
      out.assign(content.begin(), content.end());
      return;
    }
    StringSource source(content);
    tools::HexItemReader reader(source);
    while (const auto item = reader.Next()) {
      // A valid item's value is its item value; the others are counted and valued by it.
      if (const auto value = tools::BulkDumpValue(*item)) {
        out.push_back(*value);
        continue;
      }
      ++garbage;
      out.push_back(tools::ItemValue(*item));
    }
  };
  values(o.files[0], *first, a, garbage_a);
  values(o.files[1], *second, b, garbage_b);
  if (garbage_a)
    m.Line(o.files[0] + ": " + std::to_string(garbage_a) +
           " item(s) that are not hexadecimal bytes, compared by the item value rule");
  if (garbage_b)
    m.Line(o.files[1] + ": " + std::to_string(garbage_b) +
           " item(s) that are not hexadecimal bytes, compared by the item value rule");
  uint64_t errors = 0;
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    ++errors;
    const auto da = tools::HexDigits(a[i]);
    const auto db = tools::HexDigits(b[i]);
    std::printf("%s %c%ch    %s %c%ch  Error at location: %zu\n", o.files[0].c_str(), da[0], da[1],
                o.files[1].c_str(), db[0], db[1], i);
  }
  std::printf("Total bytes compared = %zu\nTotal errors = %llu\n", common,
              static_cast<unsigned long long>(errors));
  if (a.size() != b.size()) {
    const bool first_longer = a.size() > b.size();
    std::printf("%s has %zu more byte(s)\n", (first_longer ? o.files[0] : o.files[1]).c_str(),
                first_longer ? a.size() - b.size() : b.size() - a.size());
  }
  return errors > 0 || a.size() != b.size() ? kExitProblem : kExitOk;
}

int Convert(const BatchOptions& o) {
  const Messages m("convert");
  const std::string& in = o.files[0];
  const std::string& out = o.files[1];
  std::string error;
  const auto content = ReadWholeFile(in, error);
  if (!content) {
    m.Line(error);
    return kExitUsage;
  }
  LoadedBytes loaded = Load(in, *content);
  Report(m, in, loaded.skipped);
  uint32_t skipped = loaded.skipped.total();
  std::vector<uint8_t> bytes = std::move(loaded.bytes);
  if (tools::FormatForName(out) == MidiFileFormat::kSyx &&
      tools::FormatForName(in) == MidiFileFormat::kHex) {
    // A .syx file holds whole SysEx messages only.
    LoadedBytes checked = tools::ReadSyxBytes(bytes);
    Report(m, in, checked.skipped);
    skipped += checked.skipped.total();
    bytes = std::move(checked.bytes);
  }
  if (skipped > 0 && !o.skip_bad) {
    m.Line("nothing written (--skip-bad writes the rest)");
    return kExitProblem;
  }
  if (!WriteWholeFile(out, Encode(out, bytes), error)) {
    m.Line(error);
    return kExitUsage;
  }
  if (skipped > 0) m.Line(std::to_string(skipped) + " byte(s) skipped");
  m.Line("wrote " + std::to_string(bytes.size()) + " bytes to " + out);
  return kExitOk;
}

}  // namespace

bool IsBatchCommand(std::string_view word) {
  return word == "send" || word == "capture" || word == "sysex" || word == "compare" ||
         word == "convert";
}

int RunBatch(const std::vector<std::string>& args) {
  BatchOptions options;
  if (auto error = ParseBatchOptions(args, options)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(BatchHelp(options.command).c_str(), stdout);
    return kExitOk;
  }
  try {
    if (options.command == "send") return Send(options);
    if (options.command == "capture") return Capture(options);
    if (options.command == "sysex") return SysEx(options);
    if (options.command == "compare") return Compare(options);
    return Convert(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mox_ime %s: %s\n", options.command.c_str(), e.what());
    return kExitFatal;
  }
}

}  // namespace vz::batch
