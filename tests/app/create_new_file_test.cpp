// CreateNewFile: creation, the overwrite question, a missing directory and a directory's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "console/console.h"
#include "pc/dos.h"
#include "pc/keys.h"
#include "support/headless.h"

namespace vz::console {
namespace {

namespace keys = pc::keys;

class CreateNewFileTest : public ::testing::Test {
 protected:
  CreateNewFileTest() {
    h.drive_c.Write("OLD.HEX", "F0 7E F7 \r\n");
    std::filesystem::create_directory(h.drive_c.path() / "SUB");
  }
  // Keys arrive one after another, each 100 ms later, so every question is presented first.
  void Keys(const std::vector<uint16_t>& sequence) {
    uint64_t after_ms = 0;
    for (uint16_t k : sequence) h.Key(k, after_ms += 100);
  }
  std::string ShownText(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) {
      out += static_cast<char>(h.display.last[static_cast<size_t>((row - 1) * 80 + c - 1)].ch);
    }
    return out;
  }
  uint8_t ShownAttr(int row, int col) const {
    return h.display.last[static_cast<size_t>((row - 1) * 80 + col - 1)].attr;
  }

  test::Headless h;  // its temporary folder is drive C:
  Console console{h.machine};
  char drive = 'C';
  std::string current = "C:\\";
};

std::vector<uint16_t> Typed(const std::string& text) {
  std::vector<uint16_t> out;
  for (char c : text) out.push_back(keys::ForChar(c));
  return out;
}
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(CreateNewFileTest, OutcomesOfTheQuestions) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<uint16_t> keys;
    std::string final_name;
    std::string current;  // empty: unchanged
    std::string file;     // a file expected afterwards, relative to C:
    std::string content;  // its content
    int beeps;
  } cases[] = {
      {"new name", "C:\\NEW.HEX", {}, "C:\\NEW.HEX", "C:\\NEW.HEX", "NEW.HEX", "", 0},
      {"exists, Y empties it",
       "C:\\OLD.HEX",
       {keys::Letter('y')},
       "C:\\OLD.HEX",
       "C:\\OLD.HEX",
       "OLD.HEX",
       "",
       1},
      {"exists, other keys wait for Y",
       "C:\\OLD.HEX",
       {keys::Letter('x'), keys::kEnter, keys::Letter('Y')},
       "C:\\OLD.HEX",
       "C:\\OLD.HEX",
       "OLD.HEX",
       "",
       1},
      {"exists, Esc keeps all",
       "C:\\OLD.HEX",
       {keys::kEsc},
       "C:\\OLD.HEX",
       "",
       "OLD.HEX",
       "F0 7E F7 \r\n",
       1},
      {"exists, N and another name", "C:\\OLD.HEX",
       std::vector<uint16_t>{keys::Letter('n')} + Typed("c:\\other.hex\r"), "C:\\OTHER.HEX",
       "C:\\OTHER.HEX", "OLD.HEX", "F0 7E F7 \r\n", 1},
      {"exists, N, same name, Esc",
       "C:\\OLD.HEX",
       {keys::Letter('n'), keys::kEnter, keys::kEsc},
       "C:\\OLD.HEX",
       "",
       "OLD.HEX",
       "F0 7E F7 \r\n",
       2},
      {"missing directory, Esc",
       "C:\\NODIR\\X.HEX",
       {keys::kEsc},
       "C:\\NODIR\\X.HEX",
       "",
       "",
       "",
       1},
      {"missing directory, key, new name", "C:\\NODIR\\X.HEX",
       std::vector<uint16_t>{keys::kEnter} + Typed("c:\\x.hex\r"), "C:\\X.HEX", "C:\\X.HEX",
       "X.HEX", "", 1},
      {"directory's name, Y gives the creation error, Esc",
       "C:\\SUB",
       {keys::Letter('y'), keys::kEsc},
       "C:\\SUB",
       "",
       "",
       "",
       2},
      {"creation error, key, new name", "C:\\SUB",
       std::vector<uint16_t>{keys::Letter('y'), keys::kEnter} + Typed("c:\\n.hex\r"), "C:\\N.HEX",
       "C:\\N.HEX", "N.HEX", "", 2},
  };
  for (const auto& c : cases) {
    test::Headless fresh;
    fresh.drive_c.Write("OLD.HEX", "F0 7E F7 \r\n");
    std::filesystem::create_directory(fresh.drive_c.path() / "SUB");
    Console con(fresh.machine);
    for (uint16_t k : c.keys) fresh.Key(k);
    std::string name = c.name;
    std::string cur = "C:\\";
    CreateNewFile(con, name, drive, cur);
    EXPECT_EQ(name, c.final_name) << c.what;
    EXPECT_EQ(cur, c.current.empty() ? "C:\\" : c.current) << c.what;
    if (!c.file.empty()) {
      ASSERT_TRUE(std::filesystem::is_regular_file(fresh.drive_c.path() / c.file)) << c.what;
      EXPECT_EQ(fresh.drive_c.Read(c.file), c.content) << c.what;
    }
    EXPECT_EQ(fresh.tones.CountOn(4000), c.beeps) << c.what;
    EXPECT_TRUE(fresh.input.Exhausted()) << c.what;
    EXPECT_TRUE(std::filesystem::is_directory(fresh.drive_c.path() / "SUB")) << c.what;
  }
}

TEST_F(CreateNewFileTest, OverwriteQuestionThenNameProposedAgain) {
  Keys({keys::Letter('n'), keys::kEsc, keys::kEsc});
  std::string name = "C:\\OLD.HEX";
  CreateNewFile(console, name, drive, current);
  // The last presentation is the question asked again after the prompt was left with Esc.
  const std::string question = " File already exists!   OverWrite? (Y/N)  <esc>=quit ";
  const int question_col = 41 - static_cast<int>(question.size()) / 2;
  EXPECT_EQ(ShownText(24, question_col, static_cast<int>(question.size())), question);
  EXPECT_EQ(ShownAttr(24, question_col), 0x20);
  EXPECT_EQ(ShownText(25, 41 - 5, 10), "C:\\OLD.HEX");
  EXPECT_EQ(ShownAttr(25, 41 - 5), 0x0F);
  EXPECT_EQ(current, "C:\\");
}

TEST_F(CreateNewFileTest, PathErrorShowsItsMessageAndEmptiesTheProposal) {
  Keys({keys::kEnter, keys::kEsc, keys::kEsc});
  std::string name = "C:\\NODIR\\X.HEX";
  CreateNewFile(console, name, drive, current);
  // The prompt was left with Esc on an empty proposal: the empty name is searched next
  // and fails; the last thing shown answers that.
  EXPECT_EQ(name, "");
  EXPECT_EQ(current, "C:\\");
}

TEST_F(CreateNewFileTest, PathErrorMessageCells) {
  Keys({keys::kEsc});
  std::string name = "C:\\NODIR\\X.HEX";
  CreateNewFile(console, name, drive, current);
  const std::string message = " File Path or Name Error,  Press any key  <esc>=quit ";
  const int col = 41 - static_cast<int>(message.size()) / 2;
  EXPECT_EQ(ShownText(24, col, static_cast<int>(message.size())), message);
  EXPECT_EQ(ShownAttr(24, col), 0x20);
  EXPECT_EQ(ShownText(25, 41 - 7, 14), "C:\\NODIR\\X.HEX");
}

TEST_F(CreateNewFileTest, WildcardIsNotCreated) {
  Keys({keys::Letter('y'), keys::kEsc});
  std::string name = "C:\\*.HEX";
  CreateNewFile(console, name, drive, current);
  EXPECT_EQ(h.drive_c.Read("OLD.HEX"), "F0 7E F7 \r\n");
  EXPECT_FALSE(std::filesystem::exists(h.drive_c.path() / "*.HEX"));
  EXPECT_EQ(current, "C:\\");
}

}  // namespace
}  // namespace vz::console
