#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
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
// The file in a page folder whose lock its run holds for its whole life.
constexpr const char* kPageLock = "dsh60.lock";

// "pages-" then a pid, and "-" and a number when that name was taken.
bool isPageFolderName(const std::string& name) {
  if (name.rfind(kPagesPrefix, 0) != 0) return false;
  const std::string rest = name.substr(std::char_traits<char>::length(kPagesPrefix));
  const size_t dash = rest.find('-');
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  return digits(rest.substr(0, dash)) && (dash == std::string::npos || digits(rest.substr(dash + 1)));
}

// A folder of ours at `name` under `at`, never through a link; -1 otherwise.
int openOwnFolder(int at, const std::string& name) {
  const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// The folder's lock file, a plain file of ours; -1 when there is none.
int openLockFile(int folder, bool create) {
  const int fd = openat(folder, kPageLock, O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// The lock was taken on the file the folder still names, not on one that
// a clean-up unlinked meanwhile.
bool lockStillNamed(int folder, int lock) {
  struct stat named, held;
  return fstatat(folder, kPageLock, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(lock, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Unlinks the folder's entries that are no folders (links are unlinked, not
// followed), but its lock file.
void removePlainFiles(int folder) {
  const int listing = dup(folder);
  DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!d) {
    if (listing >= 0) close(listing);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    struct stat st;
    if (name != "." && name != ".." && name != kPageLock &&
        fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      names.push_back(name);
  }
  closedir(d);
  for (const std::string& name : names) unlinkat(folder, name.c_str(), 0);
}

// Removes the page folders whose lock can be taken: their runs have ended,
// whatever their pid (a run in another pid namespace may share this folder
// and our pid). A folder without a lock file, someone else's or a link is
// left alone. From one holding folders (no run makes any) the ended run's
// files and lock go; the folder stays, with the folders in it untouched.
void removeStalePageFolders(const std::string& base) {
  const int at = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return;
  std::vector<std::string> names;
  if (const int listing = dup(at); listing >= 0) {
    if (DIR* d = fdopendir(listing)) {
      while (dirent* e = readdir(d))
        if (isPageFolderName(e->d_name)) names.push_back(e->d_name);
      closedir(d);
    } else {
      close(listing);
    }
  }
  for (const std::string& name : names) {
    const int folder = openOwnFolder(at, name);
    if (folder < 0) continue;
    const int lock = openLockFile(folder, false);
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0 && lockStillNamed(folder, lock)) {
      removePlainFiles(folder);
      unlinkat(folder, kPageLock, 0);
      unlinkat(at, name.c_str(), AT_REMOVEDIR);  // fails, as it should, if a new run took the name meanwhile
    }
    if (lock >= 0) close(lock);
    close(folder);
  }
  close(at);
}

// A page folder this run holds: its path and the open lock file.
struct HeldFolder {
  std::string path;
  int lock = -1;
};

// Makes or takes a page folder under `base` and locks it: "pages-<pid>",
// else, when a live run holds that name, "pages-<pid>-<n>".
std::optional<HeldFolder> takePageFolder(const std::string& base) {
  const int at = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return std::nullopt;
  std::optional<HeldFolder> taken;
  for (int n = 0; n < 100 && !taken; ++n) {
    const std::string name = kPagesPrefix + std::to_string(getpid()) + (n ? "-" + std::to_string(n) : "");
    // A clean-up may unlink the lock between our open and our lock: tried again.
    for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
      if (mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) break;
      const int folder = openOwnFolder(at, name);
      if (folder < 0) break;
      const int lock = openLockFile(folder, true);
      if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {  // a live run's
        if (lock >= 0) close(lock);
        close(folder);
        break;
      }
      if (lockStillNamed(folder, lock)) {
        removePlainFiles(folder);  // a run that ended under this name left them
        taken = HeldFolder{normalizeFolder(base + name), lock};
      } else {
        close(lock);
      }
      close(folder);
    }
  }
  close(at);
  return taken;
}

bool stillHeld(const HeldFolder& h) {
  struct stat named, held;
  return lstat((h.path + kPageLock).c_str(), &named) == 0 && fstat(h.lock, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

}  // namespace

std::string pageFolder() {
  // One folder per run inside the private folder: two windows of two
  // running copies never write each other's pages. The lock is kept open
  // (and so held) until the run ends.
  const std::string base = tempFolder();
  static std::map<std::string, HeldFolder> held;
  if (auto it = held.find(base); it != held.end()) {
    if (stillHeld(it->second)) return it->second.path;
    close(it->second.lock);  // removed by hand: taken again below
    held.erase(it);
  }
  // Once per base: a later call may find this run's own pages there.
  static std::set<std::string> cleaned;
  if (cleaned.insert(base).second) removeStalePageFolders(base);
  const std::optional<HeldFolder> mine = takePageFolder(base);
  if (!mine) return base;
  held[base] = *mine;
  return mine->path;
}

namespace {

// A private folder (0700) of ours named `name` in `base`, never a link or
// someone else's folder: when someone holds that name, an earlier run's
// replacement "<name>-XXXXXX" of ours, else a new one (`replaced` tells
// it). Empty when none can be made.
std::string ownPrivateFolder(const std::string& base, const std::string& name, bool& replaced) {
  replaced = false;
  const std::string mine = joinPath(base, name);
  if (mkdir(mine.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (lstat(mine.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
    if ((st.st_mode & 0777) != 0700) chmod(mine.c_str(), 0700);
    return normalizeFolder(mine);
  }
  // Taken again rather than a new one made on every run.
  replaced = true;
  if (DIR* d = opendir(stripTrailing(normalizeFolder(base)).c_str())) {
    const std::string prefix = name + "-";
    std::string found;
    while (dirent* e = readdir(d)) {
      std::string entry = e->d_name;
      if (entry.size() != prefix.size() + 6 || entry.rfind(prefix, 0) != 0) continue;
      std::string f = joinPath(base, entry);
      if (lstat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
          (st.st_mode & 0777) == 0700) {
        found = f;
        break;
      }
    }
    closedir(d);
    if (!found.empty()) return normalizeFolder(found);
  }
  std::string tmpl = mine + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) return normalizeFolder(buf.data());
  return {};
}

}  // namespace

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
  // Someone else's folder or a link must never receive our pages. When no
  // private folder can be made under the base, pages go to one of ours in
  // the data folder, which other users may share, rather than into a
  // folder others can read.
  bool replaced = false;
  std::string mine = ownPrivateFolder(base, "dsh60-" + std::to_string(geteuid()), replaced);
  if (mine.empty()) mine = ownPrivateFolder(dataFolder(), "tmp", replaced);
  if (mine.empty()) return normalizeFolder(joinPath(dataFolder(), "tmp"));
  if (replaced) gTempFolder = mine;
  return mine;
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

WriteOutcome appendLineCp1252(const std::string& path, const std::string& utf8Line) {
  try {
    return appendRecord(path, toCp1252(utf8Line) + "\r\n");
  } catch (const std::exception&) {
    return {ENOMEM, false};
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
