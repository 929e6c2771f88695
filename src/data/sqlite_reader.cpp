#include "data/sqlite_reader.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace data::reader {

namespace {

bool besideFile(const std::string& path, const char* suffix) {
  struct stat st {};
  return ::stat((path + suffix).c_str(), &st) == 0;
}

// The file's header says it is in the write-ahead log.
bool inWriteAheadLog(const std::string& path) {
  unsigned char header[20] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const size_t n = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  return n == sizeof header && header[18] == 2 && header[19] == 2;
}

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A write stamps the file with the kernel's coarse clock, in the file
// system's steps: one after `t` stamps a later time once that clock has
// passed `t`'s step. A time with no fraction of a second may come from a
// file system that keeps whole seconds (or two, as FAT does).
bool settledSince(const timespec& t) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  if (t.tv_nsec != 0) return before(t, now);
  return now.tv_sec >= t.tv_sec + 2;
}

std::function<void()>& seamSlot() {
  static std::function<void()> seam;
  return seam;
}

// Where SQLite's readers of a file in the rollback journal claim it, and
// its writers take it whole: the shared bytes past its pending and reserved
// bytes.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;

// How the file is read, as what lies beside it says.
Way look(const std::string& path) {
  if (!inWriteAheadLog(path)) return Way::AsUsual;
  const bool wal = besideFile(path, "-wal"), shm = besideFile(path, "-shm");
  if (wal && shm) return Way::ThroughTheOwnersLog;
  if (besideFile(path, "-journal")) return Way::HalfWritten;
  return wal || shm ? Way::LogNotWhole : Way::AsItLies;
}

// What the file is now.
Mark markOf(const std::string& path) {
  Mark m;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return m;
  m.dev = st.st_dev;
  m.ino = st.st_ino;
  m.size = st.st_size;
  m.mtime = st.st_mtim;
  m.ctime = st.st_ctim;
  m.alone = !besideFile(path, "-wal") && !besideFile(path, "-shm") && !besideFile(path, "-journal");
  m.settled = settledSince(m.mtime) && settledSince(m.ctime);
  return m;
}

}  // namespace

bool reads(Way way) { return way != Way::LogNotWhole && way != Way::HalfWritten; }

// SQLite reads a relative path after "file:" as it reads a plain one.
std::string uriFor(const std::string& path, Way way) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%') uri += "%25";
    else if (c == '?') uri += "%3F";
    else if (c == '#') uri += "%23";
    else uri += c;
  }
  return uri + (way == Way::AsItLies ? "?immutable=1" : "?mode=ro&readonly_shm=1");
}

// A file layer of the program's own over SQLite's: it opens a log or
// journal only where one lies already, read-only, and removes none. The
// owner's program may close the file (and remove its log and index) between
// the look beside it and the read; SQLite would then make them anew as this
// user, and with this layer that read fails instead, and the file is looked
// at again. The log's index is never made either: it is opened read-only
// ("readonly_shm" in the URI).
sqlite3_vfs* fileLayer() {
  static sqlite3_vfs* const vfs = [] {
    static sqlite3_vfs* base = sqlite3_vfs_find("unix");
    static sqlite3_vfs own = *base;
    own.zName = "dsh60-reader";
    own.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
      if (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL))
        flags = (flags & ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE)) | SQLITE_OPEN_READONLY;
      return base->xOpen(base, name, file, flags, outFlags);
    };
    own.xDelete = [](sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; };
    // Waits sleep as the default layer's do (tests count them there).
    own.xSleep = [](sqlite3_vfs*, int micros) {
      sqlite3_vfs* sleeper = sqlite3_vfs_find(nullptr);
      return sleeper->xSleep(sleeper, micros);
    };
    sqlite3_vfs_register(&own, 0);
    return &own;
  }();
  return vfs;
}

std::string refusalReason(Way way) {
  if (way == Way::LogNotWhole)
    return "its write-ahead log is not whole; a user who may write the file must open it first";
  return "a program ended in the middle of a write; a user who may write the file must open it first";
}

bool Mark::sameFileAs(const Mark& o) const {
  return size >= 0 && dev == o.dev && ino == o.ino && size == o.size && same(mtime, o.mtime) &&
         same(ctime, o.ctime) && alone == o.alone;
}

bool Claim::take(const std::string& path, int waitMs) {
  release();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return true;  // nothing to claim: the read itself fails
  // A lock of the open file, not of the process: SQLite's own connections
  // of this process closing the file never drop it.
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kSharedFirst;
  lock.l_len = kSharedSize;
  // Waited for in the steps SQLite's own waits take.
  static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  sqlite3_vfs* sleeper = sqlite3_vfs_find(nullptr);
  for (int waited = 0, i = 0;; ++i) {
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return true;
    const int step = kSteps[std::min<size_t>(size_t(i), std::size(kSteps) - 1)];
    if (waited + step > waitMs) break;
    sleeper->xSleep(sleeper, step * 1000);
    waited += step;
  }
  release();
  return false;
}

void Claim::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Reading::lookBeside() {
  if (!claim_.take(path_, waitMs_)) return false;
  looked_ = markOf(path_);
  way_ = look(path_);
  if (way_ != Way::AsItLies) claim_.release();
  return true;
}

bool Reading::readAsLooked() {
  if (way_ != Way::AsItLies) return true;
  mark_ = markOf(path_);
  if (mark_.sameFileAs(looked_)) return true;
  claim_.release();
  return false;
}

Reading::Before Reading::beforeStatement() {
  if (!claim_.take(path_, waitMs_)) return Before::Locked;
  if (mark_.settled && markOf(path_).sameFileAs(mark_)) return Before::Read;
  claim_.release();
  return Before::ReadAnew;
}

bool Reading::afterStatement() {
  if (way_ != Way::AsItLies) return true;
  const Mark after = markOf(path_);
  claim_.release();
  if (!after.sameFileAs(mark_)) return false;
  mark_ = after;
  return true;
}

bool changedUnder(int code) {
  switch (code & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PROTOCOL:
      return true;
    case SQLITE_READONLY:
      // A write refused is the answer; the log's index not yet (or no
      // longer) whole, or the file moved, is the file's state.
      return code != SQLITE_READONLY && code != SQLITE_READONLY_ROLLBACK;
    case SQLITE_BUSY:
      return code == SQLITE_BUSY_RECOVERY || code == SQLITE_BUSY_SNAPSHOT;
    default:
      return false;
  }
}

bool halfWritten(int code) { return code == SQLITE_READONLY_ROLLBACK; }

void setSeam(std::function<void()> seam) { seamSlot() = std::move(seam); }

void atSeam() {
  if (seamSlot()) seamSlot()();
}

}  // namespace data::reader
