/*
 * Checks Recordset and Connection against a SQLite database that SetUp builds from kScript. The
 * tests cover declared column types, sizes and values as read back, cursor movement and the
 * object-state errors around it, failed opens, and edits through AddNew, Update and CancelUpdate.
 * They also check how a DbFailure becomes the raised number and the entries of cn_.errors(). A
 * recordset must be Closed before it is reopened, because Open on an open recordset raises
 * ObjectOpen.
 */
#include <gtest/gtest.h>

#include "data/connection.h"
#include "kit/sqlite_fixture.h"
#include "kit/vb_error.h"

namespace {

using data::Recordset;
using vb::Variant;
namespace ado = data::ado;

// The second TIPOS row is Null in every column except B and M, which gives each type its Null
// reading. AUX_ERR starts empty and TA_CONFIGURACION starts with one row; the AddNew and update
// tests below count on both.
const char* kScript = R"(
CREATE TABLE TIPOS (V VARCHAR(11) COLLATE TSQL_CI, C CHAR(2) COLLATE TSQL_CI, T TEXT COLLATE TSQL_CI, I INTEGER,
                    S SMALLINT, B BIT, M MONEY, D DECIMAL(9,4), F DATETIME);
INSERT INTO TIPOS VALUES ('abc', 'FC', '', 7, 2, 1, 0.1, 12.3456, '2024-03-05 00:00:00');
INSERT INTO TIPOS VALUES (NULL, NULL, NULL, NULL, NULL, 0, 1234567.8912, NULL, NULL);
CREATE TABLE MV_EJERCICIOS (PERIODO INTEGER PRIMARY KEY, [FECHA DESDE] DATETIME NOT NULL, [FECHA HASTA] DATETIME NOT NULL);
INSERT INTO MV_EJERCICIOS VALUES (2023, '2023-01-01 00:00:00', '2023-12-31 00:00:00'),
  (2024, '2024-01-01 00:00:00', '2024-12-31 00:00:00'), (2025, '2025-01-01 00:00:00', '2025-12-31 00:00:00');
CREATE TABLE AUX_ERR (Proceso VARCHAR(50) COLLATE TSQL_CI, fecha DATETIME, Error INTEGER,
                      Descripcion VARCHAR(10) COLLATE TSQL_CI, SQL TEXT COLLATE TSQL_CI);
CREATE TABLE TA_CONFIGURACION (GRUPO VARCHAR(30) COLLATE TSQL_CI, CLAVE VARCHAR(30) COLLATE TSQL_CI,
                               VALOR VARCHAR(255) COLLATE TSQL_CI, POLITICANEGOCIO BIT);
INSERT INTO TA_CONFIGURACION VALUES ('Otro', 'TimeOut', '', 1);
)";

class RecordsetTest : public ::testing::Test {
 protected:
  // Every test that touches cn_ relies on this open having succeeded.
  void SetUp() override { cn_.Open(kit::makeSqliteDb("Rs", kScript)); }
  data::Connection cn_;
};

TEST_F(RecordsetTest, TypesAndValuesFromDeclaredColumns) {
  Recordset rs;
  rs.Open("select * from TIPOS", cn_);
  struct Case {
    const char* name;
    int type, size;
    Variant first, second;
  };
  // Currency values are raw integers scaled by 10000. For example, 0.1 gives 1000, 1234567.8912
  // gives 12345678912, and D's 12.3456 gives 123456, so DECIMAL also reads back as Currency. The
  // size for T is the largest 32-bit int.
  const Case cases[] = {
      {"V", ado::VarChar, 11, "abc", vb::Null{}},
      {"C", ado::Char, 2, "FC", vb::Null{}},
      {"T", ado::LongVarChar, 2147483647, "", vb::Null{}},  // "" is not Null
      {"I", ado::Integer, 4, int64_t(7), vb::Null{}},
      {"S", ado::SmallInt, 2, int64_t(2), vb::Null{}},
      {"B", ado::Boolean, 2, true, false},
      {"M", ado::Currency, 8, vb::Currency::fromRaw(1000), vb::Currency::fromRaw(12345678912)},
      {"D", ado::Numeric, 19, vb::Currency::fromRaw(123456), vb::Null{}},
      {"F", ado::DBTimeStamp, 16, vb::Date{2024, 3, 5}, vb::Null{}},
  };
  for (const Case& c : cases) {
    // Rewinding is needed because the previous case left the cursor on the second row.
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields(c.name).Type(), c.type) << c.name;
    EXPECT_EQ(rs.Fields(c.name).DefinedSize(), c.size) << c.name;
    EXPECT_EQ(rs.Fields(c.name).Value(), c.first) << c.name;
    rs.MoveNext();
    // The second row's B is 0, so it reads false rather than Null, while every other column except
    // M is Null there.
    EXPECT_EQ(rs.Fields(c.name).Value(), c.second) << c.name;
  }
}

TEST_F(RecordsetTest, PositionsAliasesAndObjectStateErrors) {
  Recordset rs;
  rs.Open("select PERIODO as Periodo, [FECHA DESDE] as FECHADESDE from MV_EJERCICIOS order by PERIODO", cn_);
  EXPECT_EQ(rs.RecordCount(), 3);
  EXPECT_EQ(rs.AbsolutePosition(), 1);
  EXPECT_FALSE(rs.BOF());
  EXPECT_EQ(rs.Fields(0).Name(), "Periodo");
  EXPECT_EQ(rs.Fields(1).Name(), "FECHADESDE");
  // The lookup by alias ignores case, and the column keeps its DBTimeStamp type through the alias.
  EXPECT_EQ(rs["fechadesde"], Variant(vb::Date{2023, 1, 1}));
  EXPECT_EQ(rs.Fields("fechadesde").Type(), ado::DBTimeStamp);
  EXPECT_EQ(errorOf([&] { rs.Fields("nada"); }), vb::err::ItemNotFound);
  rs.MoveLast();
  EXPECT_EQ(rs.AbsolutePosition(), 3);
  // Moving past the last row sets EOF, and AbsolutePosition then reads -3 for three rows rather
  // than 4.
  rs.MoveNext();
  EXPECT_TRUE(rs.EOF());
  EXPECT_EQ(rs.AbsolutePosition(), -3);
  // With no current record, both reading a field and moving further forward raise NoCurrentRecord.
  EXPECT_EQ(errorOf([&] { rs["Periodo"]; }), vb::err::NoCurrentRecord);
  EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), vb::err::NoCurrentRecord);
  rs.MoveFirst();
  rs.MovePrevious();
  EXPECT_TRUE(rs.BOF());
  EXPECT_EQ(errorOf([&] { rs.MovePrevious(); }), vb::err::NoCurrentRecord);
  // Reopening an open recordset is refused, a second Close raises ObjectClosed, and so does any
  // later EOF query.
  EXPECT_EQ(errorOf([&] { rs.Open("select 1", cn_); }), vb::err::ObjectOpen);
  rs.Close();
  EXPECT_EQ(errorOf([&] { rs.Close(); }), vb::err::ObjectClosed);
  EXPECT_EQ(errorOf([&] { rs.EOF(); }), vb::err::ObjectClosed);

  Recordset empty;
  // A query that matches no rows still opens. BOF and EOF are both true, FieldCount comes from the
  // select list, and only reading a Value fails.
  empty.Open("select * from MV_EJERCICIOS where PERIODO = 1999", cn_);
  EXPECT_EQ(empty.RecordCount(), 0);
  EXPECT_TRUE(empty.BOF() && empty.EOF());
  EXPECT_EQ(empty.FieldCount(), 3);
  EXPECT_EQ(errorOf([&] { empty.Fields("PERIODO").Value(); }), vb::err::NoCurrentRecord);
}

// The provider failure leaves exactly one entry in cn_.errors(), and the recordset stays closed
// afterwards.
TEST_F(RecordsetTest, FailedOpenLeavesItClosedAndErrorsFilled) {
  Recordset rs;
  EXPECT_EQ(errorOf([&] { rs.Open("select * from NO_EXISTE", cn_); }), vb::err::DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(cn_.errors().Count(), 1);
  EXPECT_EQ(errorOf([&] { rs.EOF(); }), vb::err::ObjectClosed);
  EXPECT_EQ(errorOf([&] { rs["x"]; }), vb::err::ObjectClosed);
  EXPECT_EQ(cn_.errors().Count(), 1);  // object-state errors leave Errors alone

  // A default-constructed Connection is closed, so Open against it raises ConnectionClosed.
  // Opening cn_ a second time raises ObjectOpen.
  data::Connection closed;
  EXPECT_EQ(errorOf([&] { rs.Open("select 1", closed); }), vb::err::ConnectionClosed);
  EXPECT_EQ(errorOf([&] { closed.Close(); }), vb::err::ObjectClosed);
  EXPECT_EQ(errorOf([&] { cn_.Open(); }), vb::err::ObjectOpen);
}

TEST_F(RecordsetTest, RecordsetOutlivingItsConnectionCannotWrite) {
  Recordset rs;
  {
    data::Connection local;
    local.Open(cn_.ConnectionString);
    rs.Open("select  top 1 * from AUX_ERR  with(nolock) ", local, ado::adOpenKeyset, ado::adLockOptimistic);
  }
  // AddNew and setValue only fill the recordset's edit buffer, so they still work; Update needs
  // the connection and fails.
  rs.AddNew();
  rs.Fields("Proceso").setValue("x");
  EXPECT_EQ(errorOf([&] { rs.Update(); }), vb::err::ConnectionClosed);
}

TEST_F(RecordsetTest, AddNewSavesTheFieldsSetSoFar) {
  Recordset rs;
  rs.Open("select  top 1 * from AUX_ERR  with(nolock) ", cn_, ado::adOpenKeyset, ado::adLockOptimistic);
  // AUX_ERR is empty in kScript, so the keyset cursor starts at EOF.
  ASSERT_TRUE(rs.EOF());
  long before = cn_.statementCount();
  rs.AddNew();
  rs.Fields("Proceso").setValue("GActualizarDatoScript");
  // The text is read day first, giving 5 March 14:07, which the check below reads back.
  rs.Fields("fecha").setValue("5/3/2024 14:07");
  rs.Fields("Error").setValue(2627);
  // The string has 20 characters against Descripcion's VARCHAR(10), so setValue raises and the
  // field stays unset. That is why Descripcion is Null further down.
  EXPECT_NE(errorOf([&] { rs.Fields("Descripcion").setValue("far too long for ten"); }), 0);
  rs.Update();
  // Update writes the whole new row with one statement.
  EXPECT_EQ(cn_.statementCount(), before + 1);
  EXPECT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs["Proceso"], Variant("GActualizarDatoScript"));

  Recordset check;
  check.Open("select * from AUX_ERR", cn_);
  ASSERT_EQ(check.RecordCount(), 1);
  EXPECT_EQ(check["fecha"], Variant(vb::Date{2024, 3, 5, 14, 7, 0}));
  EXPECT_EQ(check["Error"], Variant(int64_t(2627)));
  EXPECT_TRUE(check["Descripcion"].isNull());
}

TEST_F(RecordsetTest, UpdateAnExistingRowAndInsertWhenNone) {
  Recordset rs;
  // This opens a keyset, optimistic cursor on the single TimeOut row so that the field changes go
  // back with Update.
  rs.Open("SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'TIMEOUT'", cn_, ado::adOpenKeyset,
          ado::adLockOptimistic);
  ASSERT_EQ(rs.RecordCount(), 1);
  rs.Fields("Grupo").setValue("BaseDeDatos");
  rs.Fields("Valor").setValue("0");
  rs.Fields("PoliticaNegocio").setValue("False");
  rs.Update();
  rs.Close();

  // The typeof column shows that the string "False" was stored as integer 0 and not as text.
  auto r = cn_.query("select GRUPO, VALOR, POLITICANEGOCIO, typeof(POLITICANEGOCIO) from TA_CONFIGURACION");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], Variant("BaseDeDatos"));
  EXPECT_EQ(r.rows[0][1], Variant("0"));
  EXPECT_EQ(r.rows[0][2], Variant(false));
  EXPECT_EQ(r.rows[0][3], Variant("integer"));

  rs.Open("SELECT * FROM TA_CONFIGURACION WHERE CLAVE = 'nada'", cn_);
  rs.AddNew();
  rs.Fields("CLAVE").setValue("TIMEOUT");
  rs.Fields("POLITICANEGOCIO").setValue("True");
  // CancelUpdate drops the TIMEOUT row before it is written, so only OTRA is inserted.
  rs.CancelUpdate();
  rs.AddNew();
  rs.Fields("CLAVE").setValue("OTRA");
  rs.Fields("POLITICANEGOCIO").setValue("True");
  rs.Update();
  // This gives two rows in total, and the sum is 1 because the updated row now holds 0 and OTRA
  // holds 1.
  EXPECT_EQ(cn_.query("select count(*), sum(POLITICANEGOCIO) from TA_CONFIGURACION").rows[0],
            (std::vector<Variant>{int64_t(2), int64_t(1)}));
  // The original TA_CONFIGURACION row took id 1, so the row inserted here gets id 2.
  EXPECT_EQ(cn_.lastInsertId(), 2);
}

TEST_F(RecordsetTest, ClosingWhileEditingIsRefused) {
  Recordset rs;
  rs.Open("select * from AUX_ERR", cn_);
  rs.AddNew();
  rs.Fields("Proceso").setValue("x");
  // Closing while an AddNew buffer holds changes is refused. After CancelUpdate, Close succeeds
  // and the count of 0 shows that nothing was written.
  EXPECT_EQ(errorOf([&] { rs.Close(); }), vb::err::OperationNotAllowedInContext);
  rs.CancelUpdate();
  rs.Close();
  EXPECT_EQ(cn_.query("select count(*) from AUX_ERR").rows[0][0], Variant(int64_t(0)));
}

// What the caller sees of a failure: a lost link anywhere in a batch comes
// first and raises E_FAIL; otherwise the first entry's own number.
TEST_F(RecordsetTest, RaisedNumberAndEntryOrder) {
  using data::ErrorEntry;
  const ErrorEntry refused{vb::err::DB_E_ERRORSINCOMMAND, "Incorrect syntax.", "Provider", "42000", 102};
  const ErrorEntry duplicate{vb::err::DB_E_INTEGRITYVIOLATION, "Violation of PRIMARY KEY.", "Provider", "23000", 2627};
  // Each entry holds number, description, source, SQL state and native error, in that order.
  const ErrorEntry lost{vb::err::E_FAIL, "General network error.", "Provider", "08S01", 11};
  struct Case {
    const char* name;
    data::DbFailure failure;
    int32_t raised;
    int32_t firstNative;
  };
  // In the third case the lost entry is second in the batch, yet both the raised number and the
  // native error of entry 0 come from it. The last case has only one entry, raised unchanged.
  const Case cases[] = {
      {"duplicate key", {vb::err::DB_E_ERRORSINCOMMAND, {duplicate, refused}}, vb::err::DB_E_INTEGRITYVIOLATION, 2627},
      {"refused", {vb::err::DB_E_ERRORSINCOMMAND, {refused}}, vb::err::DB_E_ERRORSINCOMMAND, 102},
      {"lost link after a refused piece", {vb::err::DB_E_ERRORSINCOMMAND, {refused, lost}}, vb::err::E_FAIL, 11},
      {"failed open", {vb::err::E_FAIL, {{vb::err::E_FAIL, "No server.", "Provider", "08001", 17}}}, vb::err::E_FAIL, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Errors collection is cleared first so that Count reflects only this case's entries.
    cn_.errors().Clear();
    EXPECT_EQ(errorOf([&] { cn_.fail(c.failure, "ADODB.Connection"); }), c.raised);
    // Entries are reordered but never added or dropped.
    ASSERT_EQ(size_t(cn_.errors().Count()), c.failure.entries.size());
    EXPECT_EQ(cn_.errors()(0).nativeError, c.firstNative);
  }
  // A real constraint failure of the embedded database raises the same number.
  cn_.Execute("CREATE TABLE K (A INTEGER PRIMARY KEY)");
  cn_.Execute("INSERT INTO K VALUES (1)");
  // The second insert repeats primary key 1 and fails.
  EXPECT_EQ(errorOf([&] { cn_.Execute("INSERT INTO K VALUES (1)"); }), vb::err::DB_E_INTEGRITYVIOLATION);
}

TEST_F(RecordsetTest, ExecuteWithRowsAndTheAffectedCount) {
  long n = -1;
  Recordset rs;
  // The UPDATE touches 2024 and 2025, so n gets 2, and rs receives the rows of the trailing
  // SELECT.
  cn_.Execute("UPDATE MV_EJERCICIOS SET PERIODO = PERIODO WHERE PERIODO > 2023; SELECT * FROM MV_EJERCICIOS", &n, rs);
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(rs.isOpen());
  EXPECT_EQ(rs.RecordCount(), 3);
  // rs was open from the previous call, but a batch without a row set leaves it closed.
  cn_.Execute("DELETE FROM AUX_ERR", &n, rs);  // no rows: left closed
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(rs.isOpen());
}

}  // namespace
