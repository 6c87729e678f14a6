// Copy File with the real binary in a pseudo-terminal onto a tiny file system that runs
// full during the copy: the write error shows, no partial destination stays behind, and a
// destination the user agreed to overwrite survives whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/binary_run.h"
#include "support/small_fs.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(CopyFileEndToEnd, ACopyOntoAFullFileSystemReportsAndLeavesNoPartialFile) {
  struct Case {
    const char* name;
    const char* destination;
    bool exists;  // the destination is there already and the user answers Y
  } cases[] = {
      {"a new destination", "D:\\NEW.HEX", false},
      {"an existing destination agreed to be overwritten", "D:\\OLD.HEX", true},
  };
  // What was there before the copy: the old destination, whole.
  const std::string old_content(4000, 'O');
  std::string big;
  for (int i = 0; big.size() < 300 * 1024; ++i) big += "F0 41 10 42 12 40 00 7F 00 41 F7 \r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallFileSystem small(128);
    if (!small.ok()) GTEST_SKIP() << "no right to mount a small file system here (needs root)";
    if (c.exists) {
      std::ofstream(small.path() / "OLD.HEX", std::ios::binary) << old_content;
    }
    const std::set<std::string> before = NamesIn(small.path());
    TempDir home;
    home.Write("BIG.HEX", big);
    BinaryOptions options;
    options.home = &home;
    options.config = "0330\r\n2\r\n";
    options.args = {"--midi", "none", "--no-sound", "--drive", "D=" + small.path().string()};
    BinaryRun run(options);
    run.PastTheSplash();
    ASSERT_TRUE(run.WaitForText(" HOT KEYS ")) << run->screen().Screen();
    run->Send("oce");  // OS Options > Copy File > Enter Path/Name
    ASSERT_TRUE(run.WaitForText(" Source File Name: ")) << run->screen().Screen();
    run->Send("C:\\BIG.HEX\r");
    ASSERT_TRUE(run.WaitForText(" Destination File Name: ")) << run->screen().Screen();
    run->Send(std::string(c.destination) + "\r");
    if (c.exists) {
      ASSERT_TRUE(run.WaitForText(std::string(" ") + c.destination + " exists!    Overwrite ?  (Y/N) "))
          << run->screen().Screen();
      run->Send("y");
    }
    ASSERT_TRUE(run.WaitForText(" Press any key or click mouse ... ")) << run->screen().Screen();
    EXPECT_TRUE(run.Shows(std::string(" Error writing ") + c.destination + " "))
        << run->screen().Screen();
    EXPECT_FALSE(run.Shows("copy done")) << run->screen().Screen();
    // Nothing new on the drive, and the old destination is as it was.
    EXPECT_EQ(NamesIn(small.path()), before);
    if (c.exists) {
      std::ifstream in(small.path() / "OLD.HEX", std::ios::binary);
      const std::string now((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(now, old_content);
    }
    run->Send("x");
    ASSERT_TRUE(run.WaitForText(" HOT KEYS ")) << run->screen().Screen();
    EXPECT_EQ(run.Quit(), 0);
  }
}

}  // namespace
}  // namespace vz::test
