/*
 * Wraps a raw SQLite handle for bulk loading. The constructor opens or creates the file, stamps
 * new files, registers the key collation and functions, and relaxes durability. insert keeps one
 * prepared statement per table and column list for the handle's lifetime, and query reads every
 * row back as text. Failures raise vb::Error with SQLite's message.
 */
#include "raw_db.h"

#include <sqlite3.h>
#include <sys/stat.h>


#include "data/sqlite_backend.h"
#include "platform/vb.h"

namespace demodb {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  std::string msg = what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
  vb::raise(vb::err::E_FAIL, msg, "dsh60-demo-db");
}

}  // namespace

int compareKeys(std::string_view a, std::string_view b) { return data::compareTsqlCi(a, b); }

// A file keeps the order its indexes were built in.
void registerKeyCollation(sqlite3* db) {
  data::registerSqliteFunctions(db);
  data::readInFileOrder(db);
}

RawDb::RawDb(const std::string& path) {
  struct stat st {};
  // Checked before opening, since SQLITE_OPEN_CREATE makes the file exist afterwards.
  const bool fresh = ::stat(path.c_str(), &st) != 0;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string msg = "cannot open " + path;
    // SQLite can return a handle even when opening fails; closing it releases that handle.
    sqlite3_close(db_);
    db_ = nullptr;
    vb::raise(vb::err::E_FAIL, msg, "dsh60-demo-db");
  }
  if (fresh) data::stampNewFile(db_);
  registerKeyCollation(db_);
  // A file being built is nobody else's yet: its journal is dropped for
  // speed. An existing one keeps its own (in the write-ahead log, another
  // connection may have it open).
  if (fresh) exec("PRAGMA journal_mode=MEMORY");
  // Writes are not synced to disk. A negative cache_size counts KiB, so this gives about 200 MB of
  // page cache.
  exec("PRAGMA synchronous=OFF; PRAGMA cache_size=-200000;");
}

RawDb::~RawDb() {
  for (auto& [k, st] : stmts_) sqlite3_finalize(st);
  sqlite3_close(db_);
}

void RawDb::exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    vb::raise(vb::err::E_FAIL, msg + " in: " + sql.substr(0, 200), "dsh60-demo-db");
  }
}

void RawDb::insert(const std::string& table, const std::vector<std::string>& cols,
                   const std::vector<Val>& row) {
  // The cache key includes the column list, so one table inserted with different columns gets
  // separate statements.
  std::string key = table;
  for (auto& c : cols) key += "|" + c;
  // A new key maps to a null pointer, and the statement prepared below is stored in that map slot.
  sqlite3_stmt*& st = stmts_[key];
  if (!st) {
    std::string sql = "INSERT INTO " + table + " (";
    std::string qs;
    for (size_t i = 0; i < cols.size(); ++i) {
      sql += (i ? "," : "") + cols[i];
      qs += i ? ",?" : "?";
    }
    sql += ") VALUES (" + qs + ")";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(db_, sql);
  }
  for (size_t i = 0; i < row.size(); ++i) {
    // SQLITE_TRANSIENT makes SQLite copy each text, so the caller's strings need not outlive the
    // call.
    if (row[i]) sqlite3_bind_text(st, int(i + 1), row[i]->data(), int(row[i]->size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, int(i + 1));
  }
  int rc = sqlite3_step(st);
  // Resets before the check so the cached statement can run again even after a failed step.
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) fail(db_, "INSERT INTO " + table);
}

std::vector<std::vector<Val>> RawDb::query(const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(db_, sql);
  std::vector<std::vector<Val>> rows;
  int n = sqlite3_column_count(st);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<Val> r(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Tests the type first, so Null becomes nullopt while an empty text stays an empty string;
      // numbers come back as their text form.
      if (sqlite3_column_type(st, i) != SQLITE_NULL) {
        const unsigned char* t = sqlite3_column_text(st, i);
        r[size_t(i)] = std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, i)));
      }
    }
    rows.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) fail(db_, sql);
  return rows;
}

}  // namespace demodb
