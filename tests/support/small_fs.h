// A tiny file system of its own (a tmpfs of a few kilobytes mounted on a temporary folder),
// for tests of a full disk and a read-only folder. Mounting needs the right to mount; where
// it is missing, ok() is false and the caller skips.
#pragma once

#include <filesystem>
#include <string>

namespace vz::test {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(int kilobytes, bool read_only = false);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool ok() const { return mounted_; }
  const std::filesystem::path& path() const { return path_; }
  // Remounts it read-only (true when that worked).
  bool MakeReadOnly();
  // Writes a file that takes up the rest of the space.
  void Fill() const;

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace vz::test
