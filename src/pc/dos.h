// The DOS services of the emulated PC, kept over host folders: drive letters mounted on
// folders, current drive and directories, find first/next, handles, names and disk figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/dos_host.h"

namespace vz::pc {

// The error numbers DOS returns.
enum class DosError : uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidAccessCode = 12,
  kInvalidDrive = 15,
  kRemoveCurrentDirectory = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,
  kFileExists = 80,
};
constexpr int Code(DosError e) {
  return static_cast<int>(e);
}

// Directory entry attributes.
namespace dos_attr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
constexpr uint8_t kAll = 0x3F;
}  // namespace dos_attr

// Date and time in the packed form of a directory entry: date = (year - 1980) << 9 |
// month << 5 | day; time = hour << 11 | minute << 5 | seconds / 2.
struct DosDateTime {
  uint16_t date = 0;
  uint16_t time = 0;
  bool operator==(const DosDateTime&) const = default;
};
constexpr uint16_t PackDosDate(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
constexpr uint16_t PackDosTime(int hour, int minute, int second) {
  return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

// One entry found by FindFirst/FindNext. Names are the host's own (long names stay long).
struct FindEntry {
  std::string name;
  uint8_t attr = 0;
  uint32_t size = 0;  // bytes; files of 4 GB and more show 0FFFFFFFFh
  uint16_t date = 0;
  uint16_t time = 0;
};

// The state of one search (what DOS keeps in the disk transfer area). `found` holds the
// entry of the last successful FindFirst or FindNext.
class DosSearch {
 public:
  FindEntry found;

 private:
  friend class Dos;
  std::vector<FindEntry> entries_;
  size_t next_ = 0;
};

enum class OpenMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class SeekFrom : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// What a mount stands for. A fixed drive reports its host file system's figures; a diskette
// reports the geometry of its format, with free space limited by the host's.
enum class DriveMedia { kFixed, kFloppy360, kFloppy720, kFloppy1200, kFloppy1440 };

// The kind of disk behind a drive letter.
enum class DriveClass {
  kInvalid,
  kHardDisk,
  kRamDisk,
  kSubstituted,  // the folder lies inside another drive's folder
  kFloppy360,
  kFloppy720,
  kFloppy1200,
  kFloppy1440,
};

// Get-disk-free-space figures. The 16-bit fields are clamped as DOS clamps them; the byte
// totals are the true figures, for displays that want real sizes.
struct DiskSpace {
  uint16_t sectors_per_cluster = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
  uint16_t free_clusters = 0;
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
};

// The drive parameter block and allocation information of a drive.
struct DriveParameters {
  char drive = 0;     // the drive the block describes; another one when substituted
  uint8_t media = 0;  // F8h fixed disk, F0h 1.44M, F9h 720K and 1.2M, FDh 360K
  uint8_t fats = 0;   // 1 on a RAM disk, 2 otherwise
  uint8_t sectors_per_cluster = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t highest_cluster = 0;  // clusters + 1
  uint16_t sectors_per_fat = 0;
};

struct DosVersion {
  uint8_t major = 5;
  uint8_t minor = 0;
};

// DOS wildcard matching, case-insensitive: '*' matches any run of characters, '?' one
// character (or none at the end of a name part), "*.*" every name, "X.*" also "X", and a
// mask ending in "." only names without an extension.
bool MatchesDosMask(std::string_view name, std::string_view mask);

class Dos {
 public:
  static constexpr int kFirstHandle = 5;  // 0-4 are the standard devices
  static constexpr int kMaxHandles = 20;  // FILES=20

  // host gives disk figures and RAM-disk detection; nullptr uses PlainHostFiles.
  explicit Dos(HostFiles* host = nullptr);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;
  void SetHost(HostFiles* host);

  // --- Mount table. A letter without a mount is not a valid drive.
  // Fails with kPathNotFound when the folder does not exist, kInvalidDrive for a bad letter.
  // label: the synthesized volume label (cut to 11 characters, upper case); without one it is
  // derived from the folder's name; an empty label gives a drive without one.
  DosError Mount(char letter, const std::filesystem::path& folder,
                 DriveMedia media = DriveMedia::kFixed,
                 std::optional<std::string> label = std::nullopt);
  void Unmount(char letter);
  bool DriveValid(char letter) const;
  std::optional<std::filesystem::path> MountFolder(char letter) const;

  // --- Current drive and directories. A drive argument of 0 means the current drive.
  char CurrentDrive() const { return current_drive_; }
  // An invalid letter leaves the current drive as it was (read it back to test validity).
  void SetCurrentDrive(char letter);
  // The drive's current directory without drive and leading backslash ("MIDI\SYSEX", "" at
  // the root).
  DosError GetCurrentDir(char drive, std::string& path) const;
  // "C:\MIDI\SYSEX"; "C:\" at the root; empty for an invalid drive.
  std::string CurrentPath(char drive = 0) const;
  // Changes the current directory of the path's drive (not the current drive).
  DosError ChDir(std::string_view path);

  // --- Paths. Both refuse a path that leaves its drive's folder with kPathNotFound.
  // The host file or folder a DOS path stands for (it need not exist; its folder must).
  DosError HostPath(std::string_view dos_path, std::filesystem::path& host) const;
  // The full DOS form of a path ("C:\MIDI\SONG.HEX"), names as found on disk.
  DosError FullPath(std::string_view dos_path, std::string& full) const;

  // --- Find first/next. Normal files always match; hidden (dot-files), system (never on
  // this host) and directories only when asked for; 08h alone gives only the volume label.
  // Entries come sorted by name; "." and ".." lead in a subdirectory.
  DosError FindFirst(std::string_view pattern, uint8_t attributes, DosSearch& search) const;
  DosError FindNext(DosSearch& search) const;
  // The names of the subdirectories of a directory (hidden ones included, no "." or ".."),
  // in the order FindFirst gives them: what a directory tree needs, without the host looking
  // at every entry where the folder records its kind. kPathNotFound when it is no directory.
  DosError FindFolders(std::string_view directory, std::vector<std::string>& names) const;

  // --- Attributes: read-only follows the owner's write permission; the archive bit is kept
  // by this DOS (set for files, cleared on request, set again by a write).
  DosError GetAttributes(std::string_view path, uint8_t& attributes) const;
  DosError SetAttributes(std::string_view path, uint8_t attributes);

  // --- Handles.
  // Creates or truncates a file (function 3Ch).
  DosError Create(std::string_view path, uint16_t& handle, uint8_t attributes = 0);
  // Creates a file that must not exist yet (function 5Bh): kFileExists otherwise.
  DosError CreateNew(std::string_view path, uint16_t& handle);
  DosError Open(std::string_view path, OpenMode mode, uint16_t& handle);
  DosError Read(uint16_t handle, void* buffer, size_t count, size_t& done);
  // A count of 0 truncates the file at the current position, as DOS does.
  DosError Write(uint16_t handle, const void* buffer, size_t count, size_t& done);
  DosError Seek(uint16_t handle, int64_t offset, SeekFrom from, uint64_t& position);
  // Copies up to count bytes from handle `from` to handle `to` inside the host (done is 0 at
  // the end of `from`). kInvalidFunction when the host cannot, or failed part way: the caller
  // then goes on with Read and Write, which tell read and write failures apart.
  DosError CopyData(uint16_t from, uint16_t to, uint64_t count, uint64_t& done);
  DosError Close(uint16_t handle);
  // A stamp set through a handle takes effect when the handle is closed.
  DosError GetFileTime(uint16_t handle, DosDateTime& stamp);
  DosError SetFileTime(uint16_t handle, DosDateTime stamp);
  // Gives the file of handle `to` the host's exact modification time of the file of `from`
  // (finer than a DOS stamp), taking effect when `to` is closed. kInvalidHandle names the
  // handle at fault; kAccessDenied when the time of `from` cannot be read.
  DosError CopyFileTime(uint16_t from, uint16_t to);

  // --- Names.
  // The new name may lie in another directory of the same drive; another drive gives
  // kNotSameDevice, an existing target kAccessDenied.
  DosError Rename(std::string_view from, std::string_view to);
  DosError Erase(std::string_view path);
  DosError MkDir(std::string_view path);
  DosError RmDir(std::string_view path);
  // Moves a file onto an existing plain file's name, replacing it in one step (or onto a
  // new name); both names on one drive. For writing a file beside another and putting it in
  // its place.
  DosError RenameOver(std::string_view from, std::string_view to);
  // True when the path names an existing file that is not a directory.
  bool PlainFileExists(std::string_view path) const;
  // The host identity of the file or folder a path names (device and inode), so that two
  // names of one file, links included, are known as one.
  DosError FileIdentity(std::string_view path, uint64_t& device, uint64_t& inode) const;

  // --- Disks.
  DosError GetDiskFreeSpace(char drive, DiskSpace& space) const;
  DosError GetDriveParameters(char drive, DriveParameters& dpb) const;
  DriveClass ClassifyDrive(char drive, char* real_drive = nullptr) const;
  // The size of the removable device behind the drive's folder; nullopt on a fixed device.
  std::optional<uint64_t> RemovableBytes(char drive) const;
  // The volume label as an 11-character-at-most text without a dot; kFileNotFound when the
  // drive has none.
  DosError GetVolumeLabel(char drive, std::string& label) const;
  DosVersion Version() const { return {}; }

 private:
  struct Drive {
    std::filesystem::path root;  // canonical host folder
    std::unique_ptr<SealedFolder> folder;  // every access to the drive's entries
    DriveMedia media = DriveMedia::kFixed;
    std::string label;
    std::vector<std::string> cwd;  // names of the current directory below the root
  };
  struct OpenFile {
    std::unique_ptr<HostFile> file;
    OpenMode mode = OpenMode::kRead;
    bool written = false;
    std::optional<DosDateTime> stamp;  // set through the handle, applied at close
    std::optional<std::filesystem::file_time_type> exact_stamp;  // likewise, host time
  };
  struct Parsed;
  struct Target;
  using FileId = std::pair<uint64_t, uint64_t>;  // device and inode

  const Drive* DriveFor(char letter) const;
  Drive* DriveFor(char letter);
  DosError Parse(std::string_view dos_path, Parsed& parsed) const;
  DosError Locate(const Parsed& parsed, Target& target) const;
  DosError Resolve(std::string_view dos_path, Target& target) const;
  bool InsideDrive(const Drive& drive, const std::filesystem::path& host) const;
  uint8_t AttributesOf(const std::string& name, const HostStat& st) const;
  bool ParentWritable(const Target& target) const;
  DosError OpenTarget(const Target& target, HostOpen how, OpenMode mode, uint16_t& handle);
  OpenFile* FileFor(uint16_t handle);

  HostFiles* host_;
  std::unique_ptr<HostFiles> plain_host_;
  std::map<char, Drive> drives_;
  char current_drive_ = 'C';
  std::map<uint16_t, OpenFile> files_;
  std::set<FileId> archive_cleared_;  // files whose archive bit was cleared
};

}  // namespace vz::pc
