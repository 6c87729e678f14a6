// Choosing and combining the host MIDI links.
#include "host/midi_links.h"

#include "host/midi_alsa.h"
#include "host/midi_direction.h"
#include "host/midi_jack.h"
#include "host/midi_loopback.h"
#include "host/midi_none.h"
#include "host/midi_raw.h"

namespace vz::host {
namespace {

using Kind = MidiLinkChoice::Kind;

// Input from one link, output to another.
class SplitLink : public pc::MidiLink {
 public:
  SplitLink(std::unique_ptr<pc::MidiLink> in, std::unique_ptr<pc::MidiLink> out)
      : in_(std::move(in)), out_(std::move(out)) {}
  void Send(uint8_t byte) override { out_->Send(byte); }
  void SendAhead(uint8_t byte, uint64_t ahead_us) override { out_->SendAhead(byte, ahead_us); }
  void Settle() override { out_->Settle(); }
  size_t Receive(uint8_t* out, size_t max) override {
    uint8_t unused;
    out_->Receive(&unused, 0);  // lets the output link move what it holds
    return in_->Receive(out, max);
  }
  std::string Describe() const override {
    return "in: " + in_->Describe() + ", out: " + out_->Describe();
  }
  pc::MidiLinkHealth Health() const override {
    const pc::MidiLinkHealth in = in_->Health();
    const pc::MidiLinkHealth out = out_->Health();
    return {in.lost || out.lost, in.lost_incoming, out.left_out};
  }
  void SetArrivalBell(pc::ArrivalBell* bell) override { in_->SetArrivalBell(bell); }

 private:
  std::unique_ptr<pc::MidiLink> in_;
  std::unique_ptr<pc::MidiLink> out_;
};

Kind ResolveAuto() {
  if (AlsaSequencerPresent()) return Kind::kAlsa;
  if (JackServerRunning()) return Kind::kJack;
  return Kind::kNone;
}

// Opens one link. from and to name the ports to connect for a link that carries both ways.
std::unique_ptr<pc::MidiLink> OpenOne(Kind kind, const std::string& from, const std::string& to,
                                      LinkDirection direction, bool automatic, std::string& error) {
  switch (kind) {
    case Kind::kAlsa: {
      // One name for both directions connects each way the port allows.
      AlsaLinkOptions options;
      (from == to ? options.connect_both : options.connect_from) = from;
      if (from != to) options.connect_to = to;
      return OpenAlsaSeqLink(options, error);
    }
    case Kind::kJack: {
      JackLinkOptions options;
      (from == to ? options.connect_both : options.connect_from) = from;
      if (from != to) options.connect_to = to;
      return JackLink::Open(options, error);
    }
    case Kind::kRaw:
      return OpenRawMidiLink(direction == LinkDirection::kOut ? to : from, direction, error);
    case Kind::kLoopback:
      return std::make_unique<LoopbackLink>();
    case Kind::kNone:
    case Kind::kAuto:
      break;
  }
  return std::make_unique<NoneLink>(automatic ? "none (no MIDI system found)" : "none");
}

}  // namespace

bool ParseMidiLinkChoice(const std::string& text, MidiLinkChoice& choice, std::string& error) {
  const auto colon = text.find(':');
  const std::string head = text.substr(0, colon);
  const std::string port = colon == std::string::npos ? "" : text.substr(colon + 1);
  struct Name {
    const char* name;
    Kind kind;
    bool port;  // may (alsa, jack) or must (raw) have one
  } const names[] = {{"auto", Kind::kAuto, false},         {"alsa", Kind::kAlsa, true},
                     {"jack", Kind::kJack, true},          {"raw", Kind::kRaw, true},
                     {"loopback", Kind::kLoopback, false}, {"none", Kind::kNone, false}};
  for (const auto& n : names) {
    if (head != n.name) continue;
    if (!n.port && colon != std::string::npos) break;
    if (n.kind == Kind::kRaw && port.empty()) {
      error = "raw: needs a device, such as raw:hw:1,0 or raw:/dev/midi1";
      return false;
    }
    if (colon != std::string::npos && port.empty()) break;
    choice.kind = n.kind;
    choice.port = port;
    return true;
  }
  error = "unknown MIDI link \"" + text +
          "\": use auto, alsa, alsa:CLIENT:PORT, jack, jack:PORT, raw:DEVICE, loopback or none";
  return false;
}

std::unique_ptr<pc::MidiLink> OpenMidiLink(const HostSettings& settings, std::string& error) {
  MidiLinkChoice in, out;
  if (!ParseMidiLinkChoice(settings.midi_in, in, error) ||
      !ParseMidiLinkChoice(settings.midi_out, out, error))
    return nullptr;
  const bool in_auto = in.kind == Kind::kAuto;
  const bool out_auto = out.kind == Kind::kAuto;
  if (in_auto || out_auto) {
    const Kind found = ResolveAuto();
    if (in_auto) in.kind = found;
    if (out_auto) out.kind = found;
  }
  const bool same_name = settings.midi_in == settings.midi_out;
  auto failed = [&](const std::string& link, const std::string& why) {
    error = "MIDI link \"" + link + "\": " + why;
    return nullptr;
  };

  const bool one_link = in.kind == out.kind && (in.kind != Kind::kRaw || in.port == out.port);
  if (one_link) {
    std::string why;
    auto link = OpenOne(in.kind, in.port, out.port, LinkDirection::kBoth, in_auto && out_auto, why);
    if (!link)
      return failed(
          same_name ? settings.midi_in : settings.midi_in + "\" and \"" + settings.midi_out, why);
    return link;
  }
  std::string why;
  auto in_link = OpenOne(in.kind, in.port, "", LinkDirection::kIn, in_auto, why);
  if (!in_link) return failed(settings.midi_in, why);
  auto out_link = OpenOne(out.kind, "", out.port, LinkDirection::kOut, out_auto, why);
  if (!out_link) return failed(settings.midi_out, why);
  return std::make_unique<SplitLink>(std::move(in_link), std::move(out_link));
}

bool IsNoneLink(const pc::MidiLink& link) {
  return dynamic_cast<const NoneLink*>(&link);
}

void ListMidiPorts(std::ostream& out) {
  ListAlsaMidiPorts(out);
  ListJackMidiPorts(out);
  out << "Other links: raw:PATH (a FIFO, a pty, a serial port, a MIDI device file), loopback, "
         "none\n";
}

}  // namespace vz::host
