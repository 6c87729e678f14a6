// The Text Editor in the real binary on a pseudo-terminal: open a file from the menu, type,
// save, the leave question kept open by Esc, Ctrl+F2, both help pages, the status line, and a
// save onto a full disk that leaves the old file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "support/binary_run.h"
#include "support/small_fs.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = BinaryRun::kDeadlineMs;
constexpr const char* kF1 = "\x1bOP";
constexpr const char* kF2 = "\x1bOQ";
constexpr const char* kCtrlF2 = "\x1b[1;5Q";
constexpr const char* kAltX = "\x1bx";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The binary with no MIDI and no sound, E.TXT in its home folder (drive C:) and drive D: on
// another folder when one is given.
class EditorBinary {
 public:
  explicit EditorBinary(const std::string& drive_d) : binary_(Options(drive_d, home_.dir)) {}
  PtyRunner& run() { return *binary_; }
  const std::filesystem::path& home() const { return binary_.home().path(); }

  bool Has(int row0, const std::string& text) const {
    return binary_->screen().Row(row0).find(text) != std::string::npos;
  }
  bool Wait(int row0, const std::string& text) {
    return binary_->WaitFor([&] { return Has(row0, text); }, kDeadlineMs);
  }
  bool WaitGone(int row0, const std::string& text) {
    return binary_->WaitFor([&] { return !Has(row0, text); }, kDeadlineMs);
  }
  // Keys one at a time, a little apart, so an Esc is never taken for the start of a sequence.
  void Send(const std::string& bytes) {
    binary_->Send(bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  // From the splash to the editor on name, through OS Options, Text Editor, Enter Path/File.
  ::testing::AssertionResult OpenEditor(const std::string& name, bool from_splash) {
    if (from_splash) {
      if (!Wait(9, "PRESS KEY OR MOUSE BUTTON")) return Fail("no splash");
      Send("x");
    }
    if (!Wait(2, " OS Options ")) return Fail("no menu");
    Send("o");
    Send("t");
    Send("e");
    if (!Wait(4, " Edit File:")) return Fail("no name prompt");
    Send(name + "\r");
    if (!Wait(1, "Line: 1")) return Fail("no editor");
    return ::testing::AssertionSuccess();
  }
  // Esc back out of the open submenus and off the bar: the program's exit code, or -1.
  int Quit() { return binary_.Quit(); }
  ::testing::AssertionResult Fail(const std::string& what) {
    return ::testing::AssertionFailure() << what << "\n" << binary_->screen().Screen();
  }

 private:
  static BinaryOptions Options(const std::string& drive_d, const TempDir& home) {
    BinaryOptions options;
    options.args = {"--midi", "none", "--no-sound"};
    if (!drive_d.empty()) options.args.insert(options.args.end(), {"--drive", "D=" + drive_d});
    options.config = "0330\r\n2\r\n";
    options.home = &home;
    return options;
  }
  struct Home {
    Home() { dir.Write("E.TXT", "old text\r\nline two\r\n"); }
    TempDir dir;
  };
  Home home_;
  BinaryRun binary_;
};

TEST(EditorEndToEnd, TypeSaveLeaveQuestionCtrlF2AndHelp) {
  EditorBinary e("");
  PtyRunner& run = e.run();
  ASSERT_TRUE(e.OpenEditor("E.TXT", true));
  // The status line: name, line, column, bytes / capacity, mode.
  EXPECT_EQ(run.screen().Row(1),
            " E.TXT         Line: 1     Col: 1       20/65519  Insert Fixed                  ");
  EXPECT_TRUE(e.Has(2, "old text"));
  e.Send("hi ");
  ASSERT_TRUE(e.Wait(1, "Save"));
  EXPECT_TRUE(e.Has(1, "Col: 4"));
  EXPECT_TRUE(e.Has(2, "hi old text"));
  e.Send(kF2);
  ASSERT_TRUE(e.WaitGone(1, "Save")) << run.screen().Screen();
  EXPECT_EQ(ReadFile(e.home() / "E.TXT"), "hi old text\r\nline two\r\n");

  // Alt+X after a change asks; Esc keeps the editor and the edit.
  e.Send("X");
  e.Send(kAltX);
  ASSERT_TRUE(e.Wait(0, "File modified. Save it?")) << run.screen().Screen();
  e.Send("\x1b");
  ASSERT_TRUE(e.WaitGone(0, "File modified")) << run.screen().Screen();
  EXPECT_TRUE(e.Has(2, "hi Xold text"));
  EXPECT_TRUE(e.Has(1, "Save"));

  // Both help pages, then the editing screen as it was.
  const std::string status_before = run.screen().Row(1);
  e.Send(kF1);
  ASSERT_TRUE(e.Wait(0, "^=CTRL      Press key for more HELP   <Esc> or <Mouse right> = Quit"));
  EXPECT_TRUE(
      e.Has(1, "Cursor up                 <Up> <^E> <^W>  Cursor down         <Down> <^X> <^Z>"));
  e.Send(" ");
  ASSERT_TRUE(
      e.Wait(1, "Mark start of block        <F7>  <^K><^B> Mark end of block    <F8>  <^K><^K>"));
  EXPECT_TRUE(e.Has(18, "Toggle word wrap           <^O><^W>"));
  e.Send("\x1b");
  ASSERT_TRUE(e.Wait(2, "hi Xold text")) << run.screen().Screen();
  EXPECT_EQ(run.screen().Row(1), status_before);

  // Ctrl+F2 saves and leaves without a question.
  e.Send(kCtrlF2);
  ASSERT_TRUE(e.Wait(2, " OS Options ")) << run.screen().Screen();
  EXPECT_EQ(ReadFile(e.home() / "E.TXT"), "hi Xold text\r\nline two\r\n");
  EXPECT_EQ(e.Quit(), 0);
}

TEST(EditorEndToEnd, AFullDiskLeavesTheOldFile) {
  SmallFileSystem fs(64);
  if (!fs.ok()) GTEST_SKIP() << "no right to mount a small file system here";
  const std::string old(20000, 'o');
  {
    std::ofstream out(fs.path() / "F.TXT", std::ios::binary);
    out << old;
  }
  fs.Fill();
  EditorBinary e(fs.path().string());
  PtyRunner& run = e.run();
  ASSERT_TRUE(e.OpenEditor("D:\\F.TXT", true));
  e.Send("new");
  e.Send(kF2);
  ASSERT_TRUE(e.Wait(0, " Error writing D:\\F.TXT: disk full. press a key..."))
      << run.screen().Screen();
  e.Send(" ");
  ASSERT_TRUE(e.WaitGone(0, "Error writing")) << run.screen().Screen();
  EXPECT_TRUE(e.Has(1, "Save"));  // still unsaved, still in the editor
  EXPECT_EQ(ReadFile(fs.path() / "F.TXT"), old);
  e.Send(kAltX);
  ASSERT_TRUE(e.Wait(0, "File modified. Save it?"));
  e.Send("n");
  ASSERT_TRUE(e.Wait(2, " OS Options ")) << run.screen().Screen();
  EXPECT_EQ(ReadFile(fs.path() / "F.TXT"), old);
  EXPECT_EQ(e.Quit(), 0);
}

// The terminal's own mouse reports (SGR form, motion while a button is held): a drag over
// "old" marks it and ^K^Y deletes just that; a click alone marks nothing, so ^K^Y then only
// says so.
TEST(EditorEndToEnd, AMouseDragMarksABlock) {
  EditorBinary e("");
  PtyRunner& run = e.run();
  ASSERT_TRUE(e.OpenEditor("E.TXT", true));
  ASSERT_EQ(run.LastModeState(1003), std::optional<bool>(true));
  // Terminal row 3 is the text's first line; columns count from 1.
  e.Send("\x1b[<0;1;3M");
  e.Send("\x1b[<32;2;3M");
  e.Send("\x1b[<32;4;3M");
  e.Send("\x1b[<0;4;3m");
  e.Send("\x1b[<35;70;20M");  // the pointer moves off the text, no button held
  ASSERT_TRUE(e.Wait(1, "Col: 4")) << run.screen().Screen();
  e.Send("\x0b");  // ^K
  e.Send("\x19");  // ^Y
  ASSERT_TRUE(e.Wait(1, "17/65519")) << run.screen().Screen();
  EXPECT_EQ(run.screen().Row(2).substr(0, 6), " text ");
  EXPECT_TRUE(e.Has(3, "line two"));
  // A click on "two": the cursor goes there, no block.
  e.Send("\x1b[<0;6;4M");
  e.Send("\x1b[<0;6;4m");
  e.Send("\x1b[<35;70;20M");
  ASSERT_TRUE(e.Wait(1, "Line: 2     Col: 6")) << run.screen().Screen();
  e.Send("\x0b");
  e.Send("\x19");
  ASSERT_TRUE(e.Wait(0, "No block defined")) << run.screen().Screen();
  e.Send(" ");
  EXPECT_TRUE(e.Has(3, "line two"));
  // ^K^Q asks about the changes; N drops them.
  e.Send("\x0b");
  e.Send("\x11");
  ASSERT_TRUE(e.Wait(0, "File modified. Save it?")) << run.screen().Screen();
  e.Send("n");
  ASSERT_TRUE(e.Wait(2, " OS Options ")) << run.screen().Screen();
  EXPECT_EQ(ReadFile(e.home() / "E.TXT"), "old text\r\nline two\r\n");
  EXPECT_EQ(e.Quit(), 0);
}

}  // namespace
}  // namespace vz::test
