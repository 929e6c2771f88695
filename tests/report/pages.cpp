// Pages written from the fixture book, compared byte for byte with the
// golden files in tests/fixtures/report (clock and es-AR pinned). Set
// DSH60_UPDATE_GOLDEN=1 to rewrite them, then review them by reading.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "data/db_dll.h"
#include "kit/wait_spy.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/query_failure.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "report/whole_chart_request.h"
#include "startup/level_layout.h"
#include "startup/params.h"

namespace {

using testpages::readFile;

// Statements one level-layout load costs, measured on the fixture.
long gLayout = 0;

class Pages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vb::Locale::setCurrent(vb::Locale::esAR());
    platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
    startup::gParametros.CantidadDecimales = "2";
    testpages::openDashboardBook("DASHBOARD");
    auto& cn = data::gBase().gCnn();
    // A centre with a name and nothing else (the windows' lists stay as they are).
    cn.Execute("INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('PRD', 'Producción <&>')");
    cn.resetStatementCount();
    startup::RecargaNiveles();
    gLayout = cn.statementCount();
  }
  static void TearDownTestSuite() {
    platform::setClock(nullptr);
  }
  void SetUp() override { platform::setUi(&ui_); }
  void TearDown() override {
    EXPECT_TRUE(ui_.ok()) << ui_.failures();
    platform::setUi(nullptr);
  }

  std::string page() const { return platform::tempFolder() + "DSH60.htm"; }

  // Writes the page; returns the statements it ran.
  long write(report::ClassHTML& html, const report::PageRequest& r) {
    auto& cn = data::gBase().gCnn();
    cn.resetStatementCount();
    EXPECT_TRUE(html.writeHTML(r));
    return cn.statementCount();
  }

  platform::ScriptedUi ui_;
};

report::PageRequest base(const std::string& cuenta, const std::string& titulo, int tipo) {
  report::PageRequest r = testpages::startupWholeChartRequest(platform::tempFolder() + "DSH60.htm");
  r.Cuenta = cuenta;
  r.Titulo = titulo;
  r.eTipoListado = report::ListingType(tipo);
  r.TituloListado = tipo == 1 ? "Abierto por Unidad de Negocio" : "Consolidado";
  return r;
}

const char* titulo(int tipo) {
  switch (tipo) {
    case 0: return "Consolidado";
    case 1: return "Abierto por Unidad de Negocio";
    case 2: return "Abierto por Centro de Costo";
    case 3: return "Abierto por Unidad de Negocio y Centro de Costo";
    default: return "";
  }
}

report::PageRequest typed(const std::string& cuenta, const std::string& tituloCuenta, int tipo) {
  auto r = base(cuenta, tituloCuenta, tipo);
  r.TituloListado = titulo(tipo);
  return r;
}

// A page in both cell forms: the same golden bytes, each form its own count.
struct GoldenCase {
  std::string name;
  report::PageRequest request;
  bool colIva;
  long perCell;
  long batched;
};

std::vector<GoldenCase> goldenCases() {
  const long L = gLayout;
  std::vector<GoldenCase> v;
  auto same = [&](std::string name, report::PageRequest r, bool iva, long n) {
    v.push_back({std::move(name), std::move(r), iva, n, n});
  };
  const std::string leaf = "1110101001", leafTitle = "1110101001 - Caja central";
  same("dsh60_whole_chart", testpages::startupWholeChartRequest(""), false, 1 + L);
  {
    auto r = base("", "Plan General de Cuentas", 1);
    r.eUnidadesNegocio.clear();  // nothing selected: "1=1", the null unit gets a column
    // Batched: the unit list and one grouped statement for rows and cells.
    v.push_back({"next_whole_by_unit", r, false, 2 + L + 4 * 3, 1 + L + 1});
  }
  same("next_chapter_consolidated", base("1", "1 - ACTIVO", 0), false, 2 + L);
  same("next_title_consolidated", base("11101", "11101 - Caja y bancos", 0), false, 2 + L);
  // Batched: the unit list and one grouped statement for band, rows and cells.
  v.push_back({"next_title_by_unit", base("11101", "11101 - Caja y bancos", 1), false, 3 + L + 2 * 2, 1 + L + 1});
  // Code 21 has two descriptions: batched, its cell in the unit where both
  // have balances is asked alone, once for each of its rows.
  v.push_back({"next_chapter_by_unit", base("2", "2 - PASIVO", 1), false, 3 + L + 2 * 2, 1 + L + 1 + 2});
  v.push_back({"next_no_balances_by_unit", base("3", "3 - PATRIMONIO NETO", 1), false, 3 + L, 1 + L + 1});
  {
    auto r = base(leaf, leafTitle, 0);
    r.EsHoja = true;
    r.eUnidadesNegocio.clear();
    same("movements_leaf_consolidated", r, false, 3 + L);  // the count first
    r.eTipoListado = report::ListingType::ByUnit;
    r.TituloListado = "Abierto por Unidad de Negocio";
    // Seven rows: one VAT-book query each, or one for the page.
    v.push_back({"movements_leaf_by_unit_iva", r, true, 3 + L + 7, 3 + L + 1});
    r.eTipoListado = report::ListingType(7);
    r.TituloListado = "";
    same("movements_type_out_of_range", r, false, 0);
  }
  {
    auto r = base("11", "11 - Activo corriente <&>'", 0);
    r.pTc = "AS";
    r.pImpDesde = "1.000,x";  // not numeric: no amount condition
    same("movements_title_voucher_filter", r, false, 3 + L);
  }
  {
    auto r = base("", "Plan General de Cuentas", 0);
    r.pTc = "FC";
    r.pImpDesde = "1.000,5";
    same("movements_whole_chart_filter", r, true, 1 + 1 + 1);
  }

  // All levels: reached with the normal switch off.
  auto all = [&](const std::string& cuenta, const std::string& t, int tipo, int niveles) {
    auto r = typed(cuenta, t, tipo);
    r.eNormal = false;
    r.eNiveles = niveles;
    return r;
  };
  // Types 0 and 1 list the whole chart whatever the account; totals of codes 1, 2, 4.
  same("all_levels_consolidated", all("11", "11 - Activo corriente", 0, 6), false, 1 + L);
  same("all_levels_consolidated_depth4", all("", "Plan General de Cuentas", 0, 4), false, 1 + L);
  {
    auto r = all("", "Plan General de Cuentas", 0, 6);
    r.FechaDesde = "01/01/2030";  // only undated rows: 1110101, its parents and 1110102
    same("all_levels_consolidated_undated", r, false, 1 + L);
    r.eTipoListado = report::ListingType::ByUnit;
    r.TituloListado = titulo(1);
    r.eUnidadesNegocio = {"0003"};  // no unit row: the selection's columns, no account row
    r.eNiveles = 1;
    // Batched: columns, rows and cells from one grouped statement.
    v.push_back({"all_levels_by_unit_empty", r, false, 2, 1});
  }
  v.push_back({"all_levels_by_unit", all("2", "2 - PASIVO <&>", 1, 4), false, 2 + L + 11 * 2, 1 + L});
  {
    auto r = all("", "Plan General de Cuentas", 1, 4);
    r.eUnidadesNegocio.clear();  // "1=1": a column for the Null unit
    v.push_back({"all_levels_by_unit_null_column", r, false, 2 + L + 11 * 3, 1 + L});
  }
  v.push_back({"all_levels_by_centre", all("1", "1 - ACTIVO", 2, 6), false, 2 + L + 4 * 2, 2 + L + 1});
  {
    auto r = all("1", "1 - ACTIVO", 2, 6);
    r.eCentrosCostos = {"ZZ9", "PRD ", ""};  // no balances: the selection, blanks included
    v.push_back({"all_levels_by_centre_selection", r, false, 2 + L + 4 * 3, 2 + L + 1});
  }
  v.push_back({"all_levels_by_unit_centre", all("1", "1 - ACTIVO", 3, 6), false,
               3 + 2 + L + 4 * 2 + 4 * 2 * 2, 2 + 1 + L});  // batched: two grouped statements, the names
  {
    auto r = all("111", "111 - Disponibilidades", 3, 10);
    r.eCentrosCostos = {"ZZ9", "PRD"};
    v.push_back({"all_levels_by_unit_centre_selection", r, false, 3 + 2 + L + 6 * 2 + 6 * 2 * 2,
                 2 + 1 + L});
  }
  same("all_levels_type_out_of_range", all("11", "11 - Activo corriente", 4, 6), false, 0);

  // Movements by cost centre: the size estimate first (E), on a type-3 page
  // with lines the count and names of its centres (C), on a type-2 page the
  // entries its rows name (N).
  const long E = 1, C = 1, N = 1;
  {
    auto r = typed(leaf, leafTitle, 2);
    r.EsHoja = true;
    same("movements_leaf_by_centre", r, false, E + N + 2 + L);
    r.eTipoListado = report::ListingType::ByUnitAndCentre;
    r.TituloListado = titulo(3);
    // Eight lines, two centres; every share of the page in one statement.
    v.push_back({"movements_leaf_by_unit_centre", r, true, E + C + 3 + L + 2 + 8 * 2, E + C + 3 + L + 2});
    r.eCentrosCostos = {"ZZ9", "PRD"};  // no balances: the selection, one without a name
    v.push_back({"movements_leaf_selection_centres", r, false, E + C + 3 + L + 2 + 8 * 2, E + C + 3 + L + 2});
    r.eCentrosCostos.clear();
    r.FechaDesde = "01/01/2030";  // empty list and empty selection: no sub-rows
    same("movements_leaf_no_centres", r, false, E + 1 + 3 + L);
  }
  {
    auto r = typed("11", "11 - Activo corriente", 3);
    r.pTc = "AS";  // a title account with a voucher filter: the lines' own shares
    v.push_back({"movements_title_by_unit_centre_filter", r, false, E + C + 3 + L + 2 + 6 * 2, E + C + 3 + L + 2});
    r.eTipoListado = report::ListingType::ByCentre;
    r.TituloListado = titulo(2);
    same("movements_title_by_centre_filter", r, false, E + N + 2 + L);
  }
  {
    auto r = typed("", "Plan General de Cuentas", 2);
    r.pTc = "FC";
    r.pImpDesde = "-234,567";  // each bound equals a line's amount: both lines stay
    r.pImpHasta = "1.210";
    same("movements_whole_chart_by_centre_filter", r, false, E + N + 1 + L);
  }

  // Next level by cost centre.
  // Batched: band and rows from one grouped statement.
  v.push_back({"next_chapter_by_centre", typed("1", "1 - ACTIVO", 2), false, 3 + L + 1 * 2, 3 + L});
  {
    auto r = typed("", "Plan General de Cuentas", 2);
    r.eCentrosCostos = {"ZZ9", "PRD "};
    v.push_back({"next_whole_by_centre_selection", r, false, 2 + L + 4 * 2, 3 + L});
  }
  v.push_back({"next_no_balances_by_centre", typed("3", "3 - PATRIMONIO NETO", 2), false, 3 + L, 2 + L});
  {
    // 2 units x 3 centres x 2 accounts: 4 unit cells and 12 sub-row cells.
    auto r = typed("11101", "11101 - Caja y bancos", 3);
    r.eCentrosCostos = {"ADM", "VEN", "OBRA"};
    v.push_back({"next_title_by_unit_centre", r, false, 4 + L + 3 + 4 + 12, 4 + L + 1 + 2});
  }
  {
    auto r = typed("4", "4 - INGRESOS", 3);
    r.eCentrosCostos = {"ZZ9", "PRD"};
    v.push_back({"next_chapter_by_unit_centre_selection", r, false, 4 + L + 2 + 1 * 2 + 1 * 2 * 2, 4 + L + 1 + 2});
  }
  return v;
}

}  // namespace

TEST_F(Pages, GoldenPagesAndStatementCounts) {
  const bool update = std::getenv("DSH60_UPDATE_GOLDEN") != nullptr;
  using Form = report::ClassHTML::CellForm;
  for (auto& c : goldenCases()) {
    SCOPED_TRACE(c.name);
    const std::string golden = std::string(DSH60_FIXTURES_DIR) + "/report/" + c.name + ".htm";
    // The per-cell form is the reference; the batched one must give its bytes.
    for (Form form : {Form::PerCell, Form::Batched}) {
      SCOPED_TRACE(form == Form::PerCell ? "per cell" : "batched");
      report::ClassHTML html;
      html.ColIVA = c.colIva;
      html.cellForm = form;
      c.request.strNombreArchivo = page();
      EXPECT_EQ(write(html, c.request), form == Form::PerCell ? c.perCell : c.batched);
      if (update && form == Form::PerCell) {
        std::ofstream(golden, std::ios::binary) << readFile(page());
        continue;
      }
      EXPECT_EQ(readFile(page()), readFile(golden));
    }
  }
}

TEST_F(Pages, ModeChoice) {
  enum Body { Movements, NextLevel, AllLevels, NoBody };
  struct Case {
    const char* name;
    bool esHoja;
    std::string pImpDesde;
    bool eNormal;
    int tipo;
    Body body;
    bool closingBand;  // "Resultados ordenados por fecha descendente"
  } cases[] = {
      {"leaf", true, "", true, 0, Movements, true},
      {"leaf, all-levels switch", true, "", false, 1, Movements, true},
      {"numeric amount on a title", false, "1.234,5", true, 0, Movements, true},
      {"non-numeric amount alone", false, "1.2x", true, 0, NextLevel, false},
      {"title", false, "", true, 1, NextLevel, false},
      {"next level, type 7", false, "", true, 7, NoBody, false},
      {"movements, type 7", true, "", true, 7, NoBody, true},
      {"all levels", false, "", false, 0, AllLevels, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = base("11101", "11101 - Caja y bancos", c.tipo);
    r.EsHoja = c.esHoja;
    r.pImpDesde = c.pImpDesde;
    r.eNormal = c.eNormal;
    report::ClassHTML html;
    write(html, r);
    const std::string s = readFile(page());
    const bool movements = s.find("<TD CLASS=TableCaption> Fecha </TD>") != std::string::npos;
    const bool allLevels = s.find("CUENTAPOPUP_") != std::string::npos;
    const bool nextLevel = !allLevels && s.find("<TD CLASS=TableCaption> Cuenta </TD>") != std::string::npos;
    const bool ownBand = s.find("<A HREF=CUENTA_11101> <font color=white>") != std::string::npos;
    EXPECT_EQ(movements, c.body == Movements);
    EXPECT_EQ(nextLevel, c.body == NextLevel);
    EXPECT_EQ(ownBand, c.body == AllLevels);
    EXPECT_EQ(allLevels, c.body == AllLevels);
    EXPECT_EQ(s.find("Resultados ordenados por fecha descendente") != std::string::npos, c.closingBand);
    EXPECT_EQ(s.substr(s.size() - 16), "</body></html>\r\n");
  }
}

TEST_F(Pages, TypesZeroAndOneGiveTheSameMovements) {
  auto r = base("1110101001", "1110101001 - Caja central", 0);
  r.EsHoja = true;
  report::ClassHTML html;
  write(html, r);
  const std::string a = readFile(page());
  r.eTipoListado = report::ListingType::ByUnit;
  write(html, r);
  EXPECT_EQ(readFile(page()), a);
}

TEST_F(Pages, CancelAtRowKLeavesThePartialPage) {
  for (int k : {0, 2}) {
    SCOPED_TRACE(k);
    auto r = base("1110101001", "1110101001 - Caja central", 0);
    r.EsHoja = true;
    report::RecordingPageHost host;
    host.cancelAtCheck = k + 1;  // rows 1..k pass their check, row k+1 sees the flag
    report::ClassHTML html(&host);
    EXPECT_TRUE(html.writeHTML(r));
    EXPECT_FALSE(host.busy);
    const std::string s = readFile(page());
    EXPECT_EQ(s.find("\r\n</TABLE>\r\n"), std::string::npos);
    EXPECT_EQ(s.find("</body></html>"), std::string::npos);
    const std::string lastLine = s.substr(s.rfind("\r\n", s.size() - 3) + 2);
    if (k == 0)
      EXPECT_EQ(lastLine, "</TR>\r\n");  // the head's last line
    else
      EXPECT_EQ(lastLine.substr(lastLine.size() - 7), "</TR>\r\n");
    size_t rows = 0;
    for (size_t p = s.find("<TR>\r\n"); p != std::string::npos; p = s.find("<TR>\r\n", p + 1)) ++rows;
    EXPECT_EQ(rows, size_t(k));
    EXPECT_EQ(host.FCuenta, "1110101001");
    EXPECT_TRUE(host.FEsHoja);
  }
}

TEST_F(Pages, CancelInAllLevelsByUnitAndCentre) {
  // Cancel is checked per account: the file ends after the previous account's
  // last sub-row; a cancel while the lists load leaves the band last.
  auto r = typed("1", "1 - ACTIVO", 3);
  r.eNormal = false;
  r.strNombreArchivo = page();
  report::RecordingPageHost full;
  report::ClassHTML(&full).writeHTML(r);
  const int accounts = 4, checks = full.cancelChecks;
  for (int k : {-1, 0, 2}) {
    SCOPED_TRACE(k);
    report::RecordingPageHost host;
    host.cancelAtCheck = k < 0 ? 1 : checks - accounts + k + 1;
    report::ClassHTML html(&host);
    EXPECT_TRUE(html.writeHTML(r));
    const std::string s = readFile(page());
    const std::string lastLine = s.substr(s.rfind("\r\n", s.size() - 3) + 2);
    size_t subRows = 0;
    for (size_t p = s.find("#f0cac1>"); p != std::string::npos; p = s.find("#f0cac1>", p + 1)) ++subRows;
    EXPECT_EQ(s.find("</TABLE>\r\n</body>"), std::string::npos);
    if (k < 0) {
      EXPECT_NE(lastLine.find("<A HREF=CUENTA_1> <font color=white>1 - ACTIVO</a>"), std::string::npos);
    } else if (k == 0) {
      EXPECT_EQ(lastLine, "</TR>\r\n");
    } else {
      EXPECT_EQ(lastLine.substr(0, 41), "<TD CLASS=TableRowAbierto align=right>VEN");
    }
    EXPECT_EQ(subRows, size_t(k < 0 ? 0 : k * 2));
  }
}

TEST_F(Pages, HostileSelectionsInTheCentrePages) {
  // Quotes stay inside the SQL literals (no dialog), markup is escaped.
  for (int tipo : {2, 3})
    for (int mode = 0; mode < 3; ++mode)
      for (auto form : {report::ClassHTML::CellForm::PerCell, report::ClassHTML::CellForm::Batched}) {
        SCOPED_TRACE(std::to_string(tipo) + "/" + std::to_string(mode));
        auto r = typed(mode == 2 ? "1110101001" : "1", "<b>x</b>", tipo);
        r.EsHoja = mode == 2;
        r.eNormal = mode != 1;
        r.eUnidadesNegocio = {"O'U", "<u>"};
        r.eCentrosCostos = {"O'C", "<i>"};
        report::ClassHTML html;
        html.cellForm = form;
        write(html, r);
        const std::string s = readFile(page());
        EXPECT_EQ(s.find("<b>"), std::string::npos);
        EXPECT_EQ(s.find("<i>"), std::string::npos);
        EXPECT_NE(s.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
        if (mode != 2 || tipo == 3) {
          EXPECT_NE(s.find("&lt;i&gt;"), std::string::npos);
        }
        EXPECT_NE(s.find("</body></html>"), std::string::npos);
      }
}

TEST_F(Pages, AllLevelsTotalsCountTheFirstLevelsCodes) {
  // Code 12 (length 2) holds 100 more than its parent 1 shows.
  auto& cn = data::gBase().gCnn();
  cn.Execute("INSERT INTO AC_SALDOSCTA (CODIGO, DESCRIPCION, UNEGOCIO, FECHA, SALDO) VALUES "
             "('12', 'Otro activo', '0001', '2024-05-01 00:00:00', 100)");
  struct Case {
    const char* digitosCapitulo;
    const char* debe;
    const char* haber;
  } cases[] = {{"1", "615,433", "625,433"}, {"2", "950", "860"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digitosCapitulo);
    cn.Execute(std::string("UPDATE TA_CONFIGURACION SET VALOR = '") + c.digitosCapitulo +
               "' WHERE CLAVE = 'Digitos_Capitulo'");
    for (int tipo : {0, 1, 2}) {
      auto r = typed("", "Plan General de Cuentas", tipo);
      r.eNormal = false;
      report::ClassHTML html;
      write(html, r);
      const std::string s = readFile(page());
      EXPECT_NE(s.find(std::string("Total Deudor</td><TD ALIGN=right >") + c.debe + "</td>"), std::string::npos);
      EXPECT_NE(s.find(std::string("Total Acreedor</td><TD ALIGN=right >") + c.haber + "</td>"), std::string::npos);
    }
  }
  cn.Execute("UPDATE TA_CONFIGURACION SET VALOR = '1' WHERE CLAVE = 'Digitos_Capitulo'");
  cn.Execute("DELETE FROM AC_SALDOSCTA WHERE CODIGO = '12'");
}

TEST_F(Pages, BusyHostRefusesASecondPage) {
  report::RecordingPageHost host;
  report::ClassHTML html(&host);
  report::ClassHTML popup(&host);
  auto r = base("1110101001", "x", 0);
  r.EsHoja = true;
  bool refused = false;
  // A second request arriving while the first page lets events run.
  host.onYield = [&] {
    if (!refused) {
      auto other = base("", "y", 0);
      other.strNombreArchivo = platform::tempFolder() + "DSH60PopUp.htm";
      refused = !popup.writeHTML(other);
    }
  };
  EXPECT_TRUE(html.writeHTML(r));
  EXPECT_TRUE(refused);
  EXPECT_FALSE(std::ifstream(platform::tempFolder() + "DSH60PopUp.htm").good());
  EXPECT_EQ(host.FCuenta, "1110101001");
  EXPECT_EQ(host.pagesBegun, 1);
  EXPECT_EQ(host.pagesEnded, 1);
}

TEST_F(Pages, LevelFunctions) {
  report::ClassHTML html;
  struct Case {
    std::string code;
    int proxima, anterior;
    const char* color;
  } cases[] = {
      {"", 1, 0, "#f9aba9"},          {"1", 2, 0, "#f9aba9"},          {"11", 3, 1, "#f0aaa8"},
      {"111", 5, 2, "#f0bab7"},       {"1110", 7, 3, "#f0cac6"},       {"11101", 7, 3, "#f0cac6"},
      {"1110101", 10, 5, "#ffcac4"},  {"1110101001", 10, 7, "#ffcac3"}, {"11101010011", 10, 10, "#f0cac0"},
  };
  auto& cn = data::gBase().gCnn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(html.ObtenerProximaCuenta(c.code), c.proxima);
    EXPECT_EQ(html.ObtenerAnteriorCuenta(c.code), c.anterior);
    cn.resetStatementCount();
    EXPECT_EQ(html.ObtenerColorNivel(c.code), c.color);
    EXPECT_EQ(cn.statementCount(), gLayout);  // outside a page every call reloads the layout
  }
}

TEST_F(Pages, FailedQueryShowsOneDialogAndKeepsThePartialPage) {
  // A missing table: the data layer's dialog, and no "object is closed"
  // dialog after it; the page ends where the query failed.
  auto& cn = data::gBase().gCnn();
  cn.Execute("ALTER TABLE AC_SALDOSCTA RENAME TO AC_SALDOSCTA_X");
  for (int answer : {platform::mb::Ignore, platform::mb::Abort}) {
    SCOPED_TRACE(answer);
    ui_.shown.clear();
    platform::ScriptedUi::Expect dataDialog;
    dataDialog.promptContains = "no such table";
    dataDialog.answer = answer;
    ui_.expect(dataDialog);
    report::ClassHTML html;
    html.writeHTML(base("1", "1 - ACTIVO", 0));
    const std::string s = readFile(page());
    EXPECT_NE(s.find("Listado Consolidado"), std::string::npos);
    EXPECT_EQ(s.find("</body></html>"), std::string::npos);
    EXPECT_EQ(ui_.shown.size(), 1u);
  }
  cn.Execute("ALTER TABLE AC_SALDOSCTA_X RENAME TO AC_SALDOSCTA");
}

TEST_F(Pages, ALockHeldElsewhereAsksToRetryOnceAndNothingMore) {
  // Another connection writes and holds the lock: the whole wait ends in the
  // data layer's Retry/Cancel question; Retry waits again, Cancel ends the page.
  // The page's connection counts its sleeps instead of sleeping them.
  kit::WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
  auto& own = data::gBase().gCnn();
  const std::string cs = own.ConnectionString;
  own.Close();
  own.Open(cs);
  data::Connection other;
  other.Open(data::gBase().gCnn().ConnectionString);
  other.Execute("BEGIN EXCLUSIVE");  // readers wait too
  platform::ScriptedUi::Expect retry, cancel;
  retry.promptContains = "bloqueada";
  retry.style = platform::mb::RetryCancel + platform::mb::Exclamation;
  retry.answer = platform::mb::Retry;
  cancel = retry;
  cancel.answer = platform::mb::Cancel;
  ui_.expect(retry).expect(cancel);
  report::ClassHTML html;
  html.writeHTML(base("1", "1 - ACTIVO", 0));
  EXPECT_EQ(ui_.shown.size(), 2u);
  // Each question came after a read's whole wait, as long as a write's.
  EXPECT_EQ(kit::WaitSpy::sleptMs(), 2 * 30000);
  other.Execute("ROLLBACK");
  platform::endQueryRefusal();
}
