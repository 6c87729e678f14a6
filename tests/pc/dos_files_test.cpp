// DOS handles and name services over a host folder: what they do and the errors they give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/dos.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

namespace fs = std::filesystem;

class DosFiles : public testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("c/data.hex", "F0 41 F7 ");
    tmp_.Write("c/locked.hex", "ro");
    tmp_.Write("c/DIR/inside.txt", "in");
    tmp_.Write("c/RODIR/keep.txt", "k");
    tmp_.Write("d/other.txt", "d");
    fs::create_directory(tmp_.path() / "c" / "EMPTY");
    MakeReadOnly("c/locked.hex");
    MakeReadOnly("c/RODIR");
    ASSERT_EQ(dos_.Mount('C', tmp_.path() / "c"), DosError::kNone);
    ASSERT_EQ(dos_.Mount('D', tmp_.path() / "d"), DosError::kNone);
    dos_.SetCurrentDrive('C');
  }
  void MakeReadOnly(const std::string& relative) {
    fs::permissions(tmp_.path() / relative,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  std::string ReadAll(const char* path) {
    uint16_t h = 0;
    if (dos_.Open(path, OpenMode::kRead, h) != DosError::kNone) return "<cannot open>";
    std::string out;
    char buf[4];
    size_t done = 0;
    do {
      EXPECT_EQ(dos_.Read(h, buf, sizeof buf, done), DosError::kNone);
      out.append(buf, done);
    } while (done == sizeof buf);
    EXPECT_EQ(dos_.Close(h), DosError::kNone);
    return out;
  }

  test::TempDir tmp_;
  Dos dos_;
};

TEST_F(DosFiles, WriteSeekReadAndTruncateThroughHandles) {
  uint16_t h = 0;
  ASSERT_EQ(dos_.Create("C:\\dir\\New.Hex", h), DosError::kNone);
  EXPECT_GE(h, Dos::kFirstHandle);
  size_t done = 0;
  ASSERT_EQ(dos_.Write(h, "0123456789", 10, done), DosError::kNone);
  EXPECT_EQ(done, 10u);
  uint64_t pos = 0;
  ASSERT_EQ(dos_.Seek(h, 2, SeekFrom::kStart, pos), DosError::kNone);
  char buf[3] = {};
  ASSERT_EQ(dos_.Read(h, buf, 3, done), DosError::kNone);
  EXPECT_EQ(std::string(buf, done), "234");
  ASSERT_EQ(dos_.Write(h, "ab", 2, done), DosError::kNone);  // reading, then writing
  ASSERT_EQ(dos_.Seek(h, -2, SeekFrom::kEnd, pos), DosError::kNone);
  EXPECT_EQ(pos, 8u);
  ASSERT_EQ(dos_.Write(h, "", 0, done), DosError::kNone);  // truncates here
  ASSERT_EQ(dos_.Close(h), DosError::kNone);
  EXPECT_EQ(tmp_.Read("c/DIR/New.Hex"), "01234ab7");
  EXPECT_EQ(dos_.Close(h), DosError::kInvalidHandle);
  EXPECT_EQ(dos_.Read(h, buf, 1, done), DosError::kInvalidHandle);

  // Create again truncates.
  ASSERT_EQ(dos_.Create("c:\\DIR\\NEW.HEX", h), DosError::kNone);
  ASSERT_EQ(dos_.Close(h), DosError::kNone);
  EXPECT_EQ(tmp_.Read("c/DIR/New.Hex"), "");
  EXPECT_FALSE(fs::exists(tmp_.path() / "c/DIR/NEW.HEX"));  // the existing name was kept
}

TEST_F(DosFiles, OpenAndCreateGiveDosErrors) {
  struct Case {
    const char* what;
    const char* path;
    DosError error;
  } cases[] = {
      {"open", "C:\\missing.hex", DosError::kFileNotFound},
      {"open", "C:\\NODIR\\data.hex", DosError::kPathNotFound},
      {"open", "Q:\\data.hex", DosError::kInvalidDrive},
      {"open", "C:\\DIR", DosError::kAccessDenied},
      {"open", "C:\\locked.hex", DosError::kAccessDenied},  // read and write
      {"read", "C:\\locked.hex", DosError::kNone},
      {"open", "C:\\RODIR\\keep.txt", DosError::kNone},
      {"create", "C:\\locked.hex", DosError::kAccessDenied},
      {"create", "C:\\DIR", DosError::kAccessDenied},
      {"create", "C:\\RODIR\\new.txt", DosError::kAccessDenied},
      {"create", "C:\\NODIR\\new.txt", DosError::kPathNotFound},
      {"create", "C:\\a*.txt", DosError::kPathNotFound},
      {"create", "Q:\\new.txt", DosError::kInvalidDrive},
      {"createnew", "C:\\data.hex", DosError::kFileExists},
      {"createnew", "C:\\fresh.hex", DosError::kNone},
  };
  for (const auto& c : cases) {
    uint16_t h = 0;
    const std::string what = c.what;
    const DosError e = what == "open"     ? dos_.Open(c.path, OpenMode::kReadWrite, h)
                       : what == "read"   ? dos_.Open(c.path, OpenMode::kRead, h)
                       : what == "create" ? dos_.Create(c.path, h)
                                          : dos_.CreateNew(c.path, h);
    EXPECT_EQ(e, c.error) << c.what << " " << c.path;
    if (e == DosError::kNone) {
      EXPECT_EQ(dos_.Close(h), DosError::kNone);
    }
  }
  EXPECT_EQ(tmp_.Read("c/locked.hex"), "ro");
}

TEST_F(DosFiles, HandlesKeepTheirDirection) {
  uint16_t r = 0, w = 0;
  ASSERT_EQ(dos_.Open("data.hex", OpenMode::kRead, r), DosError::kNone);
  ASSERT_EQ(dos_.Open("data.hex", OpenMode::kWrite, w), DosError::kNone);
  EXPECT_NE(r, w);
  char buf[2];
  size_t done = 0;
  EXPECT_EQ(dos_.Write(r, "x", 1, done), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Read(w, buf, 1, done), DosError::kAccessDenied);
  ASSERT_EQ(dos_.Write(w, "7E", 2, done), DosError::kNone);
  EXPECT_EQ(dos_.Close(w), DosError::kNone);
  EXPECT_EQ(dos_.Close(r), DosError::kNone);
  EXPECT_EQ(tmp_.Read("c/data.hex"), "7E 41 F7 ");  // write mode does not truncate
}

TEST_F(DosFiles, RunningOutOfHandlesGivesTooManyOpenFiles) {
  std::vector<uint16_t> handles;
  uint16_t h = 0;
  DosError e = DosError::kNone;
  while ((e = dos_.Open("data.hex", OpenMode::kRead, h)) == DosError::kNone) {
    handles.push_back(h);
    ASSERT_LT(handles.size(), 100u);
  }
  EXPECT_EQ(e, DosError::kTooManyOpenFiles);
  EXPECT_EQ(handles.size(), static_cast<size_t>(Dos::kMaxHandles - Dos::kFirstHandle));
  ASSERT_EQ(dos_.Close(handles[3]), DosError::kNone);
  ASSERT_EQ(dos_.Open("data.hex", OpenMode::kRead, h), DosError::kNone);
  EXPECT_EQ(h, handles[3]);  // the lowest free number comes back
}

TEST_F(DosFiles, NameServicesGiveDosErrors) {
  struct Case {
    const char* what;
    const char* a;
    const char* b;
    DosError error;
  } cases[] = {
      {"rename", "C:\\missing.hex", "C:\\x.hex", DosError::kFileNotFound},
      {"rename", "C:\\data.hex", "C:\\locked.hex", DosError::kAccessDenied},
      {"rename", "C:\\data.hex", "D:\\data.hex", DosError::kNotSameDevice},
      {"rename", "C:\\data.hex", "C:\\NODIR\\data.hex", DosError::kPathNotFound},
      {"rename", "C:\\data.hex", "C:\\RODIR\\data.hex", DosError::kAccessDenied},
      {"rename", "C:\\data.hex", "C:\\DIR\\moved.hex", DosError::kNone},
      {"rename", "C:\\dir\\MOVED.HEX", "C:\\dir\\Moved.Hex", DosError::kNone},
      {"rename", "C:\\locked.hex", "C:\\still-locked.hex", DosError::kNone},
      {"erase", "C:\\missing.hex", "", DosError::kFileNotFound},
      {"erase", "C:\\NODIR\\x.hex", "", DosError::kPathNotFound},
      {"erase", "C:\\still-locked.hex", "", DosError::kAccessDenied},
      {"erase", "C:\\RODIR\\keep.txt", "", DosError::kAccessDenied},
      {"erase", "C:\\DIR", "", DosError::kAccessDenied},
      {"erase", "C:\\DIR\\inside.txt", "", DosError::kNone},
      {"mkdir", "C:\\DIR", "", DosError::kAccessDenied},
      {"mkdir", "C:\\still-locked.hex", "", DosError::kAccessDenied},
      {"mkdir", "C:\\NODIR\\SUB", "", DosError::kPathNotFound},
      {"mkdir", "C:\\RODIR\\SUB", "", DosError::kAccessDenied},
      {"mkdir", "C:\\NEWDIR", "", DosError::kNone},
      {"rmdir", "C:\\DIR", "", DosError::kAccessDenied},  // not empty
      {"rmdir", "C:\\NODIR", "", DosError::kPathNotFound},
      {"rmdir", "C:\\still-locked.hex", "", DosError::kPathNotFound},
      {"rmdir", "C:\\", "", DosError::kAccessDenied},
      {"rmdir", "C:\\newdir", "", DosError::kNone},
  };
  for (const auto& c : cases) {
    const std::string what = c.what;
    const DosError e = what == "rename"  ? dos_.Rename(c.a, c.b)
                       : what == "erase" ? dos_.Erase(c.a)
                       : what == "mkdir" ? dos_.MkDir(c.a)
                                         : dos_.RmDir(c.a);
    EXPECT_EQ(e, c.error) << c.what << " " << c.a << " " << c.b;
  }
  const fs::path root = tmp_.path() / "c";
  EXPECT_EQ(tmp_.Read("c/DIR/Moved.Hex"), "F0 41 F7 ");
  EXPECT_FALSE(fs::exists(root / "DIR" / "moved.hex"));
  EXPECT_TRUE(fs::exists(root / "still-locked.hex"));
  EXPECT_FALSE(fs::exists(root / "DIR" / "inside.txt"));
  EXPECT_FALSE(fs::exists(root / "NEWDIR"));
}

TEST_F(DosFiles, TheCurrentDirectoryCannotBeRemoved) {
  ASSERT_EQ(dos_.ChDir("C:\\EMPTY"), DosError::kNone);
  EXPECT_EQ(dos_.RmDir("C:\\EMPTY"), DosError::kRemoveCurrentDirectory);
  ASSERT_EQ(dos_.ChDir("\\"), DosError::kNone);
  EXPECT_EQ(dos_.RmDir("empty"), DosError::kNone);
}

TEST_F(DosFiles, StampSetThroughAHandleOutlivesTheWrites) {
  // What a copy does: write the bytes, give the destination the source's stamp, close.
  const DosDateTime stamp{PackDosDate(1991, 8, 20), PackDosTime(14, 5, 0)};
  uint16_t h = 0;
  ASSERT_EQ(dos_.Create("copy.hex", h), DosError::kNone);
  ASSERT_EQ(dos_.SetFileTime(h, stamp), DosError::kNone);
  size_t done = 0;
  ASSERT_EQ(dos_.Write(h, "F7 ", 3, done), DosError::kNone);
  DosDateTime seen;
  ASSERT_EQ(dos_.GetFileTime(h, seen), DosError::kNone);
  EXPECT_EQ(seen, stamp);
  ASSERT_EQ(dos_.Close(h), DosError::kNone);
  ASSERT_EQ(dos_.Open("COPY.HEX", OpenMode::kRead, h), DosError::kNone);
  ASSERT_EQ(dos_.GetFileTime(h, seen), DosError::kNone);
  EXPECT_EQ(seen, stamp);
  EXPECT_EQ(dos_.Close(h), DosError::kNone);
  EXPECT_EQ(dos_.SetFileTime(h, stamp), DosError::kInvalidHandle);
}

TEST_F(DosFiles, ArchiveBitTellsTwoNamesOfOneFileApart) {
  // The same-file test flips the archive bit through one name and reads it through the other.
  ASSERT_EQ(dos_.ChDir("\\DIR"), DosError::kNone);
  struct Case {
    const char* other;
    bool same;
  } cases[] = {{"C:\\DIR\\INSIDE.TXT", true},
               {"inside.txt", true},
               {"..\\dir\\.\\Inside.txt", true},
               {"C:\\RODIR\\keep.txt", false}};
  for (const auto& c : cases) {
    uint8_t before = 0, after = 0;
    ASSERT_EQ(dos_.GetAttributes("C:\\DIR\\inside.txt", before), DosError::kNone);
    ASSERT_EQ(dos_.SetAttributes("C:\\DIR\\inside.txt", before ^ dos_attr::kArchive),
              DosError::kNone);
    ASSERT_EQ(dos_.GetAttributes(c.other, after), DosError::kNone);
    EXPECT_EQ(after == (before ^ dos_attr::kArchive), c.same) << c.other;
    ASSERT_EQ(dos_.SetAttributes("C:\\DIR\\inside.txt", before), DosError::kNone);
  }
  // A write sets the archive bit again.
  ASSERT_EQ(dos_.SetAttributes("inside.txt", 0), DosError::kNone);
  uint8_t attr = 0xFF;
  ASSERT_EQ(dos_.GetAttributes("inside.txt", attr), DosError::kNone);
  EXPECT_EQ(attr, 0);
  uint16_t h = 0;
  size_t done = 0;
  ASSERT_EQ(dos_.Open("inside.txt", OpenMode::kWrite, h), DosError::kNone);
  ASSERT_EQ(dos_.Write(h, "x", 1, done), DosError::kNone);
  ASSERT_EQ(dos_.Close(h), DosError::kNone);
  ASSERT_EQ(dos_.GetAttributes("inside.txt", attr), DosError::kNone);
  EXPECT_EQ(attr, dos_attr::kArchive);
}

TEST_F(DosFiles, ReadOnlyAttributeIsTheWritePermission) {
  ASSERT_EQ(dos_.SetAttributes("data.hex", dos_attr::kArchive | dos_attr::kReadOnly),
            DosError::kNone);
  uint16_t h = 0;
  EXPECT_EQ(dos_.Open("data.hex", OpenMode::kReadWrite, h), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Erase("data.hex"), DosError::kAccessDenied);
  ASSERT_EQ(dos_.SetAttributes("data.hex", dos_attr::kArchive), DosError::kNone);
  EXPECT_EQ(dos_.Erase("data.hex"), DosError::kNone);
  // Hidden follows the name, and directories and labels are no attributes to set.
  EXPECT_EQ(dos_.SetAttributes("locked.hex", dos_attr::kHidden), DosError::kAccessDenied);
  EXPECT_EQ(dos_.SetAttributes("locked.hex", dos_attr::kDirectory), DosError::kAccessDenied);
  EXPECT_EQ(dos_.SetAttributes("missing.hex", 0), DosError::kFileNotFound);
}

TEST_F(DosFiles, PlainFileExistsOnlyForFiles) {
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {{"C:\\data.hex", true},  {"c:/DATA.HEX", true},
               {"C:\\DIR", false},      {"C:\\missing", false},
               {"Q:\\data.hex", false}, {"C:\\NODIR\\x", false},
               {"D:\\other.txt", true}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(dos_.PlainFileExists(c.path), c.exists) << c.path;
}

}  // namespace
}  // namespace vz::pc
