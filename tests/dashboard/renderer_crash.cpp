// A page too big for the browser: the renderer ends (or the load fails)
// under a scripted browser. The window says so once, with the page's size
// and a hint, stops waiting, and the next click shows its page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUrl>
#include <fstream>
#include <functional>

#include "dashboard/frm_dsh60.h"
#include "kit/locales.h"
#include "dashboard/page_failure.h"
#include "dashboard/progress_box.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/terminator.h"
#include "platform/ui.h"
#include "report/dashboard_book.h"
#include "report/page_size.h"
#include "startup/params.h"
#include "webview/browser.h"
#include "window_fixture.h"

namespace {

// The main window with the production page writer: its pages have their
// real sizes.
class RendererCrash : public testwin::Window {
 protected:
  static void SetUpTestSuite() {
    Window::SetUpTestSuite();
    startup::gParametros.CantidadDecimales = "2";
  }
  void SetUp() override {
    startup::gParametros.Periodo = 2024;
    platform::setUi(&ui);
    ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
    win = std::make_unique<dashboard::frmDSH60>(realWriterDeps());
    win->start();
    browser->finish(true);
  }
  void expectTheMessage() {
    ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
               .promptContains = "El visor no pudo mostrar la página (",
               .style = platform::mb::Exclamation,
               .title = "Aviso al operador...",
               .answer = platform::mb::OK});
  }
};

}  // namespace

TEST(PageFailureMessage, SizeAsTheRegionalSettingsWriteItAndAHint) {
  struct Case {
    vb::Locale locale;
    uintmax_t bytes;
    const char* size;
  } cases[] = {
      {vb::Locale::esAR(), 54840066, "(52,3 MB)"},
      {vb::Locale::enUS(), 54840066, "(52.3 MB)"},
      {kit::deDE(), 1536, "(1,5 KB)"},
      {vb::Locale::enUS(), 2 * 1048576, "(2 MB)"},
      {kit::deDE(), 1294967296, "(1.235 MB)"},  // thousands grouped
      {vb::Locale::enUS(), 1294967296 + 52428800, "(1,285 MB)"},
  };
  for (const auto& c : cases) {
    vb::Locale::setCurrent(c.locale);
    const std::string m = dashboard::pageFailureMessage(c.bytes);
    EXPECT_NE(m.find(c.size), std::string::npos) << m;
    EXPECT_NE(m.find("acorte el período"), std::string::npos) << m;
  }
  vb::Locale::setCurrent(vb::Locale::esAR());
}

// The three size messages advise alike, and only what the page offers: the
// question and the notice before a page is written, the viewer's message
// after it could not be shown.
TEST(PageSizeMessages, EachAdvisesOnlyWhatThePageOffers) {
  using enum report::ListingType;
  vb::Locale::setCurrent(vb::Locale::esAR());
  const std::string period = "acorte el período (Fecha desde / Fecha hasta)";
  struct Case {
    const char* name;
    report::PageShape page;  // account page, type, movements, accounts below
    std::string advice;
  } cases[] = {
      {"a leaf's movements, type 3",
       {true, ByUnitAndCentre, true, false},
       period + ", filtre por comprobante o importe, o elija menos unidades de negocio o centros de costo"},
      {"a title's movements, type 0",
       {true, Consolidated, true, true},
       period + ", elija una cuenta de menor nivel, filtre por comprobante o importe, o elija menos unidades de "
                "negocio"},
      {"a title's balances, type 1",
       {true, ByUnit, false, true},
       period + ", elija una cuenta de menor nivel, o elija menos unidades de negocio"},
      {"a title's balances, type 2",
       {true, ByCentre, false, true},
       period + ", elija una cuenta de menor nivel, o elija menos unidades de negocio o centros de costo"},
      {"a leaf's movements, type 2",
       {true, ByCentre, true, false},
       period + ", filtre por comprobante o importe, o elija menos unidades de negocio o centros de costo"},
      {"balances of a title without accounts below",
       {true, Consolidated, false, false},
       period + " o elija menos unidades de negocio"},
      {"a page not described", {}, period},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        dashboard::pageFailureMessage(54840066, c.page),
        "El visor no pudo mostrar la página (52,3 MB).\rSi es muy grande, " + c.advice + " y vuelva a intentarlo.");
    if (!c.page.accountPage) continue;  // the writer's messages are of its own pages
    const long lines = c.page.movements ? 42500 : -1;
    const std::string head =
        std::string("La página tendría unos 40,0 MB") + (c.page.movements ? " (42.500 movimientos)" : "") + ": ";
    EXPECT_EQ(
        report::pageTooLargeNotice(40.0 * 1024 * 1024, lines, c.page.tipo, c.page.accountsBelow),
        head + "es demasiado grande para el visor y no se generará.\rPara una página más chica, " + c.advice + ".");
    if (!c.page.movements) continue;  // only a movements page is asked about
    EXPECT_EQ(report::pageSizeQuestion(40.0 * 1024 * 1024, lines, c.page.tipo, c.page.accountsBelow),
              head +
                  "puede tardar mucho en mostrarse o ser demasiado grande para el visor.\rPara una página más "
                  "chica, " +
                  c.advice + ".\r¿Desea continuar?");
  }
}

TEST_F(RendererCrash, RendererEndedWhileLoadingOneMessageThenTheNextClickShowsItsPage) {
  win->TreeV_NodeClick(item("1110101001"));
  ASSERT_EQ(browser->shown.size(), 2u);
  expectTheMessage();
  browser->endRenderer();
  browser->finish(false);  // the failed load that follows says nothing more
  EXPECT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].prompt.find(" KB)"), std::string::npos) << ui.shown[0].prompt;
  EXPECT_TRUE(win->TreeV->isEnabled());
  EXPECT_FALSE(win->Pic->isVisible());

  // The next click writes and shows its page; it loads without a word.
  win->TreeV_NodeClick(item("11"));
  ASSERT_EQ(browser->shown.size(), 3u);
  EXPECT_EQ(win->FCuenta, "11");
  EXPECT_NE(testpages::readFile(browser->shown.back()).find("11 - "), std::string::npos);
  browser->finish(true);
  EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(RendererCrash, FailuresAfterTheLoadOrOfALoadAndRefusedLinks) {
  // Out of memory while the shown page is read: one message, once.
  win->TreeV_NodeClick(item("1110101001"));
  browser->finish(true);
  expectTheMessage();
  browser->endRenderer();
  browser->endRenderer();
  EXPECT_EQ(ui.shown.size(), 1u);

  // A refused drill-down link, a stopped or replaced load: no fault of the page.
  win->TreeV_NodeClick(item("11"));
  browser->finish(false);
  browser->finish(true);
  EXPECT_FALSE(browser->click(win->tempFolder(), "CUENTA_1110101001"));
  browser->finish(false);
  EXPECT_EQ(ui.shown.size(), 1u);

  // A page file the browser cannot load.
  win->TreeV_NodeClick(item("1"));
  expectTheMessage();
  browser->failLoad();
  browser->finish(false);
  EXPECT_EQ(ui.shown.size(), 2u);
  EXPECT_TRUE(win->TreeV->isEnabled());
}

// The window tells the watcher what page it shows, however it was reached:
// the message advises what that page offers.
TEST_F(RendererCrash, TheMessageAdvisesWhatTheShownPageOffers) {
  const std::string period = "acorte el período (Fecha desde / Fecha hasta)";
  FakeBrowser* view = browser;  // a pop-up's browser is made later
  auto listing = [&](int tipo) { win->OptTipoListado[size_t(tipo)]->setChecked(true); };
  struct Case {
    const char* name;
    std::function<void()> show;
    std::string advice;
  } cases[] = {
      {"a leaf's movements, type 3",
       [&] {
         listing(3);
         win->TreeV_NodeClick(item("1110101001"));
       },
       period + ", filtre por comprobante o importe, o elija menos unidades de negocio o centros de costo"},
      {"a title's movements under a voucher filter, type 0",
       [&] {
         listing(0);
         win->TreeV_NodeClick(item("11"));  // the account the refresh rewrites
         view->finish(true);
         win->field("TC")->setText("AS");
         win->CmdActualizar_Click();
         win->field("TC")->clear();
       },
       period + ", elija una cuenta de menor nivel, filtre por comprobante o importe, o elija menos unidades de "
                "negocio"},
      {"a title's movements under an amount filter alone, type 0",
       [&] {
         listing(0);
         win->TreeV_NodeClick(item("11"));
         view->finish(true);
         win->field("IMPDESDE")->setText("100");
         win->CmdActualizar_Click();
         win->field("IMPDESDE")->clear();
       },
       period + ", elija una cuenta de menor nivel, filtre por comprobante o importe, o elija menos unidades de "
                "negocio"},
      {"a title's movements under the upper amount alone, type 0",
       [&] {
         listing(0);
         win->TreeV_NodeClick(item("11"));
         view->finish(true);
         win->field("IMPHASTA")->setText("100");
         win->CmdActualizar_Click();
         win->field("IMPHASTA")->clear();
       },
       period + ", elija una cuenta de menor nivel, filtre por comprobante o importe, o elija menos unidades de "
                "negocio"},
      {"a title's balances under an amount box holding no number, type 0",
       [&] {
         listing(0);
         win->TreeV_NodeClick(item("11"));
         view->finish(true);
         win->field("IMPHASTA")->setText("x");
         win->CmdActualizar_Click();
         win->field("IMPHASTA")->clear();
       },
       period + ", elija una cuenta de menor nivel, o elija menos unidades de negocio"},
      {"a title's balances, type 2",
       [&] {
         listing(2);
         win->TreeV_NodeClick(item("11"));
       },
       period + ", elija una cuenta de menor nivel, o elija menos unidades de negocio o centros de costo"},
      {"balances of a title without accounts below",
       [&] {
         listing(0);
         win->TreeV_NodeClick(item("31"));
       },
       period + " o elija menos unidades de negocio"},
      {"a leaf's movements shown again after a pop-up's page of a title",
       [&] {
         win->TreeV_NodeClick(item("1110101001"));
         view->finish(true);
         EXPECT_FALSE(view->click(win->tempFolder(), "CUENTAPOPUP_11"));
         settle();
         ASSERT_NE(win->popUp(), nullptr);
         win->TreeV_NodeClick(win->TreeV->topLevelItem(0));  // the root writes no page: the file is shown again
       },
       period + ", filtre por comprobante o importe, o elija menos unidades de negocio"},
      {"a file reached by a plain link", [&] { EXPECT_TRUE(view->click(win->tempFolder(), "other.htm")); }, period},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    view->finish(true);
    const size_t before = ui.shown.size();
    expectTheMessage();
    view->endRenderer();
    ASSERT_EQ(ui.shown.size(), before + 1);
    const std::string& prompt = ui.shown.back().prompt;
    const std::string lead = ").\rSi es muy grande, ";
    const size_t at = prompt.find(lead);
    ASSERT_NE(at, std::string::npos) << prompt;
    EXPECT_EQ(prompt.substr(at + lead.size()), c.advice + " y vuelva a intentarlo.");
  }
}
