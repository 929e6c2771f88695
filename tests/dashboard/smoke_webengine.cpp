// The real window with the real browser and the real start-up on the demo
// database: the first page loads from its file and shows the whole chart; a
// click on a chapter shows its accounts, accents decoded from Windows-1252.

#undef EOF
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "kit/browser_wait.h"
#include "webview/browser.h"
#include "dashboard/frm_dsh60.h"
#include "dashboard/progress_box.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/terminator.h"
#include "startup/startup.h"

using kit::pageText;
using kit::waitFor;

TEST(SmokeWebEngine, FirstPageAndAChapterShowInTheBrowser) {
  auto app = kit::webEngineApp();
  QApplication::setQuitOnLastWindowClosed(false);
  platform::Terminator::setThrowing(true);
  vb::Locale::setCurrent(vb::Locale::esAR());

  demodb::Options opt;
  opt.force = true;
  demodb::buildDemo(platform::dataFolder(), opt);

  platform::ScriptedUi ui;  // any dialog is a failure
  ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  platform::ScopedUi scoped(ui);

  dashboard::DashboardDeps deps = dashboard::productionDeps();
  deps.iniciarAplicacion = [] {
    bool usarIni = false;
    std::string params = "@server=(sqlite); @dbname=DEMO; @usuario=ADMIN; @Password=tablero;";
    std::string cadena;
    startup::IniciarAplicacion(usarIni, params, cadena, 3, startup::defaultStartupServices());
  };
  deps.finalizarAplicacion = nullptr;
  int loads = 0;
  bool lastOk = false;
  dashboard::frmDSH60 w(deps);
  auto* b = w.browser();
  auto chained = b->onLoadFinished;
  b->onLoadFinished = [&](bool ok) {
    chained(ok);
    ++loads;
    lastOk = ok;
  };
  w.start();

  ASSERT_TRUE(waitFor([&] { return loads >= 1; })) << "the first page never loaded";
  EXPECT_TRUE(lastOk);
  EXPECT_TRUE(b->currentUrl().size() >= 9 && b->currentUrl().substr(b->currentUrl().size() - 9) == "DSH60.htm")
      << b->currentUrl();
  std::string text = pageText(b);
  EXPECT_NE(text.find("Plan General de Cuentas"), std::string::npos) << text;
  EXPECT_NE(text.find("Listado Consolidado"), std::string::npos) << text;
  EXPECT_NE(text.find("PATRIMONIO NETO"), std::string::npos) << text;
  EXPECT_TRUE(w.TreeV->isEnabled());
  EXPECT_TRUE(w.Pic->isHidden());

  QTreeWidgetItem* egresos = nullptr;
  for (int i = 0; i < w.TreeV->topLevelItem(0)->childCount(); ++i)
    if (w.TreeV->topLevelItem(0)->child(i)->text(0).startsWith("5 - ")) egresos = w.TreeV->topLevelItem(0)->child(i);
  ASSERT_NE(egresos, nullptr);
  w.TreeV_NodeClick(egresos);
  ASSERT_TRUE(waitFor([&] { return loads >= 2; })) << "the chapter page never loaded";
  text = pageText(b);
  EXPECT_NE(text.find("Gastos de administración"), std::string::npos) << text;
  EXPECT_NE(text.find("Gastos de comercialización"), std::string::npos) << text;
  EXPECT_TRUE(w.TreeV->isEnabled());
  w.hide();
}
