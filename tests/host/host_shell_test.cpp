// Which command processor the DOS shell starts: COMSPEC when it names a program of this
// system, otherwise the account's login shell or SHELL, at the last /bin/sh.
#include "host/host_shell.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vz::host {
namespace {

// Sets an environment variable for the scope of a test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string LoginShell() {
  const passwd* pw = ::getpwuid(::getuid());
  if (pw && pw->pw_shell && ::access(pw->pw_shell, X_OK) == 0) return pw->pw_shell;
  return "";
}

TEST(ChooseCommandProcessor, ComspecWhenItNamesAProgramHereElseTheLoginShell) {
  ScopedEnv path("PATH", "/usr/bin:/bin");
  std::string fallback = LoginShell();
  if (fallback.empty()) fallback = "/bin/sh";
  struct Case {
    const char* comspec;
    std::string expected;
  } cases[] = {
      {"/bin/sh", "/bin/sh"},
      {"sh", ""},  // found along PATH: one of its folders
      {"C:\\COMMAND.COM", fallback},
      {"/no/such/shell", fallback},
      {"/etc", fallback},  // a folder is no program
      {"", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comspec);
    ScopedEnv comspec("COMSPEC", c.comspec);
    const std::string chosen = ChooseCommandProcessor();
    if (c.expected.empty()) {
      EXPECT_TRUE(chosen == "/usr/bin/sh" || chosen == "/bin/sh") << chosen;
    } else {
      EXPECT_EQ(chosen, c.expected);
    }
  }
}

}  // namespace
}  // namespace vz::host
