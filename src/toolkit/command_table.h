// Key-to-command tables: each component maps keystrokes, or a prefix key such as ^K or ^Q
// followed by a second key, to its commands. Bindings are data, so the program adds keys and
// user commands and tests can feed keys or commands.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "toolkit/input.h"

namespace vz::toolkit {

class CommandTable {
 public:
  // Command numbers are the component's own (an enum class converted to int). 0 means none.
  static constexpr int kNone = 0;
  // User commands get numbers from here on, in the order they are added.
  static constexpr int kFirstUserCommand = 1000;

  // One-key binding; replaces an earlier binding of the same key.
  void Bind(uint16_t key, int command);
  template <class E>
  void Bind(uint16_t key, E command) {
    Bind(key, static_cast<int>(command));
  }
  // Two-key binding: prefix then second. A letter as the second key matches in either case
  // and as its Ctrl form (^K B, ^K b and ^K ^B are one command).
  void Bind(uint16_t prefix, uint16_t second, int command);
  template <class E>
  void Bind(uint16_t prefix, uint16_t second, E command) {
    Bind(prefix, second, static_cast<int>(command));
  }
  void Unbind(uint16_t key);
  // Adds a user command for the key and returns its number (kFirstUserCommand, +1, ...). A key
  // already a user command keeps its number.
  int AddUserCommand(uint16_t key);
  bool IsUserCommand(int command) const { return command >= kFirstUserCommand; }

  // Lookup of one key: the command, or kNone. A prefix key maps to kNone but IsPrefix says so.
  int Lookup(uint16_t key) const;
  bool IsPrefix(uint16_t key) const;
  int Lookup(uint16_t prefix, uint16_t second) const;

  // Mouse input for this component (presses read as EF00h/EE00h/ED00h codes that may be bound).
  bool mouse_enabled = false;

  // What one read produced: the command (kNone when the keys mean nothing here), the key that
  // ended it and, for a two-key command, the prefix.
  struct Result {
    int command = kNone;
    uint16_t key = 0;
    uint16_t prefix = 0;
  };
  // Called with true when a prefix key has been read and the second key is awaited, and with
  // false once it has come; lets a component show "^K" while it waits.
  using PrefixIndicator = void (*)(void* context, bool pending, uint16_t prefix);
  void SetPrefixIndicator(PrefixIndicator indicator, void* context) {
    indicator_ = indicator;
    indicator_context_ = context;
  }
  // Reads keys (and presses when mouse_enabled and the kit's mouse events are on) until a
  // binding is complete or a key has no binding.
  Result Read(Input& input) const;

 private:
  static uint16_t SecondKeyIdentity(uint16_t key);
  std::map<uint16_t, int> single_;
  std::map<std::pair<uint16_t, uint16_t>, int> pairs_;
  std::map<uint16_t, int> prefixes_;  // prefix key -> number of pairs under it
  int next_user_ = kFirstUserCommand;
  PrefixIndicator indicator_ = nullptr;
  void* indicator_context_ = nullptr;
};

}  // namespace vz::toolkit
