// The command processor of the DOS shell on the real machine: the user's shell, run in the
// foreground of the terminal while the program waits with the terminal lent out.
#pragma once

#include <filesystem>
#include <string>

#include "host/terminal.h"
#include "pc/child_program.h"

namespace vz::host {

// The shell to run: COMSPEC when it names a host program (a path, or a name found on PATH),
// else the login shell of the user's account, else SHELL, else /bin/sh.
std::string ChooseCommandProcessor();

class HostShell final : public pc::ChildRunner {
 public:
  explicit HostShell(Terminal& terminal) : terminal_(terminal) {}
  // An empty command runs the shell interactively; any other is handed to it with "-c".
  int RunCommandProcessor(const std::filesystem::path& folder,
                          const std::string& command) override;

 private:
  Terminal& terminal_;
};

}  // namespace vz::host
