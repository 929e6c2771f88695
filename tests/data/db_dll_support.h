#pragma once
// Small helpers for the DB_Dll tests: a SQLite file in the data folder built
// from a script, and a back-end wrapper that records statements and injects
// lost links and failed opens.

#include <sqlite3.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/connection.h"
#include "data/db_dll.h"
#include "platform/folders.h"

namespace h4 {

// Creates <data folder>/<name>.sqlite from a SQL script.
inline void makeDatabase(const std::string& name, const std::string& script) {
  std::string path = platform::joinPath(platform::dataFolder(), name + ".sqlite");
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

inline std::string sqliteConn(const std::string& name) {
  return "PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + name + ";UId=" + name + ";Pwd=" + name + ";";
}

// What the wrapper does next; shared by every wrapped back end.
struct Faults {
  int failRuns = 0;               // next N statements fail (a lost link unless told otherwise)
  int failNative = 11;            // native error of those failures
  std::deque<bool> opens;         // outcome of the next opens (true = opens); empty = real open
  bool openWithoutErrors = false; // a failed open leaves no provider error
  std::string openState = "08001"; // SQLState of a failed open
  std::vector<std::string> openStrings;  // ODBC string or file of every open
  int openCalls = 0;
  std::vector<std::string> sql;   // every statement sent
  void reset() { *this = Faults{}; }
};
inline Faults& faults() {
  static Faults f;
  return f;
}

class FaultyBackend : public data::Backend {
 public:
  explicit FaultyBackend(std::unique_ptr<data::Backend> inner) : in_(std::move(inner)) {}
  void open(const data::BackendSpec& spec) override {
    Faults& f = faults();
    ++f.openCalls;
    f.openStrings.push_back(spec.path.empty() ? spec.odbc : spec.path);
    if (!f.opens.empty()) {
      bool ok = f.opens.front();
      f.opens.pop_front();
      if (!ok) {
        data::DbFailure fail;
        if (!f.openWithoutErrors)
          fail.entries.push_back({vb::err::E_FAIL, "Server does not exist", "Provider", f.openState, 17});
        throw fail;
      }
    }
    in_->open(spec);
  }
  void close() override { in_->close(); }
  bool isOpen() const override { return in_->isOpen(); }
  std::vector<data::ResultSet> run(const std::string& sql, long& affected) override {
    Faults& f = faults();
    f.sql.push_back(sql);
    if (f.failRuns > 0) {
      --f.failRuns;
      data::DbFailure fail;
      fail.entries.push_back({vb::err::E_FAIL, "General network error", "Provider", "08S01", f.failNative});
      throw fail;
    }
    return in_->run(sql, affected);
  }
  void beginTrans() override { in_->beginTrans(); }
  void commitTrans() override { in_->commitTrans(); }
  void rollbackTrans() override { in_->rollbackTrans(); }
  data::ResultSet tables() override { return in_->tables(); }
  data::ResultSet columns(const std::string& t) override { return in_->columns(t); }
  int64_t lastInsertId() override { return in_->lastInsertId(); }
  void insertRow(const std::string& t, const std::vector<std::string>& c,
                 const std::vector<vb::Variant>& v) override {
    in_->insertRow(t, c, v);
  }
  void updateRow(const std::string& t, const data::ResultSet& s, size_t r,
                 const std::vector<std::string>& c, const std::vector<vb::Variant>& v) override {
    in_->updateRow(t, s, r, c, v);
  }
  void setCommandTimeout(int s) override { in_->setCommandTimeout(s); }

 private:
  std::unique_ptr<data::Backend> in_;
};

// Installs the wrapper for the life of the object, with clean faults and globals.
struct FaultScope {
  FaultScope() {
    faults().reset();
    data::Connection::setBackendWrapper(
        [](std::unique_ptr<data::Backend> b) -> std::unique_ptr<data::Backend> {
          return std::make_unique<FaultyBackend>(std::move(b));
        });
  }
  ~FaultScope() {
    data::Connection::setBackendWrapper(nullptr);
    data::releaseGlobals();
  }
};

// Opens gBase on a fixture database without dialogs.
inline void openBase(const std::string& name, bool admin = true) {
  data::DB_Dll& b = data::gBase();
  b.gServidor = "(sqlite)";
  b.gDBName = name;
  b.gUsuario = name;
  b.gUserPassWord = name;
  ASSERT_TRUE(b.OpenServerADODB({}, false, false, false));
  b.gEsAdmin = admin;
}

}  // namespace h4
