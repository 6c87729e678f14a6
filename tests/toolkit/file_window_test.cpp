// The browser's window over a file: rows found forwards and backwards agree for every kind
// of line end and for lines longer than a piece; counting, finding lines and searching.
#include "toolkit/file_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/headless.h"

namespace vz::toolkit {
namespace {

// The cases are built in multiples of kM, so line ends fall on, across and past piece boundaries.
constexpr uint64_t kM = FileWindow::kSegment;

struct RowCase {
  const char* what;
  std::string bytes;
};

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

// The seed fixes the output. One pick in 40 adds a line of kM to 4 * kM - 1 'L' bytes, so the
// result can pass n by up to one long line.
std::string RandomText(unsigned seed, size_t n) {
  std::mt19937 rng(seed);
  std::string s;
  const char pool[] = {'a', 'b', '\r', '\n', ' ', '\0', '\t', 'x'};
  while (s.size() < n) {
    const int pick = static_cast<int>(rng() % 40);
    if (pick == 0) {
      // Each other pick adds one byte from the pool, which mixes CR, LF, NUL and tab with text.
      s += Repeat('L', kM + rng() % (3 * kM));  // a long line
    } else {
      s += pool[rng() % sizeof pool];
    }
  }
  return s;
}

std::vector<RowCase> Cases() {
  return {
      {"empty", ""},
      {"LF lines", "one\ntwo\nthree\n"},
      {"CR LF lines, no end", "one\r\ntwo\r\nthree"},
      {"CR only", "one\rtwo\r\rthree\r"},
      {"mixed", "a\r\n\n\r\rb\n\r"},
      {"a line of exactly one piece", Repeat('x', kM) + "\nz"},
      {"a long line", Repeat('x', 5 * kM + 17) + "\nz\n"},
      {"a long line ending on a break with CR LF",
       Repeat('x', 2 * kM - 1) + "\r\n" + Repeat('y', 3 * kM)},
      {"NULs only", std::string(3 * kM + 5, '\0')},
      {"random 1", RandomText(1, 40000)},
      {"random 2", RandomText(2, 40000)},
  };
}

class FileWindowTest : public ::testing::Test {
 protected:
  void Open(const std::string& bytes) {
    h.drive_c.Write("F.TXT", bytes);
    ASSERT_EQ(window.Open("C:\\F.TXT"), pc::DosError::kNone);
  }
  test::Headless h;
  FileWindow window{h.machine.dos};
};

TEST_F(FileWindowTest, RowsForwardsAndBackwardsAgree) {
  for (const RowCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    Open(c.bytes);
    if (c.bytes.empty()) {
      EXPECT_EQ(window.RowAt(0).next, 0u);
      continue;
    }
    std::vector<uint64_t> starts;
    uint64_t p = 0;
    do {
      starts.push_back(p);
      const auto row = window.RowAt(p);
      ASSERT_GT(row.next, p);
      // No row is longer than 2 * kM + 1 bytes, however long its line is.
      ASSERT_LE(row.next - row.start, 2 * kM + 1);
      p = row.next;
    } while (p < c.bytes.size());
    for (size_t i = 1; i < starts.size(); ++i) {
      ASSERT_EQ(window.PreviousRow(starts[i]), starts[i - 1]) << "row " << i;
    }
    // A byte lies in the row that starts at or before it: the bytes around every row start
    // and a spread of others.
    std::vector<uint64_t> probes;
    for (uint64_t s : starts) {
      for (uint64_t b = s >= 2 ? s - 2 : 0; b < s + 3 && b < c.bytes.size(); ++b) probes.push_back(b);
    }
    for (uint64_t b = 0; b < c.bytes.size(); b += 37) probes.push_back(b);
    for (uint64_t b : probes) {
      // upper_bound finds the first start past b, and the start before it is the row holding b.
      // For starts {0, 4, 7} and b = 5, upper_bound points at 7 (index 2), and minus one gives
      // start 4.
      const size_t r = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), b) -
                                           starts.begin()) - 1;
      ASSERT_EQ(window.RowStartOf(b), starts[r]) << "byte " << b;
    }
    if (!c.bytes.empty()) {
      EXPECT_EQ(window.LastRow(), starts.back());
    }
  }
}

TEST_F(FileWindowTest, RowTextLeavesTheLineEndOut) {
  // Row text ends before the line end: "ab" ends at 2 before CR LF, and the next row starts at 4.
  // "cd" ends at 6 before CR, "ef" ends at 9 before LF, and "gh" ends at the file's end, 12.
  Open("ab\r\ncd\ref\ngh");
  const std::vector<std::pair<uint64_t, uint64_t>> rows = {{0, 2}, {4, 6}, {7, 9}, {10, 12}};
  for (const auto& [start, end] : rows) {
    EXPECT_EQ(window.RowAt(start).text_end, end);
  }
}

TEST_F(FileWindowTest, CountsAndFindsLines) {
  Open("a\nb\r\nc\rd\n\ne");
  // The 11 bytes have lines starting at 0, 2, 5, 7, 9 and 10. Counting the starts after 0 gives 5.
  EXPECT_EQ(window.CountLineStarts(0, 12, nullptr), std::optional<uint64_t>(5));
  uint64_t reached = 0;
  EXPECT_EQ(window.FindLine(0, 1, 4, nullptr, &reached), std::optional<uint64_t>(7));
  EXPECT_EQ(reached, 4u);
  EXPECT_EQ(window.FindLine(0, 1, 99, nullptr, &reached), std::optional<uint64_t>(10));
  EXPECT_EQ(reached, 6u);
}

TEST_F(FileWindowTest, SearchCrossesBlocksAndIgnoresCase) {
  std::string bytes(FileWindow::kBlockBytes * 3, '.');
  // The word starts two bytes before the first block ends, so a match must span two blocks.
  bytes.replace(FileWindow::kBlockBytes - 2, 6, "NeEdLe");
  Open(bytes);
  // The third argument picks case-blind matching, so only the false form misses "NeEdLe".
  EXPECT_EQ(window.Find(0, "needle", true, nullptr),
            std::optional<uint64_t>(FileWindow::kBlockBytes - 2));
  EXPECT_EQ(window.Find(0, "needle", false, nullptr), std::nullopt);
  // A search that starts after the match's first byte finds nothing.
  EXPECT_EQ(window.Find(FileWindow::kBlockBytes, "needle", true, nullptr), std::nullopt);
  int asked = 0;
  EXPECT_EQ(window.Find(0, "absent", true, [&] { return ++asked > 0; }), std::nullopt);
  EXPECT_FALSE(window.stopped());  // three blocks end before the first question
}

TEST_F(FileWindowTest, AFileCutShortReadsAsItsNewEnd) {
  Open(std::string(200000, 'x'));
  std::filesystem::resize_file(h.drive_c.path() / "F.TXT", 1000);
  // Before Refresh, a byte past the new end reads as -1.
  EXPECT_EQ(window.ByteAt(150000), -1);
  EXPECT_TRUE(window.Refresh());
  EXPECT_EQ(window.size(), 1000u);
  EXPECT_EQ(window.ByteAt(999), 'x');
}

TEST_F(FileWindowTest, HugeSparseFileOpensAndFindsItsEnd) {
  const auto path = h.drive_c.path() / "BIG.BIN";
  { std::ofstream(path).put('x'); }
  const uint64_t size = (5ull << 30) + 3;  // beyond 4 GB
  std::filesystem::resize_file(path, size);
  ASSERT_EQ(window.Open("C:\\BIG.BIN"), pc::DosError::kNone);
  EXPECT_EQ(window.size(), size);
  EXPECT_EQ(window.ByteAt(size - 1), 0);
  const uint64_t last = window.LastRow();
  // An all-zero file has no line ends, so rows are cut every kM bytes and the last row starts at
  // the last multiple of kM below the size.
  EXPECT_EQ(last, (size - 1) / kM * kM);
  EXPECT_EQ(window.PreviousRow(last), last - kM);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace vz::toolkit
