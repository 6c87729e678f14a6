// The ALSA sequencer link over a scripted sequencer: how the card's bytes become events, what
// forms no event is counted, a failing sequencer loses the link and is joined again when it
// comes back, and a named port that goes and comes back is connected again. Runs where there
// is no /dev/snd/seq.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "host/alsa_seq_calls.h"

namespace vz::host {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kClient = 129;
constexpr int kIn = 0, kOut = 1, kAnnounce = 2;
constexpr unsigned kBothWays = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                               SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

// What the scripted sequencer saw and what the test makes happen; shared with the link's
// SeqCalls, which the link owns.
struct Script {
  std::mutex mutex;
  std::vector<Bytes> sent;  // each event sent, as MIDI bytes
  struct Port {
    snd_seq_addr_t addr;
    unsigned caps;
  };
  std::map<std::string, Port> ports;
  std::set<std::tuple<int, int, int, bool>> subscriptions;  // our port, client, port, from
  std::vector<std::tuple<int, int, int, bool>> connect_calls;
  struct Arrival {
    snd_seq_event_t event;
    Bytes data;
  };
  std::deque<Arrival> arriving;
  int output_error = 0;
  int input_error = 0;
  // The sequencer's lives: each time it goes away entirely, the clients of the last one fail
  // with -ENODEV, and it refuses `refusals` openings before it is back.
  int life = 0;
  int refusals = 0;
  int open_calls = 0;  // openings the link asked for after the first
  int clients = 0;     // ScriptedSeqs not yet closed
  int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ~Script() { close(wake); }

  void Arrive(snd_seq_event_t event, Bytes data = {}) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      arriving.push_back({event, std::move(data)});
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake, &one, sizeof one);
  }
  // Comes to our announcement port only while it listens to the sequencer's announcements.
  void Announce(unsigned char type, int client, int port) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      const auto heard = std::make_tuple(kAnnounce, int{SND_SEQ_CLIENT_SYSTEM},
                                         int{SND_SEQ_PORT_SYSTEM_ANNOUNCE}, true);
      if (!subscriptions.count(heard)) return;
    }
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    event.type = type;
    event.source = {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE};
    event.dest = {kClient, kAnnounce};
    event.data.addr = {static_cast<unsigned char>(client), static_cast<unsigned char>(port)};
    Arrive(event);
  }
  // A client's port goes away: the sequencer drops its subscriptions and says so.
  void RemovePort(const std::string& name) {
    snd_seq_addr_t addr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      addr = ports.at(name).addr;
      ports.erase(name);
      for (auto it = subscriptions.begin(); it != subscriptions.end();) {
        const bool gone = std::get<1>(*it) == addr.client && std::get<2>(*it) == addr.port;
        it = gone ? subscriptions.erase(it) : std::next(it);
      }
    }
    Announce(SND_SEQ_EVENT_PORT_EXIT, addr.client, addr.port);
  }
  void AddPort(const std::string& name, int client, int port, unsigned caps) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ports[name] = {{static_cast<unsigned char>(client), static_cast<unsigned char>(port)}, caps};
    }
    Announce(SND_SEQ_EVENT_PORT_START, client, port);
  }
  // The sequencer goes away entirely: every subscription with it, and its clients fail.
  // wake_input: the link's input thread is woken to find it (else only a send finds it).
  void GoAway(int refusals_before_back, bool wake_input = true) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++life;
      refusals = refusals_before_back;
      subscriptions.clear();
    }
    if (!wake_input) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake, &one, sizeof one);
  }
  template <typename T>
  T Get(const T& field) {
    std::lock_guard<std::mutex> lock(mutex);
    return field;
  }
  std::vector<Bytes> Sent() {
    std::lock_guard<std::mutex> lock(mutex);
    return sent;
  }
  size_t Subscriptions() {
    std::lock_guard<std::mutex> lock(mutex);
    return subscriptions.size();
  }
};

class ScriptedSeq : public SeqCalls {
 public:
  // A client of the sequencer's life now; its number grows with each life (129, 133, ...).
  explicit ScriptedSeq(std::shared_ptr<Script> script) : s_(std::move(script)) {
    snd_midi_event_new(16, &decoder_);
    snd_midi_event_no_status(decoder_, 1);
    std::lock_guard<std::mutex> lock(s_->mutex);
    life_ = s_->life;
    ++s_->clients;
  }
  ~ScriptedSeq() override {
    snd_midi_event_free(decoder_);
    std::lock_guard<std::mutex> lock(s_->mutex);
    --s_->clients;
  }
  int Client() const override { return kClient + 4 * life_; }
  int InPort() const override { return kIn; }
  int OutPort() const override { return kOut; }
  int AnnouncePort() const override { return kAnnounce; }
  int Output(snd_seq_event_t& event) override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (life_ != s_->life) return -ENODEV;
    if (s_->output_error) return s_->output_error;
    EXPECT_EQ(event.source.port, kOut);
    if (event.type == SND_SEQ_EVENT_SYSEX) {
      const auto* p = static_cast<const uint8_t*>(event.data.ext.ptr);
      s_->sent.emplace_back(p, p + event.data.ext.len);
    } else {
      uint8_t buf[16];
      const long n = snd_midi_event_decode(decoder_, buf, sizeof buf, &event);
      s_->sent.emplace_back(buf, buf + (n > 0 ? n : 0));
    }
    return 0;
  }
  int Input(snd_seq_event_t** event) override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (life_ != s_->life) return -ENODEV;
    if (s_->input_error) return s_->input_error;
    if (s_->arriving.empty()) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = read(s_->wake, &value, sizeof value);
      return -EAGAIN;
    }
    current_ = std::move(s_->arriving.front());
    s_->arriving.pop_front();
    if (!current_.data.empty()) {
      current_.event.data.ext.ptr = current_.data.data();
      current_.event.data.ext.len = static_cast<unsigned>(current_.data.size());
    }
    *event = &current_.event;
    return 1;
  }
  std::vector<pollfd> PollFds() override { return {pollfd{s_->wake, POLLIN, 0}}; }
  int FindPort(const std::string& name, snd_seq_addr_t& addr, unsigned& caps) override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (life_ != s_->life) return -ENODEV;
    const auto it = s_->ports.find(name);
    if (it == s_->ports.end()) return -ENOENT;
    addr = it->second.addr;
    caps = it->second.caps;
    return 0;
  }
  int Connect(int our_port, const snd_seq_addr_t& addr, bool from) override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (life_ != s_->life) return -ENODEV;
    const auto key = std::make_tuple(our_port, int{addr.client}, int{addr.port}, from);
    s_->connect_calls.push_back(key);
    return s_->subscriptions.insert(key).second ? 0 : -EBUSY;
  }

 private:
  std::shared_ptr<Script> s_;
  snd_midi_event_t* decoder_ = nullptr;
  int life_ = 0;
  Script::Arrival current_;
};

// The link as the program has it: it opens the scripted sequencer again once it has gone,
// which refuses while its refusals last.
std::unique_ptr<pc::MidiLink> Open(const std::shared_ptr<Script>& script,
                                   const AlsaLinkOptions& options, std::string& error) {
  SeqOpener reopen = [script]() -> std::unique_ptr<SeqCalls> {
    {
      std::lock_guard<std::mutex> lock(script->mutex);
      ++script->open_calls;
      if (script->refusals > 0) {
        --script->refusals;
        return nullptr;
      }
    }
    return std::make_unique<ScriptedSeq>(script);
  };
  return MakeAlsaSeqLink(std::make_unique<ScriptedSeq>(script), options, error,
                         std::move(reopen));
}

// The link input threads this process runs now (by their name: a thread another test left
// to end on its own does not count).
size_t Threads() {
  size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == kInputThreadName) ++n;
  }
  return n;
}

// Calls Receive (as the card does at every safe point) until the health is as asked.
bool AwaitLost(pc::MidiLink& link, bool lost) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  uint8_t buf[64];
  while (link.Health().lost != lost && Clock::now() < deadline) {
    link.Receive(buf, sizeof buf);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return link.Health().lost == lost;
}

// The link connected both ways to a port "synth" at 130:0, as "alsa:synth" opens it.
std::unique_ptr<pc::MidiLink> OpenWithSynth(const std::shared_ptr<Script>& script,
                                            std::string& error) {
  script->ports["synth"] = {{130, 0}, kBothWays};
  AlsaLinkOptions options;
  options.connect_both = "synth";
  return Open(script, options, error);
}

// The port "synth" comes back at another client: the link is no longer lost and is connected
// to the new client both ways.
void ExpectSynthConnectedAgainAt(Script& script, pc::MidiLink& link, int client) {
  script.AddPort("synth", client, 0, kBothWays);
  ASSERT_TRUE(AwaitLost(link, false));
  std::lock_guard<std::mutex> lock(script.mutex);
  EXPECT_EQ(script.subscriptions.count({kIn, client, 0, true}), 1u);
  EXPECT_EQ(script.subscriptions.count({kOut, client, 0, false}), 1u);
}

Bytes ReceiveAll(pc::MidiLink& link, size_t want) {
  Bytes got;
  uint8_t buf[256];
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (got.size() < want && Clock::now() < deadline) {
    const size_t n = link.Receive(buf, sizeof buf);
    got.insert(got.end(), buf, buf + n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

TEST(AlsaSeqLinkScripted, MessagesLeaveAsEventsAndWhatFormsNoneIsCounted) {
  struct Case {
    const char* what;
    Bytes sent;
    bool settle;  // the card is reset after the bytes (a tool's end)
    std::vector<Bytes> events;
    uint64_t left_out;
  } cases[] = {
      {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, false,
       {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x40}}, 0},
      {"a data byte with no status", {0x3C, 0xC0, 0x05}, false, {{0xC0, 0x05}}, 1},
      {"an F7 outside SysEx", {0xF7, 0xC0, 0x06}, false, {{0xC0, 0x06}}, 1},
      {"a note cut short", {0x90, 0x3C, 0xC0, 0x07}, false, {{0xC0, 0x07}}, 2},
      {"an undefined status", {0xFD, 0xF4, 0xC0, 0x08}, false, {{0xC0, 0x08}}, 2},
      {"a SysEx", {0xF0, 0x41, 0x10, 0xF7}, false, {{0xF0, 0x41, 0x10, 0xF7}}, 0},
      {"a clock byte inside a SysEx", {0xF0, 0x01, 0xF8, 0x02, 0xF7}, false,
       {{0xF0, 0x01}, {0xF8}, {0x02, 0xF7}}, 0},
      {"a SysEx a status byte breaks off", {0xF0, 0x01, 0xC0, 0x09}, false,
       {{0xF0, 0x01}, {0xC0, 0x09}}, 0},
      {"a SysEx open when the sending stops", {0xF0, 0x01, 0x02}, true, {{0xF0, 0x01, 0x02}}, 0},
      {"a note cut short when the sending stops", {0x90, 0x3C}, true, {}, 2},
  };
  for (const auto& c : cases) {
    auto script = std::make_shared<Script>();
    std::string error;
    auto link = Open(script, {}, error);
    ASSERT_TRUE(link) << error;
    for (uint8_t b : c.sent) link->Send(b);
    if (c.settle) link->Settle();
    EXPECT_EQ(script->Sent(), c.events) << c.what;
    EXPECT_EQ(link->Health().left_out, c.left_out) << c.what;
    EXPECT_FALSE(link->Health().lost) << c.what;
  }
}

TEST(AlsaSeqLinkScripted, ALongSysExLeavesInPiecesThatAddUpToIt) {
  auto script = std::make_shared<Script>();
  std::string error;
  auto link = Open(script, {}, error);
  ASSERT_TRUE(link) << error;
  Bytes sysex = {0xF0};
  for (int i = 0; i < 5000; ++i) sysex.push_back(static_cast<uint8_t>(i % 128));
  sysex.push_back(0xF7);
  for (uint8_t b : sysex) link->Send(b);
  Bytes joined;
  for (const Bytes& event : script->Sent()) {
    EXPECT_LE(event.size(), 1024u);
    joined.insert(joined.end(), event.begin(), event.end());
  }
  EXPECT_EQ(joined, sysex);
  EXPECT_EQ(link->Health().left_out, 0u);
}

TEST(AlsaSeqLinkScripted, ABusySequencerHoldsEventsAFailedOneLosesTheLink) {
  auto script = std::make_shared<Script>();
  std::string error;
  auto link = Open(script, {}, error);
  ASSERT_TRUE(link) << error;
  script->output_error = -EAGAIN;
  for (uint8_t b : {0xC0, 0x01, 0xC0, 0x02}) link->Send(b);
  EXPECT_TRUE(script->Sent().empty());
  script->output_error = 0;
  uint8_t buf[4];
  link->Receive(buf, sizeof buf);  // lets the held events go
  EXPECT_EQ(script->Sent(), (std::vector<Bytes>{{0xC0, 0x01}, {0xC0, 0x02}}));

  script->output_error = -EAGAIN;
  for (uint8_t b : {0xC0, 0x03}) link->Send(b);
  script->GoAway(1'000'000);  // the sequencer has gone, not to come back in this test
  link->Receive(buf, sizeof buf);
  EXPECT_TRUE(link->Health().lost);
  for (uint8_t b : {0xC0, 0x04, 0xC0}) link->Send(b);
  // The held event and everything after it are counted, not reported as carried.
  EXPECT_EQ(link->Health().left_out, 5u);
}

TEST(AlsaSeqLinkScripted, AFailingInputLosesTheLink) {
  auto script = std::make_shared<Script>();
  std::string error;
  auto link = Open(script, {}, error);
  ASSERT_TRUE(link) << error;
  {
    std::lock_guard<std::mutex> lock(script->mutex);
    script->input_error = -ENODEV;
    script->refusals = 1'000'000;  // and it does not come back in this test
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(script->wake, &one, sizeof one);
  EXPECT_TRUE(AwaitLost(*link, true));
}

TEST(AlsaSeqLinkScripted, ArrivingEventsBecomeBytesAnnouncementsDoNot) {
  auto script = std::make_shared<Script>();
  std::string error;
  auto link = Open(script, {}, error);
  ASSERT_TRUE(link) << error;
  script->Announce(SND_SEQ_EVENT_CLIENT_START, 140, 0);
  snd_seq_event_t note;
  snd_seq_ev_clear(&note);
  snd_seq_ev_set_noteon(&note, 0, 0x3C, 0x40);
  note.dest = {kClient, kIn};
  script->Arrive(note);
  snd_seq_event_t sysex;
  snd_seq_ev_clear(&sysex);
  sysex.type = SND_SEQ_EVENT_SYSEX;
  sysex.flags = SND_SEQ_EVENT_LENGTH_VARIABLE;
  sysex.dest = {kClient, kIn};
  script->Arrive(sysex, {0xF0, 0x7E, 0xF7});
  EXPECT_EQ(ReceiveAll(*link, 6), (Bytes{0x90, 0x3C, 0x40, 0xF0, 0x7E, 0xF7}));
  EXPECT_FALSE(link->Health().lost);
}

// A port named for both ways ("alsa:synth") goes away and comes back, at another client
// number, as a restarted program does: the link is lost meanwhile and connected again after.
TEST(AlsaSeqLinkScripted, ANamedPortThatGoesAndComesBackIsConnectedAgain) {
  auto script = std::make_shared<Script>();
  std::string error;
  auto link = OpenWithSynth(script, error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(link->Describe(), "ALSA sequencer 129:0 with synth");
  EXPECT_EQ(script->Subscriptions(), 3u);  // from it, to it, and the announcements

  script->RemovePort("synth");
  ASSERT_TRUE(AwaitLost(*link, true));
  EXPECT_EQ(script->Subscriptions(), 1u);

  ExpectSynthConnectedAgainAt(*script, *link, 131);
}

// The sequencer goes away entirely (its device failed, our client with it), refuses to open
// three times, then is back: the link is lost meanwhile and counts what is sent, asks again
// only every kSeqRejoinEveryMs, and comes back with a new client, the named port connected
// again and one input thread, the old one ended (also when it was still waiting, as it is
// when a send is the first to find the sequencer gone).
TEST(AlsaSeqLinkScripted, ASequencerThatGoesAwayIsJoinedAgainWhenItComesBack) {
  struct Case {
    const char* what;
    bool input_finds_it;
    Bytes sent_while_lost;  // after the note 90 3C that was open when the sequencer went
  } cases[] = {
      // The note open at the loss is dropped (2) and the bytes after it not carried (3).
      {"the input thread finds it gone", true, {0x40, 0xC0, 0x02}},
      // The send that completes the note finds it gone (3), the rest is not carried (2).
      {"a send finds it gone", false, {0xC0, 0x02}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto script = std::make_shared<Script>();
    const size_t threads_before = Threads();
    std::string error;
    auto link = OpenWithSynth(script, error);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(Threads(), threads_before + 1);
    for (uint8_t b : {0xC0, 0x01, 0x90, 0x3C}) link->Send(b);

    const auto went = Clock::now();
    script->GoAway(3, c.input_finds_it);
    if (!c.input_finds_it) link->Send(0x40);
    ASSERT_TRUE(AwaitLost(*link, true));
    uint8_t buf[16];
    link->Receive(buf, sizeof buf);  // the link leaves the sequencer that went
    EXPECT_EQ(Threads(), threads_before);
    EXPECT_EQ(script->Get(script->clients), 0);
    for (uint8_t b : c.sent_while_lost) link->Send(b);
    EXPECT_EQ(link->Health().left_out, 5u);

    ASSERT_TRUE(AwaitLost(*link, false));
    const auto back_after_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - went).count();
    const int calls = script->Get(script->open_calls);
    EXPECT_EQ(calls, 4);  // three refused, one taken
    EXPECT_LE(calls, 1 + back_after_ms / kSeqRejoinEveryMs) << "asked again too often";
    EXPECT_EQ(link->Describe(), "ALSA sequencer 133:0 with synth");
    EXPECT_EQ(Threads(), threads_before + 1);
    EXPECT_EQ(script->Get(script->clients), 1);
    {
      std::lock_guard<std::mutex> lock(script->mutex);
      EXPECT_EQ(script->subscriptions,
                (std::set<std::tuple<int, int, int, bool>>{
                    {kIn, 130, 0, true},
                    {kOut, 130, 0, false},
                    {kAnnounce, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE, true}}));
    }

    // What is sent after the return arrives once; nothing from the loss is sent late.
    for (uint8_t b : {0xC0, 0x05}) link->Send(b);
    EXPECT_EQ(script->Sent(), (std::vector<Bytes>{{0xC0, 0x01}, {0xC0, 0x05}}));
    EXPECT_EQ(link->Health().left_out, 5u);
    // The new input thread takes what arrives.
    snd_seq_event_t note;
    snd_seq_ev_clear(&note);
    snd_seq_ev_set_noteon(&note, 0, 0x3C, 0x40);
    note.dest = {kClient + 4, kIn};
    script->Arrive(note);
    EXPECT_EQ(ReceiveAll(*link, 3), (Bytes{0x90, 0x3C, 0x40}));
    EXPECT_FALSE(link->Health().lost);
    EXPECT_EQ(script->Get(script->open_calls), 4);

    link.reset();
    EXPECT_EQ(Threads(), threads_before);
    EXPECT_EQ(script->Get(script->clients), 0);
  }
}

// The sequencer comes back before the named port does: the link stays lost until the port's
// program starts again, which the new client hears announced.
TEST(AlsaSeqLinkScripted, ANamedPortLaterThanTheSequencerIsConnectedWhenItComes) {
  auto script = std::make_shared<Script>();
  std::string error;
  auto link = OpenWithSynth(script, error);
  ASSERT_TRUE(link) << error;
  {
    std::lock_guard<std::mutex> lock(script->mutex);
    script->ports.clear();  // the synth went with the sequencer
  }
  script->GoAway(0);
  ASSERT_TRUE(AwaitLost(*link, true));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  uint8_t buf[16];
  while (script->Get(script->open_calls) == 0 && Clock::now() < deadline) {
    link->Receive(buf, sizeof buf);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(script->Get(script->clients), 1);  // the sequencer is back, the synth is not
  EXPECT_TRUE(link->Health().lost);
  link->Send(0xFE);
  EXPECT_EQ(script->Sent(), (std::vector<Bytes>{{0xFE}}));  // carried to whoever listens

  ExpectSynthConnectedAgainAt(*script, *link, 134);
}

TEST(AlsaSeqLinkScripted, OpenFailuresSayWhy) {
  struct Case {
    AlsaLinkOptions options;
    std::string error;
  } cases[] = {
      {{"c", "", "", "nothing"}, "the ALSA sequencer has no port named nothing"},
      {{"c", "out only", "", ""}, "out only sends no MIDI to connect from"},
      {{"c", "", "in only", ""}, "in only takes no MIDI to connect to"},
      {{"c", "", "", "silent"}, "silent carries no MIDI"},
  };
  for (const auto& c : cases) {
    auto script = std::make_shared<Script>();
    script->ports["out only"] = {{130, 0}, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE};
    script->ports["in only"] = {{131, 0}, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ};
    script->ports["silent"] = {{132, 0}, 0};
    std::string error;
    EXPECT_FALSE(Open(script, c.options, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace vz::host
