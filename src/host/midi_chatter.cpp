// Silent error handlers for alsa-lib and libjack.
#include "host/midi_chatter.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vz::host {
namespace {

std::mutex& MessageMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& LastMessage() {
  static std::string message;
  return message;
}

void Keep(const char* text) {
  std::string line = text ? text : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  if (line.empty()) return;
  std::lock_guard<std::mutex> lock(MessageMutex());
  LastMessage() = line;
}

void AlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int err,
               const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::string line = text;
  if (err != 0) line += std::string(": ") + snd_strerror(err);
  Keep(line.c_str());
}

void JackError(const char* text) {
  Keep(text);
}
void JackInfo(const char*) {}

}  // namespace

void QuietMidiLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    snd_lib_error_set_handler(&AlsaError);
    jack_set_error_function(&JackError);
    jack_set_info_function(&JackInfo);
  });
}

std::string TakeMidiLibraryMessage() {
  std::lock_guard<std::mutex> lock(MessageMutex());
  std::string message;
  message.swap(LastMessage());
  return message;
}

}  // namespace vz::host
