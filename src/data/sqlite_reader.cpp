#include "data/sqlite_reader.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace data::reader {

namespace {

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::function<timespec()>& clockSlot() {
  static std::function<timespec()> clock;
  return clock;
}

// The clock file systems stamp a write with (the kernel's coarse one).
timespec clockNow() {
  if (clockSlot()) return clockSlot()();
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

// Whether a write at `now` or later stamps a time other than `t`. File
// systems stamp in steps of their own: a nanosecond, the clock's tick,
// 10 ms (exFAT), 100 ns (NTFS), none over a second where the time has a
// fraction of one. A time with none may come from a file system that keeps
// whole seconds, or two (FAT).
bool settledAt(const timespec& now, const timespec& t) {
  const timespec after = {t.tv_sec + (t.tv_nsec != 0 ? 1 : 2), t.tv_nsec};
  return !before(now, after);
}

Stamp stampOf(const std::string& path) {
  Stamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

std::function<void()>& seamSlot() {
  static std::function<void()> seam;
  return seam;
}

// How the file is read, as its header (read through the claim) and what
// lies beside it say.
Way look(const Claim& claim, const Mark& m) {
  unsigned char header[20] = {};
  if (!claim.readHead(header, sizeof header) || header[18] != 2 || header[19] != 2) return Way::AsUsual;
  if (m.wal.present() && m.shm.present()) return Way::ThroughTheOwnersLog;
  if (m.journal.present()) return Way::HalfWritten;
  return m.wal.present() || m.shm.present() ? Way::LogNotWhole : Way::AsItLies;
}

// What the file and what lies beside it are now. The clock is read first:
// a write after the look stamps a time no earlier than it.
Mark markOf(const std::string& path) {
  Mark m;
  const timespec now = clockNow();
  m.file = stampOf(path);
  m.wal = stampOf(path + "-wal");
  m.shm = stampOf(path + "-shm");
  m.journal = stampOf(path + "-journal");
  m.settled = m.file.present();
  for (const Stamp* s : {&m.file, &m.wal, &m.shm, &m.journal})
    if (s->present()) m.settled = m.settled && settledAt(now, s->mtime) && settledAt(now, s->ctime);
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

bool Stamp::operator==(const Stamp& o) const {
  return dev == o.dev && ino == o.ino && size == o.size && same(mtime, o.mtime) && same(ctime, o.ctime);
}

bool Mark::sameAs(const Mark& o) const {
  return file.present() && file == o.file && wal == o.wal && shm == o.shm && journal == o.journal;
}

bool Claim::take(const std::string& path, int waitMs) {
  release();
  sqlite3_vfs* layer = sqlite3_vfs_find("unix");
  std::string full(size_t(layer->mxPathname) + 1, '\0');
  if (layer->xFullPathname(layer, path.c_str(), int(full.size()), full.data()) != SQLITE_OK) return true;
  name_ = sqlite3_create_filename(full.c_str(), "", "", 0, nullptr);
  file_ = static_cast<sqlite3_file*>(sqlite3_malloc(layer->szOsFile));
  if (!name_ || !file_) {
    release();
    return true;
  }
  std::memset(file_, 0, size_t(layer->szOsFile));
  int flags = 0;
  if (layer->xOpen(layer, name_, file_, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) != SQLITE_OK) {
    release();  // nothing to claim: the read itself fails
    return true;
  }
  // Waited for in the steps SQLite's own waits take, the last one cut to
  // end the wait.
  static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  sqlite3_vfs* sleeper = sqlite3_vfs_find(nullptr);
  for (int waited = 0, i = 0;; ++i) {
    const int rc = file_->pMethods->xLock(file_, SQLITE_LOCK_SHARED);
    if (rc == SQLITE_OK) {
      held_ = true;
      return true;
    }
    // A failure other than another program's lock leaves the read to say it.
    if (rc != SQLITE_BUSY) return true;
    const int step = std::min(kSteps[std::min<size_t>(size_t(i), std::size(kSteps) - 1)], waitMs - waited);
    if (step <= 0) break;
    sleeper->xSleep(sleeper, step * 1000);
    waited += step;
  }
  release();
  return false;
}

void Claim::release() {
  if (file_ && file_->pMethods) {
    if (held_) file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE);
    file_->pMethods->xClose(file_);
  }
  held_ = false;
  sqlite3_free(file_);
  file_ = nullptr;
  sqlite3_free_filename(name_);
  name_ = nullptr;
}

bool Claim::readHead(unsigned char* into, int n) const {
  return file_ && file_->pMethods && file_->pMethods->xRead(file_, into, n, 0) == SQLITE_OK;
}

bool Reading::lookBeside() {
  if (!claim_.take(path_, waitMs_)) return false;
  looked_ = markOf(path_);
  way_ = look(claim_, looked_);
  if (way_ != Way::AsItLies) claim_.release();
  return true;
}

bool Reading::readAsLooked() {
  if (way_ != Way::AsItLies) return true;
  mark_ = markOf(path_);
  if (mark_.sameAs(looked_)) return true;
  claim_.release();
  return false;
}

Reading::Before Reading::beforeStatement() {
  if (way_ != Way::AsItLies) {
    const Stamp now = stampOf(path_);
    return now.dev == looked_.file.dev && now.ino == looked_.file.ino ? Before::Read : Before::ReadAnew;
  }
  if (!claim_.take(path_, waitMs_)) return Before::Locked;
  if (mark_.settled && markOf(path_).sameAs(mark_)) return Before::Read;
  claim_.release();
  return Before::ReadAnew;
}

bool Reading::afterStatement() {
  if (way_ != Way::AsItLies) return true;
  const Mark after = markOf(path_);
  claim_.release();
  if (!after.sameAs(mark_)) return false;
  mark_ = after;
  return true;
}

bool Reading::failureStays() const {
  const Mark now = markOf(path_);
  return now.settled && now.sameAs(looked_);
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
      // Another program recovering the log holds it as a lock does: the
      // read has waited for it already, and the user is asked.
      return code == SQLITE_BUSY_SNAPSHOT;
    default:
      return false;
  }
}

bool halfWritten(int code) { return code == SQLITE_READONLY_ROLLBACK; }

// Only what a writer's open mends: an index that needs recovering, or a log
// SQLite gave up reading after its retries. A log or index this user may
// not open is no state of the file (the owner's rights on it say so), nor
// a lock.
bool logUnreadable(int code) {
  switch (code & 0xFF) {
    case SQLITE_PROTOCOL:
    case SQLITE_READONLY:
      return changedUnder(code);
    default:
      return false;
  }
}

void setSeam(std::function<void()> seam) { seamSlot() = std::move(seam); }

void atSeam() {
  if (seamSlot()) seamSlot()();
}

void setClock(std::function<timespec()> clock) { clockSlot() = std::move(clock); }

}  // namespace data::reader
