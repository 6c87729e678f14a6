// Running a command processor for the DOS shell: the host starts the user's shell on the real
// terminal; tests give a fake. The memory the program gives up while the shell runs is kept
// here too, so a swap has something real to write out and read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vz::pc {

// The host side of program execution.
class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  // Runs the command processor interactively in the host folder, handing the terminal over
  // and taking it back. 0 once it ran and ended; otherwise the DOS error number of the
  // failed start (2: no command processor found, 5: not allowed to run it, 8: no memory for
  // a new process).
  virtual int RunCommandProcessor(const std::filesystem::path& folder) = 0;
};

class ChildPrograms {
 public:
  // The program's image above DOS: what a swap-out writes away and a swap-in brings back.
  static constexpr uint32_t kImageBytes = 176 * 1024;

  ChildPrograms();
  void SetHost(ChildRunner* host) { host_ = host; }

  // DOS execution of the command processor; without a host it cannot be found (2).
  int RunCommandProcessor(const std::filesystem::path& folder);

  std::vector<uint8_t>& image() { return image_; }
  const std::vector<uint8_t>& image() const { return image_; }

 private:
  ChildRunner* host_ = nullptr;
  std::vector<uint8_t> image_;
};

}  // namespace vz::pc
