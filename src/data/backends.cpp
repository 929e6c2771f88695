/*
 * Builds the statement texts for recordset writes. The table and each column name pass through the
 * caller's quoter, and every value becomes a ? placeholder bound later.
 */
#include "data/backends.h"

namespace data {

std::string insertSql(const std::string& table, const std::vector<std::string>& cols, NameQuoter quote) {
  std::string sql = "INSERT INTO " + quote(table);
  if (cols.empty()) return sql + " DEFAULT VALUES";
  std::string names, marks;
  for (size_t i = 0; i < cols.size(); ++i) {
    // Only the first item goes without a leading comma: for cols {a,b}, names becomes
    // quote(a),quote(b) and marks becomes ?,?.
    names += (i ? "," : "") + quote(cols[i]);
    marks += i ? ",?" : "?";
  }
  return sql + " (" + names + ") VALUES (" + marks + ")";
}

std::string updateSetSql(const std::string& table, const std::vector<std::string>& cols, NameQuoter quote) {
  std::string sql = "UPDATE " + quote(table) + " SET ";
  for (size_t i = 0; i < cols.size(); ++i) sql += (i ? "," : "") + quote(cols[i]) + " = ?";
  return sql;
}

}  // namespace data
