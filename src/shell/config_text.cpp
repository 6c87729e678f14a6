// MOX_IME.CFG as text: parse rules, a bounded read, and a save written beside and renamed.
#include "shell/config_text.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <algorithm>
#include <vector>

#include "pc/dos_text.h"

namespace vz::shell {

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr char kCtrlZ = 0x1A;

bool IsBlank(char c) {
  return c == ' ';
}

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string DosErrorText(pc::DosError error) {
  return "DOS error " + std::to_string(pc::Code(error));
}

// The text as it can be shown on a terminal line: control codes and codes above 7Eh as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

// The name the new text is written to before it is renamed over MOX_IME.CFG.
std::string SaveFileName(char drive) {
  return std::string(1, drive) + ":\\MOX_IME.$$$";
}

}  // namespace

std::string ConfigFileName(char drive) {
  return std::string(1, drive) + ":\\MOX_IME.CFG";
}

std::optional<uint16_t> ParseAddress(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (!IsHexDigit(c)) return std::nullopt;
    const auto u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    value = value * 16 + static_cast<uint32_t>(u <= '9' ? u - '0' : u - 'A' + 10);
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::optional<int16_t> ParseIrq(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

std::optional<ConfigLines> SplitConfigText(std::string_view text) {
  // Ctrl-Z is where a DOS text ends, and it ends the first line as a line end would.
  bool ended = false;
  if (const auto end = text.find(kCtrlZ); end != std::string_view::npos) {
    text = text.substr(0, end);
    ended = true;
  }
  if (text.empty()) return std::nullopt;
  if (!ended && text.find_first_of("\r\n") == std::string_view::npos) {
    return std::nullopt;  // cut before the first line ended
  }
  std::string lines[2];
  for (auto& line : lines) {
    const auto end = text.find_first_of("\r\n");
    line = std::string(text.substr(0, std::min(end, kMaxLine)));
    if (end == std::string_view::npos) {
      text = {};
      continue;
    }
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return ConfigLines{lines[0], lines[1]};
}

ConfigRead ReadConfigFile(pc::Dos& dos, char drive, std::string& address_text,
                          std::string& irq_text) {
  const std::string name = ConfigFileName(drive);
  // A folder, a pipe or a device under the name is refused before it is opened: opening a
  // pipe would wait for a writer that never comes.
  std::filesystem::path host;
  if (dos.HostPath(name, host) != pc::DosError::kNone) return ConfigRead::kNoFile;
  std::error_code ec;
  const auto status = std::filesystem::status(host, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return ConfigRead::kNoFile;
  if (status.type() != std::filesystem::file_type::regular) return ConfigRead::kNotAFile;

  uint16_t handle = 0;
  if (dos.Open(name, pc::OpenMode::kRead, handle) != pc::DosError::kNone) {
    return ConfigRead::kNoFile;
  }
  std::vector<char> bytes(kConfigReadLimit);
  std::size_t got = 0;  // bytes is cut to this once the reading ends
  pc::DosError error = pc::DosError::kNone;
  while (got < bytes.size()) {
    std::size_t done = 0;
    error = dos.Read(handle, bytes.data() + got, bytes.size() - got, done);
    if (error != pc::DosError::kNone || done == 0) break;
    got += done;
  }
  dos.Close(handle);
  bytes.resize(got);
  if (error != pc::DosError::kNone) {
    throw std::runtime_error(name + ": cannot be read (" + DosErrorText(error) + ")");
  }
  // A file that goes on past the limit is not a cut one: its text ends where reading stopped.
  if (got == kConfigReadLimit) bytes.push_back('\n');
  const auto lines = SplitConfigText(std::string_view(bytes.data(), bytes.size()));
  if (!lines) return ConfigRead::kNoFile;
  address_text = lines->address_text;
  irq_text = lines->irq_text;
  return ConfigRead::kRead;
}

bool WriteConfigFile(pc::Dos& dos, char drive, std::string_view address_text,
                     std::string_view irq_text) {
  const std::string name = ConfigFileName(drive);
  const std::string beside = SaveFileName(drive);
  // A folder or a device under the name cannot be replaced by a file.
  std::filesystem::path host;
  if (dos.HostPath(name, host) != pc::DosError::kNone) return false;
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(host, ec);
  if (!ec && status.type() != std::filesystem::file_type::not_found &&
      status.type() != std::filesystem::file_type::regular) {
    return false;
  }

  pc::DosTextWriter writer(dos);
  if (writer.Create(beside) != pc::DosError::kNone) return false;
  writer.WriteLine(address_text);
  writer.WriteLine(irq_text);
  if (const pc::DosError error = writer.Close(); error != pc::DosError::kNone) {
    dos.Erase(beside);
    throw std::runtime_error(name + ": cannot be written (" + DosErrorText(error) + ")");
  }
  // DOS renames only onto a free name: the old file goes first. Should the run end between
  // the two steps, the next start finds no file and asks again; the old text is never cut.
  const pc::DosError erased = dos.Erase(name);
  if (erased != pc::DosError::kNone && erased != pc::DosError::kFileNotFound) {
    dos.Erase(beside);
    return false;
  }
  if (const pc::DosError error = dos.Rename(beside, name); error != pc::DosError::kNone) {
    // The new text stays in MOX_IME.$$$ for the user.
    throw std::runtime_error(name + ": cannot be written (" + DosErrorText(error) + ")");
  }
  return true;
}

std::string BadConfigNote(std::string_view what, std::string_view text, std::string_view where) {
  return std::string(where) + ": the MIDI card " + std::string(what) + " \"" + Printable(text) +
         "\" does not parse; the program stops";
}

}  // namespace vz::shell
