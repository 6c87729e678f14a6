// CreateNewFile: a new empty file under a typed name, with the overwrite question and the
// chance to correct a bad name.
#include <string_view>

#include "console/console.h"
#include "pc/dos.h"
#include "pc/keys.h"

namespace vz::console {

namespace {

constexpr uint8_t kNameAttr = 0x0F;
constexpr uint8_t kQuestionAttr = 0x20;
constexpr std::string_view kExistsQuestion =
    " File already exists!   OverWrite? (Y/N)  <esc>=quit ";
constexpr std::string_view kPathError = " File Path or Name Error,  Press any key  <esc>=quit ";
constexpr std::string_view kCreationError = " File Creation Error,  Press any key   <esc>=quit ";

// The name on the last row and the message on the row above it.
void ShowProblem(Console& console, const std::string& name, std::string_view message) {
  auto& screen = console.screen();
  Beep(console.machine(), 1);
  screen.FastCenter(name, screen.Rows(), kNameAttr);
  screen.FastCenter(message, screen.Rows() - 1, kQuestionAttr);
}

void AskAgain(Console& console, std::string& name) {
  PromptLine(console, " New File:", name, static_cast<uint8_t>(console.screen().Rows()), 1, 50, 40);
}

}  // namespace

void CreateNewFile(Console& console, std::string& name, char& /*drive*/, std::string& current) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  auto& dos = machine.dos;
  for (;;) {
    screen.FullWindow();
    screen.ClearScreen();
    pc::DosSearch search;
    const pc::DosError found = dos.FindFirst(name, pc::dos_attr::kDirectory, search);
    if (found == pc::DosError::kNone) {
      ShowProblem(console, name, kExistsQuestion);
      uint16_t key = 0;
      char answer = 0;
      do {
        key = machine.ReadKey();
        const auto ch = pc::keys::Char(key);
        answer = static_cast<char>((ch >= 'a' && ch <= 'z') ? ch - 32 : ch);
      } while (key != pc::keys::kEsc && answer != 'Y' && answer != 'N');
      if (key == pc::keys::kEsc) return;
      if (answer == 'N') {
        AskAgain(console, name);
        continue;
      }
    } else if (found == pc::DosError::kPathNotFound) {
      ShowProblem(console, name, kPathError);
      if (machine.ReadKey() == pc::keys::kEsc) return;
      screen.Fill(screen.Rows() - 1, 1, 2 * screen.Cols(), ' ', screen.TextAttr());
      name.clear();
      AskAgain(console, name);
      continue;
    }

    // DOS refuses to create a name with a wildcard, which the search above may have
    // matched to some other file.
    uint16_t handle = 0;
    const pc::DosError created = dos.Create(name, handle);
    if (created == pc::DosError::kNone) {
      dos.Close(handle);
      current = name;
      return;
    }
    ShowProblem(console, name, kCreationError);
    if (machine.ReadKey() == pc::keys::kEsc) return;
    name.clear();
    AskAgain(console, name);
  }
}

}  // namespace vz::console
