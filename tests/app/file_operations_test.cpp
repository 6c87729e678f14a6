// Copy, Delete and Rename File on the headless machine: the prompts, questions and messages
// as tables of cases, the copy's date and time, the same file under two names, and a disk
// that fills up or a file that will not go, through a file layer that fails on purpose.
#include "files/file_operations.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>

#include "pc/dos.h"
#include "pc/keys.h"
#include "support/headless.h"

namespace vz::files {
namespace {

namespace fs = std::filesystem;
namespace keys = pc::keys;

// Faults to inject: a budget of bytes that may still be written, and an error for erasing.
struct Faults {
  uint64_t write_budget = UINT64_MAX;
  int remove_error = 0;
};

class LimitedFile : public pc::HostFile {
 public:
  LimitedFile(std::unique_ptr<pc::HostFile> inner, Faults& faults)
      : inner_(std::move(inner)), faults_(faults) {}
  size_t Read(void* buffer, size_t count, std::error_code& ec) override {
    return inner_->Read(buffer, count, ec);
  }
  size_t Write(const void* buffer, size_t count, std::error_code& ec) override {
    const size_t allowed = static_cast<size_t>(std::min<uint64_t>(count, faults_.write_budget));
    const size_t done = inner_->Write(buffer, allowed, ec);
    faults_.write_budget -= done;
    if (done < count && !ec) ec = std::error_code(ENOSPC, std::generic_category());
    return done;
  }
  std::optional<uint64_t> Seek(int64_t offset, int whence) override {
    return inner_->Seek(offset, whence);
  }
  std::error_code Truncate(uint64_t size) override { return inner_->Truncate(size); }
  std::error_code Stat(pc::HostStat& st) override { return inner_->Stat(st); }
  std::error_code SetModified(fs::file_time_type t) override { return inner_->SetModified(t); }
  std::error_code Close() override { return inner_->Close(); }

 private:
  std::unique_ptr<pc::HostFile> inner_;
  Faults& faults_;
};

class FaultyFolder : public pc::SealedFolder {
 public:
  FaultyFolder(std::unique_ptr<pc::SealedFolder> inner, Faults& faults)
      : inner_(std::move(inner)), faults_(faults) {}
  std::error_code Stat(const std::string& rel, bool follow, pc::HostStat& st) override {
    return inner_->Stat(rel, follow, st);
  }
  std::error_code List(const std::string& rel, std::vector<std::string>& names) override {
    return inner_->List(rel, names);
  }
  std::error_code Open(const std::string& rel, pc::HostOpen how,
                       std::unique_ptr<pc::HostFile>& file) override {
    std::unique_ptr<pc::HostFile> inner;
    if (auto ec = inner_->Open(rel, how, inner)) return ec;
    file = std::make_unique<LimitedFile>(std::move(inner), faults_);
    return {};
  }
  std::error_code Rename(const std::string& from, const std::string& to) override {
    return inner_->Rename(from, to);
  }
  std::error_code Remove(const std::string& rel) override {
    if (faults_.remove_error) return {faults_.remove_error, std::generic_category()};
    return inner_->Remove(rel);
  }
  std::error_code MakeDir(const std::string& rel) override { return inner_->MakeDir(rel); }
  std::error_code RemoveDir(const std::string& rel) override { return inner_->RemoveDir(rel); }
  std::error_code SetOwnerWritable(const std::string& rel, bool writable) override {
    return inner_->SetOwnerWritable(rel, writable);
  }

 private:
  std::unique_ptr<pc::SealedFolder> inner_;
  Faults& faults_;
};

class FaultyHostFiles : public pc::PlainHostFiles {
 public:
  std::unique_ptr<pc::SealedFolder> Seal(const fs::path& folder) override {
    return std::make_unique<FaultyFolder>(pc::HostFiles::Seal(folder), faults);
  }
  Faults faults;
};

class FileOperations : public ::testing::Test {
 protected:
  void SetUp() override { h.machine.dos.SetHost(&faulty); }

  void Answer(const std::string& name) { h.Type(name).Key(keys::kEnter); }
  std::string Line(int row) const {
    std::string text = h.Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    const size_t first = text.find_first_not_of(' ');
    return first == text.npos ? std::string() : text.substr(first);
  }
  fs::path C(const std::string& name) const { return h.drive_c.path() / name; }
  // No passing copy is left in the drive's root.
  bool NoPassingCopies() const {
    for (const auto& entry : fs::directory_iterator(h.drive_c.path())) {
      if (entry.path().filename().string().starts_with("~MOXC")) return false;
    }
    return true;
  }

  FaultyHostFiles faulty;
  test::Headless h;
  console::Console console{h.machine};
};

const fs::file_time_type kStamp =
    std::chrono::file_clock::from_sys(std::chrono::sys_days{std::chrono::year{2001} / 2 / 3} +
                                      std::chrono::hours{4} + std::chrono::seconds{5} +
                                      std::chrono::milliseconds{250});

TEST_F(FileOperations, CopyShowsTheOutcomeOfEachCase) {
  struct Case {
    const char* what;
    const char* destination;
    const char* keys;          // answers to the overwrite question
    const char* row1;          // the done line, empty when none
    const char* row9;          // the error line, empty when none
    const char* dst_after;     // DST.HEX afterwards; nullptr when it must not exist
  } cases[] = {
      {"a new file", "C:\\NEW\\DST.HEX", "", "C:\\SRC.HEX → C:\\NEW\\DST.HEX copy done !", "",
       "old"},
      {"over a file, after Y", "C:\\DST.HEX", "xY", "C:\\SRC.HEX → C:\\DST.HEX copy done !", "",
       "source"},
      {"onto itself under another spelling", "\\SRC.HEX", "Y", "", "", "old"},
      {"into a folder that is not there", "C:\\NODIR\\X.HEX", "", "", "", "old"},
      {"onto a folder", "C:\\SUB", "", "", "Unable to open destination C:\\SUB", "old"},
      {"onto a device", "C:\\NUL", "", "", "", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.drive_c.Write("SRC.HEX", "source");
    fs::last_write_time(C("SRC.HEX"), kStamp);
    h.drive_c.Write("DST.HEX", "old");
    fs::create_directories(C("SUB"));
    fs::create_directories(C("NEW"));
    fs::remove(C("NEW/DST.HEX"));
    Answer("C:\\SRC.HEX");
    Answer(c.destination);
    h.Type(c.keys);
    char drive = 'C';
    EXPECT_THROW(CopyFileTool(console, drive, ""), test::ScriptExhausted);
    EXPECT_EQ(Line(1), c.row1) << h.Screen();
    EXPECT_EQ(Line(9), std::string(c.row9).empty() ? "" : std::string(c.row9)) << h.Screen();
    EXPECT_EQ(Line(h.machine.video.rows()), "Press any key or click mouse ...");
    EXPECT_EQ(h.Attr(h.machine.video.rows(), 40), 0x8F);
    if (*c.row1) {
      EXPECT_EQ(h.Attr(1, 40), 0x2F);
    }
    if (*c.row9) {
      EXPECT_EQ(h.Attr(9, 40), 0x4F);
    }
    EXPECT_EQ(h.drive_c.Read("DST.HEX"), c.dst_after);
    EXPECT_EQ(h.drive_c.Read("SRC.HEX"), "source");
    if (std::string(c.destination) == "C:\\NEW\\DST.HEX") {
      EXPECT_EQ(h.drive_c.Read("NEW/DST.HEX"), "source");
    }
    EXPECT_TRUE(NoPassingCopies());
  }
}

TEST_F(FileOperations, CopyKeepsTheDateAndTimeExactly) {
  h.drive_c.Write("SRC.HEX", std::string(300000, 'x'));
  fs::last_write_time(C("SRC.HEX"), kStamp);
  EXPECT_EQ(CopyFile(h.machine.dos, "C:\\SRC.HEX", "C:\\COPY.HEX", 4096), CopyResult::kCopied);
  EXPECT_EQ(h.drive_c.Read("COPY.HEX"), std::string(300000, 'x'));
  EXPECT_EQ(fs::last_write_time(C("COPY.HEX")), kStamp);
}

TEST_F(FileOperations, AnsweringNoToOverwriteEndsAtOnce) {
  h.drive_c.Write("SRC.HEX", "source");
  h.drive_c.Write("DST.HEX", "old");
  Answer("C:\\SRC.HEX");
  Answer("C:\\DST.HEX");
  h.Type("N");
  char drive = 'C';
  CopyFileTool(console, drive, "");  // returns without asking for a key
  EXPECT_EQ(h.drive_c.Read("DST.HEX"), "old");
}

TEST_F(FileOperations, TheSameFileThroughALinkIsNotCopied) {
  h.drive_c.Write("SRC.HEX", "source");
  fs::create_symlink("SRC.HEX", C("LN.HEX"));
  bool same = false;
  int code = -1;
  same = SameFile(h.machine.dos, "C:\\SRC.HEX", "c:\\ln.hex", code);
  EXPECT_TRUE(same);
  EXPECT_EQ(code, 0);
  same = SameFile(h.machine.dos, "C:\\SRC.HEX", "C:\\OTHER.HEX", code);
  EXPECT_FALSE(same);
  EXPECT_EQ(code, 0);
  SameFile(h.machine.dos, "C:\\GONE.HEX", "C:\\SRC.HEX", code);
  EXPECT_EQ(code, 1);
  SameFile(h.machine.dos, "C:\\SRC.HEX", "C:\\NODIR\\X.HEX", code);
  EXPECT_EQ(code, 2);
}

TEST_F(FileOperations, AReadOnlySourceCannotBeCopied) {
  h.drive_c.Write("RO.HEX", "source");
  fs::permissions(C("RO.HEX"), fs::perms::owner_write, fs::perm_options::remove);
  Answer("C:\\RO.HEX");
  Answer("C:\\DST.HEX");
  char drive = 'C';
  EXPECT_THROW(CopyFileTool(console, drive, ""), test::ScriptExhausted);
  EXPECT_EQ(Line(9), "Unable to open C:\\RO.HEX");
  EXPECT_FALSE(fs::exists(C("DST.HEX")));
}

TEST_F(FileOperations, AFullDiskLeavesNoPartialCopyAndKeepsTheOldDestination) {
  struct Case {
    const char* what;
    bool destination_there;
  } cases[] = {{"a new destination", false}, {"over a file the user agreed to", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(C("DST.HEX"));
    h.drive_c.Write("SRC.HEX", std::string(100000, 's'));
    if (c.destination_there) h.drive_c.Write("DST.HEX", "precious");
    faulty.faults.write_budget = 5000;
    Answer("C:\\SRC.HEX");
    Answer("C:\\DST.HEX");
    if (c.destination_there) {
      h.Type("Y");
    }
    char drive = 'C';
    EXPECT_THROW(CopyFileTool(console, drive, ""), test::ScriptExhausted);
    EXPECT_EQ(Line(9), "Error writing C:\\DST.HEX") << h.Screen();
    if (c.destination_there) {
      EXPECT_EQ(h.drive_c.Read("DST.HEX"), "precious");
    } else {
      EXPECT_FALSE(fs::exists(C("DST.HEX")));
    }
    EXPECT_TRUE(NoPassingCopies());
    faulty.faults.write_budget = UINT64_MAX;
  }
}

TEST_F(FileOperations, DeleteAsksAndErases) {
  struct Case {
    const char* what;
    const char* file;      // made before, "" for none
    bool read_only;
    const char* answer;
    int remove_error;
    const char* row11;     // the last message on row 11
    uint8_t attr;
    bool gone;
  } cases[] = {
      {"yes", "JUNK.BAK", false, "y", 0, "Erase C:\\JUNK.BAK  (Y/N) ?", 0x4F, true},
      {"no", "JUNK.BAK", false, "N", 0, "Erase C:\\JUNK.BAK  (Y/N) ?", 0x4F, false},
      {"Esc is no answer", "JUNK.BAK", false, "\x1bn", 0, "Erase C:\\JUNK.BAK  (Y/N) ?", 0x4F,
       false},
      {"missing", "", false, "", 0, "Cannot find C:\\JUNK.BAK", 0x4E, true},
      {"read-only", "JUNK.BAK", true, "", 0, "Cannot find C:\\JUNK.BAK", 0x4E, false},
      {"an erase that fails", "JUNK.BAK", false, "Y", EBUSY, "Cannot erase C:\\JUNK.BAK", 0x4E,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (fs::exists(C("JUNK.BAK"))) {
      fs::permissions(C("JUNK.BAK"), fs::perms::owner_write, fs::perm_options::add);
      fs::remove(C("JUNK.BAK"));
    }
    if (*c.file) h.drive_c.Write(c.file, "junk");
    if (c.read_only) fs::permissions(C(c.file), fs::perms::owner_write, fs::perm_options::remove);
    faulty.faults.remove_error = c.remove_error;
    Answer("C:\\JUNK.BAK");
    for (const char* k = c.answer; *k; ++k) {
      if (*k == '\x1b') {
        h.Key(keys::kEsc);
      } else {
        h.Type(std::string(1, *k));
      }
    }
    DeleteFileTool(console, "");
    EXPECT_EQ(Line(11), c.row11) << h.Screen();
    EXPECT_EQ(h.Attr(11, 40), c.attr);
    EXPECT_EQ(!fs::exists(C("JUNK.BAK")), c.gone);
    faulty.faults.remove_error = 0;
  }
}

TEST_F(FileOperations, DeleteOffersTheProposedNameOrAnEmptyField) {
  h.drive_c.Write("CUR.HEX", "x");
  h.Key(keys::kEnter);  // takes the proposal as it stands
  h.Type("N");
  DeleteFileTool(console, "C:\\CUR.HEX");
  EXPECT_EQ(Line(11), "Erase C:\\CUR.HEX  (Y/N) ?");
  // An empty proposal: the field is empty and Enter gives an empty name.
  h.Key(keys::kEnter);
  DeleteFileTool(console, "");
  EXPECT_EQ(Line(11), "Cannot find");
}

TEST_F(FileOperations, RenameMovesWithinADriveOnly) {
  test::TempDir other;
  ASSERT_EQ(h.machine.dos.Mount('D', other.path()), pc::DosError::kNone);
  struct Case {
    const char* what;
    const char* to;
    const char* row11;
    uint8_t attr;
    const char* lands;  // where OLD.TXT went, below C:; "" when it stayed
  } cases[] = {
      {"a new name", "C:\\NEW.TXT", "Rename C:\\OLD.TXT to C:\\NEW.TXT Done !", 0x2E, "NEW.TXT"},
      {"another folder", "C:\\SUB\\OLD.TXT", "Rename C:\\OLD.TXT to C:\\SUB\\OLD.TXT Done !",
       0x2E, "SUB/OLD.TXT"},
      {"another drive", "D:\\OLD.TXT", "Cannot rename C:\\OLD.TXT to D:\\OLD.TXT", 0x4E, ""},
      {"an existing name", "C:\\TAKEN.TXT", "Cannot rename C:\\OLD.TXT to C:\\TAKEN.TXT", 0x4E,
       ""},
      {"a device", "C:\\PRN", "Cannot rename C:\\OLD.TXT to C:\\PRN", 0x4E, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* stale : {"NEW.TXT", "SUB/OLD.TXT"}) fs::remove(C(stale));
    fs::create_directories(C("SUB"));
    h.drive_c.Write("OLD.TXT", "text");
    h.drive_c.Write("TAKEN.TXT", "taken");
    Answer("C:\\OLD.TXT");
    Answer(c.to);
    RenameFileTool(console, "");
    EXPECT_EQ(Line(11), c.row11) << h.Screen();
    EXPECT_EQ(h.Attr(11, 40), c.attr);
    if (*c.lands) {
      EXPECT_EQ(h.drive_c.Read(c.lands), "text");
      EXPECT_FALSE(fs::exists(C("OLD.TXT")));
    } else {
      EXPECT_EQ(h.drive_c.Read("OLD.TXT"), "text");
    }
    EXPECT_EQ(h.drive_c.Read("TAKEN.TXT"), "taken");
  }
}

}  // namespace
}  // namespace vz::files
