// MOX_IME.CFG on its own: the parse rules of the address and the IRQ, reading by the DOS
// text rules, and writing exactly the typed texts.
#include "shell/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/headless.h"

namespace vz::shell {
namespace {

struct AddressCase {
  const char* text;
  std::optional<uint16_t> value;
};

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

class ConfigFileTest : public ::testing::Test {
 protected:
  test::Headless h;
  pc::Dos& dos = h.machine.dos;
};

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string address, irq;
};

TEST_F(ConfigFileTest, ReadsTwoLinesTheDosWay) {
  const ReadCase cases[] = {
      {"crlf", "0330\r\n2\r\n", "0330", "2"},
      {"no_line_end", "0330\r\n2", "0330", "2"},
      {"one_line", "0330\r\n", "0330", ""},
      {"empty", "", "", ""},
      {"later_lines_ignored", "300\r\n5\r\nsomething else\r\n", "300", "5"},
      {"ctrl_z_ends_it", "330\x1A\r\n2\r\n", "330", ""},
      {"lone_lf_is_a_character", "330\n2\n", "330\n2\n", ""},
      {"blanks_kept", " 330  \r\n  2 \r\n", " 330  ", "  2 "},
  };
  for (const auto& c : cases) {
    h.drive_c.Write("MOX_IME.CFG", c.bytes);
    std::string address = "unchanged", irq = "unchanged";
    ASSERT_TRUE(ReadConfigFile(dos, 'C', address, irq)) << c.name;
    EXPECT_EQ(address, c.address) << c.name;
    EXPECT_EQ(irq, c.irq) << c.name;
  }
}

TEST_F(ConfigFileTest, ALongLineKeepsItsFirst255Characters) {
  h.drive_c.Write("MOX_IME.CFG", std::string(300, '3') + "\r\n" + std::string(256, '2') + "\r\n");
  std::string address, irq;
  ASSERT_TRUE(ReadConfigFile(dos, 'C', address, irq));
  EXPECT_EQ(address, std::string(255, '3'));
  EXPECT_EQ(irq, std::string(255, '2'));
}

TEST_F(ConfigFileTest, AMissingFileOrDriveLeavesTheTextsAlone) {
  std::string address = "0330", irq = "2";
  EXPECT_FALSE(ReadConfigFile(dos, 'C', address, irq));
  EXPECT_FALSE(ReadConfigFile(dos, 'Q', address, irq));  // no such drive
  EXPECT_EQ(address, "0330");
  EXPECT_EQ(irq, "2");
}

TEST_F(ConfigFileTest, WritesExactlyTheTextsWithCrLf) {
  h.drive_c.Write("MOX_IME.CFG", "old contents that are longer than the new\r\n");
  ASSERT_TRUE(WriteConfigFile(dos, 'C', "300", "5"));
  EXPECT_EQ(h.drive_c.Read("MOX_IME.CFG"), "300\r\n5\r\n");
  ASSERT_TRUE(WriteConfigFile(dos, 'C', "0330", "2"));
  EXPECT_EQ(h.drive_c.Read("MOX_IME.CFG"), "0330\r\n2\r\n");
}

TEST_F(ConfigFileTest, WritingWhereNoFileCanBeCreatedFails) {
  std::filesystem::create_directory(h.drive_c.path() / "MOX_IME.CFG");
  EXPECT_FALSE(WriteConfigFile(dos, 'C', "0330", "2"));
  EXPECT_FALSE(WriteConfigFile(dos, 'Q', "0330", "2"));
}

}  // namespace
}  // namespace vz::shell
