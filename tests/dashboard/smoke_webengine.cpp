// The real window with the real browser and the real start-up on the demo
// database: the first page loads from its file and shows the whole chart; a
// click on a chapter shows its accounts, accents decoded from Windows-1252.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "dashboard/progress_box.h"
#include "dashboard/real_window.h"
#include "platform/scripted_ui.h"

using smoke::pageText;
using smoke::waitFor;

TEST(SmokeWebEngine, FirstPageAndAChapterShowInTheBrowser) {
  std::unique_ptr<QApplication> app = smoke::makeApp();
  dashboard::DashboardDeps deps = smoke::demoDeps();

  platform::ScriptedUi ui;  // any dialog is a failure
  ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  platform::ScopedUi scoped(ui);

  deps.finalizarAplicacion = nullptr;
  dashboard::frmDSH60 w(deps);
  auto* b = w.browser();
  smoke::Loads loads(b);
  w.start();

  ASSERT_TRUE(waitFor([&] { return loads.count >= 1; })) << "the first page never loaded";
  EXPECT_TRUE(loads.lastOk);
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
  ASSERT_TRUE(waitFor([&] { return loads.count >= 2; })) << "the chapter page never loaded";
  text = pageText(b);
  EXPECT_NE(text.find("Gastos de administración"), std::string::npos) << text;
  EXPECT_NE(text.find("Gastos de comercialización"), std::string::npos) << text;
  EXPECT_TRUE(w.TreeV->isEnabled());
  w.hide();
}
