// A private CUPS scheduler for tests: cupsd in the foreground with its own configuration,
// spool and state in a temporary folder, listening only on a unix socket there, with a raw
// queue whose device is a file in the same folder. Started here and stopped by its process
// id. The queue passes each job through CUPS's own copying filter, since the scheduler
// writes nothing to a file device without a filter.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/stop_child.h"

namespace vz::test {

class CupsServer {
 public:
  CupsServer() = default;
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;
  ~CupsServer() {
    Stop();
    if (!folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
    }
  }

  // Starts the scheduler and adds the raw queue `queue` writing into output_file(). False
  // and a reason when a part is missing or the scheduler does not come up.
  bool Start(const std::string& queue, std::string& why) {
    const std::string cupsd = Find("cupsd", {"/usr/sbin", "/usr/local/sbin"});
    const std::string lpadmin = Find("lpadmin", {"/usr/sbin", "/usr/bin"});
    if (cupsd.empty()) return Fail(why, "cupsd is not installed (Debian package cups-daemon)");
    if (lpadmin.empty()) return Fail(why, "lpadmin is not installed (Debian package cups-client)");
    if (access((kServerBin + std::string("/filter/gziptoany")).c_str(), X_OK) != 0) {
      return Fail(why, "the copying filter gziptoany is not installed (cups-core-drivers)");
    }
    char pattern[] = "/tmp/vz-cups-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return Fail(why, "cannot make a temporary folder");
    folder_ = pattern;
    // The scheduler runs its filters as another user (lp when it runs as root): they must
    // reach the spool inside.
    chmod(folder_.c_str(), 0755);
    socket_ = folder_ + "/cups.sock";
    output_ = folder_ + "/printer.out";
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log"}) {
      std::filesystem::create_directories(folder_ + "/" + sub);
    }
    WriteConfiguration();

    pid_ = fork();
    if (pid_ < 0) return Fail(why, "cannot fork");
    if (pid_ == 0) {
      // Should the test die before it stops the scheduler, the scheduler goes with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int log = open((folder_ + "/log/cupsd.out").c_str(), O_WRONLY | O_CREAT, 0644);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(log, 1);
      dup2(log, 2);
      execl(cupsd.c_str(), "cupsd", "-f", "-c", (folder_ + "/conf/cupsd.conf").c_str(), "-s",
            (folder_ + "/conf/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Readiness, not timing: wait until the socket takes a connection, giving up after a
    // generous while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Listening()) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return Fail(why, "cupsd exited at start: " + Log());
      }
      if (std::chrono::steady_clock::now() > deadline) {
        Stop();
        return Fail(why, "cupsd did not listen on its socket: " + Log());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const int added = Run(lpadmin, {"-h", socket_, "-p", queue, "-E", "-v", "file://" + output_,
                                    "-P", folder_ + "/conf/raw.ppd"});
    if (added != 0) {
      Stop();
      return Fail(why, "lpadmin could not add the queue (status " + std::to_string(added) +
                           "): " + Log());
    }
    return true;
  }

  // Runs a CUPS administration program (cupsreject, cupsaccept ...) against this scheduler:
  // its exit status, or -1 when it is not installed.
  int Admin(const std::string& program, const std::vector<std::string>& args) {
    const std::string path = Find(program, {"/usr/sbin", "/usr/bin"});
    if (path.empty()) return -1;
    std::vector<std::string> all{"-h", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return Run(path, all);
  }

  // Stops the scheduler by its process id (SIGTERM, then SIGKILL if it lingers).
  void Stop() {
    StopChild(pid_);
    pid_ = -1;
  }

  // The value for CUPS_SERVER that reaches this scheduler.
  const std::string& socket() const { return socket_; }
  // The queue's device file.
  const std::string& output_file() const { return output_; }
  pid_t pid() const { return pid_; }

  // What the queue's file holds once it has at least `size` bytes (or the wait is over).
  std::string WaitForOutput(size_t size, int timeout_ms = 30'000) const {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string bytes;
    for (;;) {
      std::ifstream in(output_, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      bytes = ss.str();
      if (bytes.size() >= size || std::chrono::steady_clock::now() > deadline) return bytes;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // The scheduler's error log and its own output, for failure messages.
  std::string Log() const {
    std::string text;
    for (const char* name : {"/log/cupsd.out", "/log/error_log"}) {
      std::ifstream in(folder_ + name);
      std::stringstream ss;
      ss << in.rdbuf();
      text += ss.str();
    }
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
  }

 private:
  static constexpr const char* kServerBin = "/usr/lib/cups";

  static bool Fail(std::string& why, const std::string& reason) {
    why = reason;
    return false;
  }

  static std::string Find(const std::string& name, std::vector<std::string> dirs) {
    if (const char* path = std::getenv("PATH")) {
      std::stringstream list(path);
      for (std::string dir; std::getline(list, dir, ':');) dirs.push_back(dir);
    }
    for (const auto& dir : dirs) {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
  }

  void WriteConfiguration() const {
    std::ofstream(folder_ + "/conf/cupsd.conf")
        << "Listen " << socket_ << "\n"
        << "LogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream files(folder_ + "/conf/cups-files.conf");
    files << "FileDevice Yes\n"
          << "ServerRoot " << folder_ << "/conf\n"
          << "ServerBin " << kServerBin << "\n"
          << "RequestRoot " << folder_ << "/spool\n"
          << "TempDir " << folder_ << "/spool/tmp\n"
          << "CacheDir " << folder_ << "/cache\n"
          << "StateDir " << folder_ << "/state\n"
          << "ErrorLog " << folder_ << "/log/error_log\n"
          << "AccessLog " << folder_ << "/log/access_log\n"
          << "PageLog " << folder_ << "/log/page_log\n";
    if (geteuid() != 0) {
      // Not root: the scheduler and its filters run as whoever runs the test.
      files << "User " << geteuid() << "\nGroup " << getegid() << "\n";
    }
    // A driver of one line: raw jobs go through the copying filter unchanged.
    std::ofstream(folder_ + "/conf/raw.ppd")
        << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        << "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
        << "*PCFileName: \"VZRAW.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Raw)\"\n"
        << "*ModelName: \"Raw file\"\n*ShortNickName: \"Raw file\"\n*NickName: \"Raw file\"\n"
        << "*PSVersion: \"(3010.000) 0\"\n"
        << "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\n"
        << "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n*PageSize Letter: \"\"\n"
        << "*CloseUI: *PageSize\n*DefaultImageableArea: Letter\n"
        << "*ImageableArea Letter: \"0 0 612 792\"\n*DefaultPaperDimension: Letter\n"
        << "*PaperDimension Letter: \"612 792\"\n";
  }

  bool Listening() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
  }

  // Runs a program with its output in the scheduler's log folder; its exit status.
  int Run(const std::string& program, const std::vector<std::string>& args) const {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      const int log = open((folder_ + "/log/cupsd.out").c_str(), O_WRONLY | O_APPEND | O_CREAT,
                           0644);
      dup2(log, 1);
      dup2(log, 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string folder_;
  std::string socket_;
  std::string output_;
  pid_t pid_ = -1;
};

}  // namespace vz::test
