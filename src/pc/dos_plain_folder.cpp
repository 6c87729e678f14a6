// The fallback sealed folder: names walked one by one with std::filesystem, links read and
// followed only while they stay below the folder. Serves where no host is wired in; the
// host's own folder does the same over descriptors, so that no swap can slip in between.
#include <cerrno>
#include <cstdio>
#include <deque>
#include <functional>

#include "pc/dos_host.h"

namespace vz::pc {

namespace fs = std::filesystem;

namespace {

// Bounds the links one Walk may follow, so a cycle of links ends in ELOOP.
constexpr int kMaxLinks = 40;

std::error_code Errno(int value) {
  return {value, std::generic_category()};
}

std::vector<std::string> SplitNames(const std::string& rel) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == rel.npos) end = rel.size();
    // Empty names from leading, doubled or trailing slashes are dropped: "a//b/" gives {"a", "b"},
    // and "" gives none.
    if (end > start) names.push_back(rel.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

HostStat StatOf(const fs::path& path, const fs::file_status& st) {
  HostStat out;
  std::error_code ec;
  out.is_link = fs::is_symlink(st);
  out.is_dir = fs::is_directory(st);
  out.owner_writable = (st.permissions() & fs::perms::owner_write) != fs::perms::none;
  // Size is read only for regular files and the time only for non-links, so a link looked at
  // without following keeps HostStat's defaults for these.
  if (fs::is_regular_file(st)) out.size = fs::file_size(path, ec);
  if (!out.is_link) out.modified = fs::last_write_time(path, ec);
  // No inode numbers here: the canonical name stands in for the file's identity.
  out.inode = std::hash<std::string>{}(fs::weakly_canonical(path, ec).string());
  return out;
}

class PlainFile : public HostFile {
 public:
  PlainFile(std::FILE* file, fs::path path) : file_(file), path_(std::move(path)) {}
  ~PlainFile() override {
    if (file_) std::fclose(file_);
  }

  size_t Read(void* buffer, size_t count, std::error_code& ec) override {
    Switch(1);
    // A short count without a stream error is end of file and sets no error.
    const size_t done = std::fread(buffer, 1, count, file_);
    if (done < count && std::ferror(file_)) {
      std::clearerr(file_);
      ec = Errno(EIO);
    }
    return done;
  }
  size_t Write(const void* buffer, size_t count, std::error_code& ec) override {
    Switch(2);
    // errno is cleared first so a stale value is not reported; a short write that leaves it zero
    // reports EIO.
    errno = 0;
    const size_t done = std::fwrite(buffer, 1, count, file_);
    if (done < count) {
      ec = Errno(errno ? errno : EIO);
      std::clearerr(file_);
    }
    return done;
  }
  std::optional<uint64_t> Seek(int64_t offset, int whence) override {
    // whence 0, 1 and 2 map to set, current and end; any other value is taken as end.
    const int from = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    if (std::fseek(file_, static_cast<long>(offset), from) != 0) return std::nullopt;
    // A seek already meets the stream's switch rule, so the next read or write needs no extra one.
    last_op_ = 0;
    const long now = std::ftell(file_);
    if (now < 0) return std::nullopt;
    return static_cast<uint64_t>(now);
  }
  std::error_code Truncate(uint64_t size) override {
    // Flushes before changing the file through its path, so nothing held by the stream is written
    // after the resize.
    std::fflush(file_);
    std::error_code ec;
    fs::resize_file(path_, size, ec);
    return ec;
  }
  std::error_code Stat(HostStat& st) override {
    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    if (ec) return ec;
    st = StatOf(path_, status);
    return {};
  }
  std::error_code SetModified(fs::file_time_type t) override {
    // A write still pending in the stream would otherwise change the time just set.
    std::fflush(file_);
    std::error_code ec;
    fs::last_write_time(path_, t, ec);
    return ec;
  }
  std::error_code Close() override {
    std::FILE* file = file_;
    // file_ is cleared before fclose so the destructor does not close the stream again.
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) return Errno(errno ? errno : EIO);
    return {};
  }

 private:
  // An update stream must seek between a read and a write.
  void Switch(int op) {
    // Reading, reading, then writing seeks once, just before the write.
    if (last_op_ != 0 && last_op_ != op) std::fseek(file_, 0, SEEK_CUR);
    last_op_ = op;
  }
  std::FILE* file_;
  fs::path path_;
  int last_op_ = 0;
};

class PlainFolder : public SealedFolder {
 public:
  explicit PlainFolder(fs::path root) : root_(std::move(root)) {}

  std::error_code Stat(const std::string& rel, bool follow, HostStat& st) override {
    fs::path path;
    if (auto ec = Walk(rel, follow, path)) return ec;
    std::error_code ec;
    const fs::file_status status = follow ? fs::status(path, ec) : fs::symlink_status(path, ec);
    if (ec) return ec;
    // A name that is neither there nor a link reports ENOENT, which Locate takes as a new name.
    if (!fs::exists(status) && !fs::is_symlink(status)) return Errno(ENOENT);
    st = StatOf(path, status);
    return {};
  }

  std::error_code List(const std::string& rel, std::vector<std::string>& names) override {
    names.clear();
    fs::path path;
    if (auto ec = Walk(rel, true, path)) return ec;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      names.push_back(it->path().filename().string());
    }
    return ec;
  }

  std::error_code Open(const std::string& rel, HostOpen how,
                       std::unique_ptr<HostFile>& file) override {
    fs::path path;
    if (auto ec = Walk(rel, true, path)) return ec;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    const bool exists = fs::exists(st);
    if (exists && fs::is_directory(st)) return Errno(EISDIR);
    // No devices or pipes through a drive: opening a named pipe would wait for a writer.
    if (exists && !fs::is_regular_file(st)) return Errno(EACCES);
    if (!exists && !how.create) return Errno(ENOENT);
    if (exists && how.create && how.exclusive) return Errno(EEXIST);
    const char* mode = "rb";
    // Reading opens "rb"; writing opens "w+b" when truncating or creating, which empties or makes
    // the file, and "r+b" otherwise, which keeps its contents.
    if (how.access != HostAccess::kRead) mode = how.truncate || !exists ? "w+b" : "r+b";
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return Errno(errno ? errno : EACCES);
    // Unbuffered: a write reaches the disk at once, so a full disk shows in its count.
    std::setvbuf(f, nullptr, _IONBF, 0);
    file = std::make_unique<PlainFile>(f, path);
    return {};
  }

  std::error_code Rename(const std::string& from, const std::string& to) override {
    fs::path a, b;
    // Neither end follows a final link, so renaming a link moves the link itself, not what it
    // points to.
    if (auto ec = Walk(from, false, a)) return ec;
    if (auto ec = Walk(to, false, b)) return ec;
    std::error_code ec;
    fs::rename(a, b, ec);
    return ec;
  }

  std::error_code Remove(const std::string& rel) override {
    fs::path path;
    if (auto ec = Walk(rel, false, path)) return ec;
    std::error_code ec;
    // symlink_status is used, so a real folder is refused here while a link to one is removed as a
    // link.
    if (fs::is_directory(fs::symlink_status(path, ec))) return Errno(EISDIR);
    if (!fs::remove(path, ec) && !ec) return Errno(ENOENT);
    return ec;
  }

  std::error_code MakeDir(const std::string& rel) override {
    fs::path path;
    if (auto ec = Walk(rel, false, path)) return ec;
    std::error_code ec;
    // Any existing name, a dangling link included, blocks the new folder.
    if (fs::exists(fs::symlink_status(path, ec)) || fs::is_symlink(fs::symlink_status(path, ec))) {
      return Errno(EEXIST);
    }
    fs::create_directory(path, ec);
    return ec;
  }

  std::error_code RemoveDir(const std::string& rel) override {
    fs::path path;
    if (auto ec = Walk(rel, false, path)) return ec;
    std::error_code ec;
    // Only a real folder qualifies; a link to one is not a folder here.
    if (!fs::is_directory(fs::symlink_status(path, ec))) return Errno(ENOTDIR);
    if (!fs::remove(path, ec) && !ec) return Errno(ENOENT);
    return ec;
  }

  std::error_code SetOwnerWritable(const std::string& rel, bool writable) override {
    fs::path path;
    // Follows a final link, so the permission changes on its target.
    if (auto ec = Walk(rel, true, path)) return ec;
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove, ec);
    return ec;
  }

 private:
  // The host path of rel with every link on the way followed (the last one only when
  // follow_last), as long as each stays below the folder. A missing last name is no error.
  std::error_code Walk(const std::string& rel, bool follow_last, fs::path& out) const {
    std::deque<std::string> todo;
    for (std::string& name : SplitNames(rel)) todo.push_back(std::move(name));
    std::vector<std::string> at;
    int links = 0;
    const auto here = [&] {
      fs::path p = root_;
      for (const std::string& name : at) p /= name;
      return p;
    };
    while (!todo.empty()) {
      const std::string name = std::move(todo.front());
      todo.pop_front();
      if (name.empty() || name == ".") continue;
      if (name == "..") {
        // '..' above the root leaves the folder: EXDEV, which FromHostError turns into path not
        // found.
        if (at.empty()) return Errno(EXDEV);
        at.pop_back();
        continue;
      }
      const fs::path path = here() / name;
      std::error_code ec;
      const fs::file_status st = fs::symlink_status(path, ec);
      if (fs::is_symlink(st) && (!todo.empty() || follow_last)) {
        if (++links > kMaxLinks) return Errno(ELOOP);
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) return ec;
        std::vector<std::string> parts;
        // An absolute target must lie under root_ after lexical normalising; the rest of it is
        // walked from the root, so at is cleared.
        if (target.is_absolute()) {
          const fs::path normal = target.lexically_normal();
          auto r = root_.begin();
          auto t = normal.begin();
          for (; r != root_.end(); ++r, ++t) {
            if (t == normal.end() || *r != *t) return Errno(EXDEV);
          }
          at.clear();
          for (; t != normal.end(); ++t) {
            if (!t->empty()) parts.push_back(t->string());
          }
        } else {
          // A relative target is read from the link's own folder, which at still names because the
          // link was not pushed.
          for (const fs::path& part : target) parts.push_back(part.string());
        }
        // The target's names go ahead of what followed the link. For root /r and rel "a/l/x" with
        // l pointing to "../b", the queue becomes "..", "b", "x"; at goes from {"a"} to {}, and
        // the result is /r/b/x.
        todo.insert(todo.begin(), parts.begin(), parts.end());
        continue;
      }
      if (!todo.empty()) {
        // A missing or non-folder middle name fails, but a missing last name is no error, for
        // callers that create it.
        if (!fs::exists(st)) return Errno(ENOENT);
        if (!fs::is_directory(st)) return Errno(ENOTDIR);
      }
      at.push_back(name);
    }
    out = here();
    return {};
  }

  fs::path root_;
};

}  // namespace

std::error_code SealedFolder::ListEntries(const std::string& rel, ListDetail,
                                          const std::function<bool(const std::string&)>& want,
                                          std::vector<HostEntry>& entries) {
  entries.clear();
  std::vector<std::string> names;
  if (std::error_code ec = List(rel, names)) return ec;
  for (std::string& name : names) {
    // want filters by name before any stat, so skipped names cost no host call.
    if (want && !want(name)) continue;
    HostStat st;
    // An entry whose stat fails, such as a link leading out, is left out rather than failing the
    // listing.
    if (Stat(rel.empty() ? name : rel + "/" + name, true, st)) continue;
    entries.push_back({std::move(name), st});
  }
  return {};
}

std::unique_ptr<SealedFolder> HostFiles::Seal(const fs::path& folder) {
  // Wraps the path as given without checking it; Mount checks that the folder exists first.
  return std::make_unique<PlainFolder>(folder);
}

}  // namespace vz::pc
