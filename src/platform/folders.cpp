#include "platform/folders.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "platform/text.h"
#include "platform/vb.h"

namespace platform {

namespace {

std::string gAppFolder, gDataFolder, gTempFolder, gExeName;

std::string selfExe() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  std::string cur;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    cur = path.substr(0, slash);
    if (!cur.empty()) {
      if (mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    i = slash + 1;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string stripTrailing(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string normalizeFolder(const std::string& folder) {
  if (folder.empty()) return folder;
  std::string s = folder;
  for (char& c : s)
    if (c == '\\') c = '/';
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s + "/";
}

std::string joinPath(const std::string& folder, const std::string& name) {
  std::string n = name;
  for (char& c : n)
    if (c == '\\') c = '/';
  if (folder.empty()) return n;
  size_t lead = n.find_first_not_of('/');
  n = lead == std::string::npos ? std::string() : n.substr(lead);
  return normalizeFolder(folder) + n;
}

std::string appFolder() {
  if (!gAppFolder.empty()) return gAppFolder;
  std::string exe = selfExe();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "./";
  return normalizeFolder(exe.substr(0, slash + 1));
}

std::string dataFolder() {
  std::string f = gDataFolder;
  if (f.empty()) f = envOr("DSH60_DATA");
  if (f.empty()) {
    std::string xdg = envOr("XDG_DATA_HOME");
    if (!xdg.empty()) f = joinPath(xdg, "dsh60");
  }
  if (f.empty()) {
    std::string home = envOr("HOME");
    if (home.empty()) home = "/tmp";
    f = joinPath(home, ".local/share/dsh60");
  }
  makeFolders(stripTrailing(normalizeFolder(f)), 0755);
  return normalizeFolder(f);
}

namespace {

constexpr const char* kPagesPrefix = "pages-";

// Removes the page folders of our processes that no longer run (plain files
// only; a folder holding anything else is left alone). A folder named for
// our own pid is a dead run's too (pids come round again, in a container
// often the same one each run): called before this run writes a page there.
void removeStalePageFolders(const std::string& base) {
  DIR* d = opendir(base.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind(kPagesPrefix, 0) != 0) continue;
    std::string digits = name.substr(std::char_traits<char>::length(kPagesPrefix));
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = pid_t(std::stol(digits));
    if (pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH)) continue;
    stale.push_back(base + name);
  }
  closedir(d);
  for (const std::string& f : stale) {
    struct stat st;
    if (lstat(f.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    if (DIR* p = opendir(f.c_str())) {
      while (dirent* e = readdir(p)) {
        std::string file = f + "/" + e->d_name;
        if (lstat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(file.c_str());
      }
      closedir(p);
    }
    rmdir(f.c_str());
  }
}

}  // namespace

std::string pageFolder() {
  // One folder per process inside the private folder: two windows of two
  // running copies never write each other's pages.
  const std::string base = tempFolder();
  // Once per base: a later call may find this run's own pages there.
  static std::set<std::string> cleaned;
  if (cleaned.insert(base).second) removeStalePageFolders(base);
  const std::string mine = base + kPagesPrefix + std::to_string(getpid());
  if (mkdir(mine.c_str(), 0700) != 0 && errno != EEXIST) return base;
  struct stat st;
  if (lstat(mine.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return base;
  return normalizeFolder(mine);
}

std::string tempFolder() {
  if (!gTempFolder.empty()) {
    makeFolders(stripTrailing(gTempFolder), 0700);
    return gTempFolder;
  }
  std::string base;
  for (const char* v : {"TEMP", "TMP", "TMPDIR"}) {
    base = envOr(v);
    if (!base.empty()) break;
  }
  if (base.empty()) base = "/tmp";
  makeFolders(stripTrailing(normalizeFolder(base)), 0755);
  // When no private folder can be made under the base, pages go to one in
  // the data folder (per user) rather than into a folder others can read.
  auto fallback = [] {
    const std::string f = joinPath(dataFolder(), "tmp");
    mkdir(f.c_str(), 0700);
    chmod(f.c_str(), 0700);
    return normalizeFolder(f);
  };
  const std::string mine = joinPath(base, "dsh60-" + std::to_string(geteuid()));
  if (mkdir(mine.c_str(), 0700) != 0 && errno != EEXIST) return fallback();
  // Someone else's folder or a link must never receive our pages.
  struct stat st;
  if (lstat(mine.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
    if ((st.st_mode & 0777) != 0700) chmod(mine.c_str(), 0700);
    return normalizeFolder(mine);
  }
  // Someone holds our usual name: an earlier run's replacement folder is
  // taken again rather than a new one made on every run.
  if (DIR* d = opendir(stripTrailing(normalizeFolder(base)).c_str())) {
    const std::string prefix = "dsh60-" + std::to_string(geteuid()) + "-";
    std::string found;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
      std::string f = joinPath(base, name);
      if (lstat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
          (st.st_mode & 0777) == 0700) {
        found = f;
        break;
      }
    }
    closedir(d);
    if (!found.empty()) {
      gTempFolder = normalizeFolder(found);
      return gTempFolder;
    }
  }
  std::string tmpl = mine + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) {
    gTempFolder = normalizeFolder(buf.data());
    return gTempFolder;
  }
  return fallback();
}

void setAppFolder(const std::string& f) { gAppFolder = f.empty() ? f : normalizeFolder(f); }
void setDataFolder(const std::string& f) { gDataFolder = f.empty() ? f : normalizeFolder(f); }
void setTempFolder(const std::string& f) { gTempFolder = f.empty() ? f : normalizeFolder(f); }

std::optional<std::string> findFile(const std::string& folder, const std::string& name) {
  std::string rel = joinPath("", name);
  std::string cur = folder.empty() ? std::string("./") : normalizeFolder(folder);
  size_t i = rel.find_first_not_of('/');
  if (i == std::string::npos) return std::nullopt;
  // Resolve each component of the name on its own, ignoring case.
  while (i < rel.size()) {
    size_t slash = rel.find('/', i);
    std::string part = rel.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    bool last = slash == std::string::npos || rel.find_first_not_of('/', slash) == std::string::npos;
    std::string found;
    struct stat st;
    if (stat((cur + part).c_str(), &st) == 0) {
      found = part;
    } else if (DIR* d = opendir(cur.c_str())) {
      while (dirent* e = readdir(d)) {
        if (vb::EqualsCI(e->d_name, part) || vb::UCase(e->d_name) == vb::UCase(part)) {
          found = e->d_name;
          break;
        }
      }
      closedir(d);
    }
    if (found.empty()) return std::nullopt;
    if (last) return cur + found;
    cur += found + "/";
    i = rel.find_first_not_of('/', slash);
  }
  return std::nullopt;
}

bool folderWritable(const std::string& folder) {
  std::string tmpl = joinPath(folder, ".dsh60-probe-XXXXXX");
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return false;
  close(fd);
  unlink(buf.data());
  return true;
}

std::optional<std::string> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool appendLineCp1252(const std::string& path, const std::string& utf8Line) {
  try {
    std::string bytes = toCp1252(utf8Line) + "\r\n";
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += size_t(n);
    }
    if (close(fd) != 0) ok = false;
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

std::string exeName() {
  if (!gExeName.empty()) return gExeName;
  // The running file does not change: read once (every statement asks).
  static const std::string name = [] {
    std::string exe = selfExe();
    size_t slash = exe.rfind('/');
    std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    return base.empty() ? std::string("dsh60") : base;
  }();
  return name;
}

void setExeName(const std::string& n) { gExeName = n; }

}  // namespace platform
