// A movements page is estimated before it is written, from one count of its
// lines and concepts; over the writer's bound the user is asked whether to
// go on. No leaves the last page as it was; Yes writes the page exactly as
// without the question.

#include <gtest/gtest.h>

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
    startup::gCantidadDecimales = "2";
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

  // The leaf of the golden page movements_leaf_consolidated: seven movements.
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

TEST_F(MovementCount, AskedOnlyOverTheBoundAndNoLeavesTheLastPage) {
  const std::string golden =
      testpages::readFile(std::string(DSH60_FIXTURES_DIR) + "/report/movements_leaf_consolidated.htm");
  const auto r = leaf();
  auto& cn = data::gBase().gCnn();
  struct Case {
    const char* name;
    double bound;
    std::optional<int> answer;  // nullopt: no question
    bool written;
  } cases[] = {
      {"never asked", 0, std::nullopt, true},
      {"under the bound", report::kPageBytesAskedAbove, std::nullopt, true},
      {"over it, go on", 1, platform::mb::Yes, true},
      {"over it, stop", 1, platform::mb::No, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(r.strNombreArchivo, std::ios::binary) << "the last page";
    if (c.answer) expectQuestion(*c.answer);
    report::ClassHTML html;
    html.MaxPageBytes = c.bound;
    cn.resetStatementCount();
    EXPECT_TRUE(html.writeHTML(r));
    EXPECT_EQ(testpages::readFile(r.strNombreArchivo), c.written ? golden : "the last page");
    EXPECT_EQ(cn.statementCount(), c.written ? (c.bound ? 4 : 3) : 1);  // the count comes first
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

TEST(PageSize, RowsByListingTypeAndConceptsMakeTheEstimate) {
  struct Case {
    report::PageSizeInput in;
    double bytes;
  } cases[] = {
      {{0, false, 1000, 0, 0}, 340000},
      {{1, true, 1000, 20000, 0}, 390000 + 50000},  // VAT cell; concepts written twice and encoded
      {{2, false, 1000, 0, 6}, 330000},             // a row per centre line, no split rows
      {{3, false, 1000, 0, 6}, 330000 + 6 * 300000},  // each movement and its six centre rows
      {{3, false, 0, 0, 6}, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(report::estimatedPageBytes(c.in), c.bytes) << c.in.tipoListado;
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
  }
  vb::Locale::setCurrent(vb::Locale::esAR());
}
