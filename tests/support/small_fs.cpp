// A tiny tmpfs for full-disk and read-only tests.
#include "support/small_fs.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vz::test {

SmallFileSystem::SmallFileSystem(int kilobytes, bool read_only) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vz_smallfs_XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return;
  path_ = name.data();
  const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
  mounted_ =
      ::mount("tmpfs", path_.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

bool SmallFileSystem::MakeReadOnly() {
  return mounted_ && ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallFileSystem::Fill() const {
  std::FILE* f = std::fopen((path_ / "FILLER.BIN").c_str(), "wb");
  if (!f) return;
  const std::vector<char> block(4096, 'F');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  // Single bytes to take the last partial page too.
  while (std::fputc('F', f) != EOF && std::fflush(f) == 0) {
  }
  std::fclose(f);
}

}  // namespace vz::test
