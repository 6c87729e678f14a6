// Descriptor-relative access below a drive's folder: openat2 with RESOLVE_BENEATH, and a
// name-by-name walk with O_NOFOLLOW where openat2 is missing or refuses an absolute link that
// may still point back inside.
#include "host/sealed_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <string>

namespace vz::host {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;

std::error_code Errno(int value) {
  return {value, std::generic_category()};
}

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~Fd() { Reset(-1); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

std::deque<std::string> SplitNames(const std::string& text) {
  std::deque<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == text.npos) end = text.size();
    if (end > start) names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

pc::HostStat FromStat(const struct stat& st) {
  pc::HostStat out;
  out.is_dir = S_ISDIR(st.st_mode);
  out.is_link = S_ISLNK(st.st_mode);
  out.owner_writable = (st.st_mode & S_IWUSR) != 0;
  out.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  const auto since = std::chrono::seconds(st.st_mtim.tv_sec) +
                     std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  const std::chrono::sys_time<std::chrono::nanoseconds> sys(since);
  out.modified = std::chrono::file_clock::from_sys(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  return out;
}

class FdFile : public pc::HostFile {
 public:
  explicit FdFile(Fd fd) : fd_(std::move(fd)) {}

  size_t Read(void* buffer, size_t count, std::error_code& ec) override {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(fd_.get(), bytes + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ec = Errno(errno);
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  size_t Write(const void* buffer, size_t count, std::error_code& ec) override {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_.get(), bytes + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ec = Errno(n < 0 ? errno : ENOSPC);
        break;
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }

  std::optional<uint64_t> Seek(int64_t offset, int whence) override {
    const int from = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    const off_t now = ::lseek(fd_.get(), static_cast<off_t>(offset), from);
    if (now < 0) return std::nullopt;
    return static_cast<uint64_t>(now);
  }

  std::error_code Truncate(uint64_t size) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) return Errno(errno);
    return {};
  }

  std::error_code Stat(pc::HostStat& st) override {
    struct stat s {};
    if (::fstat(fd_.get(), &s) != 0) return Errno(errno);
    st = FromStat(s);
    return {};
  }

  std::error_code SetModified(fs::file_time_type t) override {
    const auto sys = std::chrono::file_clock::to_sys(t);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch());
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    times[1].tv_nsec = static_cast<long>(ns.count() % 1000000000);
    if (times[1].tv_nsec < 0) {
      times[1].tv_nsec += 1000000000;
      --times[1].tv_sec;
    }
    if (::futimens(fd_.get(), times) != 0) return Errno(errno);
    return {};
  }

  std::error_code Close() override {
    if (::close(fd_.Release()) != 0 && errno != EINTR) return Errno(errno);
    return {};
  }

  size_t CopyTo(pc::HostFile& to, size_t count, std::error_code& ec) override {
    auto* other = dynamic_cast<FdFile*>(&to);
    if (!other) {
      ec = Errno(ENOTSUP);
      return 0;
    }
    for (;;) {
      const ssize_t n = ::copy_file_range(fd_.get(), nullptr, other->fd_.get(), nullptr, count, 0);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      ec = Errno(errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                     ? ENOTSUP
                     : errno);
      return 0;
    }
  }

 private:
  Fd fd_;
};

class DescriptorFolder : public pc::SealedFolder {
 public:
  DescriptorFolder(Fd root, fs::path path) : root_(std::move(root)), path_(std::move(path)) {}

  std::error_code Stat(const std::string& rel, bool follow, pc::HostStat& st) override {
    struct stat s {};
    if (follow || rel.empty()) {
      Fd fd;
      if (auto ec = OpenBeneath(rel, O_PATH, 0, fd)) return ec;
      if (::fstat(fd.get(), &s) != 0) return Errno(errno);
    } else {
      Fd parent;
      std::string name;
      if (auto ec = OpenParent(rel, parent, name)) return ec;
      if (::fstatat(parent.get(), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return Errno(errno);
    }
    st = FromStat(s);
    return {};
  }

  std::error_code List(const std::string& rel, std::vector<std::string>& names) override {
    names.clear();
    Fd fd;
    if (auto ec = OpenBeneath(rel, O_RDONLY | O_DIRECTORY, 0, fd)) return ec;
    DIR* dir = ::fdopendir(fd.get());
    if (!dir) return Errno(errno);
    fd.Release();
    errno = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    return error ? Errno(error) : std::error_code{};
  }

  // One descriptor for the folder; each entry looked at relative to it without following a
  // link, so no name is resolved again from the drive's top and nothing can lead out. Only a
  // link (rare) goes the sealed way by its whole name. With kKind the folder's own record of
  // an entry's type suffices where it has one.
  std::error_code ListEntries(const std::string& rel, pc::ListDetail detail,
                              const std::function<bool(const std::string&)>& want,
                              std::vector<pc::HostEntry>& entries) override {
    entries.clear();
    Fd fd;
    if (auto ec = OpenBeneath(rel, O_RDONLY | O_DIRECTORY, 0, fd)) return ec;
    DIR* dir = ::fdopendir(fd.get());
    if (!dir) return Errno(errno);
    fd.Release();
    const int here = ::dirfd(dir);
    const std::string prefix = rel.empty() ? std::string() : rel + "/";
    errno = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
      const char* raw = entry->d_name;
      if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
      std::string name(raw);
      if (want && !want(name)) {
        errno = 0;
        continue;
      }
      pc::HostEntry out{std::move(name), {}};
      const unsigned char type = entry->d_type;
      bool known = false;
      if (detail == pc::ListDetail::kKind && type != DT_UNKNOWN && type != DT_LNK) {
        out.stat.is_dir = type == DT_DIR;
        known = true;
      }
      if (!known) {
        struct stat s {};
        if (::fstatat(here, out.name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) {
          errno = 0;
          continue;  // gone meanwhile
        }
        if (S_ISLNK(s.st_mode)) {
          if (Stat(prefix + out.name, true, out.stat)) {
            errno = 0;
            continue;  // leads out, dangles, or loops
          }
        } else {
          out.stat = FromStat(s);
        }
      }
      entries.push_back(std::move(out));
      errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    return error ? Errno(error) : std::error_code{};
  }

  std::error_code Open(const std::string& rel, pc::HostOpen how,
                       std::unique_ptr<pc::HostFile>& file) override {
    int flags = how.access == pc::HostAccess::kRead    ? O_RDONLY
                : how.access == pc::HostAccess::kWrite ? O_WRONLY
                                                       : O_RDWR;
    if (how.create) flags |= O_CREAT;
    if (how.create && how.exclusive) flags |= O_EXCL;
    if (how.truncate) flags |= O_TRUNC;
    Fd fd;
    // Opened without waiting: a named pipe in the folder would otherwise hold the open until
    // some writer came. Regular files go back to ordinary blocking reads and writes.
    if (auto ec = OpenBeneath(rel, flags | O_NONBLOCK, 0666, fd)) return ec;
    struct stat s {};
    if (::fstat(fd.get(), &s) != 0) return Errno(errno);
    if (S_ISDIR(s.st_mode)) return Errno(EISDIR);
    if (!S_ISREG(s.st_mode)) return Errno(EACCES);  // no devices or pipes through a drive
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status == -1 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) == -1) {
      return Errno(errno);
    }
    file = std::make_unique<FdFile>(std::move(fd));
    return {};
  }

  std::error_code Rename(const std::string& from, const std::string& to) override {
    Fd from_dir, to_dir;
    std::string from_name, to_name;
    if (auto ec = OpenParent(from, from_dir, from_name)) return ec;
    if (auto ec = OpenParent(to, to_dir, to_name)) return ec;
    if (::renameat(from_dir.get(), from_name.c_str(), to_dir.get(), to_name.c_str()) != 0) {
      return Errno(errno);
    }
    return {};
  }

  std::error_code Remove(const std::string& rel) override {
    Fd parent;
    std::string name;
    if (auto ec = OpenParent(rel, parent, name)) return ec;
    struct stat s {};
    if (::fstatat(parent.get(), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return Errno(errno);
    if (S_ISDIR(s.st_mode)) return Errno(EISDIR);
    if (::unlinkat(parent.get(), name.c_str(), 0) != 0) return Errno(errno);
    return {};
  }

  std::error_code MakeDir(const std::string& rel) override {
    Fd parent;
    std::string name;
    if (auto ec = OpenParent(rel, parent, name)) return ec;
    if (::mkdirat(parent.get(), name.c_str(), 0777) != 0) return Errno(errno);
    return {};
  }

  std::error_code RemoveDir(const std::string& rel) override {
    Fd parent;
    std::string name;
    if (auto ec = OpenParent(rel, parent, name)) return ec;
    if (::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) return Errno(errno);
    return {};
  }

  std::error_code SetOwnerWritable(const std::string& rel, bool writable) override {
    Fd fd;
    if (auto ec = OpenBeneath(rel, O_PATH, 0, fd)) return ec;
    struct stat s {};
    if (::fstat(fd.get(), &s) != 0) return Errno(errno);
    const mode_t mode = writable ? (s.st_mode | S_IWUSR) : (s.st_mode & ~S_IWUSR);
    // The descriptor's own entry, whatever name it has now: no name is looked up again.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (::chmod(self.c_str(), mode & 07777) == 0) return {};
    if (errno != ENOENT) return Errno(errno);
    Fd plain;  // no /proc: a plain descriptor of the same entry
    if (auto ec = OpenBeneath(
            rel, S_ISDIR(s.st_mode) ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK, 0, plain)) {
      return ec;
    }
    if (::fchmod(plain.get(), mode & 07777) != 0) return Errno(errno);
    return {};
  }

 private:
  // The parent folder of rel (links on the way followed inside) and its last name.
  std::error_code OpenParent(const std::string& rel, Fd& parent, std::string& name) {
    const size_t slash = rel.rfind('/');
    name = slash == rel.npos ? rel : rel.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return Errno(EINVAL);
    return OpenBeneath(slash == rel.npos ? std::string() : rel.substr(0, slash),
                       O_PATH | O_DIRECTORY, 0, parent);
  }

  std::error_code OpenBeneath(const std::string& rel, int flags, mode_t mode, Fd& out) {
    if (have_openat2_) {
      struct open_how how {};
      how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
      how.mode = (flags & O_CREAT) ? mode : 0;
      how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
      const char* path = rel.empty() ? "." : rel.c_str();
      for (int attempt = 0; attempt < 8; ++attempt) {
        const long fd = ::syscall(SYS_openat2, root_.get(), path, &how, sizeof how);
        if (fd >= 0) {
          out.Reset(static_cast<int>(fd));
          return {};
        }
        if (errno != EAGAIN && errno != EINTR) break;
      }
      if (errno == ENOSYS || errno == EPERM) {
        have_openat2_ = false;  // kernel without it, or a filter that forbids it
      } else if (errno != EXDEV && errno != EAGAIN) {
        return Errno(errno);
      }
      // EXDEV: a link led out, or an absolute link that the walk may find inside.
    }
    return Walk(rel, flags, mode, out);
  }

  // Name by name from the folder, each opened with O_NOFOLLOW; a link is read and its
  // target walked in turn, refused when it climbs above the folder or names a place outside.
  std::error_code Walk(const std::string& rel, int flags, mode_t mode, Fd& out) {
    std::vector<Fd> dirs;
    dirs.emplace_back(::openat(root_.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dirs.back().valid()) return Errno(errno);
    std::deque<std::string> todo = SplitNames(rel);
    int links = 0;
    const auto follow = [&](const std::string& name) -> std::error_code {
      if (++links > kMaxLinks) return Errno(ELOOP);
      std::string target(4096, '\0');
      const ssize_t n = ::readlinkat(dirs.back().get(), name.c_str(), target.data(), target.size());
      if (n < 0) return Errno(errno == EINVAL ? ELOOP : errno);
      target.resize(static_cast<size_t>(n));
      std::deque<std::string> parts;
      if (!target.empty() && target[0] == '/') {
        const fs::path normal = fs::path(target).lexically_normal();
        auto r = path_.begin();
        auto t = normal.begin();
        for (; r != path_.end(); ++r, ++t) {
          if (t == normal.end() || *r != *t) return Errno(EXDEV);
        }
        dirs.resize(1);
        for (; t != normal.end(); ++t) {
          if (!t->empty()) parts.push_back(t->string());
        }
      } else {
        parts = SplitNames(target);
      }
      todo.insert(todo.begin(), parts.begin(), parts.end());
      return {};
    };
    while (!todo.empty()) {
      const std::string name = std::move(todo.front());
      todo.pop_front();
      if (name == ".") continue;
      if (name == "..") {
        if (dirs.size() == 1) return Errno(EXDEV);
        dirs.pop_back();
        continue;
      }
      const int here = dirs.back().get();
      if (!todo.empty()) {
        Fd fd(::openat(here, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) return Errno(errno);
        struct stat s {};
        if (::fstat(fd.get(), &s) != 0) return Errno(errno);
        if (S_ISLNK(s.st_mode)) {
          if (auto ec = follow(name)) return ec;
          continue;
        }
        if (!S_ISDIR(s.st_mode)) return Errno(ENOTDIR);
        dirs.push_back(std::move(fd));
        continue;
      }
      Fd fd(::openat(here, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      if (!fd.valid()) {
        const int error = errno;
        struct stat s {};
        if ((error != ELOOP && error != ENOTDIR) ||
            ::fstatat(here, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(s.st_mode)) {
          return Errno(error);
        }
        if (auto ec = follow(name)) return ec;
        continue;
      }
      if (flags & O_PATH) {
        struct stat s {};
        if (::fstat(fd.get(), &s) != 0) return Errno(errno);
        if (S_ISLNK(s.st_mode)) {
          if (auto ec = follow(name)) return ec;
          continue;
        }
        if ((flags & O_DIRECTORY) && !S_ISDIR(s.st_mode)) return Errno(ENOTDIR);
      }
      out = std::move(fd);
      return {};
    }
    // The walk ended on a folder (the drive's own, or one a link led to).
    out.Reset(::openat(dirs.back().get(), ".", flags | O_CLOEXEC, mode));
    if (!out.valid()) return Errno(errno);
    return {};
  }

  Fd root_;
  fs::path path_;
  bool have_openat2_ = true;
};

}  // namespace

std::unique_ptr<pc::SealedFolder> OpenSealedFolder(const fs::path& folder) {
  Fd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return nullptr;
  return std::make_unique<DescriptorFolder>(std::move(root), folder);
}

}  // namespace vz::host
