#pragma once
// The embedded SQLite back end (makeSqliteBackend() in backends.h) and the
// pieces of it that are worth testing on their own; its collation and SQL
// functions come with it.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/sqlite_collation.h"
#include "data/sqlite_functions.h"

namespace data {

// SQL Server native error number and SQLSTATE for an SQLite failure
// (extended result code + message). Never an SQLite code itself.
struct MappedError {
  int32_t native;
  std::string sqlState;
  bool lostLink;
};
MappedError mapSqliteError(int extendedCode, std::string_view message);

// The statement starts with `word` (any case) as SQLite reads it: past
// blanks, "--" comments, "/* */" comments, which do not nest, and the ";"
// of empty statements.
bool sqliteStatementStartsWith(std::string_view sql, std::string_view word);

// Statements prepared by every SQLite connection of the process so far
// (tests check that a read is prepared once).
long sqlitePrepareCount();

// Creates an empty SQLite database file (the only path that may create one:
// the demo builder and test fixtures). An existing file is left as it is.
void createSqliteDatabase(const std::string& path);

}  // namespace data
