// The text editor: files through the machine's DOS (load, save beside and rename over, block
// read and write), printing a block, search and replace.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "pc/dos.h"
#include "toolkit/text_editor.h"

namespace vz::toolkit {

using pc::DosError;

namespace {

constexpr size_t kChunk = size_t{1} << 20;
constexpr uint8_t kCtrlZ = 0x1A;
// DOS's extended error for a full disk.
constexpr auto kDiskFull = static_cast<DosError>(39);

std::string FolderOf(std::string_view name) {
  const size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
}

std::string Grouped(size_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<size_t>(i), ",");
  }
  return digits;
}

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || u == '_' || u >= 0x80;
}

char Fold(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

std::string TextEditor::DosErrorText(DosError error) const {
  if (error == kDiskFull) return "disk full";
  switch (error) {
    case DosError::kFileNotFound:
      return "file not found";
    case DosError::kPathNotFound:
      return "path not found";
    case DosError::kAccessDenied:
      return "access denied";
    case DosError::kInvalidDrive:
      return "invalid drive";
    default:
      return "DOS error " + std::to_string(pc::Code(error));
  }
}

// --- Loading.

pc::DosError TextEditor::Load(std::string_view dos_name) {
  last_error_ = LoadFile(dos_name);
  return last_error_;
}

pc::DosError TextEditor::LoadFile(std::string_view dos_name) {
  pc::Dos& dos = kit_.machine.dos;
  uint16_t handle = 0;
  const std::string name(dos_name);
  DosError error = dos.Open(name, pc::OpenMode::kRead, handle);
  if (error != DosError::kNone) return error;
  uint64_t size = 0;
  dos.Seek(handle, 0, pc::SeekFrom::kEnd, size);
  uint64_t at = 0;
  dos.Seek(handle, 0, pc::SeekFrom::kStart, at);

  SetText("");
  file_name_ = name;
  name_changed_ = true;
  loaded_in_part_ = false;
  ctrl_z_ = false;
  // Room for the whole file and some typing; less when memory is short. The reading goes on
  // to the file's real end, whatever size it gave.
  uint64_t limit = options_.max_bytes;
  uint64_t want = std::min<uint64_t>(size, limit);
  while (!buffer_.Reserve(static_cast<size_t>(want + want / 8 + 4096)) && want > 65536) {
    want /= 2;
    limit = want;
  }
  if (size > limit && !options_.load_cut) {
    dos.Close(handle);
    Message("File too large for the editor");
    return DosError::kAccessDenied;
  }
  std::string chunk(kChunk, '\0');
  uint64_t loaded = 0;
  bool cut = false;
  for (;;) {
    size_t done = 0;
    const size_t ask = static_cast<size_t>(std::min<uint64_t>(kChunk, limit - loaded));
    // At the limit one byte more tells whether the file goes on.
    error = dos.Read(handle, chunk.data(), ask == 0 ? 1 : ask, done);
    if (error != DosError::kNone || done == 0) break;
    if (ask == 0 || !buffer_.Insert(buffer_.size(), std::string_view(chunk.data(), done))) {
      cut = true;
      break;
    }
    loaded += done;
  }
  dos.Close(handle);
  // Line ends as the file has them: LF (a CR before it kept), or CR alone.
  const std::string first = buffer_.Text(0, std::min<size_t>(buffer_.size(), kChunk));
  if (buffer_.line_count() == 1 && first.find('\r') != std::string::npos) buffer_.SetEol('\r');
  const size_t lf = first.find('\n');
  newline_ = buffer_.eol() == '\r'                                             ? "\r"
             : (lf != std::string::npos && (lf == 0 || first[lf - 1] != '\r')) ? "\n"
                                                                               : "\r\n";
  if (buffer_.size() > 0 && static_cast<uint8_t>(buffer_.At(buffer_.size() - 1)) == kCtrlZ &&
      !cut) {
    buffer_.Erase(buffer_.size() - 1, 1);
    ctrl_z_ = true;
  }
  if (error != DosError::kNone) return error;
  if (cut) {
    loaded_in_part_ = true;
    Message("File too large: only the first " + Grouped(static_cast<size_t>(loaded)) +
            " bytes are loaded");
  }
  return DosError::kNone;
}

// --- Writing beside the file and renaming over it.

pc::DosError TextEditor::WriteFileSafely(std::string_view dos_name,
                                         const std::function<bool(pc::Dos&, uint16_t)>& write) {
  pc::Dos& dos = kit_.machine.dos;
  const std::string target(dos_name);
  const std::string folder = FolderOf(target);
  uint8_t attributes = 0;
  const bool exists = dos.GetAttributes(target, attributes) == DosError::kNone;
  if (exists && (attributes & (pc::dos_attr::kDirectory | pc::dos_attr::kReadOnly))) {
    return DosError::kAccessDenied;
  }
  DosError spare_error = DosError::kAccessDenied;
  const auto spare_name = [&](const char* stem) {
    for (int n = 0; n < 1000; ++n) {
      const std::string candidate = folder + stem + std::to_string(n) + ".$$$";
      uint8_t a = 0;
      const DosError found = dos.GetAttributes(candidate, a);
      if (found == DosError::kFileNotFound) return candidate;
      if (found != DosError::kNone) {
        spare_error = found;  // the folder is gone, or the drive
        break;
      }
    }
    return std::string();
  };
  const std::string temp = spare_name("VZED");
  if (temp.empty()) return spare_error;
  uint16_t handle = 0;
  DosError error = dos.CreateNew(temp, handle);
  if (error != DosError::kNone) return error;
  const bool written = write(dos, handle);
  error = dos.Close(handle);
  if (!written || error != DosError::kNone) {
    dos.Erase(temp);
    return written ? error : kDiskFull;
  }
  if (!exists) {
    error = dos.Rename(temp, target);
    if (error != DosError::kNone) dos.Erase(temp);
    return error;
  }
  // The old file steps aside until the new one has its name.
  const std::string backup = spare_name("VZBK");
  if (backup.empty()) {
    dos.Erase(temp);
    return DosError::kAccessDenied;
  }
  error = dos.Rename(target, backup);
  if (error != DosError::kNone) {
    dos.Erase(temp);
    return error;
  }
  error = dos.Rename(temp, target);
  if (error != DosError::kNone) {
    dos.Rename(backup, target);
    dos.Erase(temp);
    return error;
  }
  dos.Erase(backup);
  return DosError::kNone;
}

namespace {

bool WriteAll(pc::Dos& dos, uint16_t handle, std::string_view bytes) {
  size_t done = 0;
  return dos.Write(handle, bytes.data(), bytes.size(), done) == DosError::kNone &&
         done == bytes.size();
}

}  // namespace

pc::DosError TextEditor::SaveAs(std::string_view dos_name) {
  const auto write = [this](pc::Dos& dos, uint16_t handle) {
    bool ok = true;
    buffer_.ForEachPiece(0, buffer_.size(), [&](std::string_view piece) {
      for (size_t at = 0; ok && at < piece.size(); at += kChunk) {
        ok = WriteAll(dos, handle, piece.substr(at, kChunk));
      }
    });
    if (ok && ctrl_z_) ok = WriteAll(dos, handle, std::string_view("\x1A", 1));
    return ok;
  };
  const DosError error = WriteFileSafely(dos_name, write);
  last_error_ = error;
  if (error != DosError::kNone) {
    Message("Error writing " + std::string(dos_name) + ": " + DosErrorText(error));
    return error;
  }
  if (dos_name != file_name_) {
    file_name_ = std::string(dos_name);
    name_changed_ = true;
    loaded_in_part_ = false;
  }
  saved_version_ = version_;
  return DosError::kNone;
}

pc::DosError TextEditor::Save() {
  if (loaded_in_part_ && AskYesNo("Only part of the file is loaded: saving shortens it. Save?",
                                  false, false) != YesNo::kYes) {
    return DosError::kAccessDenied;
  }
  const DosError error = SaveAs(file_name_);
  if (error == DosError::kNone) loaded_in_part_ = false;
  return error;
}

bool TextEditor::SaveCommand() {
  return Save() == DosError::kNone;
}

void TextEditor::SaveAsCommand() {
  std::string name = file_name_;
  if (!AskFileName("Save file as: ", false, true, name) || name.empty()) return;
  if (loaded_in_part_ && name == file_name_) {
    Save();
    return;
  }
  SaveAs(name);
}

void TextEditor::ReadFileCommand(bool after_save) {
  if (!after_save && modified()) {
    const YesNo answer = AskYesNo("File modified. Save it?", true, false);
    if (answer == YesNo::kQuit) return;
    if (answer == YesNo::kYes && !SaveCommand()) return;
  }
  std::string name;
  if (!AskFileName("File to read: ", true, false, name) || name.empty()) return;
  const std::string old = file_name_;
  const DosError error = Load(name);
  if (error != DosError::kNone) {
    Message("Error reading " + name + ": " + DosErrorText(error));
  }
  if (file_name_ != old) name_changed_ = true;
}

pc::DosError TextEditor::WriteBlock(std::string_view dos_name, bool ctrl_z) {
  if (!NeedBlock()) return DosError::kInvalidFunction;
  const std::string text = BlockText();
  const DosError error = WriteFileSafely(dos_name, [&](pc::Dos& dos, uint16_t handle) {
    return WriteAll(dos, handle, text) && (!ctrl_z || WriteAll(dos, handle, "\x1A"));
  });
  last_error_ = error;
  if (error != DosError::kNone) {
    Message("Error writing " + std::string(dos_name) + ": " + DosErrorText(error));
  }
  return error;
}

void TextEditor::WriteBlockCommand() {
  if (!NeedBlock()) return;
  std::string name;
  if (!AskFileName("Write block to file: ", false, true, name) || name.empty()) return;
  WriteBlock(name, false);
}

void TextEditor::ReadBlockCommand() {
  std::string name;
  if (!AskFileName("Read block from file: ", true, false, name) || name.empty()) return;
  pc::Dos& dos = kit_.machine.dos;
  uint16_t handle = 0;
  DosError error = dos.Open(name, pc::OpenMode::kRead, handle);
  std::string text;
  if (error == DosError::kNone) {
    std::string chunk(kChunk, '\0');
    for (;;) {
      size_t done = 0;
      error = dos.Read(handle, chunk.data(), chunk.size(), done);
      if (error != DosError::kNone || done == 0) break;
      text.append(chunk.data(), done);
      if (buffer_.size() + text.size() > options_.max_bytes) {
        error = kDiskFull;
        break;
      }
    }
    dos.Close(handle);
  }
  if (error == kDiskFull) {
    Message("Block too large for the editor");
    return;
  }
  if (error != DosError::kNone) {
    Message("Error reading " + name + ": " + DosErrorText(error));
    return;
  }
  if (!text.empty() && static_cast<uint8_t>(text.back()) == kCtrlZ) text.pop_back();
  const size_t at = cursor_;
  if (!Replace(at, 0, text)) return;
  block_begin_ = at;
  block_end_ = at + text.size();
  block_hidden_ = false;
  SetCursor(at);
}

bool TextEditor::PrintBlock() {
  if (!NeedBlock()) return false;
  const std::string text = BlockText();
  const bool ok = routines_.print ? routines_.print(text) : kit_.machine.lpt.Write(text);
  if (!ok) Message("Printer not ready");
  return ok;
}

// --- Search and replace.

bool TextEditor::SearchNext(size_t from, size_t& at) const {
  const bool backward = find_options_.find_first_of("Bb") != std::string::npos;
  const bool fold = find_options_.find_first_of("Uu") != std::string::npos;
  const bool whole = find_options_.find_first_of("Ww") != std::string::npos;
  const size_t n = find_text_.size();
  const size_t total = buffer_.size();
  if (n == 0 || n > total) return false;
  const auto matches = [&](size_t p) {
    for (size_t i = 0; i < n; ++i) {
      const char a = buffer_.At(p + i);
      if (fold ? Fold(a) != Fold(find_text_[i]) : a != find_text_[i]) return false;
    }
    if (whole) {
      if (p > 0 && IsWordChar(buffer_.At(p - 1))) return false;
      if (p + n < total && IsWordChar(buffer_.At(p + n))) return false;
    }
    return true;
  };
  if (backward) {
    if (from == 0) return false;
    for (size_t p = std::min(from - 1, total - n) + 1; p-- > 0;) {
      if (matches(p)) {
        at = p;
        return true;
      }
    }
    return false;
  }
  for (size_t p = from; p + n <= total;) {
    const size_t hit = fold || whole ? p : buffer_.Find(find_text_, p, false);
    if (hit == TextBuffer::npos) return false;
    if (matches(hit)) {
      at = hit;
      return true;
    }
    p = hit + 1;
  }
  return false;
}

void TextEditor::Find(bool again) {
  if (!again || find_text_.empty()) {
    if (!AskText("Search for: ", 60, find_text_) || find_text_.empty()) return;
    if (!AskText("Options (B=back, G=global, U=ignore case, W=whole words): ", 6, find_options_,
                 true)) {
      return;
    }
  }
  last_search_ = 1;
  const bool backward = find_options_.find_first_of("Bb") != std::string::npos;
  const bool global = find_options_.find_first_of("Gg") != std::string::npos;
  size_t from = cursor_;
  if (global && !again) from = backward ? buffer_.size() : 0;
  size_t at = 0;
  if (!SearchNext(from, at)) {
    Message("Search string not found");
    return;
  }
  RememberPosition();
  SetCursor(backward ? at : at + find_text_.size());
}

void TextEditor::Replace(bool again) {
  if (!again || find_text_.empty()) {
    if (!AskText("Search for: ", 60, find_text_) || find_text_.empty()) return;
    if (!AskText("Replace with: ", 60, replace_text_)) return;
    if (!AskText("Options (B=back, G=global, N=no asking, U=ignore case, W=whole words): ", 6,
                 find_options_, true)) {
      return;
    }
  }
  last_search_ = 2;
  const bool backward = find_options_.find_first_of("Bb") != std::string::npos;
  const bool global = find_options_.find_first_of("Gg") != std::string::npos;
  bool ask = find_options_.find_first_of("Nn") == std::string::npos;
  size_t from = cursor_;
  if (global && !again) from = backward ? buffer_.size() : 0;
  size_t at = 0;
  int found = 0;
  bool all = false;
  while (SearchNext(from, at)) {
    ++found;
    RememberPosition();
    SetCursor(at + find_text_.size());
    YesNo answer = YesNo::kYes;
    if (ask) {
      BeforeRead();
      answer = AskYesNo("Replace?", true, true);
    }
    if (answer == YesNo::kQuit) return;
    if (answer == YesNo::kAll) {
      ask = false;
      all = true;
    }
    if (answer == YesNo::kNo) {
      from = backward ? at : at + find_text_.size();
    } else {
      if (!Replace(at, find_text_.size(), replace_text_)) return;
      SetCursor(at + replace_text_.size());
      from = backward ? at : at + replace_text_.size();
    }
    // Without G one match is done, unless All was answered.
    if (!global && !all) break;
  }
  if (found == 0) Message("Search string not found");
}

}  // namespace vz::toolkit
