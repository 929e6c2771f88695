#pragma once
// Bulk writing on a raw SQLite handle: one transaction, prepared inserts.
// Values are bound as text (or Null); the declared column types give them
// their affinity, as literals in SQL text would.

#include <map>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace demodb {

using Val = std::optional<std::string>;   // nullopt = Null

// Registers TSQL_CI and the server's functions on a raw handle with the data
// layer's own code, so indexes built here (on keys and on LEN) stay valid for
// its connections.
void registerKeyCollation(sqlite3* db);

// The same comparison, for tests and in-memory grouping.
int compareKeys(std::string_view a, std::string_view b);

class RawDb {
 public:
  // Opens or creates the file; raises vb::Error on failure.
  explicit RawDb(const std::string& path);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql);
  // Inserts one row into `table` with `cols` (statement prepared once per table).
  void insert(const std::string& table, const std::vector<std::string>& cols,
              const std::vector<Val>& row);
  // Rows of a query as text (Null = nullopt).
  std::vector<std::vector<Val>> query(const std::string& sql);
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> stmts_;
};

}  // namespace demodb
