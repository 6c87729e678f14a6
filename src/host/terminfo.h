// A look in the terminfo database, apart from the terminal session because <term.h> defines
// macros (columns, lines, ...) that clash with ordinary names.
#pragma once

namespace vz::host {

// Whether terminfo knows $TERM. Asked before curses starts, whose failed start leaves memory
// behind.
bool TerminalTypeKnown(int fd);

}  // namespace vz::host
