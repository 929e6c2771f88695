#pragma once
// SQL Server text -> SQLite text. Pure functions over tokens: no database is
// touched, so each rule is testable as a table of input -> output.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// Rewrites one statement (or a ";"-separated run of statements) written for
// SQL Server so SQLite runs it with the same meaning: with(nolock) and dbo.
// dropped, ISNULL( -> IFNULL(, TOP n -> LIMIT n, string + -> ||, SET NOCOUNT
// dropped, day-first date literals -> 'YYYY-MM-DD HH:MM:SS', a digit glued to
// a keyword split, BEGIN/COMMIT/ROLLBACK TRAN[SACTION] normalised, and
// COLLATE TSQL_CI added where a text comparison would otherwise lose it.
//
// With `isTextColumn`, "col LIKE 'lit...'" on a column it names as text (in
// every table that has it) also gets the range of the literal start,
// "(col LIKE '11%' AND col >= '11' COLLATE TSQL_CI AND col < '12' COLLATE
// TSQL_CI)", so an index on the column is searched; the LIKE stays the exact
// filter. A number column would compare the bounds as numbers: no range.
using TextColumnTest = std::function<bool(std::string_view column)>;
std::string rewriteForSqlite(std::string_view sql, const TextColumnTest& isTextColumn = {});

// What the rewriter knows of the database: whether a column (by name, any
// table, case ignored) holds dates, a table's columns in order (for an
// INSERT without a column list), and whether a column is text in every
// table that has it (for LIKE ranges, as above; none when not set).
struct DateColumns {
  std::function<bool(std::string_view column)> isDate;
  std::function<std::vector<std::string>(std::string_view table)> columnsOf;
  TextColumnTest isText;
};
// The same, except that a day-first literal becomes ISO only where it meets
// a date column: compared with it, assigned to it, in its BETWEEN or IN, or
// inserted into it. Any other literal keeps its text.
std::string rewriteForSqlite(std::string_view sql, const DateColumns& dates);

// Cuts a batch sent without ";" into pieces: at a line break outside
// literals, brackets and parentheses whose next word is BEGIN, COMMIT,
// ROLLBACK, INSERT, UPDATE, DELETE, CREATE, DROP or ALTER. Pieces that are
// blank are left out; the others keep their text.
std::vector<std::string> splitBatch(std::string_view sql);

// 'd/m/yyyy', 'dd/mm/yy', optionally ' hh:mm[:ss]' -> 'YYYY-MM-DD HH:MM:SS';
// empty when the text is not such a date. Two-digit years are 20yy.
std::string dayFirstToIso(std::string_view text);

// The name of the one table a SELECT reads ("" when it joins, reads a
// sub-query or is not a SELECT). Brackets and quotes are removed.
std::string singleSourceTable(std::string_view sql);

}  // namespace data
