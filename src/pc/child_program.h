// Running a command processor for the DOS shell: the host starts the user's shell on the real
// terminal; tests give a fake. The memory the program gives up while the shell runs is kept
// here too, so a swap has something real to write out and read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vz::pc {

// The host side of program execution.
class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  // Runs the command processor in the host folder, handing the terminal over and taking it
  // back: interactively for an empty command, else to carry out that one command line and
  // end. 0 once it ran and ended; otherwise the DOS error number of the failed start (2: no
  // command processor found, 5: not allowed to run it, 8: no memory for a new process).
  virtual int RunCommandProcessor(const std::filesystem::path& folder,
                                  const std::string& command) = 0;
};

class ChildPrograms {
 public:
  // The program's image above DOS: what a swap-out writes away and a swap-in brings back.
  static constexpr uint32_t kImageBytes = 176 * 1024;

  ChildPrograms();
  void SetHost(ChildRunner* host) { host_ = host; }

  // DOS execution of the command processor with its parameters as DOS hands them over:
  // "/C " + a command carries out that command and ends, and a command that is itself the
  // command processor (COMMAND.COM on any drive and folder) is the interactive second
  // processor; empty parameters, or others, start it interactively. Without a host it
  // cannot be found (2).
  int RunCommandProcessor(const std::filesystem::path& folder, std::string_view parameters);
  // The command line a /C parameter hands over, empty when the processor runs interactively.
  static std::string CommandOf(std::string_view parameters);

  std::vector<uint8_t>& image() { return image_; }
  const std::vector<uint8_t>& image() const { return image_; }

 private:
  ChildRunner* host_ = nullptr;
  std::vector<uint8_t> image_;
};

}  // namespace vz::pc
