// What a user who may only read a file reads through the SQLite back end,
// while other programs open, write and close it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/backends.h"
#include "data/sqlite_backend.h"
#include "data/sqlite_reader.h"
#include "kit/two_users.h"
#include "kit/wait_spy.h"
#include "platform/vb.h"

namespace {

using vb::Variant;
using kit::WaitSpy;

}  // namespace

// ------------------------------------------------------------ read-only users
// A user who may only read a file: each case runs in a child process that
// gives up the super-user's rights (which would write anyway) for another
// user's; exit code 0 when all it checks holds.
namespace {

constexpr uid_t kOwner = 65534;  // owns the shared folder and the file
constexpr uid_t kReader = 65533;  // in the owner's group, may only read the file
constexpr gid_t kGroup = 65534;

// In a child: gives up the super-user's rights for `uid`'s, in the owner's group.
void becomeUser(uid_t uid) { testkit::becomeUser(uid, kGroup); }

// `meanwhile` runs in this process while the child runs.
int runAs(uid_t uid, const std::function<int()>& body, const std::function<void()>& meanwhile = nullptr) {
  return testkit::runInChild(
      [&] { becomeUser(uid); },
      [&] {
        try {
          return body();
        } catch (const data::DbFailure&) {
          return 92;  // refused by the back end
        }
      },
      meanwhile);
}

using testkit::Turns;

// A query's first value through our own back end, as the program reads it.
Variant firstValue(data::Backend& be, const std::string& sql) {
  long affected = 0;
  const auto r = be.run(sql, affected);
  return r.at(0).rows.at(0).at(0);
}

std::unique_ptr<data::Backend> openBackend(const std::string& path) {
  auto be = data::makeSqliteBackend();
  data::BackendTarget target;
  target.path = path;
  be->open(target);
  return be;
}

// In a child as `uid`: 0 when `sql` on `path` through our back end gives
// `expected`, 3 when it gives another value, 92 when the file is refused.
int readsAs(uid_t uid, const std::string& path, const char* sql, int64_t expected) {
  return runAs(uid, [&] {
    auto be = openBackend(path);
    return firstValue(*be, sql) == Variant(expected) ? 0 : 3;
  });
}

// 0 when opening `path` through our back end is refused for the file's
// state with exactly `text`; 3 when it reads, 4 when it is refused
// otherwise (what it said on standard error).
int refusalIs(const std::string& path, const std::string& text) {
  try {
    openBackend(path);
  } catch (const data::DbFailure& f) {
    const data::ErrorEntry& e = f.entries.at(0);
    if (e.description == text && e.nativeError == 926 && e.sqlState == "08004") return 0;
    std::fprintf(stderr, "refused: %d %s %s\n", int(e.nativeError), e.sqlState.c_str(), e.description.c_str());
    return 4;
  }
  return 3;
}

int refusedAs(uid_t uid, const std::string& path, const std::string& text) {
  return runAs(uid, [&] { return refusalIs(path, text); });
}

bool besideFile(const std::string& path, const char* suffix, struct stat* st = nullptr) {
  struct stat own {};
  return ::stat((path + suffix).c_str(), st ? st : &own) == 0;
}

// The later of the file's two times (its last write or change of rights).
timespec lastChange(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat");
  const bool ctimeLater = st.st_ctim.tv_sec > st.st_mtim.tv_sec ||
                          (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec > st.st_mtim.tv_nsec);
  return ctimeLater ? st.st_ctim : st.st_mtim;
}

// Runs `sql` on `path` in a process of its own that then ends without
// committing or closing, as a writer killed there does.
void endedWithoutClosing(const std::string& path, const char* sql) {
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
}

// A temporary folder holding the file Solo.sqlite: table T of `rows` rows.
struct SharedFolder {
  std::string folder, path;
  explicit SharedFolder(const std::string& stem, const char* journalMode = "WAL", int rows = 3) {
    std::string made = "/tmp/" + stem + "XXXXXX";
    if (!mkdtemp(made.data())) throw std::runtime_error("mkdtemp");
    folder = made;
    path = folder + "/Solo.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql = "CREATE TABLE T (C TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < " + std::to_string(rows) + ") INSERT INTO T SELECT printf('%0500d', i) FROM n; "
                            "PRAGMA journal_mode = " + journalMode + ";";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("fixture");
  }
  // The folder and file belong to the owner, the folder in `folderMode`,
  // the file readable by the owner's group (where the reader is).
  void shareAsTheOwner(mode_t folderMode) const {
    ASSERT_EQ(chown(folder.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), folderMode), 0);
    ASSERT_EQ(chown(path.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  }
  // The file may only be read, and nothing made beside it.
  void closeToWriters() const {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  }
  ~SharedFolder() {
    chmod(folder.c_str(), 0755);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
    rmdir(folder.c_str());
  }
};

}  // namespace

// A file this user may only read, in a folder the user may not write (where
// the log's shared index cannot be made), still opens and reads: read as it
// lies, whatever the folder's name holds that a URI would read otherwise.
// A data folder given by a relative path reads the same.
TEST(SqliteReadOnlyFile, InTheWriteAheadLogStillOpensAndReads) {
  struct Case {
    const char* stem;
    bool relative;  // opened as "Solo.sqlite" from inside its folder
  };
  const Case cases[] = {{"dsh60-readonly-", false},
                        {"dsh60-read%41only-", false},
                        {"dsh60-read?only#-", false},
                        {"dsh60-readonly-", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stem) + (c.relative ? " relative" : ""));
    SharedFolder shared(c.stem);
    shared.closeToWriters();
    const int rc = runAs(kOwner, [&] {
      if (c.relative && chdir(shared.folder.c_str()) != 0) return 4;
      auto be = openBackend(c.relative ? "Solo.sqlite" : shared.path);
      return firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(3)) ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
  }
}

// A user who may only read a file still in the rollback journal reads it
// as usual: a row its owner commits later is there at the next read.
TEST(SqliteReadOnlyFile, InTheRollbackJournalSeesTheOwnersLaterCommit) {
  SharedFolder shared("dsh60-rollback-", "DELETE");
  ASSERT_EQ(chmod(shared.path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(shared.folder.c_str(), 0755), 0);
  Turns turns;
  const int rc = runAs(
      kOwner,
      [&] {
        auto be = openBackend(shared.path);
        const Variant before = firstValue(*be, "SELECT count(*) FROM T");
        turns.reach();
        const Variant after = firstValue(*be, "SELECT count(*) FROM T");
        return before == Variant(int64_t(3)) && after == Variant(int64_t(4)) ? 0 : 3;
      },
      [&] {
        ASSERT_TRUE(turns.awaitChild());
        // The owner's commit, the reader's file open meanwhile.
        ASSERT_EQ(chmod(shared.path.c_str(), 0644), 0);
        sqlite3* owners = nullptr;
        ASSERT_EQ(sqlite3_open(shared.path.c_str(), &owners), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(owners, "INSERT INTO T VALUES ('d')", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(owners);
        turns.letGo();
      });
  EXPECT_EQ(rc, 0) << "3: the owner's commit not seen";
  EXPECT_FALSE(besideFile(shared.path, "-journal"));
}

// A log or its index alone is what a writer that ended badly leaves: a user
// who may only read the file is refused it, told why, and leaves it as it
// lies. One that goes while the reader pauses between two looks (its
// writer was closing the file) is read.
TEST(SqliteReadOnlyFile, ALogOrIndexAloneIsRefused) {
  struct Case {
    const char* alone;
    bool goesAtThePause;  // removed once the reader has paused after its first look
  };
  const Case cases[] = {{"-wal", false}, {"-shm", false}, {"-wal", true}, {"-shm", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alone) + (c.goesAtThePause ? ", gone at the pause" : ""));
    SharedFolder shared("dsh60-alone-");
    FILE* f = std::fopen((shared.path + c.alone).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    shared.closeToWriters();
    if (!c.goesAtThePause) {
      EXPECT_EQ(refusedAs(kOwner, shared.path,
                          "Cannot open database: its write-ahead log is not whole; a user who may write the "
                          "file must open it first"),
                0)
          << "3: read as it lies";
      EXPECT_EQ(besideFile(shared.path, "-wal"), std::string(c.alone) == "-wal");
      EXPECT_EQ(besideFile(shared.path, "-shm"), std::string(c.alone) == "-shm");
      continue;
    }
    Turns turns;
    const int rc = runAs(
        kOwner,
        [&] {
          // The first pause between looks lets the file's writer finish.
          WaitSpy spy(20, [&] { turns.reach(); });
          auto be = openBackend(shared.path);
          return firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(3)) ? 0 : 3;
        },
        [&] {
          ASSERT_TRUE(turns.awaitChild());
          ASSERT_EQ(chmod(shared.folder.c_str(), 0755), 0);
          ASSERT_EQ(std::remove((shared.path + c.alone).c_str()), 0);
          ASSERT_EQ(chmod(shared.folder.c_str(), 0555), 0);
          turns.letGo();
        });
    EXPECT_EQ(rc, 0) << "92: refused though the log went";
  }
}

// A writer that died in the middle of a transaction left its rollback
// journal beside the file: a user who may not roll it back is refused the
// file rather than shown rows half updated, also where the file's header
// already says write-ahead log (a writer that died switching it).
TEST(SqliteReadOnlyFile, AHotJournalIsRefusedNotReadHalfWritten) {
  for (bool walHeader : {false, true}) {
    SCOPED_TRACE(walHeader ? "write-ahead log header" : "rollback journal header");
    SharedFolder shared("dsh60-hot-journal-", "DELETE", 3000);
    // A small cache spills the unfinished update into the file itself.
    endedWithoutClosing(shared.path, "PRAGMA cache_size = 10; BEGIN; UPDATE T SET C = 'x' || C;");
    ASSERT_TRUE(besideFile(shared.path, "-journal"));
    if (walHeader) {
      FILE* f = std::fopen(shared.path.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      const unsigned char two[2] = {2, 2};
      ASSERT_EQ(std::fseek(f, 18, SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(two, 1, 2, f), 2u);
      std::fclose(f);
    }
    shared.closeToWriters();
    EXPECT_EQ(refusedAs(kOwner, shared.path,
                        "Cannot open database: a program ended in the middle of a write; a user who may write "
                        "the file must open it first"),
              0)
        << "3: read";
    EXPECT_EQ(readsAs(kOwner, shared.path, "SELECT count(*) FROM T WHERE C LIKE 'x%'", 0), 92)
        << "0: read as it was before the update; 3: read half written";
  }
}

// In a folder shared by a group, or open to all, a user who may only read
// the file leaves nothing beside it that its owner cannot use: the owner's
// next write succeeds. With the owner's program running the reader reads
// through the owner's log; a log alone (its writer ended badly) is refused.
// The owner's program may also close the file after the reader has looked
// beside it and before its first read, and so remove its log and index.
TEST(SqliteReaderOfTwoUsers, AReaderNeverLocksTheOwnerOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  enum class Beside { Nothing, OwnersLog, LogAlone, OwnerClosesMeanwhile };
  struct Case {
    mode_t folderMode;
    Beside beside;
    int readerExit;  // 0: read every row; 92: refused
  };
  const Case cases[] = {
      {00775, Beside::Nothing, 0},   {01777, Beside::Nothing, 0},  {00775, Beside::OwnersLog, 0},
      {01777, Beside::OwnersLog, 0}, {00775, Beside::LogAlone, 92},  {00775, Beside::OwnerClosesMeanwhile, 0},
      {01777, Beside::OwnerClosesMeanwhile, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.folderMode << " " << int(c.beside));
    SharedFolder shared("dsh60-shared-");
    shared.shareAsTheOwner(c.folderMode);
    // The owner's program, running: a row written, its log and index beside
    // the file (SQLite gives the super-user's to the file's owner).
    sqlite3* owners = nullptr;
    int rows = 3;
    if (c.beside == Beside::OwnersLog || c.beside == Beside::OwnerClosesMeanwhile) {
      ASSERT_EQ(sqlite3_open(shared.path.c_str(), &owners), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(owners, "INSERT INTO T VALUES ('d')", nullptr, nullptr, nullptr), SQLITE_OK);
      rows = 4;
    } else if (c.beside == Beside::LogAlone) {
      FILE* f = std::fopen((shared.path + "-wal").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
      ASSERT_EQ(chown((shared.path + "-wal").c_str(), kOwner, kGroup), 0);
    }
    Turns turns;
    const bool closes = c.beside == Beside::OwnerClosesMeanwhile;
    const int read = runAs(
        kReader,
        [&] {
          if (closes) data::reader::setSeam([&, first = true]() mutable {
            if (std::exchange(first, false)) turns.reach();
          });
          auto be = openBackend(shared.path);
          return firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(rows)) ? 0 : 3;
        },
        [&] {
          if (!closes) return;
          // The owner's close writes its log back into the file and
          // removes the log and its index.
          ASSERT_TRUE(turns.awaitChild());
          sqlite3_close(std::exchange(owners, nullptr));
          ASSERT_FALSE(besideFile(shared.path, "-wal"));
          ASSERT_FALSE(besideFile(shared.path, "-shm"));
          turns.letGo();
        });
    EXPECT_EQ(read, c.readerExit);
    // Nothing of the reader's lies beside the file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      struct stat st {};
      if (besideFile(shared.path, suffix, &st)) {
        EXPECT_EQ(st.st_uid, kOwner) << suffix;
      }
    }
    if (c.beside == Beside::Nothing || closes) {
      EXPECT_FALSE(besideFile(shared.path, "-wal"));
      EXPECT_FALSE(besideFile(shared.path, "-shm"));
    }
    if (owners) sqlite3_close(owners);
    // The owner's next run writes.
    const int wrote = runAs(kOwner, [&] {
      auto be = openBackend(shared.path);
      long affected = 0;
      be->run("INSERT INTO T VALUES ('e')", affected);
      return affected == 1 && firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(rows + 1)) ? 0 : 3;
    });
    EXPECT_EQ(wrote, 0);
  }
}

namespace {

// Another program that writes the file, in a process of its own forked
// while this one holds no connection to it (a fork of a process that holds
// one shares SQLite's state for the file and never opens it itself). It
// runs each text sent to it on one of two connections, "open" and "close"
// among them, and answers whether it ran. It ends when every process that
// may send it a text has let go of its pipe.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, uid_t uid) {
    if (pipe(texts_) != 0 || pipe(answers_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ > 0) return;
    close(texts_[1]);
    close(answers_[0]);
    becomeUser(uid);
    sqlite3* db[2] = {nullptr, nullptr};
    for (;;) {
      uint32_t n = 0;
      if (::read(texts_[0], &n, sizeof n) != sizeof n) _exit(0);
      std::string text(n, '\0');
      if (n && ::read(texts_[0], text.data(), n) != ssize_t(n)) _exit(95);
      sqlite3*& cn = db[text[0] == '1' ? 1 : 0];
      text.erase(0, 1);
      int rc = SQLITE_OK;
      if (text == "open") rc = sqlite3_open(path.c_str(), &cn);
      else if (text == "close") rc = sqlite3_close(std::exchange(cn, nullptr));
      else rc = sqlite3_exec(cn, text.c_str(), nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) std::fprintf(stderr, "other program: %s: %s\n", text.c_str(), sqlite3_errstr(rc));
      const char ok = rc == SQLITE_OK ? 'y' : 'n';
      if (::write(answers_[1], &ok, 1) != 1) _exit(96);
    }
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  ~OtherProgram() {
    for (int fd : {texts_[0], texts_[1], answers_[0], answers_[1]}) close(fd);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // Runs each text in turn on connection `cn` (0 or 1); false at the first that fails.
  bool run(std::initializer_list<std::string> texts, int cn = 0) {
    for (const std::string& t : texts) {
      const std::string sent = std::to_string(cn) + t;
      const uint32_t n = uint32_t(sent.size());
      char ok = 'n';
      if (::write(texts_[1], &n, sizeof n) != sizeof n || ::write(texts_[1], sent.data(), n) != ssize_t(n) ||
          ::read(answers_[0], &ok, 1) != 1 || ok != 'y')
        return false;
    }
    return true;
  }

 private:
  int texts_[2] = {-1, -1}, answers_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// A book whose amounts sum to 0 in every committed state, over enough pages
// that a read mixing two states shows.
constexpr int kBookRows = 2000;
void makeBook(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "DROP TABLE T; CREATE TABLE A (ID INTEGER PRIMARY KEY, V INTEGER, P TEXT); "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(kBookRows) +
                          ") INSERT INTO A SELECT i, CASE WHEN i % 2 THEN i ELSE 1 - i END, "
                          "printf('%0200d', i) FROM n;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// One committed move: amounts between the first and last rows, and a row more.
const char* const kMove = "BEGIN; UPDATE A SET V = V + 7 WHERE ID = 1; "
                          "UPDATE A SET V = V - 7 WHERE ID = (SELECT max(ID) FROM A); "
                          "INSERT INTO A (V, P) VALUES (0, printf('%0200d', 0)); COMMIT";

std::string countAndSum(data::Backend& be) {
  long affected = 0;
  const auto r = be.run("SELECT count(*), sum(V) FROM A", affected);
  return vb::CStr(r.at(0).rows.at(0).at(0)) + " " + vb::CStr(r.at(0).rows.at(0).at(1));
}

std::string committed(int moves) { return std::to_string(kBookRows + moves) + " 0"; }

}  // namespace

namespace {

// What a reader's call came to: "read" and what it returned, or "refused"
// and the first error's native number, SQL state and words.
std::string told(const std::function<std::string()>& call) {
  try {
    return "read " + call();
  } catch (const data::DbFailure& f) {
    const data::ErrorEntry& e = f.entries.at(0);
    return "refused " + std::to_string(e.nativeError) + " " + e.sqlState + ": " + e.description;
  }
}

std::string countOfT(data::Backend& be) { return vb::CStr(firstValue(be, "SELECT count(*) FROM T")); }

// How long the reader slept, as the sleep spy counted it: until the spy's
// release, once the whole lock wait (30 s; the last of the wait's steps
// may not fit in it), once SQLite's own wait for a log it cannot read
// (about 10 s; 5 to 15 s leaves room for another SQLite's steps, short of
// two such waits), such a wait at each of 25 looks 20 ms apart, or so many
// milliseconds.
std::string waitsTold() {
  if (WaitSpy::released()) return "once let go";
  const int64_t ms = WaitSpy::sleptMs();
  const auto sqlitesWait = [](int64_t w) { return w >= 5000 && w <= 15000; };
  if (ms > 30000 - 100 && ms <= 30000) return "after one wait";
  if (sqlitesWait(ms)) return "after one of SQLite's waits";
  if (sqlitesWait((ms - 24 * 20) / 25)) return "after one of SQLite's waits at each of 25 looks";
  return "after " + std::to_string(ms) + " ms";
}

int gStory = -1;  // in a story's child: where it is told

// In a story's child: ends the story with `why` (a wait or a loop that
// goes on past what the test allows).
[[noreturn]] void cutShort(const std::string& why) {
  const std::string s = "cut short: " + why;
  if (::write(gStory, s.data(), s.size()) != ssize_t(s.size())) _exit(96);
  _exit(99);
}

// Runs `body` in a child as `uid` and gives back the story it told, with
// how the child ended when it did not end well (cut short, or killed by
// the alarm).
std::string storyAs(uid_t uid, const std::function<std::string()>& body) {
  int story[2] = {-1, -1};
  if (pipe(story) != 0) return "no pipe";
  const int rc = runAs(uid, [&] {
    alarm(30);
    close(story[0]);
    gStory = story[1];
    const std::string s = body();
    return ::write(story[1], s.data(), s.size()) == ssize_t(s.size()) ? 0 : 96;
  });
  close(story[1]);
  std::string s;
  char buf[512];
  for (ssize_t n; (n = ::read(story[0], buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
  close(story[0]);
  if (rc != 0) s += " (the reader ended with " + std::to_string(rc) + ")";
  return s;
}

// A folder and file that belong to the reader, still closed to writing:
// the reader may move the file's times, put files beside it or take them
// away as a test needs, and SQLite still only reads.
void ownedByTheReader(const SharedFolder& shared) {
  ASSERT_EQ(chown(shared.folder.c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(chown(shared.path.c_str(), kOwner, kGroup), 0);
  shared.closeToWriters();
}

// In the reader's child: moves the file's times as a write would, each
// time to another second.
void moveTimes(const std::string& path) {
  static time_t second = 1000000000;
  ++second;
  const timespec times[2] = {{second, 0}, {second, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) cutShort("the file's times could not be moved");
}

// In the reader's child: puts an empty file beside the file, or takes it away.
void besideAs(const SharedFolder& shared, const char* suffix, bool there) {
  const std::string name = shared.path + suffix;
  FILE* f = nullptr;
  if (chmod(shared.folder.c_str(), 0755) != 0 || (there ? !(f = std::fopen(name.c_str(), "wb"))
                                                        : std::remove(name.c_str()) != 0))
    cutShort(std::string("the folder refused ") + suffix);
  if (f) std::fclose(f);
  if (chmod(shared.folder.c_str(), 0555) != 0) cutShort("the folder stayed open to writing");
}

// Waits until a write could no longer leave the file's times as they are
// (the clock a second past them, two for whole seconds): a reader then
// trusts a file it finds unchanged before a statement and reads it without
// looking beside it anew.
void waitUntilSettled(const std::string& path) {
  const timespec latest = lastChange(path);
  const time_t seconds = latest.tv_nsec != 0 ? 1 : 2;
  for (int i = 0; i < 400; ++i) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > latest.tv_sec + seconds ||
        (now.tv_sec == latest.tv_sec + seconds && now.tv_nsec > latest.tv_nsec + 20000000))
      return;
    const timespec step{0, 10000000};
    nanosleep(&step, nullptr);
  }
  FAIL() << "the clock did not pass the file's times";
}

// One folder a case, owned by the reader, all made first (`make` gives
// each) and settled once, so that no case waits for its own files to
// settle; then `run` for each case on its folder.
template <class Case, size_t N>
void onSettledFolders(const Case (&cases)[N], const std::function<std::unique_ptr<SharedFolder>(const Case&)>& make,
                      const std::function<void(const Case&, const SharedFolder&)>& run) {
  std::vector<std::unique_ptr<SharedFolder>> folders;
  for (const Case& c : cases) {
    folders.push_back(make(c));
    ownedByTheReader(*folders.back());
  }
  waitUntilSettled(folders.back()->path);
  for (size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(cases[i].name);
    run(cases[i], *folders[i]);
  }
}

}  // namespace

// What a user who may only read a file reads while another program writes
// it: a state that was committed, or a refusal that says why, and from the
// next statement on what the other program committed since. The other
// program opens, writes, checkpoints and closes the file between two of the
// reader's statements, just before one (after the reader has looked at the
// file), during one, or as the reader opens it; its log's index may go at
// the reader's open. Its close takes its log with it unless the reader is
// reading the file as it lies just then.
TEST(SqliteReaderOfTwoUsers, ReadsCommittedStatesAndLaterCommits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  struct Case {
    const char* name;
    bool ownerOpen;  // the other program has the file open (a move written) at the reader's start
    // The reader's part, on the back end opened after `atOpen` ran at the
    // open's seam; 0 when all it reads is right.
    std::function<void(OtherProgram&)> atOpen;
    std::function<int(data::Backend&, OtherProgram&)> reads;
    // The file's times settled before the reader opens it: a file found
    // unchanged before a statement is read without a look anew.
    bool settled = false;
  };
  const auto beforeNextRead = [](std::function<void()> action) {
    data::reader::setSeam([action = std::move(action)]() mutable {
      if (action) std::exchange(action, nullptr)();
    });
  };
  const auto expect = [](data::Backend& be, const std::string& want) {
    const std::string got = countAndSum(be);
    if (got != want) std::fprintf(stderr, "read %s, committed %s\n", got.c_str(), want.c_str());
    return got == want;
  };
  std::string path;  // the case's file
  const auto nothingBeside = [&] { return !besideFile(path, "-wal") && !besideFile(path, "-shm"); };
  const Case cases[] = {
      {"written and closed between two reads", false, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(0))) return 3;
         if (!other.run({"open", kMove, "PRAGMA wal_checkpoint(TRUNCATE)", "close"})) return 5;
         return expect(be, committed(1)) && expect(be, committed(1)) ? 0 : 3;
       }},
      {"written and closed after the look, before the read", false, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(0))) return 3;
         // The reader's claim keeps the other program from taking the file
         // whole as it closes: its log stays beside the file.
         bool wrote = false, logStayed = false;
         beforeNextRead([&] {
           wrote = other.run({"open", kMove, "PRAGMA wal_checkpoint(TRUNCATE)", "close"});
           logStayed = besideFile(path, "-wal");
         });
         if (!expect(be, committed(1)) || !wrote) return 3;
         if (!logStayed) return 6;
         return expect(be, committed(1)) ? 0 : 3;
       }},
      {"reopened and written again before the first read", false, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         bool wrote = false;
         beforeNextRead([&] { wrote = other.run({"open", kMove, "close", "open", kMove}); });
         if (!expect(be, committed(2)) || !wrote) return 3;
         if (!other.run({kMove})) return 5;
         return expect(be, committed(3)) && other.run({"close"}) ? 0 : 3;
       }},
      {"its log comes as the reader opens the file", false,
       [](OtherProgram& other) { EXPECT_TRUE(other.run({"open", kMove})); },
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(1))) return 3;
         if (!other.run({kMove})) return 5;
         return expect(be, committed(2)) && other.run({"close"}) ? 0 : 3;
       }},
      {"read through its log, written while open", true, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(1))) return 3;
         if (!other.run({kMove})) return 5;
         return expect(be, committed(2)) && other.run({"close"}) ? 0 : 3;
       }},
      // The reader holds no claim on the file from its open to its first
      // statement, nor between two: the other program's close takes its log.
      {"written and closed after the open and between two reads, its log going with it", false, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         if (!other.run({"open", kMove, "close"})) return 5;
         if (!nothingBeside()) return 7;
         if (!expect(be, committed(1))) return 3;
         if (!other.run({"open", kMove, "close"})) return 5;
         if (!nothingBeside()) return 7;
         return expect(be, committed(2)) ? 0 : 3;
       }},
      // Under the reader's claim, so that its log stays: the read of the
      // file as it lies is found changed after it, and runs again through
      // the log.
      {"written, checkpointed and closed during a read of the file as it lies", false, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(0))) return 3;
         bool wrote = false;
         beforeNextRead([&] { wrote = other.run({"open", kMove, "PRAGMA wal_checkpoint(TRUNCATE)", "close"}); });
         if (!expect(be, committed(1)) || !wrote) return 3;
         if (nothingBeside()) return 6;
         return expect(be, committed(1)) ? 0 : 3;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedFolder shared("dsh60-committed-");
    path = shared.path;
    makeBook(shared.path);
    shared.shareAsTheOwner(00775);
    ASSERT_FALSE(besideFile(shared.path, "-wal"));
    if (c.settled) waitUntilSettled(shared.path);
    OtherProgram other(shared.path, kOwner);
    if (c.ownerOpen) {
      ASSERT_TRUE(other.run({"open", kMove}));
    }
    const int read = runAs(kReader, [&] {
      if (c.atOpen) beforeNextRead([&] { c.atOpen(other); });
      auto be = openBackend(shared.path);
      data::reader::setSeam(nullptr);
      return c.reads(*be, other);
    });
    EXPECT_EQ(read, 0) << "3: a read not of the last committed state; 5: the other program failed; 6: its log "
                          "went as it closed the file under the reader's claim; 7: its log stayed as it closed the "
                          "file while the reader held nothing";
    // Nothing of the reader's lies beside the file; the owner's next run writes.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      struct stat st {};
      if (besideFile(shared.path, suffix, &st)) {
        EXPECT_EQ(st.st_uid, kOwner) << suffix;
      }
    }
    EXPECT_TRUE(other.run({"open", kMove, "close"}));
  }
}

// The owner's program has the file open and its log's index goes (its
// close removed it) as the reader opens the file: a reader never makes the
// index itself, which would lock the owner out; it is refused and leaves
// nothing beside the file.
TEST(SqliteReaderOfTwoUsers, TheOwnersIndexGoneAtTheOpenIsNeverMadeByTheReader) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  SharedFolder shared("dsh60-index-gone-");
  shared.shareAsTheOwner(00775);
  OtherProgram owner(shared.path, kOwner);
  ASSERT_TRUE(owner.run({"open", "INSERT INTO T VALUES ('d')"}));
  ASSERT_TRUE(besideFile(shared.path, "-shm"));
  const int read = runAs(kReader, [&] {
    data::reader::setSeam([&, first = true]() mutable {
      if (std::exchange(first, false)) std::remove((shared.path + "-shm").c_str());
    });
    return refusalIs(shared.path,
                     "Cannot open database: its write-ahead log is not whole; a user who may write the file "
                     "must open it first");
  });
  EXPECT_EQ(read, 0) << "3: read; 4: refused otherwise";
  EXPECT_FALSE(besideFile(shared.path, "-shm"));
  EXPECT_TRUE(owner.run({"INSERT INTO T VALUES ('e')", "close"}));
}

// Two back ends of one process read one file through its owner's log: the
// second opening, reading and closing the file leaves the first's hold on
// it, so that the owner's program, closing the file, leaves its log beside
// it, and the first reads what the owner commits after it opens it again.
TEST(SqliteReaderOfTwoUsers, AnotherBackEndOfTheProcessLeavesTheFirstsHoldOnTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  SharedFolder shared("dsh60-two-back-ends-");
  makeBook(shared.path);
  shared.shareAsTheOwner(00775);
  OtherProgram owner(shared.path, kOwner);
  ASSERT_TRUE(owner.run({"open", kMove}));
  Turns turns;
  bool logStayed = false, wrote = false;
  const int read = runAs(
      kReader,
      [&] {
        auto first = openBackend(shared.path);
        if (countAndSum(*first) != committed(1)) return 3;
        {
          auto second = openBackend(shared.path);
          if (countAndSum(*second) != committed(1)) return 3;
        }
        if (countAndSum(*first) != committed(1)) return 3;
        turns.reach();
        const std::string got = countAndSum(*first);
        if (got != committed(2)) std::fprintf(stderr, "read %s, committed %s\n", got.c_str(), committed(2).c_str());
        return got == committed(2) ? 0 : 4;
      },
      [&] {
        ASSERT_TRUE(turns.awaitChild());
        const bool closed = owner.run({"close"});
        logStayed = besideFile(shared.path, "-wal") && besideFile(shared.path, "-shm");
        wrote = closed && owner.run({"open", kMove});
        turns.letGo();
      });
  EXPECT_TRUE(logStayed) << "the owner's close took the file whole under the first back end";
  EXPECT_TRUE(wrote);
  EXPECT_EQ(read, 0) << "3: not the committed state; 4: the owner's later commit not read";
  EXPECT_TRUE(owner.run({"close"}));
}

namespace {

// How many of this process's descriptors name the file at `path`.
int descriptorsOf(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return -1;
  const std::string file = real;
  std::free(real);
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return -1;
  int n = 0;
  while (const dirent* e = ::readdir(fds)) {
    char target[PATH_MAX + 1] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t len = ::readlink(link.c_str(), target, PATH_MAX);
    if (len > 0 && std::string(target, size_t(len)) == file) ++n;
  }
  ::closedir(fds);
  return n;
}

}  // namespace

// While one back end reads a file through its owner's log, and so holds
// SQLite's locks on it, another back end of the process opens and closes
// the file again and again: none of those opens leaves a descriptor of the
// file behind, and the first back end still reads.
TEST(SqliteReaderOfTwoUsers, BackEndsOpenedAndClosedBesideAReaderLeaveNoDescriptors) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  SharedFolder shared("dsh60-descriptors-");
  makeBook(shared.path);
  shared.shareAsTheOwner(00775);
  OtherProgram owner(shared.path, kOwner);
  ASSERT_TRUE(owner.run({"open", kMove}));
  const int read = runAs(kReader, [&] {
    auto first = openBackend(shared.path);
    if (countAndSum(*first) != committed(1)) return 3;
    for (int i = 0; i < 50; ++i) openBackend(shared.path);
    const int kept = descriptorsOf(shared.path);
    std::fprintf(stderr, "%d descriptors of the file\n", kept);
    if (kept < 1 || kept > 3) return 4;
    return countAndSum(*first) == committed(1) ? 0 : 3;
  });
  EXPECT_EQ(read, 0) << "3: not the committed state; 4: descriptors of the file kept (or none found)";
  EXPECT_TRUE(owner.run({"close"}));
}

// A user who may only read a file met by another program's lock as it opens
// the file (a commit waiting for a third connection's read holds every new
// read back) waits for it once, as any statement does, and is then asked.
TEST(SqliteReadOnlyFile, BehindAnotherProgramsLockWaitsOnceThenAsks) {
  SharedFolder shared("dsh60-reader-lock-", "DELETE");
  ASSERT_EQ(chmod(shared.folder.c_str(), 0755), 0);
  OtherProgram other(shared.path, geteuid());
  ASSERT_TRUE(other.run({"open", "BEGIN", "SELECT count(*) FROM T"}, 0));
  ASSERT_TRUE(other.run({"open", "PRAGMA busy_timeout = 0", "BEGIN", "INSERT INTO T VALUES ('x')"}, 1));
  ASSERT_FALSE(other.run({"COMMIT"}, 1)) << "the commit was not held back by the read";
  ASSERT_EQ(chmod(shared.path.c_str(), 0444), 0);
  const int rc = runAs(kOwner, [&] {
    WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    try {
      openBackend(shared.path);
    } catch (const data::DbFailure& f) {
      const data::ErrorEntry& e = f.entries.at(0);
      if (e.nativeError == 1222 && WaitSpy::sleptMs() == 30000) return 0;
      std::fprintf(stderr, "refused after %lld ms: %d %s\n", static_cast<long long>(WaitSpy::sleptMs()),
                   int(e.nativeError), e.description.c_str());
      return 4;
    }
    return 3;
  });
  EXPECT_EQ(rc, 0) << "3: read; 4: not one wait of 30 s, then the lock";
  EXPECT_TRUE(other.run({"ROLLBACK"}, 1));
  EXPECT_TRUE(other.run({"ROLLBACK"}, 0));
}

// A reader's statement that fails because the owner's program opened or
// closed the file under it is run again on the file looked at anew; one
// that fails for what it asks (a write, a lock, a half-written file) is
// not, and says so at once.
TEST(SqliteReadOnlyFile, OnlyTheFilesOwnChangesAreLookedAtAgain) {
  struct Case {
    int code;
    bool again;
  };
  const Case cases[] = {
      {SQLITE_READONLY_CANTINIT, true}, {SQLITE_READONLY_RECOVERY, true}, {SQLITE_READONLY_DBMOVED, true},
      {SQLITE_CANTOPEN, true},          {SQLITE_IOERR_SHORT_READ, true},  {SQLITE_BUSY_RECOVERY, false},
      {SQLITE_CORRUPT, true},           {SQLITE_READONLY, false},         {SQLITE_READONLY_ROLLBACK, false},
      {SQLITE_BUSY, false},             {SQLITE_LOCKED, false},           {SQLITE_CONSTRAINT_UNIQUE, false},
      {SQLITE_ERROR, false},
  };
  for (const Case& c : cases) EXPECT_EQ(data::reader::changedUnder(c.code), c.again) << sqlite3_errstr(c.code);
  // A write refused fails at once, with no look again.
  SharedFolder shared("dsh60-reader-write-");
  shared.closeToWriters();
  const int rc = runAs(kOwner, [&] {
    WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    auto be = openBackend(shared.path);
    try {
      long affected = 0;
      be->run("INSERT INTO T VALUES ('x')", affected);
    } catch (const data::DbFailure& f) {
      return f.entries.at(0).nativeError == 3906 && WaitSpy::sleptMs() == 0 ? 0 : 4;
    }
    return 3;
  });
  EXPECT_EQ(rc, 0) << "3: written; 4: not refused at once";
}

namespace {

// Makes New.sqlite (T of `rows` rows) in `folder`, removes the log and
// index beside `path` and renames the new file over `path`, as
// `dsh60-demo-db --force` does.
void replaceFile(const std::string& folder, const std::string& path, int rows) {
  const std::string made = folder + "/New.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(made.c_str(), &db), SQLITE_OK);
  const std::string sql = "CREATE TABLE T (C TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < " + std::to_string(rows) + ") INSERT INTO T SELECT i FROM n; "
                          "PRAGMA journal_mode = WAL;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(chmod(made.c_str(), 0444), 0);
  for (const char* suffix : {"-wal", "-shm"}) std::remove((path + suffix).c_str());
  ASSERT_EQ(std::rename(made.c_str(), path.c_str()), 0);
}

// Leaves beside `path` the log and index a writer killed as it began its
// log anew leaves: the log cut to its header, with salts of another start
// than the index's.
void leaveALogSqliteCannotRead(const std::string& path) {
  endedWithoutClosing(path, "INSERT INTO T VALUES ('d')");
  ASSERT_TRUE(besideFile(path, "-wal") && besideFile(path, "-shm"));
  const std::string wal = path + "-wal";
  unsigned char header[32] = {};
  FILE* f = std::fopen(wal.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
  std::fclose(f);
  for (int i = 16; i < 24; ++i) header[i] = static_cast<unsigned char>(header[i] ^ 0x5A);
  f = std::fopen(wal.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(header, 1, sizeof header, f), sizeof header);
  std::fclose(f);
}

// Writes `bytes` over the file from `offset`, as a disk that lost them
// leaves it.
void overwrite(const std::string& path, long offset, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// T's page (the file's second) made unreadable: its kind is no kind of page.
void damageTsPage(const std::string& path) {
  unsigned char size[2] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fseek(f, 16, SEEK_SET), 0);
  ASSERT_EQ(std::fread(size, 1, 2, f), 2u);
  std::fclose(f);
  const long pageSize = size[0] * 256L + size[1];
  overwrite(path, pageSize == 1 ? 65536 : pageSize, std::string(1, '\0'));
}

// The clock file systems stamp with.
timespec realNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

timespec plusNs(timespec t, long long ns) {
  const long long all = t.tv_nsec + ns;
  t.tv_sec += time_t(all / 1000000000);
  t.tv_nsec = long(all % 1000000000);
  return t;
}

}  // namespace

// A reader that has a file open, through its owner's log or as it lies,
// reads the file renamed over it from its next statement on.
TEST(SqliteReadOnlyFile, AFileReplacedUnderItsNameIsReadFromTheNextStatement) {
  for (bool ownersLog : {true, false}) {
    SCOPED_TRACE(ownersLog ? "through the owner's log" : "as it lies");
    SharedFolder shared("dsh60-replaced-");
    ASSERT_EQ(chmod(shared.path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(shared.folder.c_str(), 0755), 0);
    OtherProgram owner(shared.path, geteuid());
    if (ownersLog) {
      ASSERT_TRUE(owner.run({"open", "INSERT INTO T VALUES ('d')"}));
    }
    Turns turns;
    const int rc = runAs(
        kOwner,
        [&] {
          auto be = openBackend(shared.path);
          if (firstValue(*be, "SELECT count(*) FROM T") != Variant(int64_t(ownersLog ? 4 : 3))) return 3;
          turns.reach();
          return firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(7)) ? 0 : 4;
        },
        [&] {
          ASSERT_TRUE(turns.awaitChild());
          if (ownersLog) {
            EXPECT_TRUE(owner.run({"close"}));
          }
          replaceFile(shared.folder, shared.path, 7);
          turns.letGo();
        });
    EXPECT_EQ(rc, 0) << "3: the first file misread; 4: the file put in its place not read";
  }
}

// A file read as it lies is read again from its first page once a write
// could have left its times as they were: a statement less than a step of
// the file system's clock after the file's last change (a second, or two
// for a time in whole seconds) reads it anew, one a step later trusts what
// the connection read before.
TEST(SqliteReadOnlyFile, AMarkTooSoonAfterAWriteIsNotTrusted) {
  SharedFolder shared("dsh60-settled-");
  shared.closeToWriters();
  const timespec last = lastChange(shared.path);
  const long long step = last.tv_nsec != 0 ? 1000000000LL : 2000000000LL;
  struct Case {
    long long clockAfterNs;    // the clock, past the file's last change
    int looksForTheStatement;  // 2: read anew
  };
  const Case cases[] = {{0, 2}, {step / 2, 2}, {step - 1, 2}, {step, 1}, {10 * step, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clockAfterNs);
    const int rc = runAs(kOwner, [&] {
      data::reader::setClock([&] { return plusNs(last, c.clockAfterNs); });
      int looks = 0;
      data::reader::setSeam([&] { ++looks; });
      auto be = openBackend(shared.path);
      if (firstValue(*be, "SELECT count(*) FROM T") != Variant(int64_t(3))) return 3;
      looks = 0;
      if (firstValue(*be, "SELECT count(*) FROM T") != Variant(int64_t(3))) return 3;
      if (looks != c.looksForTheStatement) std::fprintf(stderr, "%d looks\n", looks);
      return looks == c.looksForTheStatement ? 0 : 4;
    });
    EXPECT_EQ(rc, 0) << "3: misread; 4: the mark trusted or not against the rule";
  }
}

// A log and index that SQLite cannot read for a user who may only read the
// file (a writer killed as it began its log anew leaves a log holding only
// a header that the index does not match) are the file's state: refused
// after one of SQLite's own waits, with the words that say who may mend it,
// not looked at again and again.
TEST(SqliteReadOnlyFile, ALogSqliteCannotReadIsRefusedWithinOneWait) {
  SharedFolder shared("dsh60-unreadable-log-");
  leaveALogSqliteCannotRead(shared.path);
  shared.closeToWriters();
  const int rc = runAs(kOwner, [&] {
    // Long after the writer ended.
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    data::reader::setClock([now] { return plusNs(now, 60000000000LL); });
    WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    const int refused = refusalIs(shared.path,
                                  "Cannot open database: its write-ahead log is not whole; a user who may write "
                                  "the file must open it first");
    std::fprintf(stderr, "waited %lld ms\n", static_cast<long long>(WaitSpy::sleptMs()));
    // SQLite's retries take about 10 s; a second look would take as long again.
    return refused != 0 ? refused : WaitSpy::sleptMs() <= 20000 ? 0 : 5;
  });
  EXPECT_EQ(rc, 0) << "3: read; 4: refused otherwise; 5: refused after more than one wait";
}

// The file goes from under a reader between its look and its connection
// (moved away as the reader looks): the statement fails, and the claim the
// look took is let go with it, not held until the next statement.
TEST(SqliteReadOnlyFile, AClaimIsLetGoWhenTheConnectionAfterTheLookFails) {
  SharedFolder shared("dsh60-claim-let-go-");
  ASSERT_EQ(chmod(shared.path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(shared.folder.c_str(), 0777), 0);
  const int rc = runAs(kOwner, [&] {
    // Kept open to the end: closing a descriptor of the file would drop the
    // reader's claim with it.
    const int fd = ::open(shared.path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto claimed = [fd] {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = 0x40000002;
      lock.l_len = 510;
      return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    };
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return 5;
    auto be = openBackend(shared.path);
    if (firstValue(*be, "SELECT count(*) FROM T") != Variant(int64_t(3))) return 3;
    if (claimed()) return 6;
    // The file's times as the clock: the reader looks at it anew, and as it
    // does, with the file claimed, the file goes.
    bool moved = false;
    data::reader::setClock([&] {
      if (!moved && claimed()) moved = ::rename(shared.path.c_str(), (shared.path + ".moved").c_str()) == 0;
      return st.st_ctim;
    });
    try {
      firstValue(*be, "SELECT count(*) FROM T");
      return 3;
    } catch (const data::DbFailure&) {
    }
    data::reader::setClock(nullptr);
    if (!moved) return 7;
    return claimed() ? 4 : 0;
  });
  EXPECT_EQ(rc, 0) << "3: read; 4: the claim held after the failure; 6: held between statements; 7: never moved";
  std::remove((shared.path + ".moved").c_str());
}

// A file that changes under every read is given up after 25 looks 20 ms
// apart, at the open as in a statement, with words that say so; a log or
// its index that comes alone between two statements is refused as at the
// open; a file made unreadable is not called locked; a statement that
// fails because another program switched the file to the write-ahead log
// (and closed it) is run again on the file looked at anew, also once every
// change has settled. The connection stays open, and once the cause is gone
// the user's Retry reads.
TEST(SqliteReadOnlyFile, AFileChangingUnderTheReadIsLookedAtAnewAFewTimes) {
  struct Case {
    const char* name;
    const char* journalMode;
    bool atOpen;  // the change begins before the open, else after a first statement
    // In the reader's process; `undo` takes the cause away before the Retry.
    std::function<void(const SharedFolder&, OtherProgram&)> change, undo;
    std::string story;
    bool clockAMinuteOn = false;  // the reader's clock: every change has settled
  };
  // The file's times moved at every seam: every look finds the file
  // changed under its first read.
  const auto atEveryLook = [](const SharedFolder& shared, OtherProgram&) {
    data::reader::setSeam([&path = shared.path] { moveTimes(path); });
  };
  // Moved at the seam before each of the statement's reads and not at the
  // look that follows it: every read of the statement, and none of its
  // looks, finds the file changed.
  const auto atEveryRead = [](const SharedFolder& shared, OtherProgram&) {
    data::reader::setSeam([&path = shared.path, n = 0]() mutable {
      if (n++ % 2 == 0) moveTimes(path);
    });
  };
  const auto noSeam = [](const SharedFolder&, OtherProgram&) { data::reader::setSeam(nullptr); };
  const auto switchesToTheLog = [](const SharedFolder&, OtherProgram& other) {
    if (!other.run({"open", "PRAGMA journal_mode = WAL", "INSERT INTO T VALUES ('d')", "close"}))
      cutShort("the other program failed");
  };
  const std::string keptChanging =
      "refused 1222 HYT00: The database file changed during every read: another program keeps writing it., "
      "after 480 ms";
  const std::string logNotWhole =
      "refused 926 08004: Cannot read the database: its write-ahead log is not whole; a user who may write the file "
      "must open it first, after 480 ms; still open";
  const Case cases[] = {
      {"its times moved at every look of the open", "WAL", true, atEveryLook, noSeam, keptChanging + "; then read 3"},
      {"its times moved at every read of a statement", "WAL", false, atEveryRead, noSeam,
       keptChanging + "; still open; then read 3"},
      {"a log alone comes between two statements", "WAL", false,
       [](const SharedFolder& shared, OtherProgram&) { besideAs(shared, "-wal", true); },
       [](const SharedFolder& shared, OtherProgram&) { besideAs(shared, "-wal", false); },
       logNotWhole + "; then read 3"},
      {"an index alone comes between two statements", "WAL", false,
       [](const SharedFolder& shared, OtherProgram&) { besideAs(shared, "-shm", true); },
       [](const SharedFolder& shared, OtherProgram&) { besideAs(shared, "-shm", false); },
       logNotWhole + "; then read 3"},
      {"the file made unreadable between two statements", "WAL", false,
       [](const SharedFolder& shared, OtherProgram&) {
         if (chmod(shared.path.c_str(), 0) != 0) cutShort("the file kept its rights");
       },
       [](const SharedFolder& shared, OtherProgram&) {
         if (chmod(shared.path.c_str(), 0444) != 0) cutShort("the file kept its rights");
       },
       "refused 0 08001: Cannot open database: unable to open database file, after 0 ms; still open; then read 3"},
      {"another program switches the file to the write-ahead log, writes and closes it between two statements",
       "DELETE", false, switchesToTheLog, nullptr, "read 4, after 20 ms; still open; then read 4"},
      {"the same, read once it has settled", "DELETE", false, switchesToTheLog, nullptr,
       "read 4, after 20 ms; still open; then read 4", true},
  };
  // Settled before the case: a file found unchanged is then read on
  // without a look beside it, which must notice what came beside it.
  const auto made = [](const Case& c) { return std::make_unique<SharedFolder>("dsh60-changing-", c.journalMode); };
  onSettledFolders<Case>(cases, made, [](const Case& c, const SharedFolder& shared) {
    OtherProgram other(shared.path, 0);
    const std::string story = storyAs(kOwner, [&] {
      if (c.clockAMinuteOn) data::reader::setClock([later = plusNs(realNow(), 60000000000LL)] { return later; });
      std::unique_ptr<data::Backend> be;
      std::string s;
      if (!c.atOpen) {
        be = openBackend(shared.path);
        if (countOfT(*be) != "3") return std::string("the first read went wrong");
      }
      c.change(shared, other);
      WaitSpy spy(10000, [] { cutShort("still looking after 10 s of pauses"); });
      if (c.atOpen) {
        s = told([&] {
          be = openBackend(shared.path);
          return countOfT(*be);
        });
        s += ", " + waitsTold();
      } else {
        s = told([&] { return countOfT(*be); });
        s += ", " + waitsTold() + (be->isOpen() ? "; still open" : "; closed");
      }
      if (c.undo) c.undo(shared, other);
      return s + "; then " + told([&] {
               if (!be) be = openBackend(shared.path);
               return countOfT(*be);
             });
    });
    EXPECT_EQ(story, c.story);
  });
}

namespace {

// In the log's index: the marks of its five readers, all held by a writer
// stopped as it moves them (a checkpoint, the log begun anew).
constexpr off_t kReadMarks = 123, kReadMarksBytes = 5;

// Another process holding some of SQLite's lock bytes of a file from
// `take` to `letGo`, told over a pipe: by default a database file's
// exclusive lock, its pending, reserved and shared bytes (what a writer
// holds while it commits in the rollback journal, or while it closes a file
// in the write-ahead log and takes the log with it). A byte at `changed`
// is changed while the lock is held and put back before it goes, as a
// writer changes what its lock guards. It ends when no process may tell
// it anything more.
class LockElsewhere {
 public:
  struct Bytes {
    off_t start, len;
  };
  static constexpr Bytes kWholeFile = {0x40000000, 512};
  explicit LockElsewhere(const std::string& path, Bytes bytes = kWholeFile, off_t changed = -1) {
    if (pipe(asks_) != 0 || pipe(answers_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ > 0) return;
    close(asks_[1]);
    close(answers_[0]);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const auto change = [&] {
      unsigned char b = 0;
      if (changed < 0) return true;
      if (::pread(fd, &b, 1, changed) != 1) return false;
      b ^= 0xFF;
      return ::pwrite(fd, &b, 1, changed) == 1;
    };
    for (char ask = 0; ::read(asks_[0], &ask, 1) == 1;) {
      struct flock lock {};
      lock.l_type = ask == 't' ? F_WRLCK : F_UNLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = bytes.start;
      lock.l_len = bytes.len;
      bool ok = fd >= 0;
      if (ok && ask != 't') ok = change();
      ok = ok && ::fcntl(fd, F_SETLK, &lock) == 0;
      if (ok && ask == 't') ok = change();
      const char answer = ok ? 'y' : 'n';
      if (::write(answers_[1], &answer, 1) != 1) _exit(96);
    }
    _exit(0);
  }
  LockElsewhere(const LockElsewhere&) = delete;
  LockElsewhere& operator=(const LockElsewhere&) = delete;
  ~LockElsewhere() {
    for (int fd : {asks_[0], asks_[1], answers_[0], answers_[1]}) close(fd);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool take() { return ask('t'); }
  bool letGo() { return ask('g'); }

 private:
  bool ask(char what) {
    char ok = 'n';
    return ::write(asks_[1], &what, 1) == 1 && ::read(answers_[0], &ok, 1) == 1 && ok == 'y';
  }
  int asks_[2] = {-1, -1}, answers_[2] = {-1, -1};
  pid_t pid_ = -1;
};

}  // namespace

// A writer that holds the file whole (a commit in the rollback journal, the
// owner's close) keeps a reader of a file read as it lies from looking at
// it: the reader waits for it once, up to the lock wait, at the open as
// before a statement, and is then asked about the lock; the connection
// stays open, and the user's Retry reads once the writer has let go. One
// that lets go during the wait is read. One that takes a file in the
// rollback journal whole after the reader's look, before its first read,
// is waited for once by that read, and the reader is asked the same.
TEST(SqliteReadOnlyFile, AWriterHoldingTheFileWholeIsWaitedForOnce) {
  struct Case {
    const char* name;
    bool atStatement;  // taken after a first statement, else before the open
    bool letGoInTheWait;  // after a second of the wait, else before the Retry
    std::string story;
    bool atTheOpensSeam = false;  // taken after the open's look, in the rollback journal
  };
  const Case cases[] = {
      {"held through the open", false, false,
       "refused 1222 HYT00: Cannot open database: database is locked, after one wait; let go, then read 3"},
      {"held through a statement", true, false,
       "refused 1222 HYT00: database is locked, after one wait; still open; let go, then read 3"},
      {"let go during the open's wait", false, true, "read 3, once let go"},
      {"let go during a statement's wait", true, true, "read 3, once let go; still open"},
      {"taken between the open's look and its read", false, false,
       "refused 1222 HYT00: Cannot open database: database is locked, after one wait; let go, then read 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedFolder shared("dsh60-held-", c.atTheOpensSeam ? "DELETE" : "WAL");
    shared.closeToWriters();
    LockElsewhere writer(shared.path);
    if (!c.atStatement && !c.atTheOpensSeam) {
      ASSERT_TRUE(writer.take());
    }
    const std::string story = storyAs(kOwner, [&] {
      std::unique_ptr<data::Backend> be;
      if (c.atTheOpensSeam) data::reader::setSeam([&, first = true]() mutable {
        if (std::exchange(first, false) && !writer.take()) cutShort("the lock was not taken");
      });
      if (c.atStatement) {
        be = openBackend(shared.path);
        if (countOfT(*be) != "3") return std::string("the first read went wrong");
        if (!writer.take()) return std::string("the lock was not taken");
      }
      WaitSpy spy(c.letGoInTheWait ? 1000 : 100000, [&] {
        if (!c.letGoInTheWait) cutShort("still waiting after 100 s");
        if (!writer.letGo()) cutShort("not let go");
      });
      std::string s = told([&] {
        if (!be) be = openBackend(shared.path);
        return countOfT(*be);
      });
      s += ", " + waitsTold();
      if (c.atStatement) s += be->isOpen() ? "; still open" : "; closed";
      if (c.letGoInTheWait) return s;
      if (!writer.letGo()) return s + "; not let go";
      return s + "; let go, then " + told([&] {
               if (!be) be = openBackend(shared.path);
               return countOfT(*be);
             });
    });
    EXPECT_EQ(story, c.story);
  }
}

// A read that fails while nothing has changed since the look, long enough
// ago that no program can be opening or closing the file, is not looked at
// again: it is refused at once, in SQLite's words, or, for a log and index
// SQLite cannot read for the reader (which a user who may write the file
// mends), in words that say so, worded for the open or for a statement.
// One that fails too soon after a change to the file or to anything beside
// it (a time in whole seconds may come from a file system that keeps two)
// is looked at again.
TEST(SqliteReadOnlyFile, AFailureThatStaysIsRefusedAtOnce) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);  // before the files settle
    // Run here once they have, with the owner's program at hand; gives the
    // reader's clock (none: the real one).
    std::function<std::optional<timespec>(const SharedFolder&, OtherProgram&)> then;
    // In the reader's process after the open and a first statement, with a
    // process that may hold the marks of the log's readers; none: the open
    // and one statement.
    std::function<void(const SharedFolder&, LockElsewhere&)> between;
    std::string story;
  };
  const auto aMinuteOn = [](const SharedFolder&, OtherProgram&) -> std::optional<timespec> {
    return plusNs(realNow(), 60000000000LL);
  };
  const auto ownersLogAMinuteOn = [&](const SharedFolder& shared, OtherProgram& owner) {
    EXPECT_TRUE(owner.run({"open", "SELECT count(*) FROM sqlite_schema"}));
    return aMinuteOn(shared, owner);
  };
  const auto noLog = [](const std::string& path) {
    leaveALogSqliteCannotRead(path);
    for (const char* suffix : {"-wal", "-shm"})
      ASSERT_EQ(std::rename((path + suffix).c_str(), (path + suffix + ".later").c_str()), 0);
  };
  const std::string malformed = "refused 11 08S01: database disk image is malformed, ";
  const std::string logAtOpen =
      "refused 926 08004: Cannot open database: its write-ahead log is not whole; a user who may write the file "
      "must open it first, ";
  const std::string logAtStatement =
      "read 3; then refused 926 08004: Cannot read the database: its write-ahead log is not whole; a user who may "
      "write the file must open it first, after one of SQLite's waits";
  const Case cases[] = {
      {"a damaged page read as it lies, the clock at the file's last change", damageTsPage,
       [](const SharedFolder& shared, OtherProgram&) -> std::optional<timespec> { return lastChange(shared.path); },
       nullptr, malformed + "after 480 ms"},
      {"a damaged page read as it lies, long after", damageTsPage,
       [](const SharedFolder&, OtherProgram&) { return std::nullopt; }, nullptr, malformed + "after 0 ms"},
      {"a damaged page read through the owner's log", damageTsPage, ownersLogAMinuteOn, nullptr,
       malformed + "after 0 ms"},
      {"the header's first bytes damaged, the owner's log beside", nullptr,
       [&](const SharedFolder& shared, OtherProgram& owner) {
         const auto clock = ownersLogAMinuteOn(shared, owner);
         overwrite(shared.path, 0, "Not a database!");
         return clock;
       },
       nullptr, "refused 0 08001: Cannot open database: file is not a database, after 0 ms"},
      {"a log SQLite cannot read, long after", leaveALogSqliteCannotRead,
       [](const SharedFolder&, OtherProgram&) { return std::nullopt; }, nullptr,
       logAtOpen + "after one of SQLite's waits"},
      {"a log SQLite cannot read, the log alone written a moment before", leaveALogSqliteCannotRead,
       [](const SharedFolder& shared, OtherProgram&) -> std::optional<timespec> {
         const timespec now = realNow(), written = plusNs(now, 59500000000LL), times[2] = {written, written};
         EXPECT_EQ(utimensat(AT_FDCWD, (shared.path + "-wal").c_str(), times, 0), 0);
         return plusNs(now, 60000000000LL);
       },
       nullptr, logAtOpen + "after one of SQLite's waits at each of 25 looks"},
      {"a damaged page read as it lies, its times in whole seconds, the clock 1.5 s past them", damageTsPage,
       [](const SharedFolder& shared, OtherProgram&) -> std::optional<timespec> {
         // Ahead of the time of the change itself, which holds a fraction.
         const timespec whole = {realNow().tv_sec + 60, 0}, times[2] = {whole, whole};
         EXPECT_EQ(utimensat(AT_FDCWD, shared.path.c_str(), times, 0), 0);
         return plusNs(whole, 1500000000LL);
       },
       nullptr, malformed + "after 480 ms"},
      {"a log and index SQLite cannot read come between two statements", noLog, aMinuteOn,
       [](const SharedFolder& shared, LockElsewhere&) {
         if (chmod(shared.folder.c_str(), 0755) != 0) cutShort("the folder stayed closed");
         for (const char* suffix : {"-wal", "-shm"})
           if (std::rename((shared.path + suffix + ".later").c_str(), (shared.path + suffix).c_str()) != 0)
             cutShort("the log did not come");
         if (chmod(shared.folder.c_str(), 0555) != 0) cutShort("the folder stayed open to writing");
       },
       logAtStatement},
      // A writer stopped as it moves the marks (SQLite's readers cannot
      // tell it from a log they cannot read).
      {"the marks of the owner's log held from a statement through it on", nullptr,
       [&](const SharedFolder& shared, OtherProgram& owner) {
         EXPECT_TRUE(owner.run({"open", "UPDATE T SET C = 'c' WHERE rowid = 3"}));
         return aMinuteOn(shared, owner);
       },
       [](const SharedFolder&, LockElsewhere& marks) {
         if (!marks.take()) cutShort("the marks were not taken");
       },
       logAtStatement},
  };
  const auto made = [](const Case& c) {
    auto shared = std::make_unique<SharedFolder>("dsh60-stays-");
    if (c.make) c.make(shared->path);
    return shared;
  };
  onSettledFolders<Case>(cases, made, [](const Case& c, const SharedFolder& shared) {
    OtherProgram owner(shared.path, 0);
    const std::optional<timespec> clock = c.then(shared, owner);
    std::optional<LockElsewhere> marks;
    if (c.between) marks.emplace(shared.path + "-shm", LockElsewhere::Bytes{kReadMarks, kReadMarksBytes});
    const std::string story = storyAs(kOwner, [&] {
      if (clock) data::reader::setClock([t = *clock] { return t; });
      std::unique_ptr<data::Backend> be;
      std::string s;
      if (c.between) {
        s = told([&] {
          be = openBackend(shared.path);
          return countOfT(*be);
        });
        c.between(shared, *marks);
        s += "; then ";
      }
      WaitSpy spy(400000, [] { cutShort("still looking after 400 s of pauses"); });
      s += told([&] {
        if (!be) be = openBackend(shared.path);
        return countOfT(*be);
      });
      return s + ", " + waitsTold();
    });
    EXPECT_EQ(story, c.story);
  });
}

namespace {

// The descriptors this process has open.
int descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int n = 0;
  while (readdir(dir)) ++n;
  closedir(dir);
  return n;
}

}  // namespace

// A file read as it lies is claimed for each statement and let go after
// it, whether the statement reads on with what the last one read or reads
// the file anew: many statements leave the process the descriptors it had.
TEST(SqliteReadOnlyFile, StatementsOnAFileReadAsItLiesKeepNoDescriptor) {
  SharedFolder shared("dsh60-descriptors-");
  shared.closeToWriters();
  const timespec last = lastChange(shared.path);
  for (long long clockAfterNs : {0LL, 60000000000LL}) {
    SCOPED_TRACE(clockAfterNs ? "trusted" : "read anew");
    const std::string story = storyAs(kOwner, [&] {
      data::reader::setClock([&] { return plusNs(last, clockAfterNs); });
      auto be = openBackend(shared.path);
      if (countOfT(*be) != "3") return std::string("misread");
      const int before = descriptors();
      for (int i = 0; i < 50; ++i)
        if (countOfT(*be) != "3") return std::string("misread");
      return std::to_string(descriptors() - before) + " more after 50 statements";
    });
    EXPECT_EQ(story, "0 more after 50 statements");
  }
}

// The owner's program has the file open in the write-ahead log, and what
// keeps the reader from reading through its log is no state of the file
// that a user who may write it would mend by opening it: the log and its
// index closed to the reader (the file shared with it while the owner
// works), told in SQLite's own words; or another program recovering the
// log just then (it holds the log's write and recovery locks and its index
// is being rewritten), a lock waited for once and then asked about, at the
// open as in a statement.
TEST(SqliteReaderOfTwoUsers, ALogClosedToTheReaderOrBeingRecoveredIsNotTheFilesState) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  // The log's write, checkpoint and recovery locks in its index, and a byte
  // of the second of the index's two headers, which a reader then finds
  // unlike the first.
  constexpr LockElsewhere::Bytes kRecoveryLocks = {120, 3};
  constexpr off_t kIndexHeaderByte = 48 + 8;
  struct Case {
    const char* name;
    bool recovering;   // else the log and index closed to the reader
    bool atStatement;  // after a first statement, else through the open
    bool settled;      // the clock a minute past the last change beside the file
    std::string story;
  };
  const Case cases[] = {
      {"the log and index closed to the reader", false, false, true,
       "refused 0 08001: Cannot open database: unable to open database file, after 0 ms"},
      {"the log recovered through the open", true, false, false,
       "refused 1222 HYT00: Cannot open database: database is locked, after one wait; let go, then read 4"},
      {"the log recovered through a statement", true, true, false,
       "refused 1222 HYT00: database is locked, after one wait; still open; let go, then read 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedFolder shared("dsh60-owners-log-");
    shared.shareAsTheOwner(00775);
    OtherProgram owner(shared.path, kOwner);
    ASSERT_TRUE(owner.run({"open", "INSERT INTO T VALUES ('d')"}));
    if (!c.recovering) {
      for (const char* suffix : {"-wal", "-shm"}) ASSERT_EQ(chmod((shared.path + suffix).c_str(), 0600), 0);
    }
    LockElsewhere recovery(shared.path + "-shm", kRecoveryLocks, kIndexHeaderByte);
    if (c.recovering && !c.atStatement) {
      ASSERT_TRUE(recovery.take());
    }
    const std::string story = storyAs(kReader, [&] {
      if (c.settled) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        data::reader::setClock([now] { return plusNs(now, 60000000000LL); });
      }
      std::unique_ptr<data::Backend> be;
      if (c.atStatement) {
        be = openBackend(shared.path);
        if (countOfT(*be) != "4") return std::string("the first read went wrong");
        if (!recovery.take()) return std::string("the lock was not taken");
      }
      WaitSpy spy(100000, [] { cutShort("still waiting after 100 s"); });
      std::string s = told([&] {
        if (!be) be = openBackend(shared.path);
        return countOfT(*be);
      });
      s += ", " + waitsTold();
      if (c.atStatement) s += be->isOpen() ? "; still open" : "; closed";
      if (!c.recovering) return s;
      if (!recovery.letGo()) return s + "; not let go";
      return s + "; let go, then " + told([&] {
               if (!be) be = openBackend(shared.path);
               return countOfT(*be);
             });
    });
    EXPECT_EQ(story, c.story);
    EXPECT_TRUE(owner.run({"INSERT INTO T VALUES ('e')", "close"}));
  }
}

namespace {

// Table T as a file of an older sort order has it: its index on C built in
// the order a file stamped 0 is read in (folded code points, where Ñ comes
// after Z), over enough rows for the index to span pages.
void makeOlderOrder(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_FALSE(data::readInFileOrder(db));
  const char* const sql =
      "DROP TABLE T; CREATE TABLE T (ID INTEGER PRIMARY KEY, C VARCHAR(20) COLLATE TSQL_CI); "
      "CREATE INDEX IX_T_C ON T (C); "
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299), "
      "names(name) AS (VALUES ('Zeta'), ('\xc3\x81lamo'), ('alamo'), ('Nube'), ('\xc3\x91" "and\xc3\xba'), ('Oca')) "
      "INSERT INTO T (C) SELECT name || (i % 50) FROM n, names UNION ALL SELECT name FROM names;";
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

}  // namespace

// A reader whose file changed goes on, on a connection made anew (the file
// moved between two statements, or under one), with what it had: the
// file's own older order, in which its index finds the rows a scan finds,
// and the transaction it began, which COMMIT then ends.
TEST(SqliteReadOnlyFile, AConnectionMadeAnewKeepsTheOrderAndTheTransaction) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    // `reads` runs three times, the file moved after the first and during
    // the third; `begin` comes before them and `end` after.
    std::function<std::string(data::Backend&)> begin, reads, end;
    std::string story;
  };
  // The rows of Ñandú, as an index lookup and as a LIKE range find them.
  const auto enye = [](data::Backend& be) {
    return vb::CStr(firstValue(be, "SELECT count(*) FROM T WHERE C = '\xc3\xb1" "and\xc3\xba'")) + " " +
           vb::CStr(firstValue(be, "SELECT count(*) FROM T WHERE C LIKE '\xc3\x91%'"));
  };
  const Case cases[] = {
      {"a file in an older order", makeOlderOrder, nullptr, enye, nullptr, "read 1 301, 1 301, 1 301"},
      {"a transaction", nullptr, [](data::Backend& be) { be.beginTrans(); return std::string(); }, countOfT,
       [](data::Backend& be) {
         be.commitTrans();
         return std::string(", committed");
       },
       "read 3, 3, 3, committed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedFolder shared("dsh60-anew-");
    if (c.make) c.make(shared.path);
    ownedByTheReader(shared);
    const std::string story = storyAs(kOwner, [&] {
      return told([&] {
        auto be = openBackend(shared.path);
        std::string s = c.begin ? c.begin(*be) : "";
        s += c.reads(*be);
        moveTimes(shared.path);
        s += ", " + c.reads(*be);
        data::reader::setSeam([&, once = true]() mutable {
          if (std::exchange(once, false)) moveTimes(shared.path);
        });
        s += ", " + c.reads(*be);
        return s + (c.end ? c.end(*be) : "");
      });
    });
    EXPECT_EQ(story, c.story);
  }
}
