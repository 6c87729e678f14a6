// The file operations of the OS Options menu: delete, rename and copy a file, each asking
// for its names on a screen of its own and reporting the outcome with a centred message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace vz::files {

// Asks for the file to delete (proposing name), makes sure it opens for reading and writing,
// and erases it after a Y. name itself is never changed.
void DeleteFileTool(console::Console& console, std::string name);

// Asks for the old name (proposing name) and the new one, which may lie in another folder
// of the same drive, and renames. name itself is never changed.
void RenameFileTool(console::Console& console, std::string name);

// Asks for the source (proposing name) and the destination, asks before overwriting a file,
// copies and shows the outcome until a key or click (left waiting). drive is not used.
void CopyFileTool(console::Console& console, char& drive, std::string name);

// The outcome of a copy: 0 copied; 1 the source does not open; 2 the destination cannot be
// made; 3 a read failed; 4 a write failed or fell short (disk full); 5 the source's date and
// time cannot be read; 6 the destination's cannot be set; 7 the destination cannot be closed
// or put in place.
enum class CopyResult : uint16_t {
  kCopied = 0,
  kSourceOpen = 1,
  kDestinationCreate = 2,
  kRead = 3,
  kWrite = 4,
  kSourceTime = 5,
  kDestinationTime = 6,
  kClose = 7,
};

// Copies source to destination through the DOS services, keeping the date and time. The
// copy is written beside the destination under a passing name and put in its place only when
// complete, so a failed copy leaves no partial destination and an existing destination as it
// was. buffer_size bytes are read at a time.
CopyResult CopyFile(pc::Dos& dos, std::string_view source, std::string_view destination,
                    std::size_t buffer_size);

// Whether two names denote one file, by the host's file identity. code: 0 when the answer
// holds (a missing destination is another file), 1 when the source cannot be looked at, 2
// when the destination cannot (other than by being missing).
bool SameFile(pc::Dos& dos, std::string_view source, std::string_view destination, int& code);

}  // namespace vz::files
