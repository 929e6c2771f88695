#pragma once
// The names in a folder that `keep` accepts ("." and ".." never), in the
// order the folder lists them; none when it cannot be read.

#include <dirent.h>

#include <string>
#include <vector>

namespace testkit {

template <class Keep>
std::vector<std::string> namesIn(const std::string& folder, Keep keep) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && keep(name)) names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

}  // namespace testkit
