// The command line and the environment into host settings; bad input gets a clear message.
#include "host/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/headless.h"

namespace vz::host {
namespace {

using Env = std::map<std::string, std::string>;

EnvLookup FromMap(const Env& env) {
  return [env](const std::string& name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// What a case expects of the settings; unset fields are not looked at.
struct Expect {
  std::optional<std::string> midi_in = {}, midi_out = {}, printer = {};
  std::optional<uint16_t> card_address = {};
  std::optional<int> card_irq = {};
  std::optional<bool> sound = {}, help = {}, version = {}, list_midi = {}, ems = {};
};

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  Env env;
  Expect expect;
};

class GoodOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(GoodOptions, FillTheSettings) {
  const OptionCase& c = GetParam();
  HostSettings s;
  const auto error = ParseOptions(c.args, FromMap(c.env), s);
  ASSERT_FALSE(error) << *error;
  const Expect& e = c.expect;
  if (e.midi_in) {
    EXPECT_EQ(s.midi_in, *e.midi_in);
  }
  if (e.midi_out) {
    EXPECT_EQ(s.midi_out, *e.midi_out);
  }
  if (e.printer) {
    EXPECT_EQ(s.printer, *e.printer);
  }
  if (e.card_address) {
    EXPECT_EQ(s.card_address, *e.card_address);
  }
  if (e.card_irq) {
    EXPECT_EQ(s.card_irq, *e.card_irq);
  }
  if (e.sound) {
    EXPECT_EQ(s.sound, *e.sound);
  }
  if (e.ems) {
    EXPECT_EQ(s.ems, *e.ems);
  }
  if (e.help) {
    EXPECT_EQ(s.help, *e.help);
  }
  if (e.version) {
    EXPECT_EQ(s.version, *e.version);
  }
  if (e.list_midi) {
    EXPECT_EQ(s.list_midi, *e.list_midi);
  }
}

const OptionCase kGood[] = {
    {"NoOptionsKeepTheDefaults",
     {},
     {},
     {.midi_in = "auto",
      .midi_out = "auto",
      .printer = "",
      .card_address = 0x330,
      .card_irq = 2,
      .sound = true,
      .help = false,
      .version = false,
      .list_midi = false}},
    {"Help", {"--help"}, {}, {.help = true}},
    {"ShortHelp", {"-h"}, {}, {.help = true}},
    {"Version", {"--version"}, {}, {.version = true}},
    {"ShortVersion", {"-V"}, {}, {.version = true}},
    {"ListMidi", {"--list-midi"}, {}, {.list_midi = true}},
    {"NoSound", {"--no-sound"}, {}, {.sound = false}},
    {"NoEms", {"--no-ems"}, {}, {.ems = false}},
    {"EmsByDefault", {}, {}, {.ems = true}},
    {"NoEmsFromTheEnvironment", {}, {{"MOX_IME_NO_EMS", "1"}}, {.ems = false}},
    {"MidiSetsBothDirections", {"--midi", "jack"}, {}, {.midi_in = "jack", .midi_out = "jack"}},
    {"MidiWithEquals",
     {"--midi=raw:/dev/snd/midiC1D0"},
     {},
     {.midi_in = "raw:/dev/snd/midiC1D0", .midi_out = "raw:/dev/snd/midiC1D0"}},
    {"InAndOutApart",
     {"--midi-in", "alsa:Keyboard", "--midi-out", "none"},
     {},
     {.midi_in = "alsa:Keyboard", .midi_out = "none"}},
    {"LaterOptionWins",
     {"--midi-in", "loopback", "--midi", "jack:synth"},
     {},
     {.midi_in = "jack:synth", .midi_out = "jack:synth"}},
    {"CardAddressPlain", {"--card-address", "300"}, {}, {.card_address = 0x300}},
    {"CardAddressPrefixed", {"--card-address", "0x332"}, {}, {.card_address = 0x332}},
    {"CardAddressSuffixed", {"--card-address=320h"}, {}, {.card_address = 0x320}},
    {"CardIrq", {"--card-irq", "5"}, {}, {.card_irq = 5}},
    {"PrinterFile", {"--printer", "file:/tmp/out.prn"}, {}, {.printer = "file:/tmp/out.prn"}},
    {"PrinterQueue", {"--printer", "queue:office"}, {}, {.printer = "queue:office"}},
    {"PrinterNone", {"--printer", "none"}, {}, {.printer = "none"}},
    {"EnvironmentDefaults",
     {},
     {{"MOX_IME_MIDI", "jack"},
      {"MOX_IME_PRINTER", "device:/dev/usb/lp0"},
      {"MOX_IME_CARD_ADDRESS", "310"},
      {"MOX_IME_CARD_IRQ", "3"},
      {"MOX_IME_NO_SOUND", "1"}},
     {.midi_in = "jack",
      .midi_out = "jack",
      .printer = "device:/dev/usb/lp0",
      .card_address = 0x310,
      .card_irq = 3,
      .sound = false}},
    {"EnvironmentInOverMidi",
     {},
     {{"MOX_IME_MIDI", "jack"}, {"MOX_IME_MIDI_IN", "none"}},
     {.midi_in = "none", .midi_out = "jack"}},
    {"OptionsWinOverEnvironment",
     {"--midi", "alsa", "--printer", "none"},
     {{"MOX_IME_MIDI", "jack"}, {"MOX_IME_PRINTER", "file:x"}},
     {.midi_in = "alsa", .midi_out = "alsa", .printer = "none"}},
    {"NoSoundZeroKeepsSound", {}, {{"MOX_IME_NO_SOUND", "0"}}, {.sound = true}},
    {"EmptyPrinterVariableIsUnset", {}, {{"MOX_IME_PRINTER", ""}}, {.printer = ""}},
};

INSTANTIATE_TEST_SUITE_P(Args, GoodOptions, ::testing::ValuesIn(kGood),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  Env env;
  std::string message_part;
};

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, GiveAClearMessage) {
  const BadCase& c = GetParam();
  HostSettings s;
  const auto error = ParseOptions(c.args, FromMap(c.env), s);
  ASSERT_TRUE(error) << "accepted";
  EXPECT_NE(error->find(c.message_part), std::string::npos) << *error;
  EXPECT_EQ(error->rfind("mox_ime: ", 0), 0u) << *error;
  EXPECT_NE(error->find("--help"), std::string::npos) << *error;
}

const BadCase kBad[] = {
    {"UnknownOption", {"--colour"}, {}, "unknown option '--colour'"},
    {"UnknownShortOption", {"-x"}, {}, "unknown option '-x'"},
    {"Positional", {"file.hex"}, {}, "unexpected argument 'file.hex'"},
    {"MissingValue", {"--midi"}, {}, "option '--midi' needs a value"},
    {"FlagWithValue", {"--no-sound=yes"}, {}, "takes no value"},
    {"BadLink", {"--midi", "usb"}, {}, "'usb' is not a MIDI link"},
    {"EmptyRawDevice", {"--midi-out", "raw:"}, {}, "'raw:' is not a MIDI link"},
    {"BadAddressLetters", {"--card-address", "33G"}, {}, "'33G' is not a card address"},
    {"AddressTooLong", {"--card-address", "12345"}, {}, "not a card address"},
    {"AddressZero", {"--card-address", "0"}, {}, "not a card address"},
    {"AddressEmpty", {"--card-address="}, {}, "not a card address"},
    {"IrqTooHigh", {"--card-irq", "16"}, {}, "'16' is not an IRQ"},
    {"IrqNegative", {"--card-irq", "-1"}, {}, "'-1' is not an IRQ"},
    {"IrqNotANumber", {"--card-irq", "two"}, {}, "'two' is not an IRQ"},
    {"PrinterWithoutKind", {"--printer", "/dev/lp0"}, {}, "not a printer target"},
    {"PrinterEmptyPath", {"--printer", "file:"}, {}, "not a printer target"},
    {"DriveWithoutFolder", {"--drive", "D"}, {}, "not of the form X=DIR"},
    {"DriveBadLetter", {"--drive", "1=/tmp"}, {}, "not of the form X=DIR"},
    {"DriveMissingFolder", {"--drive", "D=/no/such/folder/here"}, {}, "not a folder that exists"},
    {"BadEnvironmentLink", {}, {{"MOX_IME_MIDI", "usb"}}, "MOX_IME_MIDI: 'usb'"},
    {"BadEnvironmentIrq", {}, {{"MOX_IME_CARD_IRQ", "x"}}, "MOX_IME_CARD_IRQ: 'x'"},
    {"BadEnvironmentPrinter", {}, {{"MOX_IME_PRINTER", "lp0"}}, "MOX_IME_PRINTER: 'lp0'"},
};

INSTANTIATE_TEST_SUITE_P(Args, BadOptions, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Options, DrivesMountExistingFoldersByUpperCaseLetter) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "music");
  HostSettings s;
  const auto error = ParseOptions(
      {"--drive", "d=" + (dir.path() / "music").string(), "--drive=C=" + dir.path().string()},
      FromMap({}), s);
  ASSERT_FALSE(error) << *error;
  ASSERT_EQ(s.drives.size(), 2u);
  EXPECT_EQ(s.drives[0].letter, 'D');
  EXPECT_EQ(s.drives[0].folder, (dir.path() / "music").string());
  EXPECT_EQ(s.drives[1].letter, 'C');
  EXPECT_EQ(s.drives[1].folder, dir.path().string());
}

TEST(Options, ADriveIsAFolderNotAFile) {
  test::TempDir dir;
  dir.Write("song.hex", "90 40 7F ");
  HostSettings s;
  const auto error =
      ParseOptions({"--drive", "E=" + (dir.path() / "song.hex").string()}, FromMap({}), s);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("not a folder that exists"), std::string::npos) << *error;
}

TEST(Options, TheSameDriveTwiceIsRefused) {
  test::TempDir dir;
  HostSettings s;
  const std::string mount = "D=" + dir.path().string();
  const auto error = ParseOptions({"--drive", mount, "--drive", mount}, FromMap({}), s);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("drive D: is given twice"), std::string::npos) << *error;
}

TEST(Options, RelativeDriveFoldersBecomeAbsolute) {
  HostSettings s;
  const auto error = ParseOptions({"--drive", "D=."}, FromMap({}), s);
  ASSERT_FALSE(error) << *error;
  ASSERT_EQ(s.drives.size(), 1u);
  EXPECT_TRUE(std::filesystem::path(s.drives[0].folder).is_absolute()) << s.drives[0].folder;
}

TEST(Options, HelpNamesEveryOptionAndVariable) {
  const std::string help = HelpText();
  for (const char* word :
       {"--drive", "--midi ", "--midi-in", "--midi-out", "--list-midi", "--card-address",
        "--card-irq", "--printer", "--no-sound", "--no-ems", "--help", "--version", "MOX_IME_MIDI ",
        "MOX_IME_MIDI_IN", "MOX_IME_MIDI_OUT", "MOX_IME_CARD_ADDRESS", "MOX_IME_CARD_IRQ",
        "MOX_IME_PRINTER", "MOX_IME_NO_SOUND", "MOX_IME_NO_EMS", "NO_COLOR"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace vz::host
