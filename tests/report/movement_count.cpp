// A movements page is estimated before it is written, from one count of its
// lines and concepts; over the writer's first bound the user is asked
// whether to go on, over the second one told that it is too big. No, or the
// notice, leaves the last page as it was (and the account the refresh
// rewrites); Yes writes the page exactly as
// without the question.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "data/db_dll.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/ui.h"
#include "kit/locales.h"
#include "report/class_html.h"
#include "report/page_size.h"
#include "report/dashboard_book.h"
#include "report/whole_chart_request.h"
#include "startup/params.h"

namespace {

class MovementCount : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vb::Locale::setCurrent(vb::Locale::esAR());
    platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
    startup::gParametros.CantidadDecimales = "2";
    testpages::openDashboardBook("MOVCOUNT");
  }
  static void TearDownTestSuite() { platform::setClock(nullptr); }
  void SetUp() override {
    platform::setUi(&ui);
    ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  }
  void TearDown() override {
    EXPECT_TRUE(ui.ok()) << ui.failures();
    platform::setUi(nullptr);
  }

  // The leaf of the golden page movements_leaf_consolidated: eight movements.
  static report::PageRequest leaf() {
    auto r = testpages::startupWholeChartRequest(platform::tempFolder() + "DSH60.htm");
    r.Cuenta = "1110101001";
    r.Titulo = "1110101001 - Caja central";
    r.EsHoja = true;
    r.eUnidadesNegocio.clear();
    return r;
  }
  void expectQuestion(int answer) {
    ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
               // Eight lines, two of them one row of the page: the count bounds the rows.
               .promptContains = "La página tendría unos 0,0 MB (8 movimientos): puede tardar mucho",
               .style = platform::mb::YesNo | platform::mb::Question,
               .title = "Aviso al operador...",
               .answer = answer});
  }

  platform::ScriptedUi ui;
};

}  // namespace

TEST_F(MovementCount, AskedOrRefusedOnlyOverTheBoundsAndTheLastPageStays) {
  const std::string golden =
      testpages::readFile(std::string(DSH60_FIXTURES_DIR) + "/report/movements_leaf_consolidated.htm");
  const auto r = leaf();
  auto& cn = data::gBase().gCnn();
  struct Case {
    const char* name;
    double asked, refused;
    std::optional<int> answer;  // nullopt: no question
    bool notice;                // told the page is too big
    bool written;
    long statements;            // the count comes first
  } cases[] = {
      {"never asked nor refused", 0, 0, std::nullopt, false, true, 3},
      {"under both bounds", report::kPageBytesAskedAbove, report::kPageBytesRefusedAbove, std::nullopt, false, true, 4},
      {"over the question's, go on", 1, report::kPageBytesRefusedAbove, platform::mb::Yes, false, true, 4},
      {"over the question's, stop", 1, report::kPageBytesRefusedAbove, platform::mb::No, false, false, 1},
      {"over the refusal bound", 1, 1, std::nullopt, true, false, 1},
      {"over it, never asked", 0, 1, std::nullopt, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(r.strNombreArchivo, std::ios::binary) << "the last page";
    if (c.answer) expectQuestion(*c.answer);
    if (c.notice)
      ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
                 .prompt = "La página tendría unos 0,0 MB (8 movimientos): es demasiado grande para el visor y no "
                           "se generará.\rPara una página más chica, acorte el período (Fecha desde / Fecha hasta), "
                           "filtre por comprobante o importe, o elija menos unidades de negocio.",
                 .style = platform::mb::Exclamation,
                 .title = "Aviso al operador..."});
    report::ClassHTML html;
    html.MaxPageBytes = c.asked;
    html.RefusedPageBytes = c.refused;
    report::RecordingPageHost host;
    host.FCuenta = "11";  // the page on screen
    html.setHost(&host);
    cn.resetStatementCount();
    EXPECT_TRUE(html.writeHTML(r));
    EXPECT_EQ(testpages::readFile(r.strNombreArchivo), c.written ? golden : "the last page");
    EXPECT_EQ(host.FCuenta, c.written ? r.Cuenta : "11");  // what the refresh rewrites
    EXPECT_EQ(cn.statementCount(), c.statements);
  }
}

// When the page's file cannot be created, or cannot be renamed into place
// (the error dialog answered Abort), the refresh keeps the account of the
// page on screen.
TEST_F(MovementCount, APageNeverMadeLeavesTheRefreshOnThePageOnScreen) {
  const std::string folder = platform::tempFolder();
  // A folder that is not empty at the page's path: the rename fails.
  ASSERT_EQ(mkdir((folder + "taken.htm").c_str(), 0700), 0);
  std::ofstream(folder + "taken.htm/x", std::ios::binary) << "x";
  for (const std::string& path : {folder + "missing/DSH60.htm", folder + "taken.htm"}) {
    SCOPED_TRACE(path);
    auto r = leaf();
    r.strNombreArchivo = path;
    ui.expect({.promptContains = "Rutina: Generar", .answer = platform::mb::Abort});
    report::ClassHTML html;
    html.MaxPageBytes = 0;
    html.RefusedPageBytes = 0;
    report::RecordingPageHost host;
    host.FCuenta = "11";  // the page on screen
    html.setHost(&host);
    EXPECT_TRUE(html.writeHTML(r));
    EXPECT_EQ(host.FCuenta, "11");
  }
}

// The estimate is above the bytes written, for every listing type: a page
// is asked about under a bound one byte below its size.
TEST_F(MovementCount, TheEstimateIsAboveTheWrittenPage) {
  struct Case {
    const char* name;
    report::ListingType tipo;
    bool colIva;
    std::vector<std::string> centres;  // empty: every centre
    std::string pTc;                   // a title account's lines under a voucher filter
  } cases[] = {
      {"consolidated", report::ListingType::Consolidated, false, {}, ""},
      {"by unit, VAT column", report::ListingType::ByUnit, true, {}, ""},
      {"by centre", report::ListingType::ByCentre, false, {}, ""},
      {"by unit and centre", report::ListingType::ByUnitAndCentre, false, {}, ""},
      {"by unit and centre, a selection without names", report::ListingType::ByUnitAndCentre, false, {"ZZ9", "PRD"}, ""},
      {"title by unit and centre, voucher filter", report::ListingType::ByUnitAndCentre, false, {}, "AS"},
      {"title, voucher filter, VAT column", report::ListingType::Consolidated, true, {}, "AS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = leaf();
    r.eTipoListado = c.tipo;
    r.eCentrosCostos = c.centres;
    if (!c.pTc.empty()) {
      r.Cuenta = "11";
      r.Titulo = "11 - Activo corriente";
      r.EsHoja = false;
      r.pTc = c.pTc;
    }
    report::ClassHTML html;
    html.ColIVA = c.colIva;
    html.MaxPageBytes = 0;
    html.RefusedPageBytes = 0;
    ASSERT_TRUE(html.writeHTML(r));
    const std::string page = testpages::readFile(r.strNombreArchivo);
    ASSERT_NE(page.find("<TD CLASS=TableRow>"), std::string::npos);  // the page lists lines
    ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
               .promptContains = "La página tendría unos ",
               .style = platform::mb::YesNo | platform::mb::Question,
               .answer = platform::mb::No});
    html.MaxPageBytes = double(page.size()) - 1;
    EXPECT_TRUE(html.writeHTML(r));
    EXPECT_TRUE(ui.ok()) << page.size() << " bytes written without the question";
  }
}

TEST_F(MovementCount, TheCountFollowsTheVoucherFilterAndTheDefaultBoundIsLarge) {
  auto r = leaf();
  r.pTc = "ZZ";  // no voucher of that type: nothing to ask
  report::ClassHTML html;
  EXPECT_EQ(html.MaxPageBytes, report::kPageBytesAskedAbove);
  html.MaxPageBytes = 1;
  EXPECT_TRUE(html.writeHTML(r));
  EXPECT_EQ(testpages::readFile(r.strNombreArchivo).find("<TD CLASS=TableRow>"), std::string::npos);
}

// What makes a page bigger makes its estimate bigger, in the listing types
// that write it, and leaves the others alone.
TEST(PageSize, WhatAPageWritesMoreOfWeighsMore) {
  using enum report::ListingType;
  struct Case {
    const char* name;
    void (*more)(report::PageSizeInput&);
    bool adds[4];  // by listing type 0 to 3
  } cases[] = {
      {"more lines", [](report::PageSizeInput& in) { in.lines += 100; }, {true, true, true, true}},
      {"the VAT cell", [](report::PageSizeInput& in) { in.colIva = true; }, {true, true, false, false}},
      {"longer concepts", [](report::PageSizeInput& in) { in.detailChars += 500, in.detailBytes += 500; },
       {true, true, true, true}},
      {"letters of two bytes", [](report::PageSizeInput& in) { in.detailBytes += 500; }, {true, true, false, false}},
      {"blanks", [](report::PageSizeInput& in) { in.linkSigns += 500; }, {true, true, false, false}},
      {"quotes", [](report::PageSizeInput& in) { in.quotes += 500; }, {true, true, true, true}},
      {"ampersands", [](report::PageSizeInput& in) { in.escapedSigns += 500; }, {true, true, true, true}},
      {"more centres", [](report::PageSizeInput& in) { in.centres += 1; }, {false, false, false, true}},
      {"longer centre names", [](report::PageSizeInput& in) { in.centreChars += 20; }, {false, false, false, true}},
      {"longer titles", [](report::PageSizeInput& in) { in.titleChars += 10; }, {true, true, true, true}},
  };
  for (const auto& c : cases)
    for (auto tipo : {Consolidated, ByUnit, ByCentre, ByUnitAndCentre}) {
      SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(int(tipo)));
      report::PageSizeInput in;
      in.tipoListado = tipo;
      in.lines = 1000;
      in.detailChars = in.detailBytes = 20000;
      in.centres = 2;
      in.centreChars = 40;
      report::PageSizeInput bigger = in;
      c.more(bigger);
      if (c.adds[int(tipo)])
        EXPECT_GT(report::estimatedPageBytes(bigger), report::estimatedPageBytes(in));
      else
        EXPECT_EQ(report::estimatedPageBytes(bigger), report::estimatedPageBytes(in));
    }
}

// The notice advises only the filters the refused page has: a voucher or
// amount filter on a movements page, cost centres on the types split by them.
TEST(PageSize, TheNoticeAdvisesOnlyTheFiltersOfThePage) {
  using enum report::ListingType;
  vb::Locale::setCurrent(vb::Locale::esAR());
  const std::string head = "es demasiado grande para el visor y no se generará.\rPara una página más chica, "
                           "acorte el período (Fecha desde / Fecha hasta)";
  struct Case {
    long lines;  // negative: a page of balances
    report::ListingType tipo;
    std::string text;
  } cases[] = {
      {42500, Consolidated, "La página tendría unos 40,0 MB (42.500 movimientos): " + head +
                                ", filtre por comprobante o importe, o elija menos unidades de negocio."},
      {42500, ByUnit, "La página tendría unos 40,0 MB (42.500 movimientos): " + head +
                          ", filtre por comprobante o importe, o elija menos unidades de negocio."},
      {42500, ByCentre, "La página tendría unos 40,0 MB (42.500 movimientos): " + head +
                            ", filtre por comprobante o importe, o elija menos unidades de negocio o centros de costo."},
      {0, ByUnitAndCentre, "La página tendría unos 40,0 MB (0 movimientos): " + head +
                               ", filtre por comprobante o importe, o elija menos unidades de negocio o centros de costo."},
      {-1, Consolidated, "La página tendría unos 40,0 MB: " + head + " o elija menos unidades de negocio."},
      {-1, ByUnit, "La página tendría unos 40,0 MB: " + head + " o elija menos unidades de negocio."},
      {-1, ByCentre, "La página tendría unos 40,0 MB: " + head + " o elija menos unidades de negocio o centros de costo."},
      {-1, ByUnitAndCentre,
       "La página tendría unos 40,0 MB: " + head + " o elija menos unidades de negocio o centros de costo."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + ", type " + std::to_string(int(c.tipo)));
    EXPECT_EQ(report::pageTooLargeNotice(40.0 * 1024 * 1024, c.lines, c.tipo), c.text);
  }
}

// The question and the notice of a page advise for its listing type, and a
// lower-level account where the host knows its account has accounts below.
TEST_F(MovementCount, TheAdviceFollowsThePageAndWhatTheHostKnowsOfItsAccount) {
  using enum report::ListingType;
  const std::string period = "acorte el período (Fecha desde / Fecha hasta)";
  struct Case {
    const char* name;
    report::ListingType tipo;
    std::string pTc;  // with no voucher filter, account 11 is a page of balances
    bool leaf;        // the leaf, else account 11
    bool below;       // what the host answers
    double asked, refused;
    std::string advice;  // the prompt after "Para una página más chica, "
  } cases[] = {
      {"a leaf's movements, asked", ByUnitAndCentre, "", true, false, 1, 0,
       period + ", filtre por comprobante o importe, o elija menos unidades de negocio o centros de costo.\r"
                "¿Desea continuar?"},
      {"a title's movements, refused", Consolidated, "AS", false, true, 0, 1,
       period + ", elija una cuenta de menor nivel, filtre por comprobante o importe, o elija menos unidades de "
                "negocio."},
      {"a title's balances, dropped by the file", ByCentre, "", false, true, 0, 1,
       period + ", elija una cuenta de menor nivel, o elija menos unidades de negocio o centros de costo."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = leaf();
    r.eTipoListado = c.tipo;
    r.pTc = c.pTc;
    if (!c.leaf) {
      r.Cuenta = "11";
      r.Titulo = "11 - Activo corriente";
      r.EsHoja = false;
    }
    ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
               .promptContains = "La página tendría unos ",
               .title = "Aviso al operador...",
               .answer = platform::mb::No});
    report::ClassHTML html;
    html.MaxPageBytes = c.asked;
    html.RefusedPageBytes = c.refused;
    report::RecordingPageHost host;
    host.withAccountsBelow = c.below;
    html.setHost(&host);
    EXPECT_TRUE(html.writeHTML(r));
    ASSERT_EQ(ui.shown.size(), 1u);
    const std::string& prompt = ui.shown[0].prompt;
    const std::string lead = "Para una página más chica, ";
    const size_t at = prompt.find(lead);
    ASSERT_NE(at, std::string::npos) << prompt;
    EXPECT_EQ(prompt.substr(at + lead.size()), c.advice);
    EXPECT_EQ(host.accountsAsked, std::vector<std::string>{r.Cuenta});
    ui.shown.clear();
  }
}

TEST(PageSize, QuestionShowsSizeAndCountInTheUserSettings) {
  struct Case {
    vb::Locale loc;
    const char* head;
  } cases[] = {
      {vb::Locale::esAR(), "La página tendría unos 1.234,5 MB (42.500 movimientos): "},
      {vb::Locale::enUS(), "La página tendría unos 1,234.5 MB (42,500 movimientos): "},
      {kit::deDE(), "La página tendría unos 1.234,5 MB (42.500 movimientos): "},
  };
  for (const auto& c : cases) {
    vb::Locale::setCurrent(c.loc);
    const std::string q = report::pageSizeQuestion(1234.46 * 1024 * 1024, 42500);
    EXPECT_EQ(q.substr(0, std::string(c.head).size()), c.head);
    EXPECT_EQ(q.substr(q.size() - 19), "\r\xc2\xbf" "Desea continuar?");
    EXPECT_EQ(report::pageTooLargeNotice(1234.46 * 1024 * 1024, 42500, report::ListingType::Consolidated)
                  .substr(0, std::string(c.head).size()),
              c.head);
  }
  vb::Locale::setCurrent(vb::Locale::esAR());
}
