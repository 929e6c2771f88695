#pragma once
// Factories of the real back ends; the translator (connection_string.h)
// chooses one from the logical connection string.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"

namespace data {

std::unique_ptr<Backend> makeSqliteBackend();
std::unique_ptr<Backend> makeOdbcBackend();

// Statement texts of Recordset writes, with the back end's own name quoting:
// "INSERT INTO t (a,b) VALUES (?,?)" (or "DEFAULT VALUES" without columns)
// and "UPDATE t SET a = ?,b = ?" (the caller adds its WHERE).
using NameQuoter = std::function<std::string(const std::string&)>;
std::string insertSql(const std::string& table, const std::vector<std::string>& cols, NameQuoter quote);
std::string updateSetSql(const std::string& table, const std::vector<std::string>& cols, NameQuoter quote);

}  // namespace data
