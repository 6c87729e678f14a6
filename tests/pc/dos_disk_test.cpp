// Disk figures of the DOS drives and the machine figures of the system panel, from fixed
// host figures and from the real temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "pc/dos.h"
#include "pc/machine_facts.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

namespace fs = std::filesystem;

class FixedHostFiles : public HostFiles {
 public:
  std::optional<HostDiskFigures> DiskFigures(const fs::path&) override { return figures; }
  bool InMemory(const fs::path& folder) override { return in_memory.contains(folder); }
  std::optional<HostDiskFigures> figures = HostDiskFigures{4096, 1000, 250};
  std::set<fs::path> in_memory;
};

class DosDisk : public testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("c/MIDI/x.hex", "");
    tmp_.Write("a/small.hex", std::string(1000, 'x'));
    ASSERT_EQ(dos_.Mount('C', tmp_.path() / "c"), DosError::kNone);
    dos_.SetCurrentDrive('C');
  }
  test::TempDir tmp_;
  FixedHostFiles host_;
  Dos dos_{&host_};
};

TEST_F(DosDisk, FreeSpaceComesFromTheHostBlocks) {
  struct Case {
    HostDiskFigures host;
    uint16_t sectors, clusters, free;
    uint64_t total_bytes, free_bytes;
  } cases[] = {
      {{4096, 1000, 250}, 8, 1000, 250, 4096000, 1024000},
      {{512, 800, 800}, 1, 800, 800, 409600, 409600},
      {{1024, 3000, 0}, 2, 3000, 0, 3072000, 0},
      // 64 GB in 4 KB blocks: clusters grow to 64 sectors, then the count stops at 65535.
      {{4096, 16u << 20, 8u << 20}, 64, 65535, 65535, 64ull << 30, 32ull << 30},
      // 1 GB: 32 KB clusters bring the count below 65536.
      {{4096, 1u << 18, 1u << 16}, 64, 32768, 8192, 1ull << 30, 1ull << 28},
  };
  for (const auto& c : cases) {
    host_.figures = c.host;
    DiskSpace space;
    ASSERT_EQ(dos_.GetDiskFreeSpace(0, space), DosError::kNone);
    EXPECT_EQ(space.bytes_per_sector, 512);
    EXPECT_EQ(space.sectors_per_cluster, c.sectors) << c.host.total_blocks;
    EXPECT_EQ(space.total_clusters, c.clusters) << c.host.total_blocks;
    EXPECT_EQ(space.free_clusters, c.free) << c.host.total_blocks;
    EXPECT_EQ(space.total_bytes, c.total_bytes);
    EXPECT_EQ(space.free_bytes, c.free_bytes);
  }
  DiskSpace space;
  EXPECT_EQ(dos_.GetDiskFreeSpace('Q', space), DosError::kInvalidDrive);
  host_.figures.reset();
  EXPECT_EQ(dos_.GetDiskFreeSpace('C', space), DosError::kGeneralFailure);
}

TEST_F(DosDisk, ADisketteHasItsFormatsGeometry) {
  host_.figures = HostDiskFigures{4096, 1u << 20, 1u << 19};
  struct Case {
    DriveMedia media;
    uint16_t sectors, clusters;
    uint64_t total_bytes;
    uint8_t media_byte;
    uint16_t highest;
    DriveClass cls;
  } cases[] = {
      {DriveMedia::kFloppy1440, 1, 2847, 1457664, 0xF0, 2848, DriveClass::kFloppy1440},
      {DriveMedia::kFloppy1200, 1, 2371, 1213952, 0xF9, 2372, DriveClass::kFloppy1200},
      {DriveMedia::kFloppy720, 2, 713, 730112, 0xF9, 714, DriveClass::kFloppy720},
      {DriveMedia::kFloppy360, 2, 354, 362496, 0xFD, 355, DriveClass::kFloppy360},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(dos_.Mount('A', tmp_.path() / "a", c.media), DosError::kNone);
    DiskSpace space;
    ASSERT_EQ(dos_.GetDiskFreeSpace('A', space), DosError::kNone);
    EXPECT_EQ(space.sectors_per_cluster, c.sectors);
    EXPECT_EQ(space.total_clusters, c.clusters);
    EXPECT_EQ(space.total_bytes, c.total_bytes);
    // small.hex takes 1000 bytes: two 512-byte clusters, or one of 1024.
    EXPECT_EQ(space.free_bytes, c.total_bytes - 1024);
    DriveParameters dpb;
    ASSERT_EQ(dos_.GetDriveParameters('A', dpb), DosError::kNone);
    EXPECT_EQ(dpb.media, c.media_byte);
    EXPECT_EQ(dpb.highest_cluster, c.highest);
    EXPECT_EQ(dpb.fats, 2);
    EXPECT_EQ(dos_.ClassifyDrive('A'), c.cls);
  }
  // A diskette never shows more room than the host has.
  host_.figures = HostDiskFigures{4096, 1000, 10};
  DiskSpace space;
  ASSERT_EQ(dos_.GetDiskFreeSpace('A', space), DosError::kNone);
  EXPECT_EQ(space.free_bytes, 40960u);
}

TEST_F(DosDisk, DrivesAreClassified) {
  tmp_.Write("ram/x", "");
  ASSERT_EQ(dos_.Mount('D', tmp_.path() / "c" / "MIDI"), DosError::kNone);
  ASSERT_EQ(dos_.Mount('E', tmp_.path() / "ram"), DosError::kNone);
  ASSERT_EQ(dos_.Mount('F', tmp_.path() / "c"), DosError::kNone);  // the same folder as C:
  host_.in_memory.insert(fs::canonical(tmp_.path() / "ram"));
  struct Case {
    char letter;
    DriveClass cls;
    char real;
  } cases[] = {{'C', DriveClass::kHardDisk, 'C'}, {'D', DriveClass::kSubstituted, 'C'},
               {'E', DriveClass::kRamDisk, 'E'},  {'F', DriveClass::kSubstituted, 'C'},
               {'Q', DriveClass::kInvalid, '?'},  {'@', DriveClass::kInvalid, '?'}};
  for (const auto& c : cases) {
    char real = '?';
    EXPECT_EQ(dos_.ClassifyDrive(c.letter, &real), c.cls) << c.letter;
    EXPECT_EQ(real, c.real) << c.letter;
  }
  DriveParameters dpb;
  ASSERT_EQ(dos_.GetDriveParameters('E', dpb), DosError::kNone);
  EXPECT_EQ(dpb.fats, 1);
  EXPECT_EQ(dpb.media, 0xF8);
  EXPECT_EQ(dos_.GetDriveParameters('Q', dpb), DosError::kInvalidDrive);
}

TEST(DosDiskOnTheHost, TemporaryFolderHasPlausibleFigures) {
  test::TempDir tmp;
  Dos dos;  // std::filesystem figures
  ASSERT_EQ(dos.Mount('C', tmp.path()), DosError::kNone);
  DiskSpace space;
  ASSERT_EQ(dos.GetDiskFreeSpace('C', space), DosError::kNone);
  EXPECT_EQ(space.bytes_per_sector, 512);
  EXPECT_GT(space.total_bytes, 0u);
  EXPECT_LE(space.free_bytes, space.total_bytes);
  EXPECT_GT(space.total_clusters, 0);
  EXPECT_LE(space.free_clusters, space.total_clusters);
  EXPECT_LE(uint64_t{space.total_clusters} * space.sectors_per_cluster * 512, space.total_bytes);
  EXPECT_EQ(dos.ClassifyDrive('C'), DriveClass::kHardDisk);
  EXPECT_EQ(dos.Version().major, 5);
  EXPECT_EQ(dos.Version().minor, 0);
}

class FixedHostFacts : public HostFacts {
 public:
  std::optional<HostMemoryFigures> Memory() override { return memory; }
  bool FloatingPoint() override { return fpu; }
  std::optional<HostMemoryFigures> memory;
  bool fpu = true;
};

TEST(MachineFacts, FiguresFollowTheHostWithinWhatTheCallsCanReport) {
  constexpr uint64_t kMb = 1024 * 1024;
  struct Case {
    const char* what;
    std::optional<HostMemoryFigures> memory;
    uint32_t heap;
    uint16_t ext_kb;
    uint32_t free_ext_kb;
    bool ems;
    EmsPages pages;
  } cases[] = {
      {"no host figures", std::nullopt, 475136, 0, 0, false, {-1, -1}},
      {"8 GB host",
       HostMemoryFigures{8192 * kMb, 4096 * kMb},
       475136,
       65535,
       65535,
       true,
       {2048, 2048}},
      {"16 MB host", HostMemoryFigures{16 * kMb, 6 * kMb}, 475136, 15360, 6144, true, {1024, 384}},
      {"starved host", HostMemoryFigures{2 * kMb, 100 * 1024}, 102400, 1024, 100, true, {128, 6}},
  };
  for (const auto& c : cases) {
    FixedHostFacts host;
    host.memory = c.memory;
    MachineFacts facts(&host);
    EXPECT_EQ(facts.MemorySizeKb(), 640) << c.what;
    EXPECT_EQ(facts.FreeHeapBytes(), c.heap) << c.what;
    EXPECT_EQ(facts.ExtendedMemoryKb(), c.ext_kb) << c.what;
    EXPECT_EQ(facts.FreeExtendedKb(), c.free_ext_kb) << c.what;
    EXPECT_EQ(facts.EmsPresent(), c.ems) << c.what;
    EXPECT_EQ(facts.EmsPageCounts().total, c.pages.total) << c.what;
    EXPECT_EQ(facts.EmsPageCounts().free, c.pages.free) << c.what;
  }
  MachineFacts bare;
  EXPECT_FALSE(bare.EmsPresent());
  EXPECT_FALSE(bare.CoprocessorPresent());
  EXPECT_EQ(bare.EmsVersion() >> 4, 4);
}

TEST(MachineFacts, CoprocessorIsSeenInItsControlWord) {
  FixedHostFacts host;
  MachineFacts facts(&host);
  EXPECT_EQ(facts.FpuControlWordAfterInit(), 0x037F);
  EXPECT_TRUE(facts.CoprocessorPresent());
  host.fpu = false;
  EXPECT_EQ(facts.FpuControlWordAfterInit(), 0);
  EXPECT_FALSE(facts.CoprocessorPresent());
}

}  // namespace
}  // namespace vz::pc
