// The ODBC back end against the SQLite ODBC driver, and its classification of
// diagnostics (SQL Server and Oracle records come from a scripted source).
#include "data/odbc_backend.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/backends.h"
#include "platform/vb.h"

namespace {

using data::DbFailure;
using data::ErrorEntry;
using data::ResultSet;
using data::odbc::Dialect;
namespace err = vb::err;
// Every integrity failure (duplicate key, foreign key, NOT NULL) is expected to arrive as this one
// entry number, whatever the dialect or driver code.
constexpr int32_t kIntegrity = err::DB_E_INTEGRITYVIOLATION;

// ---------------------------------------------------------------- classification

TEST(OdbcClassify, NativeFirstThenSqlState) {
  // One driver record (SQLSTATE, native number, message, dialect) and what classify must return
  // for it: the entry number, the native number after mapping, and the description with the
  // bracketed driver prefixes removed.
  struct Case {
    const char* state;
    int32_t native;
    const char* message;
    Dialect dialect;
    int32_t number, outNative;
    const char* description;
  };
  // The order of decisions shows in the rows. A lost-link SQLSTATE (08S01, 08003, 08007) forces
  // native 11 and E_FAIL whatever the driver said, so 20004 becomes 11, while 08001 keeps 20009.
  // Otherwise the native number chooses. SQLSTATE 23000 alone still gives an integrity failure for
  // an unknown native such as 99999. SQLite's single code 19 is split by message text into 2627,
  // 547 and 515.
  const Case cases[] = {
      {"23000", 2627, "[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_T'.", Dialect::SqlServer,
       kIntegrity, 2627, "Violation of PRIMARY KEY constraint 'PK_T'."},
      {"23000", 2601, "Cannot insert duplicate key row", Dialect::SqlServer, kIntegrity, 2601,
       "Cannot insert duplicate key row"},
      {"23000", 547, "The INSERT statement conflicted with the FOREIGN KEY constraint", Dialect::SqlServer,
       kIntegrity, 547, "The INSERT statement conflicted with the FOREIGN KEY constraint"},
      {"23000", 515, "Cannot insert the value NULL", Dialect::SqlServer, kIntegrity, 515,
       "Cannot insert the value NULL"},
      {"22001", 8152, "String or binary data would be truncated.", Dialect::SqlServer,
       err::DB_E_ERRORSINCOMMAND, 8152, "String or binary data would be truncated."},
      {"28000", 18456, "Login failed for user 'x'.", Dialect::SqlServer, err::E_FAIL, 18456,
       "Login failed for user 'x'."},
      {"01000", 11, "General network error.", Dialect::SqlServer, err::E_FAIL, 11, "General network error."},
      // lost links by SQLSTATE, whatever the driver's number
      {"08S01", 20004, "[FreeTDS][SQL Server]Read from the server failed", Dialect::SqlServer, err::E_FAIL, 11,
       "Read from the server failed"},
      {"08003", 0, "Connection not open", Dialect::SqlServer, err::E_FAIL, 11, "Connection not open"},
      {"08007", 0, "Connection failure during transaction", Dialect::SqlServer, err::E_FAIL, 11,
       "Connection failure during transaction"},
      {"08001", 20009, "Unable to connect", Dialect::SqlServer, err::E_FAIL, 20009, "Unable to connect"},
      {"23000", 99999, "some constraint", Dialect::SqlServer, kIntegrity, 99999, "some constraint"},
      {"42S02", 208, "Invalid object name 'NADA'.", Dialect::SqlServer, err::DB_E_ERRORSINCOMMAND, 208,
       "Invalid object name 'NADA'."},
      {"HY000", 0, "", Dialect::SqlServer, err::DB_E_ERRORSINCOMMAND, 0, ""},
      // Oracle numbers land on the SQL Server ones callers test
      {"23000", 1, "ORA-00001: unique constraint violated", Dialect::Oracle, kIntegrity, 2627,
       "ORA-00001: unique constraint violated"},
      {"23000", 2291, "ORA-02291: integrity constraint violated", Dialect::Oracle, kIntegrity, 547,
       "ORA-02291: integrity constraint violated"},
      {"HY000", 3113, "ORA-03113: end-of-file on communication channel", Dialect::Oracle, err::E_FAIL, 11,
       "ORA-03113: end-of-file on communication channel"},
      {"72000", 12899, "ORA-12899: value too large", Dialect::Oracle, err::DB_E_ERRORSINCOMMAND, 8152,
       "ORA-12899: value too large"},
      // SQLite codes are not SQL Server numbers: 11 is a corrupt file there
      {"HY000", 11, "[SQLite]database disk image is malformed (11)", Dialect::Other,
       err::DB_E_ERRORSINCOMMAND, 0, "database disk image is malformed (11)"},
      {"HY000", 19, "[SQLite]UNIQUE constraint failed: T.ID (19)", Dialect::Other, kIntegrity, 2627,
       "UNIQUE constraint failed: T.ID (19)"},
      {"HY000", 19, "[SQLite]FOREIGN KEY constraint failed (19)", Dialect::Other, kIntegrity, 547,
       "FOREIGN KEY constraint failed (19)"},
      {"HY000", 19, "[SQLite]NOT NULL constraint failed: T.A (19)", Dialect::Other, kIntegrity, 515,
       "NOT NULL constraint failed: T.A (19)"},
  };
  // Each case also checks that the SQLSTATE passes through unchanged and that a source is always
  // filled in, even for the empty HY000 message.
  for (const Case& c : cases) {
    ErrorEntry e = data::odbc::classify(c.state, c.native, c.message, c.dialect);
    EXPECT_EQ(e.number, c.number) << c.message;
    EXPECT_EQ(e.nativeError, c.outNative) << c.message;
    EXPECT_EQ(e.description, c.description) << c.message;
    EXPECT_EQ(e.sqlState, c.state);
    EXPECT_FALSE(e.source.empty());
  }
  // With only three arguments, the source comes from the first bracketed prefix of the message, so
  // it is FreeTDS rather than SQL Server.
  EXPECT_EQ(data::odbc::classify("23000", 2627, "[FreeTDS][SQL Server]x").source, "FreeTDS");
}

// Hands out a fixed list of records, as SQLGetDiagRec would until SQL_NO_DATA.
struct ScriptedDiagnostics : data::odbc::DiagnosticsSource {
  std::vector<data::odbc::DiagRecord> records;
  // Index of the next record to hand out. It is never reset, so each instance serves a single
  // read.
  size_t next_ = 0;
  // Hands out the records in order, then returns false on this and every later call, the way a
  // driver reports no more data.
  bool next(data::odbc::DiagRecord& out) override {
    if (next_ >= records.size()) return false;
    out = records[next_++];
    return true;
  }
};

// readDiagnostics turns each record into one classified entry. makeFailure then picks the
// failure's own number from the whole list, keeping every entry, including informational ones.
TEST(OdbcClassify, EveryRecordOfABatchIsKept) {
  ScriptedDiagnostics batch;
  batch.records = {{"23000", 2627, "[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_T'."},
                   {"01000", 3621, "[FreeTDS][SQL Server]The statement has been terminated."},
                   {"42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'NADA'."}};
  std::vector<ErrorEntry> entries;
  data::odbc::readDiagnostics(batch, Dialect::SqlServer, entries);
  // There are three records and no lost link, so the failure number is a command error even though
  // the first entry is an integrity one. The failure number and the entry numbers are chosen
  // separately.
  DbFailure f = data::odbc::makeFailure(entries, false);
  ASSERT_EQ(f.entries.size(), 3u);
  EXPECT_EQ(f.number, err::DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(f.entries[0].nativeError, 2627);
  EXPECT_EQ(f.entries[1].nativeError, 3621);
  EXPECT_EQ(f.entries[2].sqlState, "42S02");

  // one lost-link record makes the whole failure a connection one
  ScriptedDiagnostics lost;
  lost.records = {{"01000", 0, "info"}, {"08S01", 20006, "Write to the server failed"}};
  // The list is reused, so it is emptied to make the second batch classify on its own.
  entries.clear();
  data::odbc::readDiagnostics(lost, Dialect::SqlServer, entries);
  f = data::odbc::makeFailure(entries, false);
  EXPECT_EQ(f.number, err::E_FAIL);
  // The 08S01 record's native 20006 comes back as 11, in second place; the info record ahead of it
  // does not stop the whole failure from becoming E_FAIL.
  EXPECT_EQ(f.entries[1].nativeError, 11);

  // a failed open always carries an E_FAIL entry, even without records
  f = data::odbc::makeFailure({}, true);
  // The second argument marks an open. With no records, makeFailure supplies its own E_FAIL entry
  // with SQLSTATE 08001.
  ASSERT_EQ(f.entries.size(), 1u);
  EXPECT_EQ(f.number, err::E_FAIL);
  EXPECT_EQ(f.entries[0].number, err::E_FAIL);
  EXPECT_EQ(f.entries[0].sqlState, "08001");
}

// ---------------------------------------------------------------- SQLite ODBC driver

class OdbcSqlite : public ::testing::Test {
 protected:
  // Each test starts from a new file in the working folder. The old one is removed first, so rows
  // left by an earlier run cannot change the counts the tests expect.
  void SetUp() override {
    path = (std::filesystem::current_path() / "odbc_test.db").string();
    std::filesystem::remove(path);
    be = data::makeOdbcBackend();
    data::BackendTarget target;
    target.kind = data::BackendTarget::Kind::Odbc;
    target.odbc = "Driver=SQLite3;Database=" + path + ";";
    be->open(target);
    // Row '1' holds a value in every typed column, and row '2' holds a non-ASCII name and NULLs,
    // so reads are checked both ways. MAXCUENTAS differs from MA_CUENTAS only where the underscore
    // is. AUX has an autoincrement key for lastInsertId.
    for (const char* sql : {
             "CREATE TABLE MA_CUENTAS (CODIGO VARCHAR(10) PRIMARY KEY, NOMBRE VARCHAR(40) NOT NULL, "
             "SALDO MONEY, IMPORTE DECIMAL(19,4), FECHA DATETIME, ACTIVA BIT, NIVEL INTEGER)",
             "CREATE TABLE MAXCUENTAS (OTRA INTEGER)",
             "CREATE TABLE AUX (ID INTEGER PRIMARY KEY AUTOINCREMENT, TXT VARCHAR(20))",
             "INSERT INTO MA_CUENTAS VALUES ('1', 'Caja', 1234.5678, '0.1', '2024-02-01 10:30:00', 1, 3)",
             "INSERT INTO MA_CUENTAS VALUES ('2', 'Año ñandú', NULL, NULL, NULL, 0, NULL)"})
      run(sql);
  }
  // Runs one statement and drops the affected count.
  std::vector<ResultSet> run(const std::string& sql) {
    long n = 0;
    return be->run(sql, n);
  }
  // Returns the DbFailure the statement raises. A statement that succeeds is reported as a test
  // failure and yields an empty DbFailure, so the caller's size checks then fail instead of
  // indexing nothing.
  DbFailure failureOf(const std::string& sql) {
    try {
      run(sql);
    } catch (const DbFailure& f) {
      return f;
    }
    ADD_FAILURE() << "no failure for " << sql;
    return {};
  }
  // The table argument may carry a WHERE clause, as in count("MA_CUENTAS WHERE NIVEL = 9"). The
  // at() calls throw if no result set or no row comes back.
  int64_t count(const std::string& table) {
    auto r = run("SELECT COUNT(*) FROM " + table);
    return r.at(0).rows.at(0).at(0).get<int64_t>();
  }
  std::string path;
  std::unique_ptr<data::Backend> be;
};

TEST_F(OdbcSqlite, ReadsValuesWithTheirTypes) {
  auto results = run("SELECT CODIGO, NOMBRE, SALDO, IMPORTE, FECHA, ACTIVA, NIVEL FROM MA_CUENTAS ORDER BY CODIGO");
  ASSERT_EQ(results.size(), 1u);
  const ResultSet& rs = results[0];
  ASSERT_EQ(rs.columns.size(), 7u);
  EXPECT_EQ(rs.columns[0].name, "CODIGO");
  // The declared SQL type decides the ADO type: MONEY reads as Currency and DECIMAL(19,4) as
  // Numeric.
  EXPECT_EQ(rs.columns[2].type, data::ado::Currency);
  EXPECT_EQ(rs.columns[3].type, data::ado::Numeric);
  EXPECT_EQ(rs.columns[4].type, data::ado::DBTimeStamp);
  EXPECT_EQ(rs.columns[5].type, data::ado::Boolean);
  EXPECT_EQ(rs.columns[6].type, data::ado::Integer);
  EXPECT_EQ(rs.table, "MA_CUENTAS");  // one source table: rows can be written back
  EXPECT_EQ(rs.columns[1].baseName, "NOMBRE");
  ASSERT_EQ(rs.rows.size(), 2u);

  const auto& r1 = rs.rows[0];
  EXPECT_EQ(r1[0], vb::Variant("1"));
  EXPECT_EQ(r1[2], vb::Variant(vb::Currency::fromRaw(12345678)));  // exact, not a binary float
  // IMPORTE was inserted as the text '0.1' and reads as Currency raw 1000, which is 0.1 at four
  // decimal places, just as 1234.5678 is raw 12345678.
  EXPECT_EQ(r1[3], vb::Variant(vb::Currency::fromRaw(1000)));
  EXPECT_EQ(r1[4], vb::Variant(vb::Date{2024, 2, 1, 10, 30, 0}));
  EXPECT_EQ(r1[5], vb::Variant(true));
  EXPECT_EQ(r1[6], vb::Variant(int64_t(3)));

  const auto& r2 = rs.rows[1];
  EXPECT_EQ(r2[1], vb::Variant("Año ñandú"));
  // Columns 2, 3, 4 and 6 of row '2' were inserted as NULL and must read as Null. The next checks
  // show that false and the empty string are values, not Null.
  for (int c : {2, 3, 4, 6}) EXPECT_TRUE(r2[size_t(c)].isNull()) << c;
  EXPECT_EQ(r2[5], vb::Variant(false));
  EXPECT_FALSE(vb::Variant("").isNull());

  // A query that matches no rows still returns one result set that carries its column list.
  auto empty = run("SELECT CODIGO FROM MA_CUENTAS WHERE 1 = 0");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].rows.empty());
  EXPECT_EQ(empty[0].columns.size(), 1u);

  // With two source tables no single table can take rows back, so table is left empty.
  auto joined = run("SELECT A.CODIGO, B.OTRA FROM MA_CUENTAS A, MAXCUENTAS B");
  EXPECT_EQ(joined.at(0).table, "");
}

TEST_F(OdbcSqlite, CountsRecordsAffected) {
  long n = 0;
  // An UPDATE returns no result sets, and its count is both rows of the fixture.
  EXPECT_TRUE(be->run("UPDATE MA_CUENTAS SET NIVEL = 4", n).empty());
  EXPECT_EQ(n, 2);
  be->run("DELETE FROM MA_CUENTAS WHERE CODIGO = 'nada'", n);
  EXPECT_EQ(n, 2);  // adds, and nothing was deleted
  EXPECT_TRUE(be->takeWarnings().empty());  // plain success leaves nothing for Errors
}

TEST_F(OdbcSqlite, RefusedStatementsCarryTheirDiagnostics) {
  // '1' already exists. SQLite reports HY000 with its own code, and that is mapped to 2627 so
  // callers test one number. The failure as a whole is still a command error.
  DbFailure dup = failureOf("INSERT INTO MA_CUENTAS (CODIGO, NOMBRE) VALUES ('1', 'otra')");
  EXPECT_EQ(dup.number, err::DB_E_ERRORSINCOMMAND);
  ASSERT_EQ(dup.entries.size(), 1u);
  EXPECT_EQ(dup.entries[0].sqlState, "HY000");
  EXPECT_EQ(dup.entries[0].nativeError, 2627);
  EXPECT_EQ(dup.entries[0].number, kIntegrity);
  EXPECT_NE(dup.entries[0].description.find("UNIQUE constraint failed"), std::string::npos);
  EXPECT_EQ(dup.entries[0].source, "SQLite");

  // NOMBRE is NOT NULL and is left out, which maps to 515.
  DbFailure null = failureOf("INSERT INTO MA_CUENTAS (CODIGO) VALUES ('9')");
  ASSERT_EQ(null.entries.size(), 1u);
  EXPECT_EQ(null.entries[0].nativeError, 515);

  // A syntax error has no constraint to map, so it keeps native 0 and is a command error.
  DbFailure syntax = failureOf("SELEC 1");
  ASSERT_EQ(syntax.entries.size(), 1u);
  EXPECT_EQ(syntax.entries[0].number, err::DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(syntax.entries[0].nativeError, 0);
  EXPECT_NE(syntax.entries[0].description.find("syntax error"), std::string::npos);

  // This driver takes one statement per call: a batch is refused whole, never half run.
  DbFailure batch = failureOf("UPDATE MA_CUENTAS SET NIVEL = 9; SELECT 1");
  EXPECT_EQ(batch.number, err::DB_E_ERRORSINCOMMAND);
  // If the UPDATE had run, rows with NIVEL 9 would exist; a count of zero shows it did not.
  EXPECT_EQ(count("MA_CUENTAS WHERE NIVEL = 9"), 0);
}

TEST_F(OdbcSqlite, OpenFailureIsAConnectionFailure) {
  auto other = data::makeOdbcBackend();
  data::BackendTarget target;
  target.kind = data::BackendTarget::Kind::Odbc;
  // A driver name that no driver manager knows makes the open itself fail.
  target.odbc = "Driver=NoSuchDriverAtAll;Database=x;";
  try {
    other->open(target);
    ADD_FAILURE() << "opened";
  } catch (const DbFailure& f) {
    // A failed open is reported as a connection failure, E_FAIL both on the failure and on its
    // first entry, with a SQLSTATE set.
    EXPECT_EQ(f.number, err::E_FAIL);
    ASSERT_FALSE(f.entries.empty());
    EXPECT_EQ(f.entries[0].number, err::E_FAIL);
    EXPECT_FALSE(f.entries[0].sqlState.empty());
  }
  // After a failed open the back end stays closed, and catalog calls raise a DbFailure.
  EXPECT_FALSE(other->isOpen());
  EXPECT_THROW(other->tables(), DbFailure);
}

TEST_F(OdbcSqlite, CatalogKeepsOnlyTheExactTable) {
  // One row per table, holding its name and type.
  ResultSet t = be->tables();
  ASSERT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.columns[0].name, "TABLE_NAME");
  EXPECT_EQ(t.columns[1].name, "TABLE_TYPE");
  std::vector<std::string> names;
  for (auto& row : t.rows) {
    names.push_back(row[0].get<std::string>());
    if (names.back() == "MA_CUENTAS") {
      EXPECT_EQ(row[1], vb::Variant("TABLE"));
    }
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "MA_CUENTAS"), names.end());
  // MAXCUENTAS is listed as a table of its own, apart from MA_CUENTAS.
  EXPECT_NE(std::find(names.begin(), names.end(), "MAXCUENTAS"), names.end());

  ResultSet c = be->columns("MA_CUENTAS");
  std::vector<std::string> cols;
  // Each columns() row holds the column name in its second field.
  for (auto& row : c.rows) cols.push_back(row[1].get<std::string>());
  // Exactly these seven names, in table order. If the underscore in MA_CUENTAS were matched as a
  // pattern, MAXCUENTAS's OTRA would appear among them.
  EXPECT_EQ(cols, (std::vector<std::string>{"CODIGO", "NOMBRE", "SALDO", "IMPORTE", "FECHA", "ACTIVA", "NIVEL"}));
  // The third field holds the ADO type as an integer; SALDO, declared MONEY, reports Currency.
  EXPECT_EQ(c.rows[2][2], vb::Variant(int64_t(data::ado::Currency)));
  // A name that is not a table returns no rows rather than a near match.
  EXPECT_TRUE(be->columns("MAXCUENTA").rows.empty());
}

TEST_F(OdbcSqlite, TransactionsCommitAndRollBack) {
  be->beginTrans();
  run("INSERT INTO MAXCUENTAS VALUES (1)");
  be->rollbackTrans();
  // The rolled-back insert leaves the table empty.
  EXPECT_EQ(count("MAXCUENTAS"), 0);
  be->beginTrans();
  run("INSERT INTO MAXCUENTAS VALUES (2)");
  be->commitTrans();
  run("INSERT INTO MAXCUENTAS VALUES (3)");  // back in autocommit
  be->close();
  data::BackendTarget target;
  target.kind = data::BackendTarget::Kind::Odbc;
  target.odbc = "Driver=SQLite3;Database=" + path + ";";
  // Reopening the file shows what was really written: 2 and 3 were kept, so the count is 2.
  be->open(target);
  EXPECT_EQ(count("MAXCUENTAS"), 2);

  // closing with a transaction open rolls it back
  be->beginTrans();
  run("INSERT INTO MAXCUENTAS VALUES (4)");
  be->close();
  be->open(target);
  // Row 4 was dropped at close, so the count is still 2.
  EXPECT_EQ(count("MAXCUENTAS"), 2);
}

TEST_F(OdbcSqlite, WritesRowsThroughParameters) {
  be->insertRow("AUX", {"TXT"}, {vb::Variant("uno")});
  // The value is bound as a parameter, so the quote and the semicolon are stored as plain text and
  // AUX is left intact.
  be->insertRow("AUX", {"TXT"}, {vb::Variant("O'Brien; DROP TABLE AUX")});
  // Two inserts into a new AUX give ID 2.
  EXPECT_EQ(be->lastInsertId(), 2);

  // A negative Currency (raw -5, that is -0.0005), a date at midnight and a Null variant must all
  // come back as written. IMPORTE is omitted and stays NULL.
  be->insertRow("MA_CUENTAS", {"CODIGO", "NOMBRE", "SALDO", "FECHA", "ACTIVA", "NIVEL"},
                {vb::Variant("3"), vb::Variant("Bancos"), vb::Variant(vb::Currency::fromRaw(-5)),
                 vb::Variant(vb::Date{2023, 12, 31, 0, 0, 0}), vb::Variant(true), vb::Variant(vb::Null{})});
  auto r = run("SELECT NOMBRE, SALDO, FECHA, ACTIVA, NIVEL FROM MA_CUENTAS WHERE CODIGO = '3'");
  ASSERT_EQ(r.at(0).rows.size(), 1u);
  EXPECT_EQ(r[0].rows[0][0], vb::Variant("Bancos"));
  EXPECT_EQ(r[0].rows[0][1], vb::Variant(vb::Currency::fromRaw(-5)));
  EXPECT_EQ(r[0].rows[0][2], vb::Variant(vb::Date{2023, 12, 31, 0, 0, 0}));
  EXPECT_EQ(r[0].rows[0][3], vb::Variant(true));
  EXPECT_TRUE(r[0].rows[0][4].isNull());
  auto aux = run("SELECT TXT FROM AUX WHERE ID = 2");
  EXPECT_EQ(aux.at(0).rows.at(0).at(0), vb::Variant("O'Brien; DROP TABLE AUX"));

  // update by the source's first column, as read
  auto src = run("SELECT CODIGO, NOMBRE FROM MA_CUENTAS ORDER BY CODIGO");
  // Row 1 of src is CODIGO '2'. updateRow finds the row by that value of the first column, so row
  // '1' keeps Caja.
  be->updateRow("MA_CUENTAS", src[0], 1, {"NOMBRE"}, {vb::Variant("Otro")});
  auto after = run("SELECT NOMBRE FROM MA_CUENTAS ORDER BY CODIGO");
  EXPECT_EQ(after[0].rows[0][0], vb::Variant("Caja"));
  EXPECT_EQ(after[0].rows[1][0], vb::Variant("Otro"));

  // a row deleted meanwhile is not reported as updated
  run("DELETE FROM MA_CUENTAS WHERE CODIGO = '1'");
  // Row 0 of src was CODIGO '1', which is now deleted. An update that matches no row raises
  // instead of succeeding without effect.
  EXPECT_THROW(be->updateRow("MA_CUENTAS", src[0], 0, {"NOMBRE"}, {vb::Variant("x")}), DbFailure);
}

}  // namespace
