// DOS text files: lines end at CR (with its LF), a Ctrl-Z or the physical end ends the
// file; the writer ends lines with CR LF.
#include "pc/dos_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless.h"

namespace vz::pc {
namespace {

class DosText : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(dos_.Mount('C', tmp_.path()), DosError::kNone); }
  test::TempDir tmp_;
  Dos dos_;
};

TEST_F(DosText, ReaderSplitsLinesTheDosWay) {
  const std::string long_line(1000, 'L');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "0330\r\n2\r\n", {"0330", "2"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"LF only stays in the line", "a\nb\n", {"a\nb\n"}},
      {"LF CR", "a\n\rb", {"a\n", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines count", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"Ctrl-Z ends the file",
       "a\r\nb\x1A"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"Ctrl-Z after a line end", "a\r\n\x1A", {"a"}},
      {"Ctrl-Z first",
       "\x1A"
       "abc",
       {}},
      {"no final line end", "a\r\nlast", {"a", "last"}},
      {"empty file", "", {}},
      {"one long line", long_line + "\r\n", {long_line}},
      {"CR at a buffer edge", std::string(7, 'x') + "\r\n" + "y", {std::string(7, 'x'), "y"}},
      {"bytes above 127", "\xB0\xDB\r\n", {"\xB0\xDB"}},
  };
  for (const auto& c : cases) {
    tmp_.Write("T.TXT", c.bytes);
    DosTextReader reader(dos_, 8);  // a small buffer so lines cross refills
    ASSERT_EQ(reader.Open("C:\\t.txt"), DosError::kNone) << c.what;
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_TRUE(reader.Eof()) << c.what;
    EXPECT_EQ(reader.error(), DosError::kNone) << c.what;
  }
}

TEST_F(DosText, CharactersStopAtCtrlZAndPeekDoesNotConsume) {
  tmp_.Write("h.hex",
             "F0 \r\n\x1A"
             "F7");
  DosTextReader reader(dos_);
  ASSERT_EQ(reader.Open("H.HEX"), DosError::kNone);
  EXPECT_EQ(reader.Peek(), 'F');
  EXPECT_EQ(reader.Get(), 'F');
  std::string rest;
  for (int c = reader.Get(); c != DosTextReader::kEnd; c = reader.Get()) rest += char(c);
  EXPECT_EQ(rest, "0 \r\n");
  EXPECT_EQ(reader.Get(), DosTextReader::kEnd);
  EXPECT_EQ(reader.Close(), DosError::kNone);
}

TEST_F(DosText, ReaderReportsWhatOpenReports) {
  DosTextReader reader(dos_);
  EXPECT_EQ(reader.Open("C:\\missing.txt"), DosError::kFileNotFound);
  EXPECT_EQ(reader.Open("C:\\NODIR\\x.txt"), DosError::kPathNotFound);
  EXPECT_FALSE(reader.IsOpen());
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST_F(DosText, WriterEndsLinesWithCrLf) {
  DosTextWriter writer(dos_, 4);
  ASSERT_EQ(writer.Create("C:\\MOX_IME.CFG"), DosError::kNone);
  ASSERT_EQ(writer.WriteLine("0330"), DosError::kNone);
  ASSERT_EQ(writer.WriteLine("2"), DosError::kNone);
  ASSERT_EQ(writer.Close(), DosError::kNone);
  EXPECT_EQ(tmp_.Read("MOX_IME.CFG"), "0330\r\n2\r\n");
  EXPECT_EQ(writer.Write("x"), DosError::kInvalidHandle);
}

TEST_F(DosText, AppendContinuesAfterTheOldTextAndItsCtrlZ) {
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {{"F0 41 ", "F0 41 F7 \r\n"},
               {"F0 41 \x1A", "F0 41 F7 \r\n"},
               {"F0 \x1A junk", "F0 F7 \r\n"},
               {"", "F7 \r\n"}};
  for (const auto& c : cases) {
    tmp_.Write("CAP.HEX", c.before);
    DosTextWriter writer(dos_);
    ASSERT_EQ(writer.Append("cap.hex"), DosError::kNone);
    ASSERT_EQ(writer.WriteLine("F7 "), DosError::kNone);
    ASSERT_EQ(writer.Close(), DosError::kNone);
    EXPECT_EQ(tmp_.Read("CAP.HEX"), c.after);
  }
  DosTextWriter writer(dos_);
  EXPECT_EQ(writer.Append("none.hex"), DosError::kFileNotFound);
}

}  // namespace
}  // namespace vz::pc
