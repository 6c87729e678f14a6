// mox_ime: wires the real machine (terminal, clock, sound, MIDI) into the emulated PC and runs the program.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("mox_ime (VuzOror II) %s\n", VZ_VERSION);
      return 0;
    }
  }
  return 0;
}
