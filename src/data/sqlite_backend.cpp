#include "data/sqlite_backend.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "data/backends.h"
#include "data/connection_string.h"
#include "data/sql_tokens.h"
#include "data/sqlite_dialect.h"
#include "data/sqlite_reader.h"
#include "platform/text.h"
#include "platform/vb.h"

namespace data {

namespace {

const char* kSource = "dsh60 SQLite";

}  // namespace

MappedError mapSqliteError(int code, std::string_view msg) {
  int primary = code & 0xFF;
  auto has = [&](const char* s) { return msg.find(s) != std::string_view::npos; };
  switch (primary) {
    case SQLITE_CONSTRAINT:
      if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY ||
          code == SQLITE_CONSTRAINT_ROWID)
        return {2627, "23000", false};
      if (code == SQLITE_CONSTRAINT_NOTNULL) return {515, "23000", false};
      return {547, "23000", false};  // foreign key, check, trigger
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return {11, "08S01", true};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {1222, "HYT00", false};
    case SQLITE_READONLY:
      return {3906, "25000", false};
    case SQLITE_FULL:
      return {1105, "HY000", false};
    case SQLITE_TOOBIG:
      return {8152, "22001", false};
    case SQLITE_MISMATCH:
      return {245, "22018", false};
    default:
      break;
  }
  if (has("no such table")) return {208, "42S02", false};
  if (has("no such column")) return {207, "42S22", false};
  if (has("ambiguous column")) return {209, "42000", false};
  if (has("syntax error") || has("incomplete input") || has("unrecognized token")) return {102, "42000", false};
  if (has("cannot commit - no transaction")) return {3902, "25000", false};
  if (has("cannot rollback - no transaction")) return {3903, "25000", false};
  if (has("within a transaction")) return {3902, "25000", false};
  if (has("already exists")) return {2714, "42S01", false};
  if (has("no such function")) return {195, "42000", false};
  return {50000, "42000", false};
}

namespace {

// ---------------------------------------------------------------- values
struct TypeInfo {
  int ado = 0;  // 0: no declared type
  int size = 0;
};

TypeInfo typeFromDecl(const char* decl) {
  if (!decl || !*decl) return {};
  const std::string d = vb::UCase(decl);
  std::string base;
  size_t i = 0;
  while (i < d.size() && ((d[i] >= 'A' && d[i] <= 'Z') || d[i] == '_')) base += d[i++];
  int len = 0;
  size_t par = d.find('(');
  if (par != std::string::npos) len = std::atoi(d.c_str() + par + 1);
  if (base == "VARCHAR" || base == "NVARCHAR") return {ado::VarChar, len > 0 ? len : 8000};
  if (base == "CHAR" || base == "NCHAR" || base == "CHARACTER") return {ado::Char, len > 0 ? len : 1};
  if (base == "TEXT" || base == "NTEXT" || base == "CLOB") return {ado::LongVarChar, 2147483647};
  if (base == "INTEGER" || base == "INT") return {ado::Integer, 4};
  if (base == "BIGINT") return {ado::BigInt, 8};
  if (base == "SMALLINT") return {ado::SmallInt, 2};
  if (base == "TINYINT") return {ado::TinyInt, 1};
  if (base == "BIT" || base == "BOOLEAN") return {ado::Boolean, 2};
  if (base == "MONEY" || base == "SMALLMONEY") return {ado::Currency, 8};
  if (base == "DECIMAL" || base == "NUMERIC") return {ado::Numeric, 19};
  // DATETIME_TEXT: a date kept as ISO text under TEXT affinity, so that
  // comparisons with a literal compare text without a numeric conversion.
  if (base == "DATETIME" || base == "DATE" || base == "SMALLDATETIME" || base == "TIMESTAMP" ||
      base == "DATETIME_TEXT")
    return {ado::DBTimeStamp, 16};
  if (base == "REAL" || base == "FLOAT" || base == "DOUBLE") return {ado::Double, 8};
  return {ado::VarChar, 8000};
}

std::string columnText(sqlite3_stmt* st, int i) {
  const unsigned char* t = sqlite3_column_text(st, i);
  return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, i))) : std::string();
}

bool looksIsoDateTime(const std::string& s) {
  static const char* mask = "dddd-dd-dd dd:dd:dd";
  if (s.size() != 19) return false;
  for (size_t i = 0; i < 19; ++i) {
    if (mask[i] == 'd' ? s[i] < '0' || s[i] > '9' : s[i] != mask[i]) return false;
  }
  return true;
}

// A REAL read back as its 15-digit text; with at most four decimals it is money.
vb::Variant realValue(sqlite3_stmt* st, int i) {
  if (auto units = moneyUnits(sqlite3_column_double(st, i))) return vb::Currency::fromRaw(*units);
  std::string txt = columnText(st, i);
  size_t dot = txt.find('.');
  if (txt.find_first_of("eEnN") == std::string::npos && (dot == std::string::npos || txt.size() - dot - 1 <= 4))
    if (auto c = vb::Currency::parsePlain(txt)) return *c;
  return sqlite3_column_double(st, i);
}

vb::Variant readValue(sqlite3_stmt* st, int i, int adoType) {
  int t = sqlite3_column_type(st, i);
  if (t == SQLITE_NULL) return vb::Null{};
  switch (adoType) {
    case ado::DBTimeStamp:
      if (t == SQLITE_TEXT) {
        std::string s = columnText(st, i);
        if (auto d = vb::Date::parseIso(s)) return *d;
        return s;
      }
      break;
    case ado::Currency:
    case ado::Numeric:
      if (t == SQLITE_INTEGER) return vb::Currency::fromInt(sqlite3_column_int64(st, i));
      if (t == SQLITE_FLOAT)
        if (auto units = moneyUnits(sqlite3_column_double(st, i))) return vb::Currency::fromRaw(*units);
      if (auto c = vb::Currency::parsePlain(columnText(st, i))) return *c;
      break;
    case ado::Boolean:
      if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_column_double(st, i) != 0;
      if (auto b = vb::CBool(vb::Variant(columnText(st, i)))) return *b;
      break;
    case ado::Integer:
    case ado::SmallInt:
    case ado::TinyInt:
    case ado::BigInt:
      if (t == SQLITE_INTEGER) return sqlite3_column_int64(st, i);
      break;
    case ado::VarChar:
    case ado::Char:
    case ado::LongVarChar:
      return columnText(st, i);
    case ado::Double:
      if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_column_double(st, i);
      break;
    default:
      break;
  }
  switch (t) {
    case SQLITE_INTEGER: return sqlite3_column_int64(st, i);
    case SQLITE_FLOAT: return realValue(st, i);
    default: {
      std::string s = columnText(st, i);
      if (adoType == 0 && looksIsoDateTime(s))
        if (auto d = vb::Date::parseIso(s)) return *d;
      return s;
    }
  }
}

int adoTypeOfValue(const vb::Variant& v) {
  if (v.isInteger()) return ado::Integer;
  if (v.isCurrency()) return ado::Currency;
  if (v.isDouble()) return ado::Double;
  if (v.isDate()) return ado::DBTimeStamp;
  if (v.isBool()) return ado::Boolean;
  return ado::VarChar;
}

void bindValue(sqlite3_stmt* st, int idx, const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) sqlite3_bind_null(st, idx);
  else if (v.isBool()) sqlite3_bind_int(st, idx, v.get<bool>() ? 1 : 0);
  else if (v.isInteger()) sqlite3_bind_int64(st, idx, v.get<int64_t>());
  else if (v.isDouble()) sqlite3_bind_double(st, idx, v.get<double>());
  else if (v.isCurrency()) {
    auto c = v.get<vb::Currency>();
    if (c.raw() % vb::Currency::Scale == 0) sqlite3_bind_int64(st, idx, c.raw() / vb::Currency::Scale);
    else sqlite3_bind_double(st, idx, c.toDouble());
  } else if (v.isDate()) {
    std::string s = v.get<vb::Date>().iso();
    sqlite3_bind_text(st, idx, s.data(), int(s.size()), SQLITE_TRANSIENT);
  } else {
    const std::string& s = v.get<std::string>();
    sqlite3_bind_text(st, idx, s.data(), int(s.size()), SQLITE_TRANSIENT);
  }
}

std::string quoteName(const std::string& n) {
  std::string r = "[";
  for (char c : n) {
    r += c;
    if (c == ']') r += ']';
  }
  return r + "]";
}

// Names as SQLite matches them: only ASCII letters fold.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// A statement's first word as SQLite reads it: past blanks, "--" comments
// to the line end, "/* */" comments ending at their first "*/" (SQLite
// does not nest them) and the ";" of empty statements, which SQLite skips;
// empty where none stands there (a comment SQLite runs to the end of the
// text holds none).
std::string_view sqliteFirstWord(std::string_view sql) {
  size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == ';' || (c >= '\t' && c <= '\r'); };
  for (;;) {
    while (i < sql.size() && blank(sql[i])) ++i;
    if (sql.substr(i, 2) == "--") {
      while (i < sql.size() && sql[i] != '\n') ++i;
    } else if (sql.substr(i, 2) == "/*") {
      const size_t end = sql.find("*/", i + 2);
      if (end == std::string_view::npos) return {};
      i = end + 2;
    } else {
      break;
    }
  }
  const auto wordChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  size_t end = i;
  while (end < sql.size() && wordChar(sql[end])) ++end;
  return sql.substr(i, end - i);
}

}  // namespace

bool sqliteStatementStartsWith(std::string_view sql, std::string_view word) {
  return vb::EqualsCI(sqliteFirstWord(sql), word);
}

namespace {

// The first word of a statement as SQL Server reads it, past blanks,
// comments (which nest) and the ";" of empty statements: what the rewriter
// hands SQLite reads the same.
bool tsqlStartsWithWord(const std::string& s, const char* w) {
  try {
    for (const SqlSpan& t : sqlSpans(s)) {
      if (t.kind == SqlKind::Space || t.kind == SqlKind::Comment || (t.kind == SqlKind::Punct && s[t.pos] == ';'))
        continue;
      return t.kind == SqlKind::Word && vb::EqualsCI(std::string_view(s).substr(t.pos, t.len), w);
    }
  } catch (const vb::Error&) {
    // A text no server reads one way starts with no word of ours.
  }
  return false;
}

std::atomic<long> gPrepares{0};

int prepare(sqlite3* db, const char* sql, int n, sqlite3_stmt** st, const char** tail = nullptr) {
  ++gPrepares;
  return sqlite3_prepare_v2(db, sql, n, st, tail);
}

// SQLite's affinity rule on a declared type: text when it names CHAR, CLOB
// or TEXT and no INT.
bool textAffinity(std::string decl) {
  decl = lowerAscii(std::move(decl));
  if (decl.find("int") != std::string::npos) return false;
  return decl.find("char") != std::string::npos || decl.find("clob") != std::string::npos ||
         decl.find("text") != std::string::npos;
}

// SQLite's write-ahead log keeps its index in memory that the connections
// of one machine share: a file on a network folder, which copies on other
// machines may open, or on a file system in user space (which a network
// share may be mounted as) keeps the rollback journal, as does a file whose
// folder cannot be told.
bool onSharedFolder(const char* path) {
  struct statfs fs {};
  if (!path || ::statfs(path, &fs) != 0) return true;
  switch (static_cast<uint32_t>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x65735546:  // FUSE
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- back end
class SqliteBackend final : public Backend {
 public:
  ~SqliteBackend() override { close(); }

  void open(const BackendTarget& target) override {
    close();
    target_ = target;
    struct stat st {};
    bool exists = ::stat(target.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (target.mustExist && !exists)
      throw failureOpen(target.jet ? "3024" : "08001",
                        target.jet ? "Could not find file '" + target.path + "'."
                                 : "Database file not found: " + target.path,
                        target.jet ? 3024 : 0);
    // A file this user may not write is never opened read-write to find
    // out: while another connection of the process holds SQLite's locks on
    // the file, SQLite keeps a closed connection's descriptor of it open,
    // and never hands a read-write open's descriptor to a read-only open
    // (the reader's opens all are), so each such test would leave one
    // descriptor behind until that other connection closed.
    readOnly_ = exists && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0 &&
                (errno == EACCES || errno == EROFS || errno == EPERM);
    if (readOnly_) {
      reading_.start(target.path, lockWaitMs_);
      openToRead();
      return;
    }
    sqlite3* db = connect(target.path, SQLITE_OPEN_READWRITE | (target.mustExist ? 0 : SQLITE_OPEN_CREATE));
    // Nothing is read before this: a read is what makes the write-ahead
    // log's files beside the file. SQLite may still open the file read-only
    // where the check said it could be written (a file system that refuses
    // what the rights allow).
    readOnly_ = sqlite3_db_readonly(db, "main") == 1;
    if (readOnly_) {
      sqlite3_close_v2(db);
      reading_.start(target.path, lockWaitMs_);
      openToRead();
      return;
    }
    std::string error;
    if (const int rc = firstRead(db, error); rc != SQLITE_OK) {
      sqlite3_close_v2(db);
      throw locked(rc) ? openLocked(error) : openRefused(error);
    }
    db_ = db;
    if (!exists) stampNewFile(db);
    olderOrder_ = !readInFileOrder(db);
  }

  void upgradeFileOrder() override {
    if (!db_) return;
    olderOrder_ = !data::upgradeFileOrder(db_);
    sqlite3_busy_timeout(db_, lockWaitMs_);
  }

  // Readers of a file in the write-ahead log never hold up a commit, nor a
  // commit them. The switch waits briefly for other connections' reads to
  // end; a file it cannot switch now is switched at a later login.
  void useWriteAheadLog() override {
    if (!db_ || sqlite3_db_readonly(db_, "main") == 1 || !isOurFile(db_) ||
        onSharedFolder(sqlite3_db_filename(db_, "main")))
      return;
    sqlite3_busy_timeout(db_, std::min(kSwitchWaitMs, lockWaitMs_));
    sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db_, lockWaitMs_);
  }

  void close() override {
    if (schemaVersion_) sqlite3_finalize(schemaVersion_);
    schemaVersion_ = nullptr;
    catalog_ = {};
    catalogRead_ = false;
    schemaSeen_ = -1;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    reading_.release();
    readOnly_ = false;
  }

  // A reader's connection dropped for a look anew is still open: the next
  // statement connects again.
  bool isOpen() const override { return db_ != nullptr || readOnly_; }

  void setCommandTimeout(int seconds) override {
    // Every statement, a read as a write, waits as long for another
    // connection's lock: in the rollback journal a read meets only a commit,
    // which itself may wait that long for other readers to leave, and a read
    // that gave up sooner would ask the user about a lock about to go. On a
    // file in the write-ahead log a read meets no writer at all.
    lockWaitMs_ = std::min(seconds <= 0 ? kLockWaitMs : seconds * 1000, kLockWaitMs);
    reading_.setLockWait(lockWaitMs_);
    if (db_) sqlite3_busy_timeout(db_, lockWaitMs_);
  }

  std::vector<ResultSet> run(const std::string& sql, long& affected) override {
    return runAsReader(sql, affected, false);
  }

  std::vector<ResultSet> runForUpdate(const std::string& sql, long& affected) override {
    return runAsReader(sql, affected, true);
  }

  std::vector<ResultSet> runText(const std::string& sql, long& affected, bool rowids) {
    requireOpen();
    // SQLite reads no further than a NUL: nothing of such a text runs.
    if (sql.find('\0') != std::string::npos) throw nulInText();
    std::vector<ResultSet> results;
    std::vector<ErrorEntry> entries;
    bool lost = false;
    for (const std::string& piece : splitBatch(sql)) {
      bool inTransaction = !sqlite3_get_autocommit(db_);
      const bool opensTransaction = tsqlStartsWithWord(piece, "begin");
      try {
        std::string text = rewriteForSqlite(piece, schemaInfo());
        runPiece(text, results, affected, rowids);
      } catch (const DbFailure& f) {
        entries.insert(entries.end(), f.entries.begin(), f.entries.end());
        lost = f.number == vb::err::E_FAIL;
        if (lost) break;
        // SQLite ended the transaction itself, or one did not begin (another
        // connection's write outlasted the wait): nothing after it may run
        // outside one.
        if ((inTransaction || opensTransaction) && sqlite3_get_autocommit(db_)) break;
      }
    }
    if (!entries.empty()) {
      DbFailure f;
      f.number = lost ? vb::err::E_FAIL : vb::err::DB_E_ERRORSINCOMMAND;
      f.entries = std::move(entries);
      throw f;
    }
    return results;
  }

  void beginTrans() override { execAsReader("BEGIN"); }
  void commitTrans() override { execAsReader("COMMIT"); }
  void rollbackTrans() override { execAsReader("ROLLBACK"); }

  ResultSet tables() override {
    return queryAsReader(
        "SELECT name AS TABLE_NAME, upper(type) AS TABLE_TYPE FROM sqlite_schema "
        "WHERE type IN ('table','view') AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name",
        {});
  }

  ResultSet columns(const std::string& table) override {
    return queryAsReader(
        "SELECT ? AS TABLE_NAME, name AS COLUMN_NAME, type AS DATA_TYPE, cid + 1 AS ORDINAL_POSITION "
        "FROM pragma_table_info(?) ORDER BY cid",
        {table, table});
  }

  int64_t lastInsertId() override {
    requireOpen();
    return sqlite3_last_insert_rowid(db_);
  }

  void insertRow(const std::string& table, const std::vector<std::string>& cols,
                 const std::vector<vb::Variant>& values) override {
    const std::string sql = insertSql(table, cols, quoteName);
    execAsReader([&] { runBound(sql, values); });
  }

  void updateRow(const std::string& table, const ResultSet& source, size_t row,
                 const std::vector<std::string>& cols, const std::vector<vb::Variant>& values) override {
    if (cols.empty()) return;
    std::string sql = updateSetSql(table, cols, quoteName);
    std::vector<vb::Variant> params = values;
    if (row < source.rowids.size()) {
      sql += " WHERE rowid = ?";
      params.push_back(source.rowids[row]);
    } else {
      // No rowid (a view or a complex source): the first row holding the values read.
      std::string where;
      for (size_t c = 0; c < source.columns.size(); ++c) {
        const Column& col = source.columns[c];
        if (col.baseName.empty()) continue;
        where += (where.empty() ? "" : " AND ") + quoteName(col.baseName) + " IS ?";
        params.push_back(source.rows.at(row).at(c));
      }
      if (where.empty()) throw failureStatement(50000, "42000", "Row cannot be located for updating.");
      sql += " WHERE rowid = (SELECT rowid FROM " + quoteName(table) + " WHERE " + where + " LIMIT 1)";
    }
    execAsReader([&] { runBound(sql, params); });
    if (sqlite3_changes(db_) == 0)
      throw failureStatement(50000, "42000",
                             "Row cannot be located for updating. Some values may have been changed since it was last read.");
  }

 private:
  // ------------------------------------------------------------ opening
  sqlite3* connect(const std::string& name, int flags, const char* vfs = nullptr) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, flags, vfs) != SQLITE_OK) {
      const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close_v2(db);
      throw failureOpen(target_.jet ? "3024" : "08001", "Cannot open database: " + msg, target_.jet ? 3024 : 0);
    }
    sqlite3_extended_result_codes(db, 1);
    registerSqliteFunctions(db);
    sqlite3_busy_timeout(db, lockWaitMs_);
    return db;
  }

  // Reading the schema is what shows a file that is no database.
  static int firstRead(sqlite3* db, std::string& error) {
    char* err = nullptr;
    const int rc =
        sqlite3_exec(db, "PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, &err);
    error = err ? err : rc == SQLITE_OK ? "" : sqlite3_errstr(rc);
    sqlite3_free(err);
    return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(db);
  }

  static bool locked(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

  DbFailure openRefused(const std::string& msg) const {
    return failureOpen(target_.jet ? "3051" : "08001", "Cannot open database: " + msg, target_.jet ? 3051 : 0);
  }
  // Another connection's lock that outlasts the wait is reported as any
  // statement's, so that the user may wait again.
  static DbFailure openLocked(const std::string& msg) {
    return failureOpen("HYT00", "Cannot open database: " + msg, 1222);
  }

  // ------------------------------------------------------------ a user who may only read the file
  // Looked at, and looked at again a few times while its owner's program
  // opens or closes it, until it reads.
  void openToRead() {
    for (int look = 1;; ++look) {
      if (connectToRead(look == kLooks, true)) break;
      sqlite3_sleep(kLookAgainMs);
    }
    reading_.release();
  }

  // One look beside the file and the first read that follows it. True when
  // the file reads: db_ and reading_ then say how, and a file read as it
  // lies is left claimed. False when the owner's program opened or closed it
  // in between, to look again. What kept the file from reading is the
  // refusal, worded for the open or for a statement, on the last look or
  // when nothing changed since the look: then looking again would only
  // fail again.
  bool connectToRead(bool last, bool atOpen) {
    if (!reading_.lookBeside()) throw lockFailure(atOpen, "database is locked");
    const reader::Way way = reading_.way();
    if (!reader::reads(way)) {
      if (last) throw fileStateRefused(way, atOpen);
      return false;
    }
    sqlite3* db = nullptr;
    try {
      db = connect(reader::uriFor(target_.path, way), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                   reader::fileLayer()->zName);
    } catch (...) {
      reading_.release();
      throw;
    }
    reader::atSeam();
    std::string error;
    const int rc = firstRead(db, error);
    const bool order = rc == SQLITE_OK && readInFileOrder(db);
    const bool asLooked = rc == SQLITE_OK && reading_.readAsLooked();
    if (asLooked) {
      db_ = db;
      olderOrder_ = !order;
      return true;
    }
    sqlite3_close_v2(db);
    reading_.release();
    if (locked(rc)) throw lockFailure(atOpen, error);
    if (rc == SQLITE_OK) {
      if (last) throw keptChanging();
      return false;
    }
    if (!last && !reading_.failureStays()) return false;
    if (auto refusal = fileState(rc, atOpen)) throw *refusal;
    throw atOpen ? openRefused(error) : failure(rc);
  }

  // A read that fails whatever the look for the file's state, which a user
  // who may write the file mends by opening it: a transaction left half
  // written, or the owner's log or index that SQLite cannot read for this
  // user.
  std::optional<DbFailure> fileState(int rc, bool atOpen) const {
    if (reader::halfWritten(rc)) return fileStateRefused(reader::Way::HalfWritten, atOpen);
    if (reading_.way() == reader::Way::ThroughTheOwnersLog && reader::logUnreadable(rc))
      return fileStateRefused(reader::Way::LogNotWhole, atOpen);
    return std::nullopt;
  }

  DbFailure fileStateRefused(reader::Way way, bool atOpen) const {
    const std::string text = (atOpen ? "Cannot open database: " : "Cannot read the database: ") +
                             reader::refusalReason(way);
    return atOpen ? failureOpen("08004", text, kFileStateNative)
                  : failureStatement(kFileStateNative, "08004", text);
  }

  static DbFailure lockFailure(bool atOpen, const std::string& msg) {
    return atOpen ? openLocked(msg) : failureStatement(1222, "HYT00", msg);
  }

  static DbFailure keptChanging() {
    return failureStatement(1222, "HYT00",
                            "The database file changed during every read: another program keeps writing it.");
  }

  // The connection is ready for a statement: one read as it lies is kept
  // only while the file is claimed, alone and as it was at the last read;
  // one read through the owner's log, or in the rollback journal, while the
  // name holds the file it opened.
  //
  // A transaction open on a dropped connection goes on, on the connection
  // made anew, but not on the snapshot it began with: that state is gone
  // from the file (written since, replaced, or its log written back and
  // removed), and no connection could read it again. A reader's transaction
  // writes nothing, so what its later statements read is the file as last
  // committed; a temporary table made on the dropped connection is gone
  // with it.
  bool readyToRead(bool last) {
    if (db_) {
      switch (reading_.beforeStatement()) {
        case reader::Reading::Before::Locked: throw lockFailure(false, "database is locked");
        case reader::Reading::Before::Read: return true;
        case reader::Reading::Before::ReadAnew: dropConnection(); break;
      }
    }
    if (!connectToRead(last, false)) return false;
    if (inTransaction_) sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    return true;
  }

  void dropConnection() {
    reading_.release();
    if (schemaVersion_) sqlite3_finalize(schemaVersion_);
    schemaVersion_ = nullptr;
    inTransaction_ = !sqlite3_get_autocommit(db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // Runs `read` so that what a user who may only read the file gets is a
  // state that was committed: a file read as it lies is claimed around the
  // read and must be found alone and unchanged after it, and a read the
  // owner's program opening or closing the file made fail is run again on
  // the file looked at anew (such a connection writes nothing, so nothing
  // runs twice), a few times. Others' reads run as they are.
  template <class Read>
  auto asReader(Read&& read) -> decltype(read()) {
    if (!readOnly_) return read();
    for (int attempt = 1;; ++attempt) {
      const bool last = attempt == kLooks;
      if (!readyToRead(last)) {
        sqlite3_sleep(kLookAgainMs);
        continue;
      }
      reader::atSeam();
      const bool wasInTransaction = !sqlite3_get_autocommit(db_);
      std::optional<decltype(read())> result;
      std::optional<DbFailure> failed;
      lastCode_ = SQLITE_OK;
      try {
        result.emplace(read());
      } catch (const DbFailure& f) {
        failed = f;
      } catch (...) {
        reading_.release();
        throw;
      }
      const bool changed = !reading_.afterStatement();
      if (!changed && !(failed && reader::changedUnder(lastCode_))) {
        if (failed) throw *failed;
        return std::move(*result);
      }
      const bool stays = !changed && reading_.failureStays();
      dropConnection();
      inTransaction_ = wasInTransaction;
      if (stays) throw fileState(lastCode_, false).value_or(*failed);
      if (last) throw changed ? keptChanging() : *failed;
      sqlite3_sleep(kLookAgainMs);
    }
  }

  std::vector<ResultSet> runAsReader(const std::string& sql, long& affected, bool rowids) {
    const long before = affected;
    return asReader([&] {
      affected = before;
      return runText(sql, affected, rowids);
    });
  }

  template <class Run>
  void execAsReader(Run&& run) {
    asReader([&] {
      run();
      return true;
    });
  }
  void execAsReader(const char* sql) {
    execAsReader([&] { exec(sql); });
  }

  ResultSet queryAsReader(const std::string& sql, const std::vector<vb::Variant>& params) {
    return asReader([&] { return query(sql, params); });
  }

  static DbFailure failureOpen(const std::string& state, const std::string& text, int32_t native) {
    DbFailure f;
    f.number = vb::err::E_FAIL;
    ErrorEntry e = openError(state, text, native);
    e.source = kSource;
    f.entries.push_back(e);
    return f;
  }

  static DbFailure failureStatement(int32_t native, const std::string& state, const std::string& text) {
    DbFailure f;
    f.number = vb::err::DB_E_ERRORSINCOMMAND;
    f.entries.push_back({vb::err::DB_E_ERRORSINCOMMAND, text, kSource, state, native});
    return f;
  }

  static DbFailure nulInText() {
    return failureStatement(102, "42000", "Incorrect syntax: the statement text holds a NUL character.");
  }

  DbFailure failure(int rc) const {
    int code = db_ ? sqlite3_extended_errcode(db_) : rc;
    if ((code & 0xFF) != (rc & 0xFF)) code = rc;
    lastCode_ = code;
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    MappedError m = mapSqliteError(code, msg);
    DbFailure f;
    f.number = m.lostLink ? vb::err::E_FAIL : vb::err::DB_E_ERRORSINCOMMAND;
    // Constraint failures carry the integrity number, as the server's provider gives them.
    int32_t number = m.sqlState == "23000" ? vb::err::DB_E_INTEGRITYVIOLATION : f.number;
    f.entries.push_back({number, msg, kSource, m.sqlState, m.native});
    return f;
  }

  void requireOpen() const {
    if (!db_) {
      DbFailure f;
      f.number = vb::err::E_FAIL;
      f.entries.push_back({vb::err::E_FAIL, "Connection is not open.", kSource, "08003", 11});
      throw f;
    }
  }

  void exec(const char* sql) {
    requireOpen();
    long ignored = 0;
    std::vector<ResultSet> r;
    runPiece(sql, r, ignored);
  }

  struct Stmt {
    sqlite3_stmt* p = nullptr;
    ~Stmt() { sqlite3_finalize(p); }
  };

  // Runs every ";"-separated statement of one piece; the first failure ends it.
  // `rowids`: one-table results also carry each row's rowid (for Update).
  void runPiece(const std::string& text, std::vector<ResultSet>& results, long& affected, bool rowids = false) {
    const char* tail = text.c_str();
    const char* end = tail + text.size();
    while (tail < end) {
      Stmt st;
      const char* next = nullptr;
      int rc = prepare(db_, tail, int(end - tail), &st.p, &next);
      if (rc != SQLITE_OK) throw failure(rc);
      // SQLite stops reading at a NUL: what stands after one is never read.
      if (next <= tail) throw nulInText();
      std::string one(tail, size_t(next - tail));
      tail = next;
      if (!st.p) continue;  // blanks or comments
      // Our transactions write: one takes the write lock as it begins, and
      // waits there for another writer, as a statement inside it could not
      // (SQLite does not let a reader wait to write).
      if (sqliteStatementStartsWith(one, "begin") && sqlite3_stmt_readonly(st.p) && sqlite3_db_readonly(db_, "main") != 1) {
        sqlite3_finalize(st.p);
        st.p = nullptr;
        rc = prepare(db_, "BEGIN IMMEDIATE", -1, &st.p);
        if (rc != SQLITE_OK) throw failure(rc);
      }
      // SQLite's own count of the rows the statement changed, whatever its
      // first word ("WITH ... INSERT") and whether it returns rows
      // ("... RETURNING"): it holds the last statement that changed rows,
      // and the total moves only when this one did.
      const sqlite3_int64 total = sqlite3_total_changes64(db_);
      if (sqlite3_column_count(st.p) > 0) {
        results.push_back(read(st, one, true, rowids));
      } else {
        while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) throw failure(rc);
      }
      if (sqlite3_total_changes64(db_) != total) affected += long(sqlite3_changes64(db_));
    }
  }

  ResultSet read(Stmt& st, const std::string& text, bool source = true, bool rowids = false) {
    ResultSet rs;
    if (source) rs.table = singleSourceTable(text);
    bool withRowid = false;
    if (rowids && !rs.table.empty()) {
      // Same statement with the rowid in front, so Update can find its row;
      // read-only recordsets never pay for this second prepare.
      // Words in the code only: a value or comment that holds "group" keeps the rowid.
      auto has = [&](const char* w) { return findInCode(text, w) != std::string::npos; };
      if (!has("distinct") && !has("group") && !has("having")) {
        size_t sel = findInCode(text, "select");
        std::string alt = text.substr(0, sel + 6) + " rowid AS dsh60_rowid__," + text.substr(sel + 6);
        Stmt alt2;
        if (prepare(db_, alt.c_str(), int(alt.size()), &alt2.p) == SQLITE_OK && alt2.p &&
            sqlite3_column_count(alt2.p) == sqlite3_column_count(st.p) + 1) {
          std::swap(st.p, alt2.p);
          withRowid = true;
        }
      }
    }
    int first = withRowid ? 1 : 0;
    int n = sqlite3_column_count(st.p);
    std::vector<TypeInfo> types;
    for (int i = first; i < n; ++i) {
      Column c;
      c.name = sqlite3_column_name(st.p, i);
      const char* origin = sqlite3_column_origin_name(st.p, i);
      c.baseName = origin ? origin : "";
      TypeInfo ti = typeFromDecl(sqlite3_column_decltype(st.p, i));
      c.type = ti.ado ? ti.ado : ado::VarChar;
      c.definedSize = ti.size;
      types.push_back(ti);
      rs.columns.push_back(c);
    }
    int rc;
    while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
      std::vector<vb::Variant> row;
      row.reserve(size_t(n - first));
      for (int i = first; i < n; ++i) row.push_back(readValue(st.p, i, types[size_t(i - first)].ado));
      if (withRowid) rs.rowids.push_back(sqlite3_column_int64(st.p, 0));
      rs.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw failure(rc);
    // Expressions carry no declared type: report what the values are.
    for (size_t c = 0; c < rs.columns.size(); ++c) {
      if (types[c].ado) continue;
      int size = 0;
      bool typed = false;
      for (const auto& row : rs.rows) {
        const vb::Variant& v = row[c];
        if (v.isNull()) continue;
        if (!typed) { rs.columns[c].type = adoTypeOfValue(v); typed = true; }
        if (v.isString()) size = std::max(size, int(v.get<std::string>().size()));
      }
      switch (rs.columns[c].type) {
        case ado::Integer: size = 4; break;
        case ado::Currency: case ado::Double: case ado::DBTimeStamp: size = 8; break;
        case ado::Boolean: size = 2; break;
        default: size = std::max(size, 1);
      }
      rs.columns[c].definedSize = size;
    }
    return rs;
  }

  ResultSet query(const std::string& sql, const std::vector<vb::Variant>& params) {
    requireOpen();
    Stmt st;
    int rc = prepare(db_, sql.c_str(), int(sql.size()), &st.p);
    if (rc != SQLITE_OK) throw failure(rc);
    for (size_t i = 0; i < params.size(); ++i) bindValue(st.p, int(i + 1), params[i]);
    return read(st, sql, false);
  }

  void runBound(const std::string& sql, const std::vector<vb::Variant>& params) {
    requireOpen();
    Stmt st;
    int rc = prepare(db_, sql.c_str(), int(sql.size()), &st.p);
    if (rc != SQLITE_OK) throw failure(rc);
    for (size_t i = 0; i < params.size(); ++i) bindValue(st.p, int(i + 1), params[i]);
    while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) throw failure(rc);
  }

  // What the rewriter needs of the catalog, read again whenever the schema
  // changed: whether a column name has text affinity in every table and view
  // that has it (LIKE ranges), whether it is a date column in any of them
  // (date literals), and each object's columns in order (INSERT without a
  // column list).
  struct Catalog {
    std::unordered_map<std::string, bool> text;
    std::unordered_map<std::string, bool> date;
    std::unordered_map<std::string, std::vector<std::string>> columns;
  };
  const Catalog& catalog() {
    // Once read, the catalog is checked without waiting: under another
    // program's lock the statement itself waits and reports, and the catalog
    // read before is still the best knowledge of its columns (checked again
    // next time). A connection that has none yet waits for it like a
    // statement and reports the lock the same way: no statement is rewritten
    // without it.
    const bool known = catalogRead_;
    sqlite3_busy_timeout(db_, known ? 0 : lockWaitMs_);
    struct Restore {
      SqliteBackend* b;
      ~Restore() { sqlite3_busy_timeout(b->db_, b->lockWaitMs_); }
    } restore{this};
    if (!schemaVersion_) {
      // Only before the first read: nothing known yet.
      int rc = prepare(db_, "PRAGMA schema_version", -1, &schemaVersion_);
      if (rc != SQLITE_OK) {
        sqlite3_finalize(schemaVersion_);
        schemaVersion_ = nullptr;
        throw failure(rc);
      }
    }
    int64_t version = -1;
    int rc = sqlite3_step(schemaVersion_);
    if (rc == SQLITE_ROW) version = sqlite3_column_int64(schemaVersion_, 0);
    sqlite3_reset(schemaVersion_);
    if (version < 0) {
      // Any other failure than a lock is the statement's too, met after
      // the same wait (SQLite's own for a log it cannot read): reported now.
      if (!known || !locked(rc)) throw failure(rc);
      schemaSeen_ = -1;
      return catalog_;
    }
    // A connection left in the file's older order follows the file once
    // another connection has rebuilt its indexes.
    if (olderOrder_ && collationIsCurrent(db_)) {
      registerTsqlCollation(db_);
      olderOrder_ = false;
    }
    if (version != schemaSeen_) {
      // A view that no longer compiles fails the whole read: then the tables,
      // and each view on its own (one that fails cannot be queried anyway).
      // A lock met in between is met as above.
      Catalog read;
      rc = readCatalog(read, "s.type IN ('table','view')");
      bool whole = rc == SQLITE_OK;
      if (!whole && !locked(rc)) {
        std::vector<std::string> views;
        rc = readCatalog(read, "s.type = 'table'");
        whole = rc == SQLITE_OK;
        if (whole) {
          Stmt st;
          rc = prepare(db_, "SELECT name FROM sqlite_schema WHERE type = 'view'", -1, &st.p);
          if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) views.push_back(columnText(st.p, 0));
        }
        for (size_t i = 0; i < views.size() && !locked(rc); ++i)
          rc = readCatalog(read, "s.type = 'view' AND s.name = '" + platform::sqlQuote(views[i]) + "'");
      }
      if (locked(rc)) {
        if (!known) throw failure(rc);
        schemaSeen_ = -1;
        return catalog_;
      }
      catalog_ = std::move(read);
      catalogRead_ = true;
      schemaSeen_ = whole ? version : -1;
    }
    return catalog_;
  }

  // Adds to `into` the columns of the catalog objects `where` selects;
  // SQLITE_OK, or the failure (and nothing added).
  int readCatalog(Catalog& into, const std::string& where) {
    Stmt st;
    const std::string sql = "SELECT s.name, p.name, p.type FROM sqlite_schema s, pragma_table_info(s.name) p WHERE " +
                            where + " ORDER BY s.name, p.cid";
    int rc = prepare(db_, sql.c_str(), int(sql.size()), &st.p);
    if (rc != SQLITE_OK) return rc;
    struct Row { std::string table, column, type; };
    std::vector<Row> read;
    while ((rc = sqlite3_step(st.p)) == SQLITE_ROW)
      read.push_back({lowerAscii(columnText(st.p, 0)), columnText(st.p, 1), columnText(st.p, 2)});
    if (rc != SQLITE_DONE) return rc;
    for (const auto& r : read) {
      const std::string name = lowerAscii(r.column);
      const bool text = textAffinity(r.type);
      auto [it, fresh] = into.text.emplace(name, text);
      if (!fresh) it->second = it->second && text;
      bool& d = into.date[name];
      d = d || typeFromDecl(r.type.c_str()).ado == ado::DBTimeStamp;
      into.columns[r.table].push_back(r.column);
    }
    return SQLITE_OK;
  }

  // The catalog as it stands for one statement: read (or checked) once,
  // not once per literal and column the rewriter asks about.
  DateColumns schemaInfo() {
    const Catalog* cat = &catalog();
    DateColumns d;
    d.isDate = [cat](std::string_view c) {
      auto it = cat->date.find(lowerAscii(std::string(c)));
      return it != cat->date.end() && it->second;
    };
    // LIKE ranges are bounds in the current order only.
    if (!olderOrder_)
      d.isText = [cat](std::string_view c) {
        auto it = cat->text.find(lowerAscii(std::string(c)));
        return it != cat->text.end() && it->second;
      };
    d.columnsOf = [cat](std::string_view t) {
      auto it = cat->columns.find(lowerAscii(std::string(t)));
      return it == cat->columns.end() ? std::vector<std::string>() : it->second;
    };
    return d;
  }

  sqlite3* db_ = nullptr;
  bool olderOrder_ = false;  // the file is read in an order other than the current one
  sqlite3_stmt* schemaVersion_ = nullptr;
  int64_t schemaSeen_ = -1;
  Catalog catalog_;
  bool catalogRead_ = false;  // catalog_ holds a read of this connection's file
  BackendTarget target_;
  // The longest wait for another connection's lock, after which the data
  // layer asks the user whether to wait again (the rebuild of the 40-times
  // demo's indexes holds its file about 4 s).
  static constexpr int kLockWaitMs = 30000;
  int lockWaitMs_ = kLockWaitMs;
  // The switch to the write-ahead log, which a later login may do instead.
  static constexpr int kSwitchWaitMs = 2000;
  // How often a user who may only read the file looks at what lies beside
  // it, and how long apart, while its owner's program opens or closes it.
  static constexpr int kLooks = 25;
  static constexpr int kLookAgainMs = 20;
  // A file whose state needs a user who may write it (a transaction left
  // half written, a log alone): SQL Server's number for a database that
  // cannot be opened until it is recovered.
  static constexpr int32_t kFileStateNative = 926;
  // A user who may only read the file, and how it is read.
  bool readOnly_ = false;
  reader::Reading reading_;
  bool inTransaction_ = false;  // a transaction was open on a connection read anew
  mutable int lastCode_ = SQLITE_OK;  // SQLite's extended code of the last failure
};

}  // namespace

std::unique_ptr<Backend> makeSqliteBackend() { return std::make_unique<SqliteBackend>(); }

long sqlitePrepareCount() { return gPrepares.load(); }

void createSqliteDatabase(const std::string& path) {
  SqliteBackend be;
  BackendTarget target;
  target.path = path;
  target.mustExist = false;
  be.open(target);
  be.close();
}

}  // namespace data

