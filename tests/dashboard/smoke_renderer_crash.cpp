// The real browser loses its renderer (killed, as the system does when a page
// takes all memory): the window says so once and the next click shows its
// page in a new renderer.

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>

#include "dashboard/real_window.h"
#include "platform/scripted_ui.h"

using smoke::waitFor;

TEST(SmokeRendererCrash, OneMessageThenTheNextClickShowsItsPage) {
  std::unique_ptr<QApplication> app = smoke::makeApp();
  dashboard::DashboardDeps deps = smoke::demoDeps();
  platform::ScriptedUi ui;
  ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  platform::ScopedUi scoped(ui);
  dashboard::frmDSH60 w(deps);
  auto* b = w.browser();
  smoke::Loads loads(b);
  w.start();
  ASSERT_TRUE(waitFor([&] { return loads.count >= 1; })) << "the first page never loaded";
  EXPECT_TRUE(loads.lastOk);

  auto* view = qobject_cast<QWebEngineView*>(b->widget());
  ASSERT_NE(view, nullptr);
  const qint64 pid = view->page()->renderProcessPid();
  ASSERT_GT(pid, 0);
  ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox, .promptContains = "El visor no pudo mostrar la página (",
             .answer = platform::mb::OK});
  ::kill(pid_t(pid), SIGKILL);
  ASSERT_TRUE(waitFor([&] { return !ui.shown.empty(); }, 20000)) << "the ended renderer went unnoticed";
  waitFor([] { return false; }, 500);  // whatever else it reports comes now
  EXPECT_EQ(ui.shown.size(), 1u);

  QTreeWidgetItem* chapter = w.TreeV->topLevelItem(0)->child(0);
  ASSERT_NE(chapter, nullptr);
  const int before = loads.count;
  w.TreeV_NodeClick(chapter);
  ASSERT_TRUE(waitFor([&] { return loads.count > before && loads.lastOk; })) << "the next page never loaded";
  const std::string text = smoke::pageText(b);
  EXPECT_NE(text.find(chapter->text(0).toStdString().substr(0, 4)), std::string::npos) << text;
  EXPECT_EQ(ui.shown.size(), 1u);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  w.hide();
}
