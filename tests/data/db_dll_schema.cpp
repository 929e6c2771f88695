// Schema checks, column addition and aggregate lookups on a fixture.
#include <gtest/gtest.h>

#include "kit/db_base.h"
#include "platform/scripted_ui.h"

namespace {
using data::gBase;

// Each test gets a freshly built "sch" database opened as the shared connection, a fault scope
// recording statements, and a scripted UI that fails on unexpected dialogs.
class Schema : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rows chosen for the lookups: codes in V_MA_ARTICULOS mostly begin with '0', and ' 77' has a
    // leading blank. In cods, 'A12' reads as no number, while the dates exercise formatted
    // results.
    kit::makeSqliteDb("sch",
                     "CREATE TABLE MA_CUENTAS (codigo TEXT, nombre TEXT, importe NUMERIC);"
                     "INSERT INTO MA_CUENTAS VALUES ('1', 'a', 10.5), ('2', 'b', 3);"
                     "CREATE VIEW V_TA_DEPOSITO AS SELECT codigo FROM MA_CUENTAS;"
                     "CREATE TABLE vacia (codigo TEXT);"
                     "CREATE TABLE V_MA_ARTICULOS (idarticulo TEXT, alt TEXT);"
                     "INSERT INTO V_MA_ARTICULOS VALUES ('0999', '0a'), ('0500', '0b'), (' 77', '0c');"
                     "CREATE TABLE cods (c TEXT, f DATETIME);"
                     "INSERT INTO cods VALUES ('0123', '2024-03-07 00:00:00'), ('A12', '2023-11-20 00:00:00');");
    kit::openBase("sch");
  }
  kit::FaultScope scope;
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};
};

// Table and column lookups trim the names and ignore case, and views count as tables. A prefix is
// no match.
TEST_F(Schema, TablesAndColumns) {
  auto& b = gBase();
  EXPECT_TRUE(b.ExisteTablaDB(" ma_cuentas "));
  EXPECT_TRUE(b.ExisteTablaDB("v_ta_deposito"));
  EXPECT_FALSE(b.ExisteTablaDB("MA_CUENTA"));
  EXPECT_TRUE(b.ExisteCampoDB("MA_CUENTAS ", "codigo"));
  EXPECT_TRUE(b.ExisteCampoDB("MA_CUENTAS", " NOMBRE "));
  EXPECT_FALSE(b.ExisteCampoDB("MA_CUENTAS", "codig"));
  EXPECT_FALSE(b.ExisteCampoDB("NOPE", "x"));
  // Under the Oracle provider ExisteCampoDB answers true even for a missing table; the provider is
  // restored because gBase is shared.
  b.gProveedor = "OraOLEDB.Oracle.1";
  EXPECT_TRUE(b.ExisteCampoDB("NOPE", "x"));
  b.gProveedor = "SQLOLEDB";
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Schema, AddFieldAndVerCampoDB) {
  auto& b = gBase();
  // Counts recorded statements starting with "ALTER TABLE"; rfind at position 0 is a prefix test.
  auto alters = [this] {
    int n = 0;
    for (const auto& s : scope.faults->statements()) n += s.rfind("ALTER TABLE", 0) == 0;
    return n;
  };
  scope.faults->clearStatements();
  // The first call adds the column and the second finds it, so only one ALTER runs.
  EXPECT_TRUE(b.VerCampoDB("MA_CUENTAS", "extra", true, "varchar(10)", true));
  EXPECT_TRUE(b.VerCampoDB("MA_CUENTAS", "extra", true, "varchar(10)", true));
  EXPECT_EQ(alters(), 1);
  EXPECT_EQ(scope.faults->statements().back(), "ALTER TABLE dbo.MA_CUENTAS ADD extra varchar(10) Null ");
  EXPECT_TRUE(b.ExisteCampoDB("MA_CUENTAS", "EXTRA"));

  // The column clause keeps the names exactly as given, blanks included, while the constraint name
  // DF_MA_CUENTAS_otro is built from trimmed names.
  b.AddField(" MA_CUENTAS", "otro ", "int", false, vb::Variant("0"));
  EXPECT_EQ(scope.faults->statements().back(),
            "ALTER TABLE dbo. MA_CUENTAS ADD otro  int Not Null  CONSTRAINT DF_MA_CUENTAS_otro DEFAULT (0)");
  EXPECT_TRUE(b.ExisteCampoDB("MA_CUENTAS", "otro"));

  scope.faults->clearStatements();
  // A missing table returns true without issuing any ALTER.
  EXPECT_TRUE(b.VerCampoDB("NOPE", "x"));              // missing table: nothing added
  EXPECT_TRUE(b.VerCampoDB("MA_CUENTAS", "y", false));  // Agregar false: never changes
  EXPECT_EQ(alters(), 0);
  EXPECT_TRUE(ui.shown.empty());
}

// Fails silently when SQLite refuses a Not Null column without a default on a populated table, yet
// accepts it on the empty "vacia".
TEST_F(Schema, AddedColumnsOnSqlite) {
  auto& b = gBase();
  // A text column takes the server collation: case and trailing blanks ignored.
  b.AddField("MA_CUENTAS", "alias", "varchar(10)", true);
  b.gCnn().Execute("UPDATE MA_CUENTAS SET alias = 'ab'");
  // 'AB  ' matches both rows holding 'ab', so the count is 2.
  EXPECT_EQ(b.gCnn().query("SELECT COUNT(*) FROM MA_CUENTAS WHERE alias = 'AB  '").rows.at(0).at(0),
            vb::Variant(int64_t(2)));
  // Not Null without a default on a table with rows: refused, silently.
  b.AddField("MA_CUENTAS", "nn", "int", false);
  EXPECT_FALSE(b.ExisteCampoDB("MA_CUENTAS", "nn"));
  b.AddField("vacia", "nn", "int", false);  // no rows: accepted
  EXPECT_TRUE(b.ExisteCampoDB("vacia", "nn"));
  EXPECT_TRUE(ui.shown.empty());
}

// Catalog rows without their name columns: reading a name fails.
class NamelessCatalog final : public data::Backend {
 public:
  explicit NamelessCatalog(std::unique_ptr<data::Backend> inner) : inner_(std::move(inner)) {}
  static inline bool active = false;
  void open(const data::BackendTarget& s) override { inner_->open(s); }
  void close() override { inner_->close(); }
  bool isOpen() const override { return inner_->isOpen(); }
  std::vector<data::ResultSet> run(const std::string& sql, long& n) override { return inner_->run(sql, n); }
  void beginTrans() override { inner_->beginTrans(); }
  void commitTrans() override { inner_->commitTrans(); }
  void rollbackTrans() override { inner_->rollbackTrans(); }
  data::ResultSet tables() override { return strip(inner_->tables()); }
  data::ResultSet columns(const std::string& t) override { return strip(inner_->columns(t)); }
  int64_t lastInsertId() override { return inner_->lastInsertId(); }
  void insertRow(const std::string& t, const std::vector<std::string>& c,
                 const std::vector<vb::Variant>& v) override { inner_->insertRow(t, c, v); }
  void updateRow(const std::string& t, const data::ResultSet& s, size_t r, const std::vector<std::string>& c,
                 const std::vector<vb::Variant>& v) override { inner_->updateRow(t, s, r, c, v); }
  std::vector<data::ErrorEntry> takeWarnings() override { return inner_->takeWarnings(); }

 private:
  // Takes the result by value and returns the renamed copy; when inactive it is passed through
  // unchanged.
  static data::ResultSet strip(data::ResultSet rs) {
    if (active)
      for (auto& c : rs.columns) c.name = "X_" + c.name;
    return rs;
  }
  std::unique_ptr<data::Backend> inner_;
};

TEST_F(Schema, CatalogErrorsGoToTheDataErrorReport) {
  auto faults = scope.faults;
  // NamelessCatalog wraps FaultBackend, so both injected failures and renamed catalogs apply. The
  // connection is closed and reopened so the new wrapper is used.
  data::Connection::setBackendWrapper([faults](std::unique_ptr<data::Backend> inner) {
    return std::make_unique<NamelessCatalog>(std::make_unique<data::FaultBackend>(std::move(inner), faults));
  });
  gBase().gCnn().Close();
  kit::openBase("sch");
  struct Case {
    const char* tabla;
    const char* campo;  // null: ExisteTablaDB
    bool catalogFails;  // else the names cannot be read
    int answer;
    bool result;
  };
  // Answers are button codes. Per the case notes, 4 retries and 5 goes on, while 3 and 2 give
  // false. If the catalog call failed, going on finds no rows (false); if the names are
  // unreadable, going on counts the failed comparison as a match (true, even for NOPE).
  const Case cases[] = {
      {"MA_CUENTAS", nullptr, true, 4, true},  // retry: the catalog answers the second time
      {"MA_CUENTAS", nullptr, true, 3, false},
      {"MA_CUENTAS", nullptr, true, 2, false},
      {"MA_CUENTAS", nullptr, true, 5, false},  // go on: no rowset, no rows
      {"MA_CUENTAS", "codigo", true, 4, true},
      {"MA_CUENTAS", "codigo", true, 3, false},
      // go on past a failed comparison: it counts as a match
      {"NOPE", nullptr, false, 5, true},
      {"MA_CUENTAS", "nope", false, 5, true},
      {"MA_CUENTAS", nullptr, false, 3, false},
      {"MA_CUENTAS", "codigo", false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tabla) + "/" + (c.campo ? c.campo : "-") + " answer " + std::to_string(c.answer));
    // Cleared so each case can check for exactly one dialog.
    ui.clear();
    NamelessCatalog::active = !c.catalogFails;
    // Only the first catalog call fails, so a retry gets an answer.
    if (c.catalogFails) faults->failNextCalls(1);
    ui.expectMsgBox(c.answer);
    bool r = c.campo ? gBase().ExisteCampoDB(c.tabla, c.campo) : gBase().ExisteTablaDB(c.tabla);
    EXPECT_EQ(r, c.result);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].title.find(" - VerificaCampos Aviso al operador!!!"), std::string::npos)
        << ui.shown[0].title;
    EXPECT_TRUE(ui.ok()) << ui.failures();
  }
  // Reset so later tests sharing the process see the real names.
  NamelessCatalog::active = false;
}

// Table T does not exist, so each call throws, but the first recorded statement shows its SQL.
// BuscaMaximo and BuscaMinimo add " WHERE " even for an empty or blank condition and trim a given
// one. BuscaMinimo also adds " with(nolock) ". BuscaUltimoCodigo drops a blank condition and keeps
// a given one untrimmed.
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

// Under esAR the comma is the decimal separator; 10.5 must still come back whole. The locale is
// restored at the end, since EXPECT failures do not abort.
TEST_F(Schema, AggregateValues) {
  auto& b = gBase();
  vb::Locale saved = vb::Locale::current();
  vb::Locale::setCurrent(vb::Locale::esAR());
  EXPECT_EQ(b.BuscaMaximo("MA_CUENTAS", "importe"), vb::Variant(10.5));  // not cut at the comma
  EXPECT_EQ(b.BuscaMinimo("MA_CUENTAS", "importe"), vb::Variant(3.0));
  EXPECT_EQ(b.BuscaMaximo("MA_CUENTAS", "nombre", 7), vb::Variant("b"));
  // Codes '1' and '2' give 2.0, and an empty table gives 0.0 rather than Empty.
  EXPECT_EQ(b.BuscaUltimoCodigo("MA_CUENTAS", "codigo"), vb::Variant(2.0));
  EXPECT_EQ(b.BuscaUltimoCodigo("vacia", "codigo"), vb::Variant(0.0));  // not Empty

  // Text and date columns are read as their leading number.
  EXPECT_EQ(b.BuscaMaximo("cods", "c"), vb::Variant(0.0));                // "A12"
  // MIN over text is "0123", read as 123. MAX is "A12", whose leading number is 0.
  EXPECT_EQ(b.BuscaMinimo("cods", "c"), vb::Variant(123.0));              // "0123"
  EXPECT_EQ(b.BuscaUltimoCodigo("cods", "c", 8, "c <> 'A12'"), vb::Variant(123.0));
  // The date 2024-03-07 comes back as "07/03/2024" with 7; with 3 that text's leading number gives
  // 7.0.
  EXPECT_EQ(b.BuscaMaximo("cods", "f", 7), vb::Variant("07/03/2024"));
  EXPECT_EQ(b.BuscaMaximo("cods", "f", 3), vb::Variant(7.0));
  // MIN with 7 still yields a number: 20 from "20/11/2023".
  EXPECT_EQ(b.BuscaMinimo("cods", "f", 7), vb::Variant(20.0));            // still a number

  std::optional<std::string> cond;
  // An unset condition receives a filter excluding codes whose first non-blank character is '0',
  // leaving ' 77' (77.0); the filter is written back into `cond`.
  EXPECT_EQ(b.BuscaMaximo("v_ma_articulos", "idarticulo", vb::Empty{}, cond), vb::Variant(77.0));
  EXPECT_EQ(cond, " substring(ltrim(idarticulo),1,1)<>'0'");
  cond = "1=1";
  // An existing condition is joined to the filter with " and ".
  b.BuscaMaximo("V_MA_ARTICULOS", "idarticulo", vb::Empty{}, cond);
  EXPECT_EQ(cond, "1=1 and substring(ltrim(idarticulo),1,1)<>'0'");

  // Another column keeps starting with "0": run again once, not forever.
  scope.faults->clearStatements();
  std::optional<std::string> none;
  // Every alt value starts with '0', so the query is issued twice and stops.
  b.BuscaMaximo("V_MA_ARTICULOS", "alt", vb::Empty{}, none);
  EXPECT_EQ(scope.faults->statements().size(), 2u);
  vb::Locale::setCurrent(saved);
}

}  // namespace
