#pragma once
// Small SQLite databases for tests, built through our own Connection so the
// TSQL_CI collation and the dialect apply exactly as at run time.

#include <string>

namespace kit {

// <data folder>/<name>.sqlite
std::string sqliteDbPath(const std::string& name);
// The ADO string the program uses for it:
// "PROVIDER=SQLOLEDB;Server=(sqlite);Database =<name>;UId=x;Pwd=x;"
std::string sqliteConnString(const std::string& name);
// Creates the database (replacing an old file of that name) and runs
// `script` on it (statements separated by ";" or by line breaks as a batch).
// Throws std::runtime_error with every error entry when a statement fails.
std::string makeSqliteDb(const std::string& name, const std::string& script);
// Runs more SQL on an existing fixture database.
void runSql(const std::string& name, const std::string& sql);

}  // namespace kit
