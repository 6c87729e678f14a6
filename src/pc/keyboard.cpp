#include "pc/keyboard.h"

namespace vz::pc {

bool Keyboard::Push(uint16_t key) {
  if (Full()) return false;
  queue_.push_back(key);
  ++received_;
  return true;
}

uint16_t Keyboard::Pop() {
  const uint16_t key = queue_.front();
  queue_.pop_front();
  ++read_;
  return key;
}

}  // namespace vz::pc
