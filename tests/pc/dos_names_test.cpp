// Names beyond ASCII: DOS names in code page 437 become UTF-8 host names and back, and a host
// name with no code page form is shown and reached through the stand-in '_'.
#include "pc/dos_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

namespace fs = std::filesystem;

TEST(DosNames, EveryCodePageCharacterGoesToTheHostAndBack) {
  for (int code = 0x20; code < 0x100; ++code) {
    const std::string dos(1, static_cast<char>(code));
    const std::string host = DosNameToHost(dos);
    if (code >= 0x80) {
      EXPECT_GT(host.size(), 1u) << code;
    }
    EXPECT_EQ(HostNameToDos(host), dos) << code;
  }
}

TEST(DosNames, HostNamesWithoutACodePageFormGetTheStandIn) {
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"Caf\xC3\xA9.HEX", "Caf\x82.HEX"},            // é
      {"\xC3\x9C" "BER", "\x9A" "BER"},              // Ü
      {"\xE6\x97\xA5\xE6\x9C\xAC.hex", "__.hex"},    // two CJK characters
      {"a\xF0\x9F\x8E\xB5" "b", "a_b"},              // a four-byte character
      {"bad\xFF.hex", "bad_.hex"},                   // no UTF-8 at all
      {"cut\xC3", "cut_"},                           // a character cut short
      {"plain.hex", "plain.hex"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostNameToDos(c.host), c.dos) << c.host;
}

class DosNamesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = tmp_.path() / "c";
    fs::create_directories(c_);
    ASSERT_EQ(dos_.Mount('C', c_), DosError::kNone);
    dos_.SetCurrentDrive('C');
  }
  void Touch(const std::string& name) { std::ofstream(c_ / name) << "x"; }
  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    DosSearch search;
    for (DosError e = dos_.FindFirst(pattern, dos_attr::kAll & ~dos_attr::kVolumeLabel, search);
         e == DosError::kNone; e = dos_.FindNext(search)) {
      names.push_back(search.found.name);
    }
    return names;
  }

  test::TempDir tmp_;
  fs::path c_;
  Dos dos_;
};

TEST_F(DosNamesOnDisk, ATypedCodePageNameMakesAUtf8HostName) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_.Create("C:\\Caf\x82.HEX", handle), DosError::kNone);
  ASSERT_EQ(dos_.Close(handle), DosError::kNone);
  EXPECT_TRUE(fs::exists(c_ / "Caf\xC3\xA9.HEX"));
  EXPECT_FALSE(fs::exists(c_ / "Caf\x82.HEX"));
  ASSERT_EQ(dos_.MkDir("C:\\\x9A" "BER"), DosError::kNone);
  EXPECT_TRUE(fs::is_directory(c_ / "\xC3\x9C" "BER"));
  ASSERT_EQ(dos_.Rename("C:\\Caf\x82.HEX", "C:\\\x9A" "BER\\\x81.HEX"), DosError::kNone);
  EXPECT_TRUE(fs::exists(c_ / "\xC3\x9C" "BER" / "\xC3\xBC.HEX"));  // ü
}

TEST_F(DosNamesOnDisk, AHostNameIsFoundByTypingItsCodePageForm) {
  Touch("\xC3\xA9.hex");                  // é.hex
  Touch("\xE6\x97\xA5\xE6\x9C\xAC.hex");  // no code page form
  fs::create_directory(c_ / "M\xC3\xBCSIK");
  EXPECT_EQ(List("C:\\*.*"), (std::vector<std::string>{"M\x81SIK", "__.hex", "\x82.hex"}));
  uint16_t handle = 0;
  ASSERT_EQ(dos_.Open("C:\\\x82.HEX", OpenMode::kRead, handle), DosError::kNone);
  EXPECT_EQ(dos_.Close(handle), DosError::kNone);
  ASSERT_EQ(dos_.Open("C:\\__.hex", OpenMode::kRead, handle), DosError::kNone);
  EXPECT_EQ(dos_.Close(handle), DosError::kNone);
  ASSERT_EQ(dos_.ChDir("C:\\m\x81sik"), DosError::kNone);
  EXPECT_EQ(dos_.CurrentPath(), "C:\\M\x81SIK");
  std::string full;
  ASSERT_EQ(dos_.FullPath("C:\\\x82.hex", full), DosError::kNone);
  EXPECT_EQ(full, "C:\\\x82.hex");
  EXPECT_EQ(dos_.Erase("C:\\__.HEX"), DosError::kNone);
  EXPECT_FALSE(fs::exists(c_ / "\xE6\x97\xA5\xE6\x9C\xAC.hex"));
}

}  // namespace
}  // namespace vz::pc
