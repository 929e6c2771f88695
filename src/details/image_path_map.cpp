#include "details/image_path_map.h"

#include <sys/stat.h>

#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/vb.h"

namespace details {

namespace {

std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool isFile(const std::string& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool showable(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = vb::LCase(path.substr(dot + 1));
  for (const char* e : {"jpg", "jpeg", "png", "gif", "bmp", "webp"})
    if (ext == e) return true;
  return false;
}

}  // namespace

ImagePathMap ImagePathMap::fromIni(const std::string& iniFile) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 1;; ++i) {
    std::string o = platform::LeerIni(iniFile, "Escaneos", "Origen" + std::to_string(i), "");
    if (vb::Trim(o).empty()) break;
    pairs.emplace_back(o, platform::LeerIni(iniFile, "Escaneos", "Destino" + std::to_string(i), ""));
  }
  return ImagePathMap(std::move(pairs));
}

std::string ImagePathMap::map(const std::string& stored) const {
  const std::string path = slashes(vb::Trim(stored));
  if (path.empty()) return {};
  size_t best = 0;
  const std::pair<std::string, std::string>* hit = nullptr;
  for (const auto& p : pairs_) {
    std::string o = slashes(vb::Trim(p.first));
    while (o.size() > 1 && o.back() == '/') o.pop_back();
    if (o.empty() || !vb::StartsWithCI(path, o)) continue;
    // Only at a separator: "C:/scan" must not take "C:/scanner/x.png".
    if (path.size() > o.size() && path[o.size()] != '/' && o.back() != '/') continue;
    if (o.size() > best) {
      best = o.size();
      hit = &p;
    }
  }
  if (!hit) return {};
  std::string rest = path.substr(best);
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  std::string dest = slashes(vb::Trim(hit->second));
  if (dest.empty() || dest.front() != '/') dest = platform::dataFolder() + dest;  // relative: the data folder
  return platform::joinPath(platform::normalizeFolder(dest), rest);
}

std::optional<std::string> ImagePathMap::resolve(const std::string& stored) const {
  std::string mapped = map(stored);
  if (mapped.empty() || !showable(mapped)) return std::nullopt;
  if (isFile(mapped)) return mapped;
  // Each name of the path matched ignoring case, from the root.
  auto found = platform::findFile("/", mapped);
  if (!found || !isFile(*found)) return std::nullopt;
  return found;
}

}  // namespace details
