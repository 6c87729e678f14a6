// The kit's one modal input loop: every component that reads keys (menus, lists, editors, the
// browser, directory lists) gives its key-to-command table and a step that applies one
// command; the loop reads keys and mouse presses, looks them up (two-key prefixes with the
// table's prefix indicator, added bindings and user commands included), hands each command to
// the component and returns the read that ended the run.
#pragma once

#include <functional>

#include "toolkit/command_table.h"
#include "toolkit/input.h"

namespace vz::toolkit {

// What a component's step asks of the loop after one command.
enum class LoopStep { kContinue, kStop };

// A component on the loop. Apply gets every read, also reads whose keys mean nothing in the
// table (command kNone, the key in read.key: typed characters, or a key to beep at).
class ModalComponent {
 public:
  virtual ~ModalComponent() = default;
  // Called before each read, when the loop is about to wait: bring the screen up to date
  // (cursor, status line). Optional.
  virtual void BeforeRead() {}
  virtual LoopStep Apply(const CommandTable::Result& read) = 0;
};

struct ModalLoopOptions {
  // A user command (CommandTable::AddUserCommand) ends the run without reaching Apply; the
  // caller finds it in the returned read. Off: user commands go to Apply like the others.
  bool stop_on_user_command = true;
};

class ModalLoop {
 public:
  using Step = std::function<LoopStep(const CommandTable::Result&)>;
  using Refresh = std::function<void()>;

  ModalLoop(Input& input, const CommandTable& table, ModalLoopOptions options = {})
      : input_(input), table_(table), options_(options) {}

  // Runs until the component's step says kStop (or a user command comes, see the options).
  // Returns the read that ended the run; last() keeps it afterwards.
  CommandTable::Result Run(ModalComponent& component);
  CommandTable::Result Run(const Step& apply, const Refresh& before_read = {});

  const CommandTable::Result& last() const { return last_; }
  // True when the run was ended by a user command of the table.
  bool EndedByUserCommand() const { return table_.IsUserCommand(last_.command); }

 private:
  Input& input_;
  const CommandTable& table_;
  ModalLoopOptions options_;
  CommandTable::Result last_;
};

}  // namespace vz::toolkit
