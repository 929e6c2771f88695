// Pages written from the fixture book, compared byte for byte with the
// golden files in tests/fixtures/report (clock and es-AR pinned). Set
// DSH60_UPDATE_GOLDEN=1 to rewrite them, then review them by reading.

#undef EOF
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/db_dll.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "report/whole_chart_request.h"
#include "startup/params.h"

namespace {

using testpages::readFile;

class Pages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vb::Locale::setCurrent(vb::Locale::esAR());
    platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
    startup::gCantidadDecimales = "2";
    testpages::openDashboardBook("DASHBOARD");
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
  r.eTipoListado = tipo;
  r.TituloListado = tipo == 1 ? "Abierto por Unidad de Negocio" : "Consolidado";
  return r;
}

struct GoldenCase {
  std::string name;
  report::PageRequest request;
  bool colIva;
  long statements;
};

std::vector<GoldenCase> goldenCases() {
  std::vector<GoldenCase> v;
  const std::string leaf = "1110101001", leafTitle = "1110101001 - Caja central";
  v.push_back({"dsh60_whole_chart", testpages::startupWholeChartRequest(""), false, 2});
  {
    auto r = base("", "Plan General de Cuentas", 1);
    r.eUnidadesNegocio.clear();  // nothing selected: "1=1", the null unit gets a column
    v.push_back({"next_whole_by_unit", r, false, 3 + 3 * 3});
  }
  v.push_back({"next_chapter_consolidated", base("1", "1 - ACTIVO", 0), false, 3});
  v.push_back({"next_title_consolidated", base("11101", "11101 - Caja y bancos", 0), false, 3});
  v.push_back({"next_title_by_unit", base("11101", "11101 - Caja y bancos", 1), false, 4 + 2 * 2});
  v.push_back({"next_chapter_by_unit", base("2", "2 - PASIVO", 1), false, 4 + 1 * 2});
  v.push_back({"next_no_balances_by_unit", base("3", "3 - PATRIMONIO NETO", 1), false, 4});
  {
    auto r = base(leaf, leafTitle, 0);
    r.EsHoja = true;
    r.eUnidadesNegocio.clear();
    v.push_back({"movements_leaf_consolidated", r, false, 4});  // the count first
    r.eTipoListado = 1;
    r.TituloListado = "Abierto por Unidad de Negocio";
    v.push_back({"movements_leaf_by_unit_iva", r, true, 4 + 6});  // six rows, one VAT query each
    r.eTipoListado = 7;
    r.TituloListado = "";
    v.push_back({"movements_type_out_of_range", r, false, 0});
  }
  {
    auto r = base("11", "11 - Activo corriente <&>'", 0);
    r.pTc = "AS";
    r.pImpDesde = "1.000,x";  // not numeric: no amount condition
    v.push_back({"movements_title_voucher_filter", r, false, 4});
  }
  {
    auto r = base("", "Plan General de Cuentas", 0);
    r.pTc = "FC";
    r.pImpDesde = "1.000,5";
    v.push_back({"movements_whole_chart_filter", r, true, 2 + 1});
  }
  {
    auto r = base("11", "11 - Activo corriente", 0);
    r.eNormal = false;
    v.push_back({"all_levels_band", r, false, 0});
  }
  return v;
}

}  // namespace

TEST_F(Pages, GoldenPagesAndStatementCounts) {
  const bool update = std::getenv("DSH60_UPDATE_GOLDEN") != nullptr;
  for (auto& c : goldenCases()) {
    SCOPED_TRACE(c.name);
    report::ClassHTML html;
    html.ColIVA = c.colIva;
    c.request.strNombreArchivo = page();
    EXPECT_EQ(write(html, c.request), c.statements);
    const std::string golden = std::string(DSH60_FIXTURES_DIR) + "/report/" + c.name + ".htm";
    if (update) {
      std::ofstream(golden, std::ios::binary) << readFile(page());
      continue;
    }
    EXPECT_EQ(readFile(page()), readFile(golden));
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
    const bool nextLevel = s.find("<TD CLASS=TableCaption> Cuenta </TD>") != std::string::npos;
    const bool ownBand = s.find("<A HREF=CUENTA_11101> <font color=white>") != std::string::npos;
    EXPECT_EQ(movements, c.body == Movements);
    EXPECT_EQ(nextLevel, c.body == NextLevel);
    EXPECT_EQ(ownBand, c.body == AllLevels);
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
  r.eTipoListado = 1;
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
    EXPECT_EQ(cn.statementCount(), 1);  // outside a page every call reloads the layout, in one statement
  }
}

TEST_F(Pages, FailedQueryReachesGenerarAndKeepsThePartialPage) {
  // A missing table: the data layer's dialog first, then "Generar"; Abort leaves.
  auto& cn = data::gBase().gCnn();
  cn.Execute("ALTER TABLE AC_SALDOSCTA RENAME TO AC_SALDOSCTA_X");
  platform::ScriptedUi::Expect dataDialog;
  dataDialog.answer = platform::mb::Ignore;
  platform::ScriptedUi::Expect generar;
  generar.promptContains = "(3704) ";
  generar.answer = platform::mb::Abort;
  ui_.expect(dataDialog).expect(generar);
  report::ClassHTML html;
  html.writeHTML(base("1", "1 - ACTIVO", 0));
  cn.Execute("ALTER TABLE AC_SALDOSCTA_X RENAME TO AC_SALDOSCTA");
  const std::string s = readFile(page());
  EXPECT_NE(s.find("Listado Consolidado"), std::string::npos);
  EXPECT_EQ(s.find("</body></html>"), std::string::npos);
  ASSERT_EQ(ui_.shown.size(), 2u);
  EXPECT_NE(ui_.shown[1].prompt.find("Rutina: Generar"), std::string::npos);
  // The writer's dialog is the outside library's: it adds no line to the error log.
  EXPECT_EQ(readFile(platform::tempFolder() + "KVERR.LOG").find("Generar"), std::string::npos);
}
