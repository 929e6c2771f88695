#pragma once
// Shared set-up of the shared-services tests: a SQLite fixture opened as the
// shared connection, locale/clock/machine pinned, globals released after.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/connection.h"
#include "data/db_dll.h"
#include "data/session.h"
#include "kit/db_base.h"
#include "kit/sqlite_fixture.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "startup/config.h"

namespace svc {

// Configuration table as the demo builds it: key and group ignore case and
// trailing blanks.
inline std::string cfgTable(const std::vector<std::pair<std::string, std::string>>& filas) {
  std::string s =
      "CREATE TABLE TA_CONFIGURACION (CLAVE TEXT COLLATE TSQL_CI, VALOR TEXT, VALORAUX TEXT, "
      "GRUPO TEXT COLLATE TSQL_CI);\n";
  for (const auto& [k, v] : filas)
    s += "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, GRUPO) VALUES ('" + k + "', '" + v +
         "', 'DATOS');\n";
  return s;
}

// Opens gBase on a new fixture database as an administrator (no security views).
inline void openFixture(const std::string& name, const std::string& script) {
  kit::makeSqliteDb(name, script);
  kit::openBase(name, true);
}

// Rows of a query on the shared connection, every value as text ("<null>" for Null).
inline std::vector<std::vector<std::string>> rows(const std::string& sql) {
  data::ResultSet r = data::gBase().gCnn().query(sql);
  std::vector<std::vector<std::string>> out;
  for (const auto& row : r.rows) {
    std::vector<std::string> v;
    for (const auto& x : row) v.push_back(x.isNull() ? "<null>" : vb::CStr(x, vb::Locale::enUS()));
    out.push_back(v);
  }
  return out;
}

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previo_ = vb::Locale::current();
    vb::Locale::setCurrent(vb::Locale::esAR());
    platform::setClock([] { return vb::Date{2024, 3, 5, 14, 7, 9}; });
    platform::setMachineName("pc01");
    platform::setExeName("dsh60");
    data::gUsuarioLogeado.clear();
    startup::gTablaConfiguracion.clear();
  }
  void TearDown() override {
    data::releaseGlobals();
    platform::setClock(nullptr);
    platform::setMachineName("");
    vb::Locale::setCurrent(previo_);
    EXPECT_TRUE(ui.ok()) << ui.failures();
  }
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};

 private:
  vb::Locale previo_;
};

}  // namespace svc
