// Answering a question the program asks once it has emptied the keyboard: a key sent while a
// slow build is still between drawing the question and emptying the keyboard is taken by the
// emptying, so the key is sent again for as long as the question stands.
#pragma once

#include <string>

#include "support/pty_runner.h"

namespace vz::test {

// Sends key while question shows, until `then` shows; whether it did within deadline_ms.
inline bool AnswerQuestion(PtyRunner& run, const std::string& question, const std::string& key,
                           const std::string& then, int deadline_ms) {
  auto shows = [&](const std::string& text) {
    return run.screen().Screen().find(text) != std::string::npos;
  };
  for (int waited = 0; waited < deadline_ms; waited += 1'000) {
    if (shows(then)) return true;
    if (shows(question)) run.Send(key);
    if (run.WaitFor([&] { return shows(then); }, 1'000)) return true;
  }
  return shows(then);
}

}  // namespace vz::test
