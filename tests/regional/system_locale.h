#pragma once
// Makes a system locale the process's own for a test program: the locale is
// compiled into the test's temporary folder and found through LOCPATH, so
// nothing is installed. Returns why it could not, or an empty text.

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/folders.h"

namespace regional {

inline std::string useSystemLocale(const std::string& name) {
  if (std::system("command -v localedef >/dev/null 2>&1") != 0) return "localedef is missing";
  const std::string dir = platform::joinPath(platform::tempFolder(), "locales");
  const std::string build = "mkdir -p '" + dir + "' && localedef -c -i " + name + " -f UTF-8 '" + dir + "/" + name +
                            ".UTF-8' >/dev/null 2>&1";
  const int rc = std::system(build.c_str());
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_ALL, (name + ".UTF-8").c_str()))
    return "localedef could not build " + name + ".UTF-8 (exit " + std::to_string(rc) + ")";
  return {};
}

}  // namespace regional
