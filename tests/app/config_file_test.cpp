// MOX_IME.CFG on its own: the parse rules of the address and the IRQ, reading by the DOS
// text rules, and writing exactly the typed texts.
#include "shell/config_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/headless.h"

namespace vz::shell {
namespace {

// A text and what ParseAddress must make of it; an empty value means the text is refused.
struct AddressCase {
  const char* text;
  std::optional<uint16_t> value;
};

// Hex digits of either case with any leading zeros pass, and trailing spaces are dropped; a
// leading blank, tab, newline, sign, prefix, suffix or inner blank is refused. "10000" is 65536,
// one past what 16 bits hold, so it is refused while "ffff" gives 65535.
TEST(ParseAddress, HexDigitsOnlyAfterTrailingBlanksGo) {
  const AddressCase cases[] = {
      {"0330", 0x330},  {"330", 0x330}, {"330  ", 0x330}, {"33a", 0x33A}, {"33A", 0x33A},
      {"ffff", 0xFFFF}, {"0", 0},       {"00330", 0x330}, {" 330", {}},   {"", {}},
      {"   ", {}},      {"33G", {}},    {"$330", {}},     {"330h", {}},   {"0x330", {}},
      {"3 30", {}},     {"330\t", {}},  {"10000", {}},    {"-330", {}},   {"330\n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAddress(c.text), c.value) << '"' << c.text << '"';
  }
}

struct IrqCase {
  const char* text;
  std::optional<int16_t> value;
};

// An optional sign and decimal digits with spaces on either side, within int16_t: "32768" is one
// past the top and refused, "-32768" is accepted, "07" gives 7, and a tab is not taken as a blank.
TEST(ParseIrq, ADecimalIntegerBetweenBlanks) {
  const IrqCase cases[] = {
      {"2", 2},      {"  2", 2}, {"2  ", 2},          {" 5 ", 5},       {"07", 7},
      {"15", 15},    {"-1", -1}, {"+3", 3},           {"32767", 32767}, {"-32768", -32768},
      {"", {}},      {"  ", {}}, {"A", {}},           {"2h", {}},       {"2 3", {}},
      {"32768", {}}, {"-", {}},  {"99999999999", {}}, {"\t2", {}},      {"2.0", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIrq(c.text), c.value) << '"' << c.text << '"';
  }
}

// While it lives, every write to a file fails as on a full disk (the file size limit is 0).
class NoRoomForWrites {
 public:
  // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of the signal
  // ending the test process; only the soft limit drops to 0, so the destructor may raise it again.
  NoRoomForWrites() {
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit none = old_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  // Puts the saved limit and handler back, so later tests can write files again.
  ~NoRoomForWrites() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

class ConfigFileTest : public ::testing::Test {
 protected:
  test::Headless h;
  // A reference into h, which is valid because h is declared above it and so built first.
  pc::Dos& dos = h.machine.dos;
};

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string address, irq;
};

// CR, LF and CR LF each end one line, but LF then CR is two ends, which leaves the second line
// empty; Ctrl-Z ends the text; blanks are kept, since ParseAddress and ParseIrq judge them.
// Starting both texts as "unchanged" shows that a read sets both, even to empty.
TEST_F(ConfigFileTest, ReadsTwoLinesWhateverTheirLineEnds) {
  const ReadCase cases[] = {
      {"crlf", "0330\r\n2\r\n", "0330", "2"},
      {"lf", "0330\n2\n", "0330", "2"},
      {"cr", "0330\r2\r", "0330", "2"},
      {"mixed", "0330\n2\r\n", "0330", "2"},
      {"lf_cr_is_two_ends", "0330\n\r2\r\n", "0330", ""},
      {"no_line_end", "0330\r\n2", "0330", "2"},
      {"one_line", "0330\r\n", "0330", ""},
      {"later_lines_ignored", "300\r\n5\r\nsomething else\r\n", "300", "5"},
      {"ctrl_z_ends_it", "330\x1A\r\n2\r\n", "330", ""},
      {"blanks_kept", " 330  \r\n  2 \r\n", " 330  ", "  2 "},
  };
  for (const auto& c : cases) {
    h.drive_c.Write("MOX_IME.CFG", c.bytes);
    std::string address = "unchanged", irq = "unchanged";
    ASSERT_EQ(ReadConfigFile(dos, 'C', address, irq), ConfigRead::kRead) << c.name;
    EXPECT_EQ(address, c.address) << c.name;
    EXPECT_EQ(irq, c.irq) << c.name;
  }
}

// The rest of a long line is dropped, not taken as the next line: 300 threes still give a second
// line of twos.
TEST_F(ConfigFileTest, ALongLineKeepsItsFirst255Characters) {
  h.drive_c.Write("MOX_IME.CFG", std::string(300, '3') + "\r\n" + std::string(256, '2') + "\r\n");
  std::string address, irq;
  ASSERT_EQ(ReadConfigFile(dos, 'C', address, irq), ConfigRead::kRead);
  EXPECT_EQ(address, std::string(255, '3'));
  EXPECT_EQ(irq, std::string(255, '2'));
}

// A huge file is read no further than the two lines can need: a sparse gigabyte costs
// nothing, and text beyond the limit is not looked at.
TEST_F(ConfigFileTest, OnlyTheStartOfAHugeFileIsRead) {
  const auto path = h.drive_c.path() / "MOX_IME.CFG";
  h.drive_c.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  // One gigabyte (2 to the 30th bytes) of zeros added after the two lines, which most file systems
  // store sparse.
  std::filesystem::resize_file(path, uint64_t{1} << 30);
  std::string address, irq;
  ASSERT_EQ(ReadConfigFile(dos, 'C', address, irq), ConfigRead::kRead);
  EXPECT_EQ(address, "0330");
  EXPECT_EQ(irq, "2");
  // A first line that runs past the limit leaves no second line.
  h.drive_c.Write("MOX_IME.CFG", std::string(kConfigReadLimit + 10, '3') + "\r\n2\r\n");
  ASSERT_EQ(ReadConfigFile(dos, 'C', address, irq), ConfigRead::kRead);
  EXPECT_EQ(address, std::string(255, '3'));
  EXPECT_EQ(irq, "");
}

// A missing file, a drive that does not exist and a file without one ended line all give kNoFile
// and leave both texts as they were; "0330" alone has no line end, unlike "0330\r\n2".
TEST_F(ConfigFileTest, MissingEmptyOrCutIsNoFileAndLeavesTheTextsAlone) {
  std::string address = "0330", irq = "2";
  EXPECT_EQ(ReadConfigFile(dos, 'C', address, irq), ConfigRead::kNoFile);
  EXPECT_EQ(ReadConfigFile(dos, 'Q', address, irq), ConfigRead::kNoFile);  // no such drive
  for (const std::string bytes : {"", "03", "0330", "\x1A"}) {
    h.drive_c.Write("MOX_IME.CFG", bytes);
    EXPECT_EQ(ReadConfigFile(dos, 'C', address, irq), ConfigRead::kNoFile) << bytes;
  }
  EXPECT_EQ(address, "0330");
  EXPECT_EQ(irq, "2");
}

TEST_F(ConfigFileTest, AFolderOrPipeUnderTheNameIsNotAFile) {
  const auto path = h.drive_c.path() / "MOX_IME.CFG";
  std::filesystem::create_directory(path);
  std::string address = "0330", irq = "2";
  EXPECT_EQ(ReadConfigFile(dos, 'C', address, irq), ConfigRead::kNotAFile);
  std::filesystem::remove(path);
  // The FIFO has no writer, so a plain open for reading would block; it must be refused before
  // that.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadConfigFile(dos, 'C', address, irq), ConfigRead::kNotAFile);  // no hang
}

// The shorter text replaces the longer old contents completely, and no MOX_IME.$$$ is left behind.
TEST_F(ConfigFileTest, WritesExactlyTheTextsWithCrLf) {
  h.drive_c.Write("MOX_IME.CFG", "old contents that are longer than the new\r\n");
  ASSERT_TRUE(WriteConfigFile(dos, 'C', "300", "5"));
  EXPECT_EQ(h.drive_c.Read("MOX_IME.CFG"), "300\r\n5\r\n");
  ASSERT_TRUE(WriteConfigFile(dos, 'C', "0330", "2"));
  EXPECT_EQ(h.drive_c.Read("MOX_IME.CFG"), "0330\r\n2\r\n");
  EXPECT_FALSE(std::filesystem::exists(h.drive_c.path() / "MOX_IME.$$$"));
}

// A folder under the name or a drive that does not exist gives false, not an exception.
TEST_F(ConfigFileTest, WritingWhereNoFileCanBeCreatedFails) {
  std::filesystem::create_directory(h.drive_c.path() / "MOX_IME.CFG");
  EXPECT_FALSE(WriteConfigFile(dos, 'C', "0330", "2"));
  EXPECT_FALSE(WriteConfigFile(dos, 'Q', "0330", "2"));
}

// A save that fails part way (a full disk) leaves the old file whole and nothing beside it.
TEST_F(ConfigFileTest, AFailedSaveLeavesTheOldFileAsItWas) {
  h.drive_c.Write("MOX_IME.CFG", "0300\r\n5\r\n");
  {
    NoRoomForWrites full;
    // Under the zero size limit the save throws runtime_error instead of returning false, yet the
    // old bytes stay and no MOX_IME.$$$ remains.
    EXPECT_THROW(WriteConfigFile(dos, 'C', "0330", "2"), std::runtime_error);
  }
  EXPECT_EQ(h.drive_c.Read("MOX_IME.CFG"), "0300\r\n5\r\n");
  EXPECT_FALSE(std::filesystem::exists(h.drive_c.path() / "MOX_IME.$$$"));
}

}  // namespace
}  // namespace vz::shell
