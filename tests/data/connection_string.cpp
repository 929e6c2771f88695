/*
 * Tests how a connection string becomes a BackendTarget. parseConnectionString normalizes keys,
 * and backendTargetFor chooses between an ODBC string (FreeTDS, a driver named in
 * DSH60_ODBC_DRIVER, or Oracle) and a SQLite file in the data folder. Connection::Open turns a
 * missing SQLite or Jet file into a closed connection with one error entry and no new file. The
 * test that sets DSH60_ODBC_DRIVER unsets it both before and after, so other cases see the FreeTDS
 * default.
 */
#include "data/connection_string.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "data/connection.h"
#include "kit/sqlite_fixture.h"
#include "platform/folders.h"

namespace {

using data::BackendTarget;

// The tests use this to show that a failed open left no file behind.
bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

TEST(ConnectionString, ParsesKeysIgnoringCaseAndBlanks) {
  // Keys come back upper-cased with inner blanks removed ("Data Source" becomes DATASOURCE) and
  // values are trimmed. A quoted value keeps its semicolon and loses its quotes.
  auto m = data::parseConnectionString("PROVIDER=SQLOLEDB;Server=srv,1433;Database =Db1; uid = ana ;Pwd='a;b';");
  EXPECT_EQ(m["PROVIDER"], "SQLOLEDB");
  EXPECT_EQ(m["SERVER"], "srv,1433");
  EXPECT_EQ(m["DATABASE"], "Db1");
  EXPECT_EQ(m["UID"], "ana");
  EXPECT_EQ(m["PWD"], "a;b");
  auto o = data::parseConnectionString("Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u;Password=p;");
  EXPECT_EQ(o["DATASOURCE"], "ORCL");
  EXPECT_EQ(o["USERID"], "u");
}

TEST(ConnectionString, ChoosesTheBackEnd) {
  unsetenv("DSH60_ODBC_DRIVER");
  struct Case {
    std::string in, user, pwd;
    BackendTarget::Kind kind;
    bool oracle;
    std::string odbc;  // expected ODBC string, or the expected SQLite file name
  };
  // "srv,1433" and "host:2000" both split into Server and Port, and a password holding ';' is
  // written in braces. A Server of (SQLite) selects Database plus ".sqlite" in the data folder.
  const Case cases[] = {
      {"PROVIDER=SQLOLEDB;Server=srv;Database =Conta;UId=ana;Pwd=pw;", "", "", BackendTarget::Kind::Odbc, false,
       "DRIVER={FreeTDS};Server=srv;Database=Conta;UID=ana;PWD=pw;ClientCharset=UTF-8;TDS_Version=7.4;"},
      {"PROVIDER=SQLOLEDB;Server=10.0.0.5,1433;Database =Conta;UId=ana;Pwd=pw;", "", "", BackendTarget::Kind::Odbc,
       false, "DRIVER={FreeTDS};Server=10.0.0.5;Port=1433;Database=Conta;UID=ana;PWD=pw;ClientCharset=UTF-8;TDS_Version=7.4;"},
      {"PROVIDER=SQLOLEDB;Server=host:2000;Database =Conta;", "bob", "s;x", BackendTarget::Kind::Odbc, false,
       "DRIVER={FreeTDS};Server=host;Port=2000;Database=Conta;UID=bob;PWD={s;x};ClientCharset=UTF-8;TDS_Version=7.4;"},
      // user/password from the caller only when the string has none
      {"PROVIDER=SQLOLEDB;Server=srv;Database =Conta;UId=ana;Pwd=;", "bob", "x", BackendTarget::Kind::Odbc, false,
       "DRIVER={FreeTDS};Server=srv;Database=Conta;UID=ana;PWD=;ClientCharset=UTF-8;TDS_Version=7.4;"},
      {"Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u;Password=p;", "", "", BackendTarget::Kind::Odbc, true,
       "DRIVER={Oracle};DBQ=ORCL;UID=u;PWD=p;"},
      {"PROVIDER=SQLOLEDB;Server=(SQLite);Database =Demo;UId=x;Pwd=x;", "", "", BackendTarget::Kind::SQLite, false,
       "Demo.sqlite"},
  };
  for (const Case& c : cases) {
    BackendTarget s = data::backendTargetFor(c.in, c.user, c.pwd);
    EXPECT_EQ(s.kind, c.kind) << c.in;
    EXPECT_EQ(s.oracle, c.oracle) << c.in;
    if (c.kind == BackendTarget::Kind::Odbc) EXPECT_EQ(s.odbc, c.odbc) << c.in;
    else EXPECT_EQ(s.path, platform::joinPath(platform::dataFolder(), c.odbc)) << c.in;
    // Every target must already exist; none of them may be created by opening.
    EXPECT_TRUE(s.mustExist);
  }
  setenv("DSH60_ODBC_DRIVER", "ODBC Driver 18 for SQL Server", 1);
  // Only the DRIVER clause changes, and the FreeTDS charset and TDS version parts stay.
  EXPECT_EQ(data::backendTargetFor("PROVIDER=SQLOLEDB;Server=s;Database =d;UId=u;Pwd=p;").odbc,
            "DRIVER={ODBC Driver 18 for SQL Server};Server=s;Database=d;UID=u;PWD=p;ClientCharset=UTF-8;TDS_Version=7.4;");
  unsetenv("DSH60_ODBC_DRIVER");
}

TEST(ConnectionString, SqliteNameMatchedIgnoringCaseAndNeverAPath) {
  kit::makeSqliteDb("MiBase", "CREATE TABLE T (A INTEGER)");
  // The name MIBASE finds the file created as MiBase.
  EXPECT_EQ(data::backendTargetFor("Server=(sqlite);Database =MIBASE;").path, kit::sqliteDbPath("MiBase"));
  // Each of these names would leave the data folder or name nothing. Each one raises a DbFailure
  // with a single 08001 entry instead of producing a path.
  for (const char* bad : {"../x", "a/b", "a\\b", "..", ""}) {
    try {
      data::backendTargetFor(std::string("Server=(sqlite);Database =") + bad + ";");
      ADD_FAILURE() << bad;
    } catch (const data::DbFailure& f) {
      ASSERT_EQ(f.entries.size(), 1u);
      EXPECT_EQ(f.entries[0].sqlState, "08001");
      EXPECT_EQ(f.number, vb::err::E_FAIL);
    }
  }
}

TEST(ConnectionString, MissingSqliteFileIsAnOpenErrorAndNoFileAppears) {
  data::Connection cn;
  try {
    // Opening a missing SQLite file raises a vb::Error with E_FAIL and a source, and the
    // connection stays closed.
    cn.Open("PROVIDER=SQLOLEDB;Server=(sqlite);Database =NoHay;UId=x;Pwd=x;");
    FAIL() << "opened a missing database";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, vb::err::E_FAIL);
    EXPECT_FALSE(e.source.empty());
  }
  EXPECT_EQ(cn.State(), data::ado::adStateClosed);
  ASSERT_EQ(cn.errors().Count(), 1);
  EXPECT_EQ(cn.errors()(0).sqlState, "08001");
  EXPECT_EQ(cn.errors()(0).number, vb::err::E_FAIL);
  // Neither the fixture path nor the plain data-folder path may have been created by the failed
  // open.
  EXPECT_FALSE(exists(kit::sqliteDbPath("NoHay")));
  EXPECT_FALSE(exists(platform::joinPath(platform::dataFolder(), "NoHay.sqlite")));
}

TEST(ConnectionString, JetDataSourceStates) {
  std::string dir = platform::joinPath(platform::dataFolder(), "jet");
  ::mkdir(dir.c_str(), 0700);
  std::string notDb = platform::joinPath(dir, "notes.mdb");
  // The text is long enough to fill a header read, so the file is rejected for its content and not
  // for its size.
  std::ofstream(notDb) << "this is no database, just some text that is long enough to be read as a header";
  kit::makeSqliteDb("JetOk", "CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (7)");
  struct Case {
    std::string path, state;
  };
  const Case cases[] = {
      {platform::joinPath(dir, "missing.mdb"), "3024"},
      {platform::joinPath(dir, "nofolder/x.mdb"), "3024"},
      {dir, "3044"},
      {"", "3044"},
      {notDb, "3051"},
  };
  for (const Case& c : cases) {
    data::Connection cn;
    EXPECT_THROW(cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source =" + c.path + ";"), vb::Error) << c.path;
    ASSERT_EQ(cn.errors().Count(), 1) << c.path;
    EXPECT_EQ(cn.errors()(0).sqlState, c.state) << c.path;
    // For the 3024 cases the file still must not exist after the attempt.
    EXPECT_FALSE(c.state == "3024" && exists(c.path));
  }
  data::Connection cn;
  // The provider name matches regardless of case, and a SQLite file named in Data Source opens
  // writable.
  cn.Open("Provider=Microsoft.JET.OLEDB.4.0;Data Source =" + kit::sqliteDbPath("JetOk") + ";");
  cn.Execute("INSERT INTO T VALUES (8)");
  EXPECT_EQ(cn.query("select count(*) as n from T").rows[0][0], vb::Variant(int64_t(2)));
}

}  // namespace
