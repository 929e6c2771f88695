#include "details/image_path_map.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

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

// The path with every link, "." and ".." resolved; nullopt when it does not exist.
std::optional<std::string> realPath(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool inside(const std::string& file, std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0;
}

// The leading bytes of the image types the page shows.
bool imageSignature(const unsigned char* b, size_t n) {
  auto starts = [&](const char* sig, size_t len, size_t at = 0) {
    return n >= at + len && std::memcmp(b + at, sig, len) == 0;
  };
  return starts("\x89PNG\r\n\x1a\n", 8) || starts("\xff\xd8\xff", 3) || starts("GIF87a", 6) ||
         starts("GIF89a", 6) || starts("BM", 2) || (starts("RIFF", 4) && starts("WEBP", 4, 8));
}

// A regular file of at most ImagePathMap::kMaxBytes that starts as an image.
// Opened without blocking, so a pipe named like an image never stalls the page.
bool imageFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= ImagePathMap::kMaxBytes;
  if (ok) {
    unsigned char head[12];
    ssize_t n = ::read(fd, head, sizeof head);
    ok = n > 0 && imageSignature(head, size_t(n));
  }
  ::close(fd);
  return ok;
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

std::string ImagePathMap::map(const std::string& stored) const { return target(stored).second; }

std::pair<std::string, std::string> ImagePathMap::target(const std::string& stored) const {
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
  dest = platform::normalizeFolder(dest);
  return {dest, platform::joinPath(dest, rest)};
}

std::optional<std::string> ImagePathMap::resolve(const std::string& stored) const {
  auto [dest, mapped] = target(stored);
  if (mapped.empty() || !showable(mapped)) return std::nullopt;
  std::optional<std::string> found = mapped;
  // Else each name of the path matched ignoring case, from the root.
  if (!isFile(mapped)) found = platform::findFile("/", mapped);
  if (!found) return std::nullopt;
  // The file the page points at is the resolved one, and it must lie in the
  // destination: neither ".." nor a link leads the page out of it.
  auto real = realPath(*found);
  auto folder = realPath(dest);
  if (!folder) {
    // The destination, too, may be written in another letter case.
    if (auto d = platform::findFile("/", dest)) folder = realPath(*d);
  }
  if (!real || !folder || !inside(*real, *folder) || !imageFile(*real)) return std::nullopt;
  return real;
}

}  // namespace details
