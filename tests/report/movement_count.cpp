// The movements a page would list are counted before it is written; over the
// writer's bound the user is asked whether to go on. No leaves the last page
// as it was; Yes writes the page exactly as without the question.

#include <gtest/gtest.h>

#include <fstream>

#include "data/db_dll.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/ui.h"
#include "report/class_html.h"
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

  // The leaf of the golden page movements_leaf_consolidated: six movements.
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
               .promptContains = "La página tendría 6 movimientos",
               .style = platform::mb::YesNo | platform::mb::Question,
               .title = platform::appTitle(),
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
    long bound;
    std::optional<int> answer;  // nullopt: no question
    bool written;
  } cases[] = {
      {"never asked", 0, std::nullopt, true},
      {"at the bound", 6, std::nullopt, true},
      {"over it, go on", 5, platform::mb::Yes, true},
      {"over it, stop", 5, platform::mb::No, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(r.strNombreArchivo, std::ios::binary) << "the last page";
    if (c.answer) expectQuestion(*c.answer);
    report::ClassHTML html;
    html.MaxMovimientos = c.bound;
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
  EXPECT_EQ(html.MaxMovimientos, 100000);
  html.MaxMovimientos = 1;
  EXPECT_TRUE(html.writeHTML(r));
  EXPECT_EQ(testpages::readFile(r.strNombreArchivo).find("<TD CLASS=TableRow>"), std::string::npos);
}
