// A page too big for the browser: the renderer ends (or the load fails)
// under a scripted browser. The window says so once, with the page's size
// and a hint, stops waiting, and the next click shows its page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <fstream>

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
