// Starting the user's shell in its own process group in the terminal's foreground; the
// program ignores the terminal's job-control signals meanwhile, so Ctrl-C and Ctrl-Z reach
// the shell alone.
#include "host/host_shell.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vz::host {

namespace {

bool Executable(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// A program name as the host would find it: a path as it stands, a bare name along PATH.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return Executable(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(".");
    candidate.push_back('/');
    candidate.append(name);
    if (Executable(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// The DOS error number of a failed start.
int DosErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return 2;  // file not found
    case EACCES:
    case EPERM:
      return 5;  // access denied
    case ENOMEM:
    case EAGAIN:
      return 8;  // insufficient memory
    case ENOEXEC:
      return 11;  // invalid format
    default:
      return 31;  // general failure
  }
}

}  // namespace

std::string ChooseCommandProcessor() {
  if (const char* comspec = std::getenv("COMSPEC")) {
    const std::string found = FindProgram(comspec);
    if (!found.empty()) return found;
  }
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_shell) {
    if (Executable(pw->pw_shell)) return pw->pw_shell;
  }
  if (const char* shell = std::getenv("SHELL")) {
    if (Executable(shell)) return shell;
  }
  return "/bin/sh";
}

int HostShell::RunCommandProcessor(const std::filesystem::path& folder,
                                   const std::string& command) {
  const std::string program = ChooseCommandProcessor();
  const std::string dir = folder.string();
  const std::string arg0 = std::filesystem::path(program).filename().string();
  const int tty = terminal_.input_fd();
  const int out = terminal_.output_fd();

  // The start's failure comes back through a pipe that closes on a successful exec.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return DosErrorOf(errno);

  // The program keeps out of the way of the terminal's job control while the shell runs.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {
  }, old_quit{}, old_tstp{}, old_ttou{}, old_ttin{};
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  ::sigaction(SIGTSTP, &ignore, &old_tstp);
  ::sigaction(SIGTTOU, &ignore, &old_ttou);
  ::sigaction(SIGTTIN, &ignore, &old_ttin);
  const pid_t own_group = ::getpgrp();
  const bool controls = ::tcgetpgrp(tty) == own_group;

  terminal_.Suspend();
  const pid_t child = ::fork();
  if (child == 0) {
    // In the child: only async-signal-safe calls until exec.
    ::setpgid(0, 0);
    if (controls) ::tcsetpgrp(tty, ::getpid());
    struct sigaction normal {};
    normal.sa_handler = SIG_DFL;
    sigemptyset(&normal.sa_mask);
    for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTOU, SIGTTIN, SIGPIPE, SIGTERM, SIGHUP, SIGWINCH,
                  SIGCHLD}) {
      ::sigaction(s, &normal, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(tty, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    int error = 0;
    if (::chdir(dir.c_str()) != 0) {
      error = errno;
    } else {
      char* interactive[] = {const_cast<char*>(arg0.c_str()), nullptr};
      char* one_command[] = {const_cast<char*>(arg0.c_str()), const_cast<char*>("-c"),
                             const_cast<char*>(command.c_str()), nullptr};
      ::execv(program.c_str(), command.empty() ? interactive : one_command);
      error = errno;
    }
    [[maybe_unused]] ssize_t n = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  int result = 0;
  ::close(report[1]);
  if (child < 0) {
    result = DosErrorOf(errno);
  } else {
    ::setpgid(child, child);  // also here, so the group exists whichever runs first
    int error = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof error)) result = DosErrorOf(error);
    // A shell stopped as a whole (its own "suspend") would leave the program waiting
    // forever with no way back: it is continued.
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(child, &status, WUNTRACED);
      if (got < 0 && errno == EINTR) continue;
      if (got == child && WIFSTOPPED(status)) {
        if (controls) ::tcsetpgrp(tty, child);
        ::kill(-child, SIGCONT);
        continue;
      }
      break;
    }
  }
  ::close(report[0]);
  if (controls) ::tcsetpgrp(tty, own_group);
  terminal_.Resume();
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  ::sigaction(SIGTSTP, &old_tstp, nullptr);
  ::sigaction(SIGTTOU, &old_ttou, nullptr);
  ::sigaction(SIGTTIN, &old_ttin, nullptr);
  return result;
}

}  // namespace vz::host
