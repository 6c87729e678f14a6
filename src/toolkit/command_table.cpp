// Key-to-command tables with prefix keys and user commands.
#include "toolkit/command_table.h"

#include "pc/keys.h"

namespace vz::toolkit {

uint16_t CommandTable::SecondKeyIdentity(uint16_t key) {
  const uint8_t ch = pc::keys::Char(key);
  if (ch >= 1 && ch <= 26 && pc::keys::Scan(key) != 0 && key != pc::keys::kEnter &&
      key != pc::keys::kTab && key != pc::keys::kBackspace) {
    return static_cast<uint16_t>('A' + ch - 1);  // ^B as B
  }
  if (ch >= 'a' && ch <= 'z') return static_cast<uint16_t>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return ch;
  return key;
}

void CommandTable::Bind(uint16_t key, int command) {
  single_[key] = command;
}

void CommandTable::Bind(uint16_t prefix, uint16_t second, int command) {
  const auto id = std::make_pair(prefix, SecondKeyIdentity(second));
  if (pairs_.emplace(id, command).second) {
    ++prefixes_[prefix];
  } else {
    pairs_[id] = command;
  }
}

void CommandTable::Unbind(uint16_t key) {
  single_.erase(key);
}

int CommandTable::AddUserCommand(uint16_t key) {
  const auto found = single_.find(key);
  if (found != single_.end() && IsUserCommand(found->second)) return found->second;
  const int command = next_user_++;
  single_[key] = command;
  return command;
}

int CommandTable::Lookup(uint16_t key) const {
  const auto found = single_.find(key);
  return found == single_.end() ? kNone : found->second;
}

bool CommandTable::IsPrefix(uint16_t key) const {
  return prefixes_.count(key) != 0;
}

int CommandTable::Lookup(uint16_t prefix, uint16_t second) const {
  const auto found = pairs_.find({prefix, SecondKeyIdentity(second)});
  return found == pairs_.end() ? kNone : found->second;
}

CommandTable::Result CommandTable::Read(Input& input) const {
  const bool mouse = mouse_enabled && input.mouse().events;
  const auto next = [&] { return mouse ? input.ReadKeyOrButton() : input.ReadKey(); };
  Result result;
  result.key = next();
  // A single binding wins over a prefix of the same key.
  if (const int command = Lookup(result.key); command != kNone || !IsPrefix(result.key)) {
    result.command = command;
    return result;
  }
  result.prefix = result.key;
  if (indicator_) indicator_(indicator_context_, true, result.prefix);
  result.key = next();
  if (indicator_) indicator_(indicator_context_, false, result.prefix);
  result.command = Lookup(result.prefix, result.key);
  return result;
}

}  // namespace vz::toolkit
