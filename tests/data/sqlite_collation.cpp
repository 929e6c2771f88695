// The TSQL_CI order: letters by their base letter, then accent, case
// ignored; the LIKE ranges built on it; files whose indexes were built in
// the folded code-point order.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "data/connection.h"
#include "data/sqlite_backend.h"
#include "kit/sqlite_fixture.h"
#include "kit/wait_spy.h"
#include "platform/text.h"
#include "platform/vb.h"

// A lock on a file or folder that this program is refused (the rebuild turn
// held by another copy) is told to the test waiting for it.
namespace {
std::mutex gRefusedMutex;
std::condition_variable gRefusedChanged;
bool gRefused = false;
}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
  static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
  const int rc = real(fd, operation);
  if (rc != 0 && errno == EWOULDBLOCK) {
    const int saved = errno;
    {
      const std::lock_guard lock(gRefusedMutex);
      gRefused = true;
    }
    gRefusedChanged.notify_all();
    errno = saved;
  }
  return rc;
}

namespace {

const std::vector<std::string> kNames = {"Zeta", "\xc3\x81lamo", "alamo", "Nube", "\xc3\x91" "and\xc3\xba", "Oca"};
const std::vector<std::string> kServerOrder = {"alamo", "\xc3\x81lamo", "Nube", "\xc3\x91" "and\xc3\xba", "Oca",
                                               "Zeta"};

int sign(int v) { return (v > 0) - (v < 0); }

TEST(TsqlOrder, LettersBesideTheirBaseLetterAndEnyeBeforeO) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"a", "\xc3\xa1", -1},                                  // a < á: the accent is the second difference
      {"\xc3\xa1" "baco", "abeja", -1},                       // ábaco < abeja: letters first
      {"\xc3\x81lamo", "alamos", -1},                         // Álamo < alamos
      {"N", "\xc3\xb1", -1},                                  // N < ñ
      {"nz", "\xc3\xb1" "a", -1},                             // Ñ is a letter of its own
      {"\xc3\xb1" "z", "o", -1},                              // ... before O
      {"\xc3\x91", "\xc3\xb1", 0},                            // case ignored
      {"\xc3\x89xito", "\xc3\xa9XITO  ", 0},                  // and trailing blanks
      {"cote", "c\xc3\xb4te", -1},                            // côte after cote
      {"c\xc3\xb4te", "cot\xc3\xa9", 1},                      // the first accent that differs decides
      {"\xc3\xbc", "v", -1},                                  // ü with the u
      {"\xc3\xbf", "z", -1},                                  // ÿ with the y
      {"z", "\xc3\xa6", -1},                                  // æ keeps its own place after z
      {"a_", "aa", -1},                                       // ASCII as before: folded bytes
      {"Zeta", "\xc3\x81lamo", 1},
      {"\xc5\xa0" "a", "\xc5\xa1" "A", 0},                       // Ša = šA: the case pairs of Windows-1252
      {"\xc5\x92uvre", "\xc5\x93UVRE", 0},                      // Œ = œ
      {"\xc5\xbd", "\xc5\xbe", 0},                                // Ž = ž
      {"\xc5\xb8", "\xc3\xbf", 0},                                // Ÿ = ÿ
      {"s", "\xc5\xa0", -1},                                    // s < Š
      {"\xc5\xa0" "z", "t", -1},                                // Š with the s
      {"\xc5\xbd" "a", "zb", -1},                               // Ž with the z
      {"\xc5\xb8", "z", -1},                                    // Ÿ with the y
      {"z", "\xc5\x92", -1},                                    // Œ keeps its own place after z, as æ
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(data::compareTsqlCi(c.a, c.b)), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(sign(data::compareTsqlCi(c.b, c.a)), -c.order) << c.b << " / " << c.a;
  }
  std::vector<std::string> names = kNames;
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return data::compareTsqlCi(a, b) < 0; });
  EXPECT_EQ(names, kServerOrder);
}

TEST(TsqlOrder, OrderByOnAColumnOfTheCollation) {
  std::string script = "CREATE TABLE N (C VARCHAR(20) COLLATE TSQL_CI);\n";
  for (const auto& n : kNames) script += "INSERT INTO N VALUES ('" + platform::sqlQuote(n) + "');\n";
  data::Connection cn;
  cn.Open(kit::makeSqliteDb("Names", script));
  std::vector<std::string> got;
  for (const auto& row : cn.query("SELECT C FROM N ORDER BY C").rows) got.push_back(vb::CStr(row[0]));
  EXPECT_EQ(got, kServerOrder);
}

// Short texts over letters, accents, Ñ, blanks and wildcards: for every
// "prefix%" pattern, every text that matches lies in the pattern's range.
TEST(TsqlOrder, EveryLikeMatchLiesInsideItsRange) {
  const std::vector<std::string> alphabet = {"a", "A", "\xc3\xa1", "\xc3\x84", "b", "n", "\xc3\x91", "\xc3\xb1",
                                             "o", "\xc3\x93", "z", "{", "\xc3\xbf", "\xc3\xa6", " ", "_",
                                             "s", "\xc5\xa0", "\xc5\xa1", "\xc5\x92", "\xc5\x93", "\xc5\xbd",
                                             "\xc5\xbe", "\xc5\xb8"};
  std::vector<std::string> texts = {""};
  for (size_t from = 0, len = 0; len < 3; ++len) {
    const size_t to = texts.size();
    for (size_t i = from; i < to; ++i)
      for (const auto& c : alphabet) texts.push_back(texts[i] + c);
    from = to;
  }
  std::vector<std::string> prefixes;
  for (const auto& a : alphabet) {
    prefixes.push_back(a);
    for (const auto& b : alphabet) prefixes.push_back(a + b);
  }
  size_t ranged = 0, matched = 0;
  for (const auto& prefix : prefixes) {
    const std::string pattern = prefix + "%";
    const auto range = data::likePrefixRange(pattern);
    if (!range) continue;
    ++ranged;
    for (const auto& t : texts) {
      if (!data::likeTsql(pattern, t)) continue;
      ++matched;
      EXPECT_LE(data::compareTsqlCi(range->low, t), 0) << pattern << " / " << t << " low " << range->low;
      EXPECT_LT(data::compareTsqlCi(t, range->high), 0) << pattern << " / " << t << " high " << range->high;
    }
  }
  // Every prefix has a range but those that start with "_" (one alone and
  // one before each character) or are blank up to a wildcard (" ", "  ",
  // " _"); many texts match.
  EXPECT_EQ(ranged, prefixes.size() - (alphabet.size() + 1) - 3);
  EXPECT_GT(matched, texts.size());
  // The ranges stay narrow: the next letter up, Ñ between N and O.
  const auto n = data::likePrefixRange("N%"), enye = data::likePrefixRange("\xc3\x91%"),
             accent = data::likePrefixRange("c\xc3\xa1%"), caron = data::likePrefixRange("\xc5\xa0%");
  ASSERT_TRUE(n && enye && accent && caron);
  EXPECT_EQ(n->high, "\xc3\xb1");
  EXPECT_EQ(enye->high, "o");
  EXPECT_EQ(accent->high, "cb");
  EXPECT_EQ(caron->high, "t");
}

std::string scalar(data::Connection& cn, const std::string& sql) { return vb::CStr(cn.query(sql).rows.at(0).at(0)); }

std::vector<std::string> texts(const data::ResultSet& r) {
  std::vector<std::string> out;
  for (const auto& row : r.rows) out.push_back(vb::CStr(row[0]));
  return out;
}

// Folded code points, the order of files written before letters sorted
// by their base letter.
int codePointOrder(void*, int n1, const void* p1, int n2, const void* p2) {
  auto trimmed = [](const void* p, int n) {
    std::string s = vb::LCase(std::string(static_cast<const char*>(p), size_t(n)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  return trimmed(p1, n1).compare(trimmed(p2, n2));
}

// The order of files stamped 2, for the letters of kCaronNames: ASCII
// letters fold, ÿ sorts as y with an accent, Š, š, Ž, ž and Ÿ keep their own
// places after every letter.
int latin1LetterOrder(void*, int n1, const void* p1, int n2, const void* p2) {
  struct W {
    uint32_t primary, accent;
  };
  auto weights = [](const void* p, int n) {
    std::vector<W> out;
    for (uint32_t c : data::codepoints::rawCps(std::string_view(static_cast<const char*>(p), size_t(n))))
      out.push_back(c >= 'A' && c <= 'Z' ? W{c + 32, 0} : c == 0xFF ? W{'y', 1} : W{c, 0});
    return out;
  };
  const std::vector<W> a = weights(p1, n1), b = weights(p2, n2);
  int accents = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].primary != b[i].primary) return a[i].primary < b[i].primary ? -1 : 1;
    if (accents == 0 && a[i].accent != b[i].accent) accents = a[i].accent < b[i].accent ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return accents;
}

// Keys whose case pairs beyond Latin-1 fold only from order 3 on.
const std::vector<std::string> kCaronNames = {"sapo",  "\xc5\xa0" "apo", "\xc5\xa1" "apo", "tapa", "\xc5\xbd" "ar",
                                              "\xc5\xbe" "ar", "zeta", "yeso", "\xc5\xb8", "\xc3\xbf"};

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kOurConfig = "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) COLLATE TSQL_CI NOT NULL UNIQUE);";

class IndexesOfAnOlderOrder : public ::testing::Test {
 protected:
  void SetUp() override { build(0); }
  // A file whose indexes were built in the order of `version` (0: folded
  // code points over kNames, 2: Latin-1 letters over kCaronNames), stamped
  // with it; `config` declares its configuration table.
  void build(int version, const std::string& config = kOurConfig) {
    version_ = version;
    path_ = kit::sqliteDbPath("Older");
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path_ + suffix).c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_create_collation(db, "TSQL_CI", SQLITE_UTF8, nullptr, version == 2 ? latin1LetterOrder : codePointOrder);
    std::string script =
        "BEGIN; CREATE TABLE T (ID INTEGER PRIMARY KEY, C VARCHAR(20) COLLATE TSQL_CI);"
        "CREATE INDEX IX_T_C ON T (C);" + config;
    // Enough rows for the index to span pages.
    for (int i = 0; i < 300; ++i)
      for (const auto& n : names())
        script += "INSERT INTO T (C) VALUES ('" + platform::sqlQuote(n + std::to_string(i % 50)) + "');";
    for (const auto& n : names()) script += "INSERT INTO T (C) VALUES ('" + platform::sqlQuote(n) + "');";
    script += "PRAGMA user_version = " + std::to_string(version) + "; COMMIT;";
    EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const std::vector<std::string>& names() const { return version_ == 2 ? kCaronNames : kNames; }
  // Lookups and LIKE through the index find exactly the rows a scan finds:
  // in the file's own order, else (`rebuilt`) in the current one.
  void expectExactReads(data::Connection& cn, bool rebuilt = false) {
    struct Read {
      const char* sql;
      const char* inFileOrder;
      const char* inCurrentOrder;
    };
    static const Read older[] = {
        {"SELECT count(*) FROM T WHERE C = '\xc3\xb1" "and\xc3\xba'", "1", "1"},
        {"SELECT count(*) FROM T WHERE C LIKE '\xc3\x91%'", "301", "301"},
        {"SELECT count(*) FROM T WHERE C LIKE 'alamo1%'", "66", "66"},
    };
    // Š and š, Ž and ž, Ÿ and ÿ: one key each only from order 3 on.
    static const Read carons[] = {
        {"SELECT count(*) FROM T WHERE C = '\xc5\xa0" "apo'", "1", "2"},
        {"SELECT count(*) FROM T WHERE C = '\xc5\xa1" "apo7'", "6", "12"},
        {"SELECT count(*) FROM T WHERE C = '\xc5\xbd" "AR'", "1", "2"},
        {"SELECT count(*) FROM T WHERE C = '\xc3\xbf'", "1", "2"},
        {"SELECT count(*) FROM T WHERE C = 'Sapo'", "1", "1"},
    };
    for (const Read& r : version_ == 2 ? std::span<const Read>(carons) : std::span<const Read>(older))
      EXPECT_EQ(scalar(cn, r.sql), rebuilt ? r.inCurrentOrder : r.inFileOrder) << r.sql;
    EXPECT_EQ(scalar(cn, "PRAGMA integrity_check"), "ok");
  }
  std::string path_;
  int version_ = 0;
};

// Opening writes nothing: the file is read in its own order until it is
// rebuilt, once, and stamped.
TEST_F(IndexesOfAnOlderOrder, AreReadInTheirOwnOrderUntilRebuilt) {
  const std::string before = fileBytes(path_);
  {
    data::Connection cn;
    cn.Open(kit::sqliteConnString("Older"));
    expectExactReads(cn);
    EXPECT_EQ(fileBytes(path_), before);
    cn.upgradeFileOrder();
    EXPECT_EQ(scalar(cn, "PRAGMA user_version"), "3");
    expectExactReads(cn, true);
    EXPECT_EQ(texts(cn.query("SELECT C FROM T WHERE ID > 1800 ORDER BY C")), kServerOrder);
  }
  // Stamped: the next open finds the file up to date.
  data::Connection cn;
  cn.Open(kit::sqliteConnString("Older"));
  EXPECT_EQ(texts(cn.query("SELECT C FROM T WHERE C IN ('Zeta', 'Oca', 'Nube') ORDER BY C")),
            (std::vector<std::string>{"Nube", "Oca", "Zeta"}));
  expectExactReads(cn, true);
}

// Another program's file keeps its indexes, its version and its journal,
// also when its configuration table names our collation without declaring
// its key in it.
TEST_F(IndexesOfAnOlderOrder, OfAnotherProgramAreLeftAsTheyAre) {
  const std::string foreign[] = {
      "",
      "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) DEFAULT 'TSQL_CI' NOT NULL UNIQUE);",
      "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) NOT NULL UNIQUE /* COLLATE TSQL_CI */);",
      "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(50) NOT NULL UNIQUE, VALOR TEXT COLLATE TSQL_CI);",
  };
  for (const std::string& config : foreign) {
    build(0, config);
    const std::string before = fileBytes(path_);
    data::Connection cn;
    cn.Open(kit::sqliteConnString("Older"));
    cn.useWriteAheadLog();
    cn.upgradeFileOrder();
    EXPECT_EQ(scalar(cn, "PRAGMA user_version"), "0") << config;
    EXPECT_EQ(scalar(cn, "PRAGMA journal_mode"), "delete") << config;
    expectExactReads(cn);
    EXPECT_TRUE(fileBytes(path_) == before) << config;
  }
}

// Another program holds the write lock: the file cannot be rebuilt now, so
// the connection reads it in its own order, exactly, through its index, and
// leaves it as it is; once a later connection has rebuilt it, the first
// follows.
TEST_F(IndexesOfAnOlderOrder, KeepTheirOrderUntilTheFileCanBeRebuilt) {
  for (int version : {0, 2}) {
    build(version);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    data::Connection first;
    first.Open(kit::sqliteConnString("Older"));
    first.upgradeFileOrder();
    EXPECT_EQ(scalar(first, "PRAGMA user_version"), std::to_string(version));
    expectExactReads(first);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    data::Connection second;
    second.Open(kit::sqliteConnString("Older"));
    second.upgradeFileOrder();
    EXPECT_EQ(scalar(second, "PRAGMA user_version"), "3");
    expectExactReads(second, true);
    expectExactReads(first, true);
    if (version == 0) {
      EXPECT_EQ(texts(first.query("SELECT C FROM T WHERE ID > 1800 ORDER BY C")), kServerOrder);
    }
  }
}

// Copies take turns to rebuild: a second copy that finds the file in an
// older order while another holds the turn (a lock on the file's folder, in
// either mode) waits for it, neither rebuilding nor returning meanwhile, and
// then finds the file rebuilt by the other and leaves it as it is; in the
// rollback journal as in the write-ahead log.
TEST_F(IndexesOfAnOlderOrder, ASecondCopyWaitsForTheTurnAndFindsTheFileRebuilt) {
  const std::string folder = path_.substr(0, path_.rfind('/'));
  // The file as it lies, with its log.
  const auto written = [&] { return fileBytes(path_) + fileBytes(path_ + "-wal"); };
  for (const auto& [mode, wal] : {std::pair{LOCK_EX, false}, {LOCK_SH, false}, {LOCK_EX, true}, {LOCK_SH, true}}) {
    SCOPED_TRACE(std::string(mode == LOCK_EX ? "turn held exclusively" : "turn held shared") +
                 (wal ? ", write-ahead log" : ""));
    build(0);
    if (wal) kit::runSql("Older", "PRAGMA journal_mode = WAL");
    const int turn = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(turn, 0);
    ASSERT_EQ(flock(turn, mode), 0);
    {
      const std::lock_guard lock(gRefusedMutex);
      gRefused = false;
    }
    bool done = false;
    data::Connection second;
    std::thread copy([&] {
      second.Open(kit::sqliteConnString("Older"));
      second.upgradeFileOrder();
      {
        const std::lock_guard lock(gRefusedMutex);
        done = true;
      }
      gRefusedChanged.notify_all();
    });
    {
      std::unique_lock lock(gRefusedMutex);
      gRefusedChanged.wait(lock, [&] { return gRefused || done; });
      EXPECT_FALSE(done) << "the second copy went on while the turn was held";
    }
    // The copy that holds the turn rebuilds the file meanwhile.
    sqlite3* first = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &first), SQLITE_OK);
    data::registerTsqlCollation(first);
    EXPECT_EQ(sqlite3_exec(first, "BEGIN IMMEDIATE; REINDEX TSQL_CI; PRAGMA user_version = 3; COMMIT;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(first);
    const std::string rebuilt = written();
    close(turn);
    copy.join();
    EXPECT_EQ(scalar(second, "PRAGMA user_version"), "3");
    expectExactReads(second, true);
    EXPECT_TRUE(written() == rebuilt) << "the second copy rebuilt the file again";
  }
}

// The commit of a rebuild waits for another connection's read to end (in
// the rollback journal), or is not held up by it (in the write-ahead log,
// where the reader goes on reading the file as it was).
TEST_F(IndexesOfAnOlderOrder, TheRebuildCommitsPastAnotherConnectionsRead) {
  for (bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
    build(0);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &reader), SQLITE_OK);
    if (wal) {
      ASSERT_EQ(sqlite3_exec(reader, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT ID FROM T", -1, &reading, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    {
      // The read ends once the commit is seen waiting for it.
      kit::WaitSpy spy(1, [&] { sqlite3_reset(reading); });
      data::Connection cn;
      cn.Open(kit::sqliteConnString("Older"));
      cn.upgradeFileOrder();
      EXPECT_EQ(kit::WaitSpy::released(), !wal);
      EXPECT_EQ(scalar(cn, "PRAGMA user_version"), "3");
      expectExactReads(cn, true);
    }
    sqlite3_finalize(reading);
    sqlite3_close(reader);
  }
}

}  // namespace
