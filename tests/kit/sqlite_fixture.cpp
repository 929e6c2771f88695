/*
 * Builds SQLite test databases in the data folder and runs SQL on them through data::Connection. A
 * failed statement becomes a std::runtime_error that lists each of the connection's error entries.
 * makeSqliteDb removes any old file, creates a fresh one, runs the script and returns the
 * connection string that opens it.
 */
#include "kit/sqlite_fixture.h"

#include <cstdio>
#include <stdexcept>

#include "data/connection.h"
#include "data/sqlite_backend.h"
#include "platform/folders.h"

namespace kit {

std::string sqliteDbPath(const std::string& name) {
  return platform::joinPath(platform::dataFolder(), name + ".sqlite");
}

std::string sqliteConnString(const std::string& name) {
  return "PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + name + ";UId=x;Pwd=x;";
}

void runSql(const std::string& name, const std::string& sql) {
  data::Connection cn;
  cn.Open(sqliteConnString(name));
  try {
    cn.Execute(sql);
  } catch (const vb::Error& e) {
    std::string text = "fixture " + name + ": " + e.description;
    for (const auto& entry : cn.errors().all()) text += "\n  " + std::to_string(entry.nativeError) + " " + entry.description;
    throw std::runtime_error(text);
  }
  cn.Close();
}

std::string makeSqliteDb(const std::string& name, const std::string& script) {
  std::string path = sqliteDbPath(name);
  // The result of std::remove is ignored, so a missing file is no error.
  std::remove(path.c_str());
  data::createSqliteDatabase(path);
  runSql(name, script);
  return sqliteConnString(name);
}

}  // namespace kit
