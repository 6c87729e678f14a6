// The HEX file compare: prompts for the two names, then walks both files item by item.
#include "midi_tools/hex_compare.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "midi_tools/hex_dos.h"
#include "midi_tools/hex_text.h"
#include "pc/dos.h"

namespace vz::tools {

namespace {

constexpr uint8_t kTextAttr = 15;
constexpr uint8_t kHeadingAttr = 0x2E;
constexpr uint8_t kHighIntensity = 0x08;
constexpr int kHintRow = 2, kPromptRow = 3, kHeadingRow = 4;
constexpr int kStopRow = 1, kTitleRow = 8, kListingRow = 10;
constexpr uint8_t kPromptCol = 1, kNameMax = 50, kNameWidth = 40;
constexpr std::size_t kMinNameLength = 2;
constexpr int16_t kCancelBeeps = 6;

// Asks for one name on the cleared screen; false when it is too short to be a name.
bool AskName(console::Console& console, std::string_view hint, std::string_view heading,
             std::string_view label, std::string& name) {
  auto& screen = console.screen();
  screen.FastCenter(hint, kHintRow, kTextAttr);
  screen.FastCenter(heading, kHeadingRow, kHeadingAttr);
  console::PromptLine(console, label, name, kPromptRow, kPromptCol, kNameMax, kNameWidth);
  if (name.size() < kMinNameLength) {
    console::Beep(console.machine(), kCancelBeeps);
    return false;
  }
  return true;
}

void ReportNotFound(console::Console& console, const std::string& name) {
  auto& screen = console.screen();
  screen.ClearScreen();
  console::Beep(console.machine(), 1);
  screen.WriteLine(name + " not found!");
  screen.WriteLine("Press any key to continue...");
  console.machine().ReadKey();
  screen.ClearScreen();
}

// The item and an "h", right-aligned in four characters, in high intensity.
void WriteItem(toolkit::Screen& screen, const HexItem& item) {
  std::string text(item.text());
  text += 'h';
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  const uint8_t attr = screen.TextAttr();
  screen.SetTextAttr(attr | kHighIntensity);
  screen.Write(text);
  screen.SetTextAttr(attr);
}

constexpr uint32_t kKeyCheckItems = 4096;

// Closes a DOS handle when it goes.
class OpenHexFile {
 public:
  explicit OpenHexFile(pc::Dos& dos) : dos_(dos) {}
  ~OpenHexFile() {
    if (open_) dos_.Close(handle_);
  }
  OpenHexFile(const OpenHexFile&) = delete;
  OpenHexFile& operator=(const OpenHexFile&) = delete;

  bool Open(const std::string& name) {
    open_ = dos_.Open(name, pc::OpenMode::kRead, handle_) == pc::DosError::kNone;
    return open_;
  }
  uint16_t handle() const { return handle_; }

 private:
  pc::Dos& dos_;
  uint16_t handle_ = 0;
  bool open_ = false;
};

}  // namespace

void CompareHexFiles(console::Console& console, const std::string& name) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  auto& dos = machine.dos;
  screen.FullWindow();
  screen.ClearScreen();

  std::string first_name = name;
  if (!AskName(console, "Enter name of file one to compare.  ie. C:\\ONE.HEX", "FIRST FILE",
               " First File:", first_name)) {
    return;
  }
  OpenHexFile first(dos);
  if (!first.Open(first_name)) {
    ReportNotFound(console, first_name);
    return;
  }

  std::string second_name;
  if (!AskName(console, "Enter name of file two to compare.  ie. C:\\TWO.HEX", "SECOND FILE",
               " Second File:", second_name)) {
    return;
  }
  screen.ClearScreen();
  screen.FastCenter("Comparing HEX ASCII file " + first_name + " to " + second_name, kTitleRow,
                    kTextAttr);
  screen.GotoXY(1, kListingRow);
  OpenHexFile second(dos);
  if (!second.Open(second_name)) {
    ReportNotFound(console, second_name);
    return;
  }

  DosByteSource first_source(dos, first.handle());
  DosByteSource second_source(dos, second.handle());
  HexItemReader first_reader(first_source);
  HexItemReader second_reader(second_source);
  uint32_t location = 0;
  uint32_t errors = 0;
  bool stopped_by_key = false;
  screen.FastCenter(" Press any key to stop compare ... ", kStopRow, kHeadingAttr);
  const std::string* reading = &first_name;  // the file whose read may fail next
  try {
    for (;;) {
      reading = &first_name;
      if (first_reader.AtEnd()) break;
      reading = &second_name;
      if (second_reader.AtEnd()) break;
      // The keyboard is looked at before the first item and then every kKeyCheckItems: a
      // look costs a call to the terminal, which would cost more than the compare itself.
      if (location % kKeyCheckItems == 0 && machine.KeyWaiting()) {
        stopped_by_key = true;
        break;
      }
      reading = &first_name;
      const std::optional<HexItem> one = first_reader.Next();
      reading = &second_name;
      const std::optional<HexItem> two = second_reader.Next();
      if (ItemValue(*one) != ItemValue(*two)) {
        console::Beep(machine, 1);
        screen.Write(first_name + " ");
        WriteItem(screen, *one);
        screen.Write("    " + second_name + " ");
        WriteItem(screen, *two);
        screen.WriteLine("  Error at location: " + std::to_string(location));
        ++errors;
      }
      ++location;
    }
  } catch (const HexFileError&) {
    // A file that fails part way ends the compare there; the totals say how far it got.
    console::Beep(machine, 1);
    screen.WriteLine(*reading + " could not be read: the compare ends here.");
  }

  screen.WriteLine();
  screen.WriteLine("Total bytes compared = " + std::to_string(location));
  screen.WriteLine("Total errors = " + std::to_string(errors) +
                   "     Press any key to continue...");
  if (stopped_by_key) machine.ReadKey();
  machine.ReadKey();
  screen.ClearScreen();
}

}  // namespace vz::tools
