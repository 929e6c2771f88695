// The batched cell form against the per-cell reference: the same bytes for
// every mode and listing type (on the fixture under three regional settings,
// and on a generated demo book), and a statement count that does not grow
// with the book.

#include <gtest/gtest.h>

#include <map>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "startup/level_layout.h"
#include "startup/params.h"

namespace {

using Form = report::ClassHTML::CellForm;
using testpages::readFile;

// One page to write: a trace name, its request, and whether the IVA column is on (movements pages
// only).
struct Page {
  std::string name;
  report::PageRequest request;
  bool colIva = false;
};

// Every mode and listing type, with empty selections ("1=1") and with
// selections that hold codes without balances.
std::vector<Page> pages(const std::string& leaf, const std::string& title, const std::string& tc) {
  // 4 listing types × {all, selected} × 4 page kinds make 32 pages.
  std::vector<Page> v;
  const std::vector<std::string> units = {"0001", "0002", "EX  ", "0009"}, centres = {"ADM", "OBRA", "ZZ9"};
  auto req = [&](const std::string& cuenta, int tipo, bool selections) {
    report::PageRequest r;
    r.TituloListado = "Listado";
    // Every page writes the same file, so write() must read it before the next page is written.
    r.strNombreArchivo = platform::tempFolder() + "DSH60.htm";
    // The "<&>" in the title makes both cell forms escape the title text on the page.
    r.Titulo = cuenta + " <&>";
    r.Cuenta = cuenta;
    r.FechaDesde = "01/01/2024";
    r.FechaHasta = "31/12/2024";
    r.eTipoListado = report::ListingType(tipo);
    r.eNormal = true;
    if (selections) {
      r.eUnidadesNegocio = units;
      r.eCentrosCostos = centres;
    }
    return r;
  };
  for (int tipo = 0; tipo <= 3; ++tipo) {
    const std::string t = std::to_string(tipo);
    for (bool sel : {false, true}) {
      const std::string s = sel ? "/selected" : "/all";
      // With selections, the next-level page starts from the empty account; otherwise it starts
      // from "1".
      v.push_back({"next/" + t + s, req(sel ? "" : "1", tipo, sel)});
      auto all = req("1", tipo, sel);
      all.eNormal = false;
      // The all-levels page switches off eNormal and goes 6 levels deep with selections, 4
      // without.
      all.eNiveles = sel ? 6 : 4;
      v.push_back({"all_levels/" + t + s, all});
      auto mov = req(leaf, tipo, sel);
      mov.EsHoja = true;
      v.push_back({"movements/" + t + s, mov, true});
      auto filtered = req(title, tipo, sel);
      // The filtered page lists a title account restricted to voucher type tc.
      filtered.pTc = tc;
      v.push_back({"movements_filtered/" + t + s, filtered});
    }
  }
  return v;
}

class CellForms : public ::testing::Test {
 protected:
  // The UI is scripted, the clock fixed so the printed dates match, two decimals are used and AR
  // is current. TearDown checks the script and closes the shared connection, so each test opens
  // its own book.
  void SetUp() override {
    platform::setUi(&ui_);
    platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
    startup::gParametros.CantidadDecimales = "2";
    vb::Locale::setCurrent(vb::Locale::esAR());
  }
  void TearDown() override {
    EXPECT_TRUE(ui_.ok()) << ui_.failures();
    platform::setUi(nullptr);
    platform::setClock(nullptr);
    auto& cn = data::gBase().gCnn();
    if (cn.isOpen()) cn.Close();
    vb::Locale::setCurrent(vb::Locale::esAR());
  }

  struct Written {
    std::string bytes;
    long statements;
  };
  // The statement counter is reset before writing, so the count covers this page only.
  static Written write(const Page& p, Form form) {
    report::ClassHTML html;
    html.MaxPageBytes = 0;  // the biggest pages here are over the question's bound
    html.RefusedPageBytes = 0;
    html.ColIVA = p.colIva;
    html.cellForm = form;
    auto& cn = data::gBase().gCnn();
    cn.resetStatementCount();
    EXPECT_TRUE(html.writeHTML(p.request));
    return {readFile(p.request.strNombreArchivo), cn.statementCount()};
  }

  static void expectSameBytes(const std::vector<Page>& list) {
    for (const auto& p : list) {
      SCOPED_TRACE(p.name);
      // The per-cell page is the reference. The batched page must match it byte for byte and may
      // not use more statements.
      const Written a = write(p, Form::PerCell), b = write(p, Form::Batched);
      // Guards against two empty pages matching trivially.
      EXPECT_NE(a.bytes.find("<TD CLASS=TableRow"), std::string::npos);  // the page has rows
      EXPECT_EQ(a.bytes, b.bytes);
      EXPECT_LE(b.statements, a.statements);
    }
  }

  platform::ScriptedUi ui_;
};

// Same as esAR except for "." as the date separator.
vb::Locale deDE() {
  vb::Locale l = vb::Locale::esAR();
  l.dateSep = U'.';
  return l;
}

}  // namespace

TEST_F(CellForms, SameBytesOnTheFixtureUnderEveryRegionalSetting) {
  testpages::openDashboardBook("FORMS");
  for (const auto& loc : {vb::Locale::esAR(), vb::Locale::enUS(), deDE()}) {
    // The trace label is the locale's decimal and date separator characters.
    SCOPED_TRACE(std::string(1, char(loc.decimal)) + char(loc.dateSep));
    vb::Locale::setCurrent(loc);
    expectSameBytes(pages("1110101001", "11", "AS"));
  }
}

TEST_F(CellForms, SameBytesOnTheDemoBook) {
  demodb::Options o;
  o.scale = 10;
  demodb::buildDemo(platform::dataFolder(), o);
  auto& db = data::gBase();
  db.gCnn().Open(demodb::connectionString());
  db.gOpenFlag = true;
  auto most = db.gCnn().query(
      "select cuenta, count(*) as n from mv_Asientos where fecha >= '2024-01-01' group by cuenta order by count(*) desc");
  ASSERT_FALSE(most.rows.empty());
  // The leaf is the account with the most lines from 2024; its first four characters give the
  // title page.
  const std::string leaf = vb::CStr(most.rows[0][0]);
  expectSameBytes(pages(leaf, vb::Left(leaf, 4), "FC"));
}

// Counts are taken from both forms, then units, centres, balances, lines and splits are added
// under the same pages.
TEST_F(CellForms, BatchedStatementsDoNotGrowWithTheBook) {
  testpages::openDashboardBook("GROWTH");
  const auto list = pages("1110101001", "11", "AS");
  std::map<std::string, Written> before;
  for (const auto& p : list) before[p.name] = write(p, Form::Batched);
  std::map<std::string, long> perCellBefore;
  for (const auto& p : list) perCellBefore[p.name] = write(p, Form::PerCell).statements;

  // More accounts, lines, units and cost centres under the same pages.
  auto& cn = data::gBase().gCnn();
  cn.Execute("INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('MKT', 'Marketing'), ('LOG', 'Logística')");
  cn.Execute(
      "INSERT INTO AC_SALDOSCTA (CODIGO, DESCRIPCION, UNEGOCIO, FECHA, SALDO) VALUES "
      "('12', 'Activo no corriente', '0003', '2024-04-01 00:00:00', 70),"
      "('1', 'ACTIVO', '0003', '2024-04-01 00:00:00', 70),"
      "('112', 'Créditos', '0004', '2024-04-02 00:00:00', 5),"
      "('1110103', 'Inversiones', '0004', '2024-04-02 00:00:00', 5),"
      "('1110101003', 'Caja tres', '0003', '2024-04-03 00:00:00', 8)");
  cn.Execute(
      "INSERT INTO AC_SALDOSCTACC (CODIGO, DESCRIPCION, UNEGOCIO, CCOSTO, FECHA, SALDO) VALUES "
      "('12', 'Activo no corriente', '0003', 'MKT', '2024-04-01 00:00:00', 70),"
      "('1', 'ACTIVO', '0003', 'LOG', '2024-04-01 00:00:00', 70),"
      "('11', 'Activo corriente', '0004', 'MKT', '2024-04-02 00:00:00', 5),"
      "('1110103', 'Inversiones', '0004', 'LOG', '2024-04-02 00:00:00', 5),"
      "('1110101001', 'Caja central', '0003', 'MKT', '2024-04-03 00:00:00', 8)");
  cn.Execute(
      "INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, FECHA, TC, SUCURSAL, "
      "NUMERO, LETRA, CUENTA, DETALLE, UNEGOCIO, [DEBE-HABER], IMPORTE, ESRESUMEN) VALUES "
      "(2024, 4, 9, 'DI', 1, '2024-04-03 00:00:00', 'AS', '0001', '00000009', 'A', '1110101001', 'Nueva', '0003', 'D', 8, 0),"
      "(2024, 4, 9, 'DI', 2, '2024-04-03 00:00:00', 'AS', '0001', '00000009', 'A', '1110101003', 'Nueva', '0003', 'H', 8, 0),"
      "(2024, 4, 9, 'DI', 3, '2024-04-03 00:00:00', 'AS', '0001', '00000009', 'A', '1110101001', 'Nueva', '0003', 'D', 2, 0)");
  // Two lines of one voucher on one account, each with its own share in one centre.
  cn.Execute(
      "INSERT INTO MV_ASIENTOSCCOSTO (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, CCOSTO, CUENTA, "
      "PORCENTAJE, IMPORTE) VALUES (2024, 4, 9, 'DI', 1, 'MKT', '1110101001', 100, 8), "
      "(2024, 4, 9, 'DI', 3, 'MKT', '1110101001', 50, 1)");

  cn.resetStatementCount();
  // After the inserts the level layout is reloaded, and its statement count becomes the budget for
  // one layout load.
  startup::RecargaNiveles();
  const long layout = cn.statementCount();
  bool someGrew = false;
  for (const auto& p : list) {
    SCOPED_TRACE(p.name);
    const Written after = write(p, Form::Batched);
    // The batched count must not change with the bigger book, and its bytes must still equal the
    // per-cell reference.
    EXPECT_EQ(after.statements, before[p.name].statements);
    EXPECT_LE(after.statements, layout + 20);  // one layout load and at most ~20 of the page's own
    const Written reference = write(p, Form::PerCell);
    EXPECT_EQ(after.bytes, reference.bytes);
    // At least one per-cell count must grow, which shows the new rows did reach the pages.
    someGrew = someGrew || reference.statements > perCellBefore[p.name];
  }
  EXPECT_TRUE(someGrew);  // the book did grow under the pages
}
