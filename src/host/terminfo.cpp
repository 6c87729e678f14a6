// The terminfo look-up.
#include "host/terminfo.h"

#include <curses.h>
#include <term.h>

namespace vz::host {

bool TerminalTypeKnown(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return false;
  del_curterm(set_curterm(nullptr));  // curses loads its own when it starts
  return true;
}

}  // namespace vz::host
