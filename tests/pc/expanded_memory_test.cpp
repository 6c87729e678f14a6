// The EMS pages a program takes: what is free follows the manager's figures less what is
// handed out, the bytes kept in a handle come back as written, and pages given back are free
// again.
#include "pc/expanded_memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace vz::pc {
namespace {

class FakeFacts : public HostFacts {
 public:
  std::optional<HostMemoryFigures> Memory() override {
    return HostMemoryFigures{64ull << 20, 10 * MachineFacts::kEmsPageBytes};
  }
  bool FloatingPoint() override { return true; }
};

TEST(ExpandedMemory, PagesAreHandedOutFromWhatIsFreeAndGivenBack) {
  FakeFacts host;
  MachineFacts facts(&host);
  ExpandedMemory ems(facts);
  ASSERT_TRUE(ems.Present());
  EXPECT_EQ(ems.FreePages(), 10u);
  const auto a = ems.Allocate(6);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(ems.FreePages(), 4u);
  EXPECT_FALSE(ems.Allocate(5).has_value());  // more than is left
  EXPECT_FALSE(ems.Allocate(0).has_value());
  const auto b = ems.Allocate(4);
  ASSERT_TRUE(b.has_value());
  EXPECT_NE(*a, *b);
  EXPECT_EQ(ems.FreePages(), 0u);

  std::vector<uint8_t> bytes(20000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(ems.Write(*a, 100, bytes.data(), bytes.size()));
  std::vector<uint8_t> back(bytes.size());
  EXPECT_TRUE(ems.Read(*a, 100, back.data(), back.size()));
  EXPECT_EQ(back, bytes);
  // Ranges beyond a handle's pages and unknown handles are refused.
  const uint64_t four_pages = 4 * MachineFacts::kEmsPageBytes;
  EXPECT_FALSE(ems.Write(*b, four_pages - 10, bytes.data(), 11));
  EXPECT_TRUE(ems.Write(*b, four_pages - 10, bytes.data(), 10));
  EXPECT_FALSE(ems.Read(*b, four_pages + 1, back.data(), 0));
  EXPECT_FALSE(ems.Read(0xFFFF, 0, back.data(), 1));

  EXPECT_TRUE(ems.Release(*a));
  EXPECT_FALSE(ems.Release(*a));
  EXPECT_EQ(ems.FreePages(), 6u);
  EXPECT_FALSE(ems.Read(*a, 0, back.data(), 1));
}

TEST(ExpandedMemory, NoManagerNoPages) {
  FakeFacts host;
  MachineFacts without_host;
  MachineFacts not_installed(&host);
  not_installed.SetEmsInstalled(false);
  for (const MachineFacts* facts : {&without_host, &not_installed}) {
    ExpandedMemory ems(*facts);
    EXPECT_FALSE(ems.Present());
    EXPECT_EQ(ems.FreePages(), 0u);
    EXPECT_FALSE(ems.Allocate(1).has_value());
  }
  EXPECT_EQ(not_installed.EmsPageCounts().total, -1);
}

}  // namespace
}  // namespace vz::pc
