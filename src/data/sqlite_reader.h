#pragma once
// How the SQLite back end opens and reads a file for a user who may only
// read it. Such a user never makes, removes or changes a file beside it
// (SQLite would leave its log and index there, owned by that user and
// closed to the file's owner, whose next write would then fail), and every
// result such a user gets is a state that was committed.

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>

struct sqlite3_file;
struct sqlite3_vfs;

namespace data::reader {

// How a file is read, as what lies beside it says.
enum class Way {
  // A file in the rollback journal: SQLite's own locks, nothing beside it needed.
  AsUsual,
  // A file in the write-ahead log with its log and index beside it: read
  // through them under SQLite's own locks, the index read-only.
  ThroughTheOwnersLog,
  // A file in the write-ahead log with nothing beside it: opened unchanging
  // (SQLite takes no lock then and trusts what it read), so every read is
  // checked against the file (`Mark`) under a `Claim`.
  AsItLies,
  // A log or its index alone: a writer ended while it closed the file.
  LogNotWhole,
  // A rollback journal beside a file in the write-ahead log: a writer ended
  // in the middle of a write.
  HalfWritten,
};
bool reads(Way way);

// The URI (with its query for `way`) and the file layer to open the file with.
std::string uriFor(const std::string& path, Way way);
sqlite3_vfs* fileLayer();

// Why a file in `way` (or one whose read SQLite refused for a half-written
// transaction) is refused, without the "Cannot open database: " in front.
std::string refusalReason(Way way);

// What one file was when looked at: its device and inode, size and times;
// size -1 when there was none.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{}, ctime{};
  bool present() const { return size >= 0; }
  bool operator==(const Stamp& o) const;
};

// What the file and what lies beside it were as a read began. A mark is
// `settled` when no later write can leave the times of its files as they
// are, whatever the file system's time step.
struct Mark {
  Stamp file, wal, shm, journal;
  bool settled = false;
  // The same file, unchanged, with the same files beside it, unchanged.
  bool sameAs(const Mark& o) const;
};

// A claim on the file as SQLite's own readers of a file in the rollback
// journal make one. While it is held no SQLite program that writes the file
// can take it whole: one that opened the file meanwhile cannot close it
// without leaving its log beside it, so a read whose file is found alone and
// unchanged afterwards read one committed state. The file is opened and
// claimed through SQLite's own file layer, which counts the claim among
// this process's readers of the file and, when the claim goes, leaves the
// file open until this process's other connections have let go of their
// locks on it: closing any descriptor of a file would drop them all.
// Released when destroyed.
class Claim {
 public:
  Claim() = default;
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim() { release(); }
  // Waits up to `waitMs` for a writer that holds the file whole (one closing
  // it); false when it still does. True also for a file that cannot be
  // opened: there is nothing to claim, and its read says why.
  bool take(const std::string& path, int waitMs);
  void release();
  // The file's first `n` bytes, read through the claim; false when the file
  // could not be opened or is shorter.
  bool readHead(unsigned char* into, int n) const;

 private:
  sqlite3_file* file_ = nullptr;
  const char* name_ = nullptr;  // the name SQLite's layer keeps for the file
  bool held_ = false;
};

// A reader's hold on the file: the way the last look found, what lay there
// at that look and, for a file read as it lies, the claim and what the file
// was at the last read.
class Reading {
 public:
  void start(const std::string& path, int lockWaitMs) {
    path_ = path;
    waitMs_ = lockWaitMs;
  }
  void setLockWait(int ms) { waitMs_ = ms; }
  Way way() const { return way_; }

  // Claims the file and looks beside it; the claim stays only for a file
  // read as it lies. False when a writer held the file whole past the wait.
  bool lookBeside();
  // After the first read that followed the look: whether the file is still
  // as it was looked at (the claim is let go when it is not).
  bool readAsLooked();

  enum class Before { Read, ReadAnew, Locked };
  // Before a statement. A file read as it lies is claimed, and read anew
  // when it is not as the last read left it (written since, or too soon
  // after a write to tell a later one from it). Any other way reads anew
  // when the name now holds another file (one put in its place).
  Before beforeStatement();
  // After it: whether the file stayed as it was; lets the claim go.
  bool afterStatement();
  // After a read failed: whether nothing has changed since the look, long
  // enough ago that no program is opening or closing the file, so that
  // looking again would only fail again.
  bool failureStays() const;
  void release() { claim_.release(); }

 private:
  std::string path_;
  int waitMs_ = 0;
  Way way_ = Way::AsUsual;
  Mark looked_;  // at the look
  Mark mark_;    // at the last read
  Claim claim_;
};

// A failure of a reader's statement that the file's owner opening or
// closing it explains (the log or index gone or not yet whole, the file
// moved under the read), after which the file is looked at again. Another
// connection's lock is not one: the user is asked about it.
bool changedUnder(int extendedCode);
// SQLite refused the read for a transaction left half written.
bool halfWritten(int extendedCode);
// SQLite could not read the owner's log or its index (left so by a writer
// that ended badly, when the failure stays).
bool logUnreadable(int extendedCode);

// The test seam: runs `seam` (until it is cleared) when the file has been
// looked at and not yet read, at the open and before every statement.
void setSeam(std::function<void()> seam);
void atSeam();
// The test seam for the clock that tells whether a mark is settled: the
// real time (the clock file systems stamp with) until it is cleared.
void setClock(std::function<timespec()> clock);

}  // namespace data::reader
