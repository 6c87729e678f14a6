// The emulated PC of a batch command.
#include "batch/batch_card.h"

#include "host/midi_links.h"
#include "host/real_clock.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/video.h"

namespace vz::batch {

// No screen, no keys, no speaker: waits for input are plain waits on the clock.
class BatchCard::Quiet : public pc::Display, public pc::InputSource, public pc::ToneSink {
 public:
  void Present(const pc::Video&, const pc::Mouse&) override {}
  void Pump(pc::Keyboard&, pc::Mouse&, int wait_ms) override {
    if (wait_ms > 0) clock.WaitUntilUs(clock.NowUs() + static_cast<uint64_t>(wait_ms) * 1000);
  }
  void Tone(uint64_t, unsigned) override {}
  host::RealClock clock;
};

// The link may hold bytes a moment after the card sent them (a JACK period, say).
constexpr uint32_t kLinkSettleMs = 250;

std::unique_ptr<BatchCard> BatchCard::Open(const host::HostSettings& settings,
                                           std::string& error) {
  std::unique_ptr<BatchCard> batch(new BatchCard());
  batch->quiet_ = std::make_unique<Quiet>();
  Quiet& quiet = *batch->quiet_;
  batch->link_ = host::OpenMidiLink(settings, error);
  if (!batch->link_) {
    if (error.empty()) error = "the MIDI link could not be opened";
    return nullptr;
  }
  if (host::IsNoneLink(*batch->link_)) {
    error = "no MIDI link (" + batch->link_->Describe() + "): name one with --midi";
    return nullptr;
  }
  batch->machine_ =
      std::make_unique<pc::Machine>(pc::World{&quiet, &quiet, &quiet.clock, &quiet, &quiet.clock});
  try {
    batch->card_ = std::make_unique<pc::Mpu401>(*batch->machine_, batch->link_.get(),
                                                settings.card_address, settings.card_irq);
  } catch (const std::invalid_argument& e) {
    error = e.what();
    return nullptr;
  }
  batch->driver_ = std::make_unique<midi::MidiDriver>(*batch->machine_);
  if (batch->driver_->MidiOpen(settings.card_address, settings.card_irq) != 1) {
    error = "the MIDI card did not answer";
    return nullptr;
  }
  return batch;
}

BatchCard::~BatchCard() {
  // The driver closes the card before the card, the machine and the link go, in that order.
  if (driver_) {
    driver_->IgnoreIncoming();
    driver_->ResetMidiInterface();
    driver_->ClearMidiBuffer();
    driver_->MidiClose();
  }
  driver_.reset();
  card_.reset();
  machine_.reset();
  link_.reset();
}

void BatchCard::Drain() {
  link_->Settle();  // the sending is over: nothing stays open in the link unseen
  // The card's transmit buffer empties at the wire's pace.
  for (int i = 0; i < 1000 && !(card_->ReadStatus() & pc::Mpu401::kAllSent); ++i) {
    machine_->WaitUs(100);
  }
  machine_->DelayMs(kLinkSettleMs);
}

}  // namespace vz::batch
