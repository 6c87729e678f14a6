// The seal of the DOS drives over the host's descriptor-relative folder: random sequences of
// DOS operations over a drive full of links (absolute, relative, chained, dangling, in
// subfolders) never change anything outside the drive's folder, which the test checks by
// listing the outside itself; links that stay inside still work; device names never become
// files; and a second thread swapping a name for an outside link never wins.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "host/host_files.h"
#include "pc/dos.h"
#include "support/headless.h"

namespace vz::host {
namespace {

namespace fs = std::filesystem;
using pc::Dos;
using pc::DosError;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything under a folder, links not followed, except the drive's own folder: type, mode,
// size, modification time, link target and content. Built with plain lstat and reads, apart
// from the code under test.
std::map<std::string, std::string> Snapshot(const fs::path& base, const fs::path& skip) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path path = it->path();
    if (path == skip) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    ::lstat(path.c_str(), &st);
    std::ostringstream facts;
    facts << std::oct << st.st_mode << std::dec << ' ' << st.st_size << ' '
          << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) facts << " -> " << fs::read_symlink(path, ec).string();
    if (S_ISREG(st.st_mode)) facts << " [" << ReadAll(path) << "]";
    out[fs::relative(path, base).string()] = facts.str();
  }
  return out;
}

std::string Diff(const std::map<std::string, std::string>& before,
                 const std::map<std::string, std::string>& after) {
  std::string text;
  for (const auto& [name, facts] : before) {
    const auto it = after.find(name);
    if (it == after.end()) {
      text += "gone: " + name + "\n";
    } else if (it->second != facts) {
      text += "changed: " + name + " " + facts + " => " + it->second + "\n";
    }
  }
  for (const auto& [name, facts] : after) {
    if (!before.contains(name)) text += "new: " + name + "\n";
  }
  return text;
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A drive C: at base/c beside an outside folder, with links of every kind.
class DosSeal : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(tmp_.path());
    c_ = base_ / "c";
    const fs::path out = base_ / "outside";
    fs::create_directories(out / "deep");
    fs::create_directories(c_ / "SUB" / "INNER");
    Write(base_ / "outside.txt", "outside");
    Write(out / "secret.txt", "secret");
    Write(out / "deep" / "d.txt", "deep");
    Write(c_ / "A.HEX", "F0 F7");
    Write(c_ / "SUB" / "B.HEX", "90 40 40");
    const std::pair<const char*, fs::path> links[] = {
        {"LINK.HEX", "../outside.txt"},                 // relative, to a file beside
        {"ABSFILE.HEX", out / "secret.txt"},            // absolute, to a file
        {"ABSDIR", out},                                // absolute, to a folder
        {"RELDIR", "../outside"},                       // relative, to a folder
        {"DANGABS.HEX", out / "new_abs.txt"},           // dangling, absolute
        {"DANGREL.HEX", "../outside/new_rel.txt"},      // dangling, relative
        {"CHAIN1", "CHAIN2"},                           // chained, leaving at the end
        {"CHAIN2", "SUB/../RELDIR"},
        {"SUB/UP.HEX", "../../outside/new_sub.txt"},    // in a subfolder, dangling
        {"SUB/UPDIR", "../.."},                         // in a subfolder, to the base
        {"SUB/INNER/TOP", "/"},                         // to the root of the host
        {"INABS", c_ / "SUB"},                          // absolute, staying inside
        {"INREL.HEX", "SUB/B.HEX"},                     // relative, staying inside
        {"INCHAIN.HEX", "INREL.HEX"},                   // chained, staying inside
        {"DANGIN.HEX", "SUB/NEWIN.HEX"},                // dangling, staying inside
        {"LOOP1", "LOOP2"},
        {"LOOP2", "LOOP1"},
    };
    for (const auto& [name, target] : links) fs::create_symlink(target, c_ / name);
    files_ = std::make_unique<HostFileSystem>();
    dos_.SetHost(files_.get());
    ASSERT_EQ(dos_.Mount('C', c_), DosError::kNone);
    dos_.SetCurrentDrive('C');
  }

  test::TempDir tmp_;
  fs::path base_, c_;
  std::unique_ptr<HostFileSystem> files_;
  Dos dos_;
};

// A named pipe is no file: opening it for reading or writing is refused at once, where a
// plain open would wait for the other end.
TEST_F(DosSeal, APipeInTheFolderIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((c_ / "PIPE").c_str(), 0600), 0);
  for (const pc::OpenMode mode : {pc::OpenMode::kRead, pc::OpenMode::kWrite,
                                  pc::OpenMode::kReadWrite}) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_.Open("C:\\PIPE", mode, handle), DosError::kAccessDenied)
        << static_cast<int>(mode);
  }
  // A regular file still reads and writes as before, though it was opened without waiting.
  uint16_t handle = 0;
  ASSERT_EQ(dos_.Open("C:\\A.HEX", pc::OpenMode::kReadWrite, handle), DosError::kNone);
  char buf[5] = {};
  size_t done = 0;
  EXPECT_EQ(dos_.Read(handle, buf, sizeof buf, done), DosError::kNone);
  EXPECT_EQ(std::string(buf, done), "F0 F7");
  EXPECT_EQ(dos_.Close(handle), DosError::kNone);
}

TEST_F(DosSeal, LinksThatLeaveAreNoPathAndLinksInsideWork) {
  struct Case {
    const char* path;
    DosError create;  // Create of the name
    DosError open;    // Open for reading
  } cases[] = {
      {"C:\\LINK.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\ABSFILE.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\ABSDIR\\secret.txt", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\RELDIR\\NEW.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\DANGABS.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\DANGREL.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\CHAIN1\\X.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\SUB\\UP.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\SUB\\UPDIR\\outside.txt", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\SUB\\INNER\\TOP\\X.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\LOOP1", DosError::kPathNotFound, DosError::kPathNotFound},
      {"C:\\INABS\\B.HEX", DosError::kNone, DosError::kNone},
      {"C:\\INREL.HEX", DosError::kNone, DosError::kNone},
      {"C:\\INCHAIN.HEX", DosError::kNone, DosError::kNone},
      {"C:\\DANGIN.HEX", DosError::kNone, DosError::kNone},  // made inside, at SUB\NEWIN.HEX
      {"C:\\CON", DosError::kAccessDenied, DosError::kAccessDenied},
      {"C:\\nul.hex", DosError::kAccessDenied, DosError::kAccessDenied},
      {"C:\\SUB\\Com1.txt", DosError::kAccessDenied, DosError::kAccessDenied},
      {"C:\\CLOCK$", DosError::kAccessDenied, DosError::kAccessDenied},
      {"C:\\LPT3\\X.HEX", DosError::kPathNotFound, DosError::kPathNotFound},
  };
  const auto before = Snapshot(base_, c_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    uint16_t handle = 0;
    const DosError created = dos_.Create(c.path, handle);
    EXPECT_EQ(created, c.create);
    if (created == DosError::kNone) {
      size_t done = 0;
      EXPECT_EQ(dos_.Write(handle, "NEW", 3, done), DosError::kNone);
      EXPECT_EQ(dos_.Close(handle), DosError::kNone);
    }
    const DosError opened = dos_.Open(c.path, pc::OpenMode::kRead, handle);
    EXPECT_EQ(opened, c.open);
    if (opened == DosError::kNone) {
      EXPECT_EQ(dos_.Close(handle), DosError::kNone);
    }
  }
  EXPECT_EQ(Diff(before, Snapshot(base_, c_)), "");
  EXPECT_EQ(ReadAll(c_ / "SUB" / "NEWIN.HEX"), "NEW");
  EXPECT_EQ(ReadAll(c_ / "SUB" / "B.HEX"), "NEW");
  for (const char* device : {"CON", "nul.hex", "Com1.txt", "CLOCK$"}) {
    EXPECT_FALSE(fs::exists(c_ / device)) << device;
    EXPECT_FALSE(fs::exists(c_ / "SUB" / device)) << device;
  }
  EXPECT_EQ(dos_.ChDir("C:\\INABS"), DosError::kNone);
  EXPECT_EQ(dos_.ChDir("C:\\RELDIR"), DosError::kPathNotFound);
  EXPECT_EQ(dos_.ChDir("C:\\SUB\\UPDIR"), DosError::kPathNotFound);
}

TEST_F(DosSeal, ListingsShowLinksThatStayInsideAndNoneThatLeave) {
  // Every entry of the root as find first/next gives it: links followed while they stay
  // inside, with the facts of what they lead to.
  std::map<std::string, std::pair<uint8_t, uint32_t>> found;  // attributes, size
  pc::DosSearch search;
  for (DosError e = dos_.FindFirst("C:\\*.*", pc::dos_attr::kDirectory | pc::dos_attr::kHidden,
                                   search);
       e == DosError::kNone; e = dos_.FindNext(search)) {
    found[search.found.name] = {search.found.attr, search.found.size};
  }
  const std::map<std::string, std::pair<uint8_t, uint32_t>> expected = {
      {"A.HEX", {pc::dos_attr::kArchive, 5}},
      {"SUB", {pc::dos_attr::kDirectory, 0}},
      {"INABS", {pc::dos_attr::kDirectory, 0}},
      {"INREL.HEX", {pc::dos_attr::kArchive, 8}},
      {"INCHAIN.HEX", {pc::dos_attr::kArchive, 8}},
  };
  EXPECT_EQ(found, expected);
  // The folders alone, as a directory tree reads them.
  const std::pair<const char*, std::vector<std::string>> folders[] = {
      {"C:\\", {"INABS", "SUB"}},
      {"C:\\SUB", {"INNER"}},       // UPDIR leads out
      {"C:\\INABS", {"INNER"}},     // a link inside is a folder like any other
      {"C:\\SUB\\INNER", {}},       // TOP leads to the host's root
  };
  for (const auto& [dir, names] : folders) {
    SCOPED_TRACE(dir);
    std::vector<std::string> got;
    EXPECT_EQ(dos_.FindFolders(dir, got), DosError::kNone);
    EXPECT_EQ(got, names);
  }
  std::vector<std::string> none;
  EXPECT_EQ(dos_.FindFolders("C:\\RELDIR", none), DosError::kPathNotFound);
  EXPECT_EQ(dos_.FindFolders("C:\\A.HEX", none), DosError::kPathNotFound);
}

TEST_F(DosSeal, NoSequenceOfOperationsChangesTheOutside) {
  const std::vector<std::string> names = {
      "A.HEX", "NEW.HEX", "SUB", "SUB\\B.HEX", "NEWDIR", "NEWDIR\\F.HEX", "LINK.HEX",
      "ABSFILE.HEX", "ABSDIR", "ABSDIR\\secret.txt", "ABSDIR\\deep", "ABSDIR\\deep\\d.txt",
      "RELDIR", "RELDIR\\secret.txt", "RELDIR\\NEW.HEX", "DANGABS.HEX", "DANGREL.HEX",
      "CHAIN1", "CHAIN1\\secret.txt", "CHAIN2\\deep", "SUB\\UP.HEX", "SUB\\UPDIR",
      "SUB\\UPDIR\\outside.txt", "SUB\\UPDIR\\outside", "SUB\\INNER\\TOP\\tmp", "INABS",
      "INABS\\B.HEX", "INREL.HEX", "INCHAIN.HEX", "DANGIN.HEX", "..\\outside.txt",
      "..\\..\\outside\\secret.txt", "\\..\\LINK.HEX", "CON", "NUL.HEX", "PRN", "AUX.TXT",
      "COM2", "LPT1.HEX", "CLOCK$", "LOOP1", "LOOP2\\X"};
  const auto before = Snapshot(base_, c_);
  std::mt19937 random(20261213);
  const auto pick = [&] {
    std::string name = names[random() % names.size()];
    switch (random() % 3) {
      case 0:
        return "C:\\" + name;
      case 1:
        return name;  // relative to the current directory, wherever that is
      default:
        return "C:\\SUB\\" + name;
    }
  };
  std::string log;
  for (int round = 0; round < 300; ++round) {
    dos_.ChDir("C:\\");
    log.clear();
    for (int step = 0; step < 25; ++step) {
      const std::string a = pick();
      const std::string b = pick();
      uint16_t handle = 0;
      size_t done = 0;
      const int op = static_cast<int>(random() % 12);
      log += std::to_string(op) + " " + a + " " + b + "\n";
      switch (op) {
        case 0:
        case 1:
          if (dos_.Create(a, handle, op == 1 ? pc::dos_attr::kReadOnly : 0) == DosError::kNone) {
            dos_.Write(handle, "created", 7, done);
            dos_.Close(handle);
          }
          break;
        case 2:
          if (dos_.CreateNew(a, handle) == DosError::kNone) dos_.Close(handle);
          break;
        case 3:
          if (dos_.Open(a, pc::OpenMode::kReadWrite, handle) == DosError::kNone) {
            dos_.Write(handle, "over", 4, done);
            dos_.Write(handle, "", 0, done);  // truncates
            dos_.SetFileTime(handle, {pc::PackDosDate(1990, 1, 2), 0});
            dos_.Close(handle);
          }
          break;
        case 4:
          dos_.Rename(a, b);
          break;
        case 5:
          dos_.Erase(a);
          break;
        case 6:
          dos_.MkDir(a);
          break;
        case 7:
          dos_.RmDir(a);
          break;
        case 8:
          dos_.ChDir(a);
          break;
        case 9:
          dos_.SetAttributes(a, random() % 2 ? pc::dos_attr::kReadOnly : pc::dos_attr::kArchive);
          break;
        case 10: {
          pc::DosSearch search;
          dos_.FindFirst(a + "\\*.*", pc::dos_attr::kAll, search);
          uint8_t attr = 0;
          dos_.GetAttributes(a, attr);
          break;
        }
        default:
          if (dos_.Open(a, pc::OpenMode::kRead, handle) == DosError::kNone) {
            char buffer[16];
            dos_.Read(handle, buffer, sizeof buffer, done);
            dos_.Close(handle);
          }
          break;
      }
    }
    const std::string diff = Diff(before, Snapshot(base_, c_));
    ASSERT_EQ(diff, "") << "round " << round << ", operations:\n" << log;
  }
  // Nothing under the drive bears a device's name.
  for (auto it = fs::recursive_directory_iterator(c_); it != fs::end(it); ++it) {
    std::string name = it->path().filename().string();
    name = name.substr(0, name.find('.'));
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const char* device : {"CON", "NUL", "PRN", "AUX", "COM2", "LPT1", "CLOCK$"}) {
      EXPECT_NE(name, device) << it->path();
    }
  }
}

// A second thread swaps SWAP.HEX between a plain file and a link to a file outside, as fast
// as it can; create, open and erase through DOS never reach the outside file.
TEST_F(DosSeal, ASwapBetweenCheckAndUseNeverLeadsOut) {
  const fs::path victim = base_ / "outside" / "victim.txt";
  Write(victim, "untouched");
  const auto before = Snapshot(base_, c_);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    std::error_code ec;
    for (unsigned i = 0; !stop.load(); ++i) {
      if (i % 2) {
        fs::create_symlink(victim, c_ / "L.TMP", ec);
        fs::rename(c_ / "L.TMP", c_ / "SWAP.HEX", ec);
      } else {
        Write(c_ / "F.TMP", "inside");
        fs::rename(c_ / "F.TMP", c_ / "SWAP.HEX", ec);
      }
    }
  });
  int worked = 0;
  int outside_seen = 0;
  for (int i = 0; i < 20000; ++i) {
    uint16_t handle = 0;
    size_t done = 0;
    switch (i % 4) {
      case 3: {
        // A listing never shows the outside file's facts under the inside name.
        pc::DosSearch search;
        if (dos_.FindFirst("C:\\SWAP.HEX", 0, search) == DosError::kNone) {
          ++worked;
          if (search.found.size == std::string("untouched").size()) ++outside_seen;
        }
        break;
      }
      case 0:
        if (dos_.Create("C:\\SWAP.HEX", handle) == DosError::kNone) {
          dos_.Write(handle, "X", 1, done);
          dos_.Close(handle);
          ++worked;
        }
        break;
      case 1:
        if (dos_.Open("C:\\SWAP.HEX", pc::OpenMode::kReadWrite, handle) == DosError::kNone) {
          dos_.Write(handle, "Y", 1, done);
          dos_.Write(handle, "", 0, done);
          dos_.Close(handle);
          ++worked;
        }
        break;
      default:
        if (dos_.Erase("C:\\SWAP.HEX") == DosError::kNone) ++worked;
        break;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(worked, 0);  // the race was run, not refused at every turn
  EXPECT_EQ(outside_seen, 0);
  EXPECT_EQ(ReadAll(victim), "untouched");
  EXPECT_EQ(Diff(before, Snapshot(base_, c_)), "");
}

}  // namespace
}  // namespace vz::host
