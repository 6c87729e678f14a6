// The command processor as DOS starts it, and the program image a swap covers.
#include "pc/child_program.h"

namespace vz::pc {

ChildPrograms::ChildPrograms() : image_(kImageBytes) {
  // The image holds the program's code and data: a pattern that no two offsets share in
  // any short stretch, so a swap that loses or moves bytes is seen on the way back.
  uint32_t state = 0x2F6E2B1u;
  for (auto& byte : image_) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
}

std::string ChildPrograms::CommandOf(std::string_view parameters) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!parameters.empty() && blank(parameters.front())) parameters.remove_prefix(1);
  while (!parameters.empty() && blank(parameters.back())) parameters.remove_suffix(1);
  if (parameters.size() < 2 || parameters[0] != '/' || (parameters[1] != 'C' && parameters[1] != 'c')) {
    return {};
  }
  parameters.remove_prefix(2);
  while (!parameters.empty() && blank(parameters.front())) parameters.remove_prefix(1);
  // The program name: up to the first blank, after its drive and folders.
  std::string_view program = parameters.substr(0, parameters.find_first_of(" \t"));
  if (const size_t cut = program.find_last_of(":\\/"); cut != program.npos) {
    program.remove_prefix(cut + 1);
  }
  std::string upper(program);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "COMMAND.COM" || upper == "COMMAND") return {};
  return std::string(parameters);
}

int ChildPrograms::RunCommandProcessor(const std::filesystem::path& folder,
                                       std::string_view parameters) {
  if (!host_) return 2;
  return host_->RunCommandProcessor(folder, CommandOf(parameters));
}

}  // namespace vz::pc
