// The text editor's test fixture: an editor over rows 3 to 24 on the headless machine, with
// routines that answer from queues and keep what was asked and shown.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "support/headless.h"
#include "toolkit/text_editor.h"

namespace vz::toolkit::editor_test {

namespace keys = pc::keys;

inline constexpr const ColorSet& kColors = console::StandardColors;

inline uint16_t C(char c) {
  return keys::Ctrl(c);
}
inline uint16_t K(char c) {
  return keys::ForChar(c);
}

// Each test makes its own Fixture, so no state crosses cases. The editor's window is columns 1 to
// 79 of rows 3 to 24, and 65521 is the capacity passed to it, which StatusFields checks back to
// within two bytes.
struct Fixture {
  test::Headless h;
  Kit kit{h.machine};
  TextEditor editor{kit, Rect{1, 3, 79, 24}, kColors, 65521};
  std::deque<std::string> texts;
  std::deque<YesNo> answers;
  std::deque<std::string> names;
  std::vector<std::string> messages;
  std::vector<std::string> prompts;

  Fixture() {
    auto& r = editor.routines();
    r.message = [this](std::string_view m) { messages.emplace_back(m); };
    // Every routine records its prompt first, then takes the next queued answer. An empty queue
    // refuses with false, and the yes/no routine answers kQuit, so a test that queues too few
    // answers sees the question declined instead of waiting.
    r.text = [this](std::string_view p, int, bool, bool, std::string& t) {
      prompts.emplace_back(p);
      if (texts.empty()) return false;
      t = texts.front();
      texts.pop_front();
      return true;
    };
    r.yes_no = [this](std::string_view p, bool, bool) {
      prompts.emplace_back(p);
      if (answers.empty()) return YesNo::kQuit;
      const YesNo a = answers.front();
      answers.pop_front();
      return a;
    };
    r.file_name = [this](std::string_view p, std::string_view, int, bool, bool, std::string& n) {
      prompts.emplace_back(p);
      if (names.empty()) return false;
      n = names.front();
      names.pop_front();
      return true;
    };
  }
  void Keys(const std::vector<uint16_t>& list) {
    for (const uint16_t k : list) h.Key(k);
  }
  // Esc goes in behind any keys the test has already queued, so Run works through those first and
  // then returns on Esc. Draw paints the window before the loop starts.
  EditorCommand RunUntilEsc() {
    h.Key(keys::kEsc);
    editor.Draw();
    return editor.Run();
  }
};

}  // namespace vz::toolkit::editor_test
