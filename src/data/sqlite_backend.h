#pragma once
// The embedded SQLite back end (makeSqliteBackend() in backends.h) and the
// pieces of it that are worth testing on their own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace data {

// The server's case-insensitive comparison: ASCII and Latin-1 letters fold,
// trailing blanks are ignored; accents and leading blanks count. <0, 0, >0.
int compareTsqlCi(std::string_view a, std::string_view b);
// A text that two values share exactly when compareTsqlCi finds them equal.
std::string collationKey(std::string_view s);

// SQL Server LIKE: % _ and [set], [^set], [a-z]; Latin-1 case folded.
bool likeTsql(std::string_view pattern, std::string_view text, int escape = -1);

// Bounds [low, high) that every text matching `pattern` (no ESCAPE) lies in
// under compareTsqlCi: the pattern's literal start up to the first "%", "_"
// or "[". None when that start is empty or blank, or not clean UTF-8.
struct LikeRange {
  std::string low, high;
};
std::optional<LikeRange> likePrefixRange(std::string_view pattern);

// SQL Server native error number and SQLSTATE for an SQLite failure
// (extended result code + message). Never an SQLite code itself.
struct MappedError {
  int32_t native;
  std::string sqlState;
  bool lostLink;
};
MappedError mapSqliteError(int extendedCode, std::string_view message);

}  // namespace data

namespace data {

// Statements prepared by every SQLite connection of the process so far
// (tests check that a read is prepared once).
long sqlitePrepareCount();

// Registers the key collation and the server's functions (LEN, LIKE, ...)
// on a handle opened outside this back end, such as the demo builder's, so
// that indexes over them can be built there and stay valid here.
void registerSqliteFunctions(sqlite3* db);

// Creates an empty SQLite database file (the only path that may create one:
// the demo builder and test fixtures). An existing file is left as it is.
void createSqliteDatabase(const std::string& path);

}  // namespace data
