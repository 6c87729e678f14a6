// DOS file handles over host files (create, open, read, write, seek, close, date and time)
// and the name services (rename, erase, make and remove directory).
#include <cerrno>
#include <memory>

#include "pc/dos.h"
#include "pc/dos_internal.h"
#include "pc/dos_names.h"

namespace vz::pc {

namespace fs = std::filesystem;
using namespace dos_detail;

namespace {

// The owner may not write: a read-only file or folder.
bool ReadOnly(const HostStat& st) {
  // Only the owner's write permission decides; the group and other permission bits are not looked
  // at.
  return !st.owner_writable;
}

}  // namespace

// Null for a handle that was never opened or is already closed; the handle services below turn
// that null into kInvalidHandle.
Dos::OpenFile* Dos::FileFor(uint16_t handle) {
  const auto it = files_.find(handle);
  return it == files_.end() ? nullptr : &it->second;
}

// The parent is looked at with links followed. A parent that cannot be looked at counts as not
// writable, so the create, rename, erase and folder services refuse with kAccessDenied.
bool Dos::ParentWritable(const Target& target) const {
  HostStat st;
  if (target.folder->Stat(target.ParentRel(), true, st)) return false;
  return st.owner_writable;
}

DosError Dos::OpenTarget(const Target& target, HostOpen how, OpenMode mode, uint16_t& handle) {
  // The lowest number from kFirstHandle up that files_ does not hold, so the number of a closed
  // handle is taken again by the next open.
  uint16_t number = kFirstHandle;
  while (number < kMaxHandles && files_.contains(number)) ++number;
  if (number >= kMaxHandles) return DosError::kTooManyOpenFiles;
  std::unique_ptr<HostFile> file;
  // files_ gets its entry only after the host open succeeds, so a failed open leaves no handle
  // behind. EEXIST, which an exclusive create gives, becomes kFileExists; other errors go through
  // FromHostError.
  if (std::error_code ec = target.folder->Open(target.rel, how, file)) {
    if (ec.value() == EEXIST) return DosError::kFileExists;
    return FromHostError(ec, DosError::kAccessDenied);
  }
  OpenFile& open = files_[number];
  open.file = std::move(file);
  open.mode = mode;
  handle = number;
  return DosError::kNone;
}

DosError Dos::Create(std::string_view path, uint16_t& handle, uint8_t attributes) {
  Target target;
  if (DosError e = Resolve(path, target); e != DosError::kNone) return e;
  if (HasWildcard(target.Name())) return DosError::kPathNotFound;
  // An existing folder or read-only file is not replaced. A writable existing file is opened again
  // and cut to zero length.
  if (target.exists && (target.stat.is_dir || ReadOnly(target.stat))) {
    return DosError::kAccessDenied;
  }
  if (!ParentWritable(target)) return DosError::kAccessDenied;
  // Read and write, create when missing, not exclusive, truncate: the same call both makes a new
  // file and empties an old one.
  const HostOpen how{HostAccess::kReadWrite, true, false, true};
  if (DosError e = OpenTarget(target, how, OpenMode::kReadWrite, handle); e != DosError::kNone) {
    return e;
  }
  HostStat st;
  // The new or emptied file counts as changed: its archive-cleared mark is dropped, so
  // AttributesOf reports kArchive again. If Stat fails, only this step is skipped.
  if (!files_[handle].file->Stat(st)) archive_cleared_.erase({st.device, st.inode});
  if (attributes & dos_attr::kReadOnly) {
    // The handle stays writable; the file is read-only for later opens.
    target.folder->SetOwnerWritable(target.rel, false);
  }
  return DosError::kNone;
}

DosError Dos::CreateNew(std::string_view path, uint16_t& handle) {
  Target target;
  if (DosError e = Resolve(path, target); e != DosError::kNone) return e;
  // A name already there, a folder included, gives kFileExists before the wildcard check is made.
  if (target.exists) return DosError::kFileExists;
  if (HasWildcard(target.Name())) return DosError::kPathNotFound;
  if (!ParentWritable(target)) return DosError::kAccessDenied;
  // Made only when nothing is there: the check and the making are one step.
  const HostOpen how{HostAccess::kReadWrite, true, true, true};
  return OpenTarget(target, how, OpenMode::kReadWrite, handle);
}

DosError Dos::Open(std::string_view path, OpenMode mode, uint16_t& handle) {
  Target target;
  if (DosError e = Resolve(path, target); e != DosError::kNone) return e;
  if (!target.exists) return DosError::kFileNotFound;
  if (target.stat.is_dir) return DosError::kAccessDenied;
  // A read-only file may be opened only for reading. The host open neither creates nor truncates,
  // so a missing file is reported here and never reaches it.
  if (mode != OpenMode::kRead && ReadOnly(target.stat)) return DosError::kAccessDenied;
  const HostAccess access = mode == OpenMode::kRead    ? HostAccess::kRead
                            : mode == OpenMode::kWrite ? HostAccess::kWrite
                                                       : HostAccess::kReadWrite;
  return OpenTarget(target, HostOpen{access, false, false, false}, mode, handle);
}

DosError Dos::Read(uint16_t handle, void* buffer, size_t count, size_t& done) {
  // done is zeroed first, so the caller sees 0 on a bad handle or a refused mode.
  done = 0;
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  if (open->mode == OpenMode::kWrite) return DosError::kAccessDenied;
  std::error_code ec;
  // A short count without an error is the end of the file and still succeeds. Any host error gives
  // kReadFault, while done keeps the bytes read before it.
  done = open->file->Read(buffer, count, ec);
  return ec ? DosError::kReadFault : DosError::kNone;
}

DosError Dos::Write(uint16_t handle, const void* buffer, size_t count, size_t& done) {
  done = 0;
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  if (open->mode == OpenMode::kRead) return DosError::kAccessDenied;
  // The written mark and the archive bit are set before any byte is written, so they hold even
  // when the write then fails.
  open->written = true;
  HostStat st;
  if (!open->file->Stat(st)) archive_cleared_.erase({st.device, st.inode});
  // A zero-byte write sets the length to the current position: at offset 100 of a 500-byte file it
  // cuts the file to 100 bytes.
  if (count == 0) {
    const std::optional<uint64_t> position = open->file->Seek(0, 1);
    if (!position) return DosError::kWriteFault;
    const std::error_code ec = open->file->Truncate(*position);
    return ec ? FromErrorCode(ec, DosError::kWriteFault) : DosError::kNone;
  }
  std::error_code ec;
  done = open->file->Write(buffer, count, ec);
  if (done < count) {
    // A full disk is no error to DOS: the caller sees fewer bytes written.
    if (ec.value() == ENOSPC || ec.value() == EFBIG) return DosError::kNone;
    return FromErrorCode(ec, DosError::kWriteFault);
  }
  return DosError::kNone;
}

DosError Dos::Seek(uint16_t handle, int64_t offset, SeekFrom from, uint64_t& position) {
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  // from is passed on as the host's whence, so SeekFrom has to keep the values 0 start, 1 current,
  // 2 end. A refusal by the host becomes kInvalidFunction.
  const std::optional<uint64_t> now = open->file->Seek(offset, static_cast<int>(from));
  if (!now) return DosError::kInvalidFunction;
  position = *now;
  return DosError::kNone;
}

DosError Dos::CopyData(uint16_t from, uint16_t to, uint64_t count, uint64_t& done) {
  done = 0;
  OpenFile* source = FileFor(from);
  OpenFile* target = FileFor(to);
  if (!source || !target) return DosError::kInvalidHandle;
  if (source->mode == OpenMode::kWrite || target->mode == OpenMode::kRead) {
    return DosError::kAccessDenied;
  }
  target->written = true;
  HostStat st;
  if (!target->file->Stat(st)) archive_cleared_.erase({st.device, st.inode});
  std::error_code ec;
  // count is narrowed to size_t before the host copy. done is what the host moved, 0 at the
  // source's end. Any error, ENOTSUP from a host that cannot copy included, gives kInvalidFunction
  // and keeps done.
  done = source->file->CopyTo(*target->file, static_cast<size_t>(count), ec);
  return ec ? DosError::kInvalidFunction : DosError::kNone;
}

DosError Dos::Close(uint16_t handle) {
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  DosError result = DosError::kNone;
  // A time set or copied through the handle is written only now, at close, so writes through the
  // handle before this cannot overwrite it. exact_stamp, a host time kept whole, wins over the DOS
  // stamp.
  if (open->stamp || open->exact_stamp) {
    const auto t = open->exact_stamp ? *open->exact_stamp : FromDosStamp(*open->stamp);
    if (std::error_code ec = open->file->SetModified(t)) {
      result = FromErrorCode(ec, DosError::kAccessDenied);
    }
  }
  // The first error is the one reported: a failed time stamp keeps its code even when the close
  // fails too.
  if (std::error_code ec = open->file->Close(); ec && result == DosError::kNone) {
    result = FromErrorCode(ec, DosError::kWriteFault);
  }
  // The handle goes whatever the errors, so its number is free for the next open.
  files_.erase(handle);
  return result;
}

DosError Dos::GetFileTime(uint16_t handle, DosDateTime& stamp) {
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  // A stamp set by SetFileTime is reported as it will be written at close. Otherwise the host's
  // modified time is returned in DOS form.
  if (open->stamp) {
    stamp = *open->stamp;
    return DosError::kNone;
  }
  HostStat st;
  if (std::error_code ec = open->file->Stat(st)) return FromErrorCode(ec, DosError::kAccessDenied);
  stamp = ToDosStamp(st.modified);
  return DosError::kNone;
}

DosError Dos::SetFileTime(uint16_t handle, DosDateTime stamp) {
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  // Only recorded here; Close writes it. Dropping exact_stamp lets this DOS stamp win over a time
  // copied earlier.
  open->stamp = stamp;
  open->exact_stamp.reset();
  return DosError::kNone;
}

DosError Dos::CopyFileTime(uint16_t from, uint16_t to) {
  OpenFile* source = FileFor(from);
  OpenFile* target = FileFor(to);
  if (!source || !target) return DosError::kInvalidHandle;
  // Pending times of the source pass on unchanged. Without any, the source's host time is taken at
  // full precision, so on Close the target gets that time without a trip through the DOS date and
  // time form.
  if (source->exact_stamp || source->stamp) {
    target->exact_stamp = source->exact_stamp;
    target->stamp = source->stamp;
    return DosError::kNone;
  }
  HostStat st;
  if (std::error_code ec = source->file->Stat(st)) return DosError::kAccessDenied;
  target->exact_stamp = st.modified;
  target->stamp.reset();
  return DosError::kNone;
}

DosError Dos::Rename(std::string_view from, std::string_view to) {
  Target old_target, new_target;
  if (DosError e = Resolve(from, old_target); e != DosError::kNone) return e;
  if (DosError e = Resolve(to, new_target); e != DosError::kNone) return e;
  if (HasWildcard(old_target.Name()) || HasWildcard(new_target.Name())) {
    return DosError::kPathNotFound;
  }
  if (!old_target.exists) return DosError::kFileNotFound;
  if (old_target.drive != new_target.drive) return DosError::kNotSameDevice;
  // An empty names list is a drive's root, which can be neither moved nor a destination.
  if (old_target.names.empty() || new_target.names.empty()) return DosError::kAccessDenied;
  if (new_target.exists) {
    // Only a change of case of the same name may land on an existing entry.
    const bool same = old_target.stat.device == new_target.stat.device &&
                      old_target.stat.inode == new_target.stat.inode;
    if (!same || old_target.ParentRel() != new_target.ParentRel()) {
      return DosError::kAccessDenied;
    }
    // The name as typed after the last '\', '/' or ':' replaces the resolved one, so the host gets
    // the new case: "C:\DIR\Readme.Txt" gives "Readme.Txt". With no separator, npos + 1 is 0 and
    // the whole of to is taken.
    const std::string typed = DosNameToHost(to.substr(to.find_last_of("\\/:") + 1));
    const std::string parent = new_target.ParentRel();
    new_target.rel = parent.empty() ? typed : parent + "/" + typed;
  } else {
    // A dangling link inside the drive stands at the new name: never move onto it.
    HostStat st;
    if (!new_target.folder->Stat(new_target.rel, false, st)) return DosError::kAccessDenied;
  }
  if (!ParentWritable(old_target) || !ParentWritable(new_target)) {
    return DosError::kAccessDenied;
  }
  // A folder may not move into itself.
  if (old_target.stat.is_dir && new_target.rel.starts_with(old_target.rel + "/")) {
    return DosError::kAccessDenied;
  }
  if (std::error_code ec = old_target.folder->Rename(old_target.rel, new_target.rel)) {
    return FromHostError(ec, DosError::kAccessDenied);
  }
  return DosError::kNone;
}

DosError Dos::Erase(std::string_view path) {
  Target target;
  if (DosError e = Resolve(path, target); e != DosError::kNone) return e;
  if (!target.exists) return DosError::kFileNotFound;
  if (target.stat.is_dir || ReadOnly(target.stat) || !ParentWritable(target)) {
    return DosError::kAccessDenied;
  }
  // The name goes; a link's target stays where it is.
  if (std::error_code ec = target.folder->Remove(target.rel)) {
    return FromHostError(ec, DosError::kAccessDenied);
  }
  HostStat st;
  // Stat follows links. Only when nothing answers to the name any more is the archive-cleared mark
  // dropped, keyed by the identity seen before the remove.
  if (target.folder->Stat(target.rel, true, st)) {
    archive_cleared_.erase({target.stat.device, target.stat.inode});
  }
  return DosError::kNone;
}

DosError Dos::MkDir(std::string_view path) {
  Target target;
  if (DosError e = Resolve(path, target); e != DosError::kNone) return e;
  if (HasWildcard(target.Name())) return DosError::kPathNotFound;
  // An existing name, or a drive's root (empty names), cannot be made.
  if (target.exists || target.names.empty() || !ParentWritable(target)) {
    return DosError::kAccessDenied;
  }
  if (std::error_code ec = target.folder->MakeDir(target.rel)) {
    return FromHostError(ec, DosError::kAccessDenied);
  }
  return DosError::kNone;
}

DosError Dos::RmDir(std::string_view path) {
  // Parsed and located in two steps, so parsed.drive is at hand for the current-directory check.
  Parsed parsed;
  if (DosError e = Parse(path, parsed); e != DosError::kNone) return e;
  Target target;
  if (DosError e = Locate(parsed, target); e != DosError::kNone) return e;
  if (!target.exists || !target.stat.is_dir) return DosError::kPathNotFound;
  if (target.names.empty()) return DosError::kAccessDenied;  // a drive's root
  // Only the drive's current directory itself is refused this way, compared name by name.
  if (DriveFor(parsed.drive)->cwd == target.names) return DosError::kRemoveCurrentDirectory;
  std::vector<std::string> entries;
  // A listing error or any entry left in the folder, dot-named host entries included, refuses the
  // removal.
  if (target.folder->List(target.rel, entries) || !entries.empty() || !ParentWritable(target)) {
    return DosError::kAccessDenied;
  }
  if (std::error_code ec = target.folder->RemoveDir(target.rel)) {
    // A link to a folder is a file to DOS, not a directory to remove.
    return ec.value() == ENOTDIR ? DosError::kPathNotFound
                                 : FromHostError(ec, DosError::kAccessDenied);
  }
  return DosError::kNone;
}

DosError Dos::RenameOver(std::string_view from, std::string_view to) {
  Target old_target, new_target;
  if (DosError e = Resolve(from, old_target); e != DosError::kNone) return e;
  if (DosError e = Resolve(to, new_target); e != DosError::kNone) return e;
  if (!old_target.exists) return DosError::kFileNotFound;
  if (old_target.drive != new_target.drive) return DosError::kNotSameDevice;
  // Unlike Rename, this applies no wildcard or case rule and does not refuse an existing name; a
  // folder cannot be moved this way, and the root is neither source nor destination.
  if (old_target.stat.is_dir || old_target.names.empty() || new_target.names.empty()) {
    return DosError::kAccessDenied;
  }
  // An existing entry at the new name must be a plain file that the owner may write.
  if (new_target.exists && (new_target.stat.is_dir || ReadOnly(new_target.stat))) {
    return DosError::kAccessDenied;
  }
  if (!ParentWritable(old_target) || !ParentWritable(new_target)) return DosError::kAccessDenied;
  if (std::error_code ec = old_target.folder->Rename(old_target.rel, new_target.rel)) {
    return FromHostError(ec, DosError::kAccessDenied);
  }
  return DosError::kNone;
}

DosError Dos::FileIdentity(std::string_view path, uint64_t& device, uint64_t& inode) const {
  Target target;
  if (DosError e = Resolve(path, target); e != DosError::kNone) return e;
  if (!target.exists) return DosError::kFileNotFound;
  // The same device and inode pair that keys archive_cleared_.
  device = target.stat.device;
  inode = target.stat.inode;
  return DosError::kNone;
}

bool Dos::PlainFileExists(std::string_view path) const {
  Target target;
  // Any resolve error counts as absent and is not reported.
  if (Resolve(path, target) != DosError::kNone || !target.exists) return false;
  return !target.stat.is_dir;
}

}  // namespace vz::pc
