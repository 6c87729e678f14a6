// Delete, rename and copy a file: the prompts, the questions and the messages, and the copy
// itself, written beside its destination and put in place when complete.
#include "files/file_operations.h"

#include <memory>
#include <vector>

#include "pc/dos.h"
#include "pc/keys.h"

namespace vz::files {

namespace {

constexpr uint8_t kExampleAttr = 0x07;
constexpr uint8_t kBannerAttr = 0x70;
constexpr uint8_t kWarningAttr = 0x4E;
constexpr uint8_t kErrorAttr = 0x4F;
constexpr uint8_t kDoneAttr = 0x2E;
constexpr uint8_t kCopiedAttr = 0x2F;
constexpr uint8_t kProgressAttr = 0x0F;
constexpr uint8_t kKeyRequestAttr = 0x8F;
constexpr uint8_t kMaxName = 50;
constexpr uint8_t kFieldWidth = 40;
constexpr uint8_t kPromptRow = 11;
// The copy reads this much at a time; the host's disks like big pieces.
constexpr std::size_t kCopyBuffer = 1 << 20;

// A right arrow between two cells that show blank.
const std::string kArrow("\x00\x1A\x00", 3);
// A line and a right-pointing triangle between two blank cells.
const std::string kLineArrow("\x00\xC4\x10\x00", 4);

void Clear(console::Console& console) {
  console.screen().FullWindow();
  console.screen().ClearScreen();
}

// Reads keys until one is Y or N (either case); Esc is no answer.
bool AskYes(console::Console& console) {
  for (;;) {
    const uint8_t ch = pc::keys::Char(console.machine().ReadKey());
    const char upper = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    if (upper == 'Y') return true;
    if (upper == 'N') return false;
  }
}

void Ask(console::Console& console, std::string_view example, std::string_view banner,
         std::string_view prompt, std::string& name) {
  auto& screen = console.screen();
  screen.FastCenter(example, 8, kExampleAttr);
  screen.FastCenter(banner, 10, kBannerAttr);
  console::PromptLine(console, prompt, name, kPromptRow, 1, kMaxName, kFieldWidth);
  screen.ClearScreen();
}

// The folder part of a DOS path with its separator ("C:\MIDI\", "C:", ""), for a name beside.
std::string FolderOf(std::string_view path) {
  const size_t split = path.find_last_of("\\/:");
  return split == path.npos ? std::string() : std::string(path.substr(0, split + 1));
}

}  // namespace

void DeleteFileTool(console::Console& console, std::string name) {
  auto& screen = console.screen();
  auto& dos = console.machine().dos;
  Clear(console);
  Ask(console, " ie. C:\\DOS\\VUZOROR\\JUNK.BAK ", "  Trash it ?  ", " File to Delete: ", name);
  uint16_t handle = 0;
  if (dos.Open(name, pc::OpenMode::kReadWrite, handle) != pc::DosError::kNone) {
    screen.FastCenter("Cannot find " + name, kPromptRow, kWarningAttr);
    return;
  }
  dos.Close(handle);
  screen.FastCenter(" Erase " + name + "  (Y/N) ? ", kPromptRow, kErrorAttr);
  if (!AskYes(console)) return;
  if (dos.Erase(name) != pc::DosError::kNone) {
    // The file opened a moment ago but will not go: say so, long enough to be read.
    screen.ClearScreen();
    screen.FastCenter(" Cannot erase " + name + " ", kPromptRow, kWarningAttr);
    console.machine().DelayMs(1000);
  }
}

void RenameFileTool(console::Console& console, std::string name) {
  auto& screen = console.screen();
  Clear(console);
  Ask(console, " ie. C:\\DOS\\VUZOROR\\OLD.TXT ", "  File to Rename ?  ", " File to Rename: ",
      name);
  std::string new_name;
  Ask(console, " ie. C:\\DOS\\VUZOROR\\NEW.TXT ", "  New Name ?  ", " New File Name: ",
      new_name);
  if (console.machine().dos.Rename(name, new_name) != pc::DosError::kNone) {
    screen.FastCenter(" Cannot rename " + name + " to " + new_name + " ", kPromptRow,
                      kWarningAttr);
  } else {
    screen.FastCenter(" Rename " + name + " to " + new_name + " Done ! ", kPromptRow, kDoneAttr);
  }
  console.machine().DelayMs(1000);
}

bool SameFile(pc::Dos& dos, std::string_view source, std::string_view destination, int& code) {
  uint64_t source_device = 0, source_inode = 0, device = 0, inode = 0;
  if (dos.FileIdentity(source, source_device, source_inode) != pc::DosError::kNone) {
    code = 1;
    return false;
  }
  const pc::DosError e = dos.FileIdentity(destination, device, inode);
  if (e != pc::DosError::kNone) {
    code = e == pc::DosError::kFileNotFound ? 0 : 2;
    return false;
  }
  code = 0;
  return device == source_device && inode == source_inode;
}

CopyResult CopyFile(pc::Dos& dos, std::string_view source, std::string_view destination,
                    std::size_t buffer_size) {
  uint16_t in = 0;
  if (dos.Open(source, pc::OpenMode::kReadWrite, in) != pc::DosError::kNone) {
    return CopyResult::kSourceOpen;
  }
  // What stands at the destination must be a file that may be replaced.
  uint8_t attributes = 0;
  const pc::DosError there = dos.GetAttributes(destination, attributes);
  if ((there != pc::DosError::kNone && there != pc::DosError::kFileNotFound) ||
      (there == pc::DosError::kNone &&
       (attributes & (pc::dos_attr::kDirectory | pc::dos_attr::kReadOnly)))) {
    dos.Close(in);
    return CopyResult::kDestinationCreate;
  }
  // The copy grows beside the destination under a name of its own.
  const std::string folder = FolderOf(destination);
  std::string beside;
  uint16_t out = 0;
  pc::DosError made = pc::DosError::kFileExists;
  for (int n = 0; n < 1000 && made == pc::DosError::kFileExists; ++n) {
    beside = folder + "~MOXC" + std::to_string(n) + ".$$$";
    made = dos.CreateNew(beside, out);
  }
  if (made != pc::DosError::kNone) {
    dos.Close(in);
    return CopyResult::kDestinationCreate;
  }
  const auto fail = [&](CopyResult result, bool out_open) {
    if (out_open) dos.Close(out);
    dos.Close(in);
    dos.Erase(beside);
    return result;
  };
  // Inside the host where it can; the buffer takes over for the rest, and tells a read
  // failure from a write failure when the host's copy stops short.
  for (;;) {
    uint64_t moved = 0;
    if (dos.CopyData(in, out, uint64_t{1} << 30, moved) != pc::DosError::kNone) break;
    if (moved == 0) break;
  }
  std::vector<char> buffer(buffer_size);
  for (;;) {
    size_t got = 0;
    if (dos.Read(in, buffer.data(), buffer.size(), got) != pc::DosError::kNone) {
      return fail(CopyResult::kRead, true);
    }
    if (got == 0) break;
    size_t put = 0;
    if (dos.Write(out, buffer.data(), got, put) != pc::DosError::kNone || put < got) {
      return fail(CopyResult::kWrite, true);
    }
  }
  pc::DosDateTime stamp;
  if (dos.GetFileTime(in, stamp) != pc::DosError::kNone) return fail(CopyResult::kSourceTime, true);
  if (dos.CopyFileTime(in, out) != pc::DosError::kNone) {
    return fail(CopyResult::kDestinationTime, true);
  }
  if (dos.Close(out) != pc::DosError::kNone) return fail(CopyResult::kClose, false);
  if (dos.RenameOver(beside, destination) != pc::DosError::kNone) {
    return fail(CopyResult::kClose, false);
  }
  dos.Close(in);
  return CopyResult::kCopied;
}

void CopyFileTool(console::Console& console, char& /*drive*/, std::string name) {
  auto& screen = console.screen();
  auto& dos = console.machine().dos;
  Clear(console);
  std::string source = std::move(name);
  std::string destination;
  Ask(console, " ie. C:\\DOS\\VUZOROR\\TEST.HEX ", "   SOURCE ?   ", " Source File Name: ",
      source);
  screen.FastCenter(" SELECTED COPY: " + source + " ", 12, kWarningAttr);
  screen.FastCenter(" ie. A:\\TEST.HEX ", 8, kExampleAttr);
  screen.FastCenter("  Destination ?  ", 10, kBannerAttr);
  screen.FastCenter(" Must be complete PATH & NAME so you can rename. ", 12, kWarningAttr);
  console::PromptLine(console, " Destination File Name: ", destination, kPromptRow, 1, kMaxName,
                      kFieldWidth);
  screen.ClearScreen();
  if (dos.PlainFileExists(destination)) {
    screen.FastCenter(" " + destination + " exists!    Overwrite ?  (Y/N) ", kPromptRow,
                      kErrorAttr);
    if (!AskYes(console)) return;
  }
  screen.ClearScreen();
  int code = 0;
  const bool same = SameFile(dos, source, destination, code);
  if (!same && code == 0) {
    screen.FastCenter(" Copying: " + source + kArrow + destination + " ", 1, kProgressAttr);
    console.machine().Present();
    const CopyResult result = CopyFile(dos, source, destination, kCopyBuffer);
    screen.FullWindow();
    screen.ClearScreen();
    const int row = 9;
    switch (result) {
      case CopyResult::kCopied:
        screen.FastCenter("  " + source + kArrow + destination + " copy done !  ", 1, kCopiedAttr);
        break;
      case CopyResult::kSourceOpen:
        screen.FastCenter(" Unable to open " + source + " ", row, kErrorAttr);
        break;
      case CopyResult::kDestinationCreate:
        screen.FastCenter(" Unable to open destination " + destination + " ", row, kErrorAttr);
        break;
      case CopyResult::kRead:
        screen.FastCenter(" Error reading " + source + " ", row, kErrorAttr);
        break;
      case CopyResult::kWrite:
        screen.FastCenter(" Error writing " + destination + " ", row, kErrorAttr);
        break;
      case CopyResult::kSourceTime:
      case CopyResult::kDestinationTime:
        screen.FastCenter(" Error copying " + source + kLineArrow + destination + " ", row,
                          kErrorAttr);
        break;
      case CopyResult::kClose:
        screen.FastCenter(" Error closing " + destination + " ", row, kErrorAttr);
        break;
    }
  }
  screen.FastCenter(" Press any key or click mouse ... ", screen.Rows(), kKeyRequestAttr);
  console::WaitForKeyOrButton(console);
  Clear(console);
}

}  // namespace vz::files
