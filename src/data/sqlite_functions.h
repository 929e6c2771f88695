#pragma once
// The server's SQL functions on SQLite (LEN, CHARINDEX, SUBSTRING, LIKE,
// an exact SUM, ...) and the LIKE matcher they use.

#include <cstdint>
#include <optional>
#include <string_view>

struct sqlite3;

namespace data {

// SQL Server LIKE: % _ and [set], [^set], [a-z]; Latin-1 case folded.
bool likeTsql(std::string_view pattern, std::string_view text, int escape = -1);

// Registers the key collation and the server's functions (LEN, LIKE, ...)
// on a handle opened outside this back end, such as the demo builder's, so
// that indexes over them can be built there and stay valid here.
void registerSqliteFunctions(sqlite3* db);

// Money read as a double: the nearest double to an amount of at most four
// decimals (below 1e11) prints as that amount, so its units need no
// printing. nullopt for any other double, which goes the long way.
std::optional<int64_t> moneyUnits(double d);

}  // namespace data
