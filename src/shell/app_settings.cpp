// The start values of AppSettings.
#include "shell/app_settings.h"

#include <cctype>

namespace vz::shell {

std::string NewFileNameFor(char drive) {
  return std::string(1, drive) + ":\\MOXNEW.HEX";
}

std::string NewDirNameFor(char drive) {
  return std::string(1, drive) + ":\\MOXNEWDIR";
}

AppSettings AppSettings::StartValues(char logged_drive) {
  AppSettings s;
  s.LoggedDrive = static_cast<char>(std::toupper(static_cast<unsigned char>(logged_drive)));
  s.CurrentFile = std::string(1, s.LoggedDrive) + ":\\";
  s.NewFileName = NewFileNameFor(s.LoggedDrive);
  s.NewDirName = NewDirNameFor(s.LoggedDrive);
  return s;
}

}  // namespace vz::shell
