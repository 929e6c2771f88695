// Lookups by key: the exact statements, and their answers on a fixture.
#include <gtest/gtest.h>

#include "kit/db_base.h"
#include "platform/scripted_ui.h"

namespace {
using data::gBase;

class Lookups : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::makeSqliteDb("lk",
                     "CREATE TABLE ma_cuentas (codigo TEXT, nombre TEXT, nivel INTEGER);"
                     "INSERT INTO ma_cuentas VALUES ('FC  ', 'Factura', 1), ('O''Brien', NULL, 2), "
                     "('12', 'Doce', 3);");
    kit::openBase("lk");
    platform::setExeName("dsh60");
  }
  std::string lastSql() { return scope.faults->statements().empty() ? "" : scope.faults->statements().back(); }
  kit::FaultScope scope;
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};
};

TEST_F(Lookups, StatementText) {
  auto& b = gBase();
  struct Case {
    std::function<void()> call;
    std::string sql;
  };
  const Case cases[] = {
      {[&] { b.ExisteEnTabla("T", " O'Brien "); },
       "SELECT TOP 1  * FROM T with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='O''Brien'"},
      {[&] { b.ExisteEnTabla("T", " 01/02/2024 ", "F", nullptr, 7); },
       "SELECT TOP 1 * FROM T with(nolock)  WHERE F = 01/02/2024 "},
      {[&] { b.ExisteEnTabla("T", "12abc", "F", nullptr, 3); }, "SELECT TOP 1 * FROM T with(nolock)  WHERE F = 12"},
      {[&] { b.ExisteEnTabla("T", "abc", "F", nullptr, 5); }, "SELECT TOP 1 * FROM T with(nolock)  WHERE F = 0"},
      {[&] { b.ExisteEnTabla("T", " 1.5e1", "F", nullptr, 4); }, "SELECT TOP 1 * FROM T with(nolock)  WHERE F = 15"},
      {[&] { b.ExisteEnTabla("T", " x ", "F", nullptr, 11); }, "SELECT TOP 1 * FROM T with(nolock)  WHERE F =  x "},
      {[&] { b.ExisteEnTabla("T", "k", "F", nullptr, 8, "a = 1 Where b = 2"); },
       "SELECT TOP 1 * FROM T with(nolock)  a = 1 Where b = 2"},
      {[&] { b.ExisteEnTabla("T", "k", "F", nullptr, 8, "  "); }, "SELECT TOP 1 * FROM T with(nolock)  WHERE   "},
      // a WHERE inside a value, a bracketed name or a comment is none
      {[&] { b.ExisteEnTabla("T", "k", "F", nullptr, 8, "a = ' Where '"); },
       "SELECT TOP 1 * FROM T with(nolock)  WHERE a = ' Where '"},
      {[&] { b.ExisteEnTabla("T", "k", "F", nullptr, 8, "[ where ] = 1 /* where */"); },
       "SELECT TOP 1 * FROM T with(nolock)  WHERE [ where ] = 1 /* where */"},
      {[&] { b.ExisteEnTablaST("T", " O'Brien "); },
       "SELECT * FROM T with(nolock)   WHERE Codigo =' O''Brien '"},
      {[&] { b.ExisteEnTablaST("T", " 7 ", "F", nullptr, 7); }, "SELECT * FROM T with(nolock)   WHERE F = 7 "},
      {[&] { b.ExisteEnTablaST("T", "k", "F", nullptr, 8, "x=1"); }, "SELECT * FROM T with(nolock)   WHERE x=1"},
      {[&] { b.DatosTabla("T", " O'Brien ", "N"); },
       "SELECT TOP 1 * FROM T with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='O''Brien' "},
      {[&] { b.DatosTabla("T", " k ", "N", "C", "'", "a=1", false); },
       "SELECT TOP 1 * FROM T with(nolock)  WHERE C =' k '  AND a=1"},
      {[&] { b.DatosTabla("T", " 2024-01-02 ", "N", "C", 7, "  "); },
       "SELECT TOP 1 * FROM T with(nolock)  WHERE C = #2024-01-02#   "},
      {[&] { b.DatosTabla("T", "12abc", "N", "C", 4); }, "SELECT TOP 1 * FROM T with(nolock)  WHERE C = 12"},
      {[&] { b.DatosTabla("T", "x", "N", "C", 99); }, "SELECT TOP 1 * FROM T with(nolock)  WHERE C = x"},
  };
  for (const Case& c : cases) {
    scope.faults->clearStatements();
    ui.clear();
    ui.onFailure = nullptr;
    // The table does not exist: answer whatever dialog comes with Abort.
    for (int i = 0; i < 3; ++i) ui.expectMsgBox(platform::mb::Abort);
    c.call();
    ASSERT_FALSE(scope.faults->statements().empty()) << c.sql;
    EXPECT_EQ(scope.faults->statements().front(), c.sql);
  }
}

// The marker and transaction words count in the code only: a value keeps them.
TEST_F(Lookups, StatementsKeepValuesHoldingTheMarker) {
  const std::string insert = "INSERT INTO ma_cuentas VALUES ('@Admin_x', 'Transporte -- @admin_', 4) /* @Admin_ */";
  std::string sql = insert;
  long n = 0;
  ASSERT_TRUE(gBase().EjecutaConsultaSQL(sql, n));
  EXPECT_EQ(sql, insert);
  EXPECT_EQ(n, 1);
}

TEST_F(Lookups, AnswersOnFixture) {
  auto& b = gBase();
  EXPECT_TRUE(b.ExisteEnTabla("ma_cuentas", " fc "));  // trimmed, any case, trailing blanks
  EXPECT_FALSE(b.ExisteEnTabla("ma_cuentas", "x' OR '1'='1"));
  EXPECT_TRUE(b.ExisteEnTabla("ma_cuentas", "O'Brien"));
  EXPECT_TRUE(b.ExisteEnTabla("ma_cuentas", "12", "nivel", nullptr, 3, "nivel = 3"));
  EXPECT_EQ(b.DatosTabla("ma_cuentas", "fc", "nombre"), vb::Variant("Factura"));
  EXPECT_EQ(b.DatosTabla("ma_cuentas", "O'Brien", "nombre"), vb::Variant(""));  // Null field
  EXPECT_EQ(b.DatosTabla("ma_cuentas", "none", "nombre"), vb::Variant(""));
  EXPECT_EQ(b.DatosTabla("ma_cuentas", "1", "nombre", "nivel", 3), vb::Variant("Factura"));

  // The caller's recordset is reopened read-only and left on the found row.
  data::Recordset rs;
  std::string any = "SELECT * FROM ma_cuentas";
  b.AbrirRecordset(any, rs);
  EXPECT_TRUE(b.ExisteEnTabla("ma_cuentas", "12", "codigo", &rs));
  ASSERT_TRUE(rs.isOpen());
  EXPECT_EQ(rs["nombre"], vb::Variant("Doce"));
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Lookups, ClosedConnection) {
  auto& b = gBase();
  b.gCnn().Close();
  b.gOpenFlag = false;
  // The refused query is reported by AbrirRecordset; Ignore leaves DatosTabla Empty.
  ui.expectMsgBox(platform::mb::Ignore);
  EXPECT_TRUE(b.DatosTabla("ma_cuentas", "fc", "nombre").isEmpty());
  // With IgnoraError its own failing step gives "" without a dialog of its own.
  b.gOpenFlag = true;
  ui.expectMsgBox(platform::mb::Ignore);
  EXPECT_EQ(b.DatosTabla("ma_cuentas", "fc", "nombre", "Codigo", 8, "", true, true), vb::Variant(""));
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// Only a failure the user was shown makes the "object is closed" that follows
// an echo without a dialog; a statement that simply returns no rows leaves
// the recordset closed without any failure, and its 3704 is reported.
TEST_F(Lookups, ClosedAfterAStatementWithoutRowsIsNoEcho) {
  auto& b = gBase();
  const vb::Error closed{vb::err::ObjectClosed, "Operation is not allowed when the object is closed.", "ADODB.Recordset"};
  data::Recordset rs;
  std::string failing = "SELECT * FROM no_such_table";
  ui.expectMsgBox(platform::mb::Abort);
  b.AbrirRecordset(failing, rs);
  EXPECT_FALSE(rs.isOpen());
  EXPECT_EQ(b.TratamientoErrores(closed), platform::mb::Abort);  // the echo: no dialog
  EXPECT_TRUE(ui.ok()) << ui.failures();

  std::string update = "UPDATE ma_cuentas SET nivel = nivel WHERE codigo = '12'";
  b.AbrirRecordset(update, rs);
  EXPECT_FALSE(rs.isOpen());
  ui.expectMsgBox(platform::mb::Ignore);
  EXPECT_EQ(b.TratamientoErrores(closed), platform::mb::Ignore);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace
