// Schema checks, column addition and aggregate lookups on a fixture.
#include <gtest/gtest.h>

#include "kit/db_base.h"
#include "platform/scripted_ui.h"

namespace {
using data::gBase;

class Schema : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::makeSqliteDb("sch",
                     "CREATE TABLE MA_CUENTAS (codigo TEXT, nombre TEXT, importe NUMERIC);"
                     "INSERT INTO MA_CUENTAS VALUES ('1', 'a', 10.5), ('2', 'b', 3);"
                     "CREATE VIEW V_TA_DEPOSITO AS SELECT codigo FROM MA_CUENTAS;"
                     "CREATE TABLE vacia (codigo TEXT);"
                     "CREATE TABLE V_MA_ARTICULOS (idarticulo TEXT, alt TEXT);"
                     "INSERT INTO V_MA_ARTICULOS VALUES ('0999', '0a'), ('0500', '0b'), (' 77', '0c');");
    kit::openBase("sch");
  }
  kit::FaultScope scope;
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};
};

TEST_F(Schema, TablesAndColumns) {
  auto& b = gBase();
  EXPECT_TRUE(b.ExisteTablaDB(" ma_cuentas "));
  EXPECT_TRUE(b.ExisteTablaDB("v_ta_deposito"));
  EXPECT_FALSE(b.ExisteTablaDB("MA_CUENTA"));
  EXPECT_TRUE(b.ExisteCampoDB("MA_CUENTAS ", "codigo"));
  EXPECT_TRUE(b.ExisteCampoDB("MA_CUENTAS", " NOMBRE "));
  EXPECT_FALSE(b.ExisteCampoDB("MA_CUENTAS", "codig"));
  EXPECT_FALSE(b.ExisteCampoDB("NOPE", "x"));
  b.gProveedor = "OraOLEDB.Oracle.1";
  EXPECT_TRUE(b.ExisteCampoDB("NOPE", "x"));
  b.gProveedor = "SQLOLEDB";
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Schema, AddFieldAndVerCampoDB) {
  auto& b = gBase();
  auto alters = [this] {
    int n = 0;
    for (const auto& s : scope.faults->statements()) n += s.rfind("ALTER TABLE", 0) == 0;
    return n;
  };
  scope.faults->clearStatements();
  EXPECT_TRUE(b.VerCampoDB("MA_CUENTAS", "extra", true, "varchar(10)", true));
  EXPECT_TRUE(b.VerCampoDB("MA_CUENTAS", "extra", true, "varchar(10)", true));
  EXPECT_EQ(alters(), 1);
  EXPECT_EQ(scope.faults->statements().back(), "ALTER TABLE dbo.MA_CUENTAS ADD extra varchar(10) Null ");
  EXPECT_TRUE(b.ExisteCampoDB("MA_CUENTAS", "EXTRA"));

  b.AddField(" MA_CUENTAS", "otro ", "int", false, vb::Variant("0"));
  EXPECT_EQ(scope.faults->statements().back(),
            "ALTER TABLE dbo. MA_CUENTAS ADD otro  int Not Null  CONSTRAINT DF_MA_CUENTAS_otro DEFAULT (0)");
  EXPECT_TRUE(b.ExisteCampoDB("MA_CUENTAS", "otro"));

  scope.faults->clearStatements();
  EXPECT_TRUE(b.VerCampoDB("NOPE", "x"));              // missing table: nothing added
  EXPECT_TRUE(b.VerCampoDB("MA_CUENTAS", "y", false));  // Agregar false: never changes
  EXPECT_EQ(alters(), 0);
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Schema, AggregateStatements) {
  auto& b = gBase();
  struct Case {
    std::function<void()> call;
    std::string sql;
  };
  using Opt = std::optional<std::string>;
  Opt none, empty = "", blanks = "  ", cond = "x=1 ";
  const Case cases[] = {
      {[&] { b.BuscaMaximo("T", "F"); }, "SELECT MAX(F) AS MAYOR FROM T"},
      {[&] { b.BuscaMaximo("T", "F", 3, empty); }, "SELECT MAX(F) AS MAYOR FROM T WHERE "},
      {[&] { b.BuscaMaximo("T", "F", 3, blanks); }, "SELECT MAX(F) AS MAYOR FROM T WHERE "},
      {[&] { b.BuscaMaximo("T", "F", 3, cond); }, "SELECT MAX(F) AS MAYOR FROM T WHERE x=1"},
      {[&] { b.BuscaMinimo("T", "F"); }, "SELECT MIN(F) AS MENOR FROM T  with(nolock) "},
      {[&] { b.BuscaMinimo("T", "F", 7, ""); }, "SELECT MIN(F) AS MENOR FROM T  with(nolock)  WHERE "},
      {[&] { b.BuscaMinimo("T", "F", 7, "  "); }, "SELECT MIN(F) AS MENOR FROM T  with(nolock)  WHERE "},
      {[&] { b.BuscaMinimo("T", "F", 7, "x=1 "); }, "SELECT MIN(F) AS MENOR FROM T  with(nolock)  WHERE x=1"},
      {[&] { b.BuscaUltimoCodigo("T", "F"); }, "SELECT MAX(F) AS MAYOR FROM T"},
      {[&] { b.BuscaUltimoCodigo("T", "F", 8, ""); }, "SELECT MAX(F) AS MAYOR FROM T"},
      {[&] { b.BuscaUltimoCodigo("T", "F", 8, "  "); }, "SELECT MAX(F) AS MAYOR FROM T"},
      {[&] { b.BuscaUltimoCodigo("T", "F", 8, "x=1 "); }, "SELECT MAX(F) AS MAYOR FROM T WHERE x=1 "},
  };
  for (const Case& c : cases) {
    scope.faults->clearStatements();
    EXPECT_THROW(c.call(), vb::Error) << c.sql;  // untrapped: table T does not exist
    ASSERT_FALSE(scope.faults->statements().empty());
    EXPECT_EQ(scope.faults->statements().front(), c.sql);
  }
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Schema, AggregateValues) {
  auto& b = gBase();
  vb::Locale saved = vb::Locale::current();
  vb::Locale::setCurrent(vb::Locale::esAR());
  EXPECT_EQ(b.BuscaMaximo("MA_CUENTAS", "importe"), vb::Variant(10.5));  // not cut at the comma
  EXPECT_EQ(b.BuscaMinimo("MA_CUENTAS", "importe"), vb::Variant(3.0));
  EXPECT_EQ(b.BuscaMaximo("MA_CUENTAS", "nombre", 7), vb::Variant("b"));
  EXPECT_EQ(b.BuscaUltimoCodigo("MA_CUENTAS", "codigo"), vb::Variant(2.0));
  EXPECT_EQ(b.BuscaUltimoCodigo("vacia", "codigo"), vb::Variant(0.0));  // not Empty

  std::optional<std::string> cond;
  EXPECT_EQ(b.BuscaMaximo("v_ma_articulos", "idarticulo", vb::Empty{}, cond), vb::Variant(77.0));
  EXPECT_EQ(cond, " substring(ltrim(idarticulo),1,1)<>'0'");
  cond = "1=1";
  b.BuscaMaximo("V_MA_ARTICULOS", "idarticulo", vb::Empty{}, cond);
  EXPECT_EQ(cond, "1=1 and substring(ltrim(idarticulo),1,1)<>'0'");

  // Another column keeps starting with "0": run again once, not forever.
  scope.faults->clearStatements();
  std::optional<std::string> none;
  b.BuscaMaximo("V_MA_ARTICULOS", "alt", vb::Empty{}, none);
  EXPECT_EQ(scope.faults->statements().size(), 2u);
  vb::Locale::setCurrent(saved);
}

}  // namespace
