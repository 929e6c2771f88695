// The real window with the real browser on the demo book: Cancel while the
// browser loads a page stops the load and leaves the window usable, a new
// page opens at its top after the old one was scrolled, and a browser that
// goes during a load takes its view along (its callbacks never run again);
// a big page, laid out once read, is shown whole, again in a fresh page.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QWebEngineView>
#include <fstream>

#include "dashboard/progress_box.h"
#include "dashboard/real_window.h"
#include "data/db_dll.h"
#include "platform/scripted_ui.h"

using smoke::evaluate;
using smoke::waitFor;

namespace {

QTreeWidgetItem* itemOf(QTreeWidget* tree, const std::string& code) {
  auto found = tree->findItems(QString::fromStdString(code + " - "), Qt::MatchStartsWith | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// The demo's busiest account the tree shows: the longest page a click gives.
QTreeWidgetItem* busiestLeaf(QTreeWidget* tree) {
  data::Recordset rs;
  std::string sql =
      "select m.CUENTA from MV_ASIENTOS m join MA_CUENTAS c on c.CODIGO = m.CUENTA where c.TITULO = 0 and "
      "(c.TIPOVISTA is null or (c.TIPOVISTA <> 'CL' and c.TIPOVISTA <> 'PR')) group by m.CUENTA "
      "order by count(*) desc limit 1";
  data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  return rs.EOF() ? nullptr : itemOf(tree, vb::CStr(rs.Fields(0).Value()));
}

// One application for both tests, ended before the program's own end.
std::unique_ptr<QApplication> gApp;

class AppEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { gApp.reset(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

void app() {
  if (!gApp) gApp = smoke::makeApp();
}

}  // namespace

TEST(SmokePageAction, CancelWhileLoadingThenScrollThenANewPageAtItsTop) {
  app();
  dashboard::DashboardDeps deps = smoke::demoDeps();
  platform::ScriptedUi ui;  // any dialog is a failure
  ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  platform::ScopedUi scoped(ui);
  deps.finalizarAplicacion = nullptr;
  dashboard::frmDSH60 w(deps);
  auto* b = w.browser();
  smoke::Loads loads(b);
  w.resize(1000, 700);
  w.start();
  ASSERT_TRUE(waitFor([&] { return loads.count >= 1 && w.Pic->isHidden(); })) << "the first page never loaded";
  auto* view = qobject_cast<QWebEngineView*>(b->widget());
  ASSERT_NE(view, nullptr);

  // The click writes the page and points the browser at it; Cancel comes
  // before the browser could have read it.
  QTreeWidgetItem* leaf = busiestLeaf(w.TreeV);
  ASSERT_NE(leaf, nullptr);
  w.TreeV_NodeClick(leaf);
  ASSERT_FALSE(w.CmdCancelar->isHidden());
  ASSERT_FALSE(w.TreeV->isEnabled());
  w.CmdCancelar->click();
  EXPECT_TRUE(w.Pic->isHidden());
  EXPECT_TRUE(w.CmdCancelar->isHidden());
  EXPECT_TRUE(w.TreeV->isEnabled());
  const int stopped = loads.count;

  // The window goes on: the same page, shown whole, scrolled to its end.
  w.TreeV_NodeClick(leaf);
  ASSERT_FALSE(w.Pic->isHidden());
  ASSERT_TRUE(waitFor([&] { return loads.count > stopped && loads.lastOk; })) << "the page never loaded";
  EXPECT_TRUE(w.Pic->isHidden());
  EXPECT_TRUE(w.TreeV->isEnabled());
  evaluate(view, "window.scrollTo(0, document.documentElement.scrollHeight); 0");
  ASSERT_TRUE(waitFor([&] { return evaluate(view, "window.scrollY").toInt() > 0; }, 10000)) << "no scroll";

  // The next page, same file, opens at its top.
  const int shown = loads.count;
  w.TreeV_NodeClick(leaf);
  ASSERT_TRUE(waitFor([&] { return loads.count > shown && w.Pic->isHidden(); })) << "the next page never loaded";
  EXPECT_EQ(evaluate(view, "window.scrollY").toInt(), 0);
  w.hide();
}

TEST(SmokePageAction, ABrowserGoneDuringALoadTakesItsViewAndHearsNoMore) {
  app();
  const std::string page = platform::normalizeFolder(platform::pageFolder()) + "page.htm";
  std::ofstream(page, std::ios::binary) << "<html><body>" << std::string(200000, 'x') << "</body></html>";
  QWidget parent;
  auto heard = std::make_shared<int>(0);
  auto gone = webview::makeWebBrowser(&parent);
  gone->onNavigate = [](const QUrl&, bool) { return true; };
  gone->onLoadFinished = [heard](bool) { ++*heard; };
  QPointer<QWidget> view = gone->widget();
  gone->show(page);
  gone.reset();  // as a window destroyed during its page's load
  EXPECT_TRUE(view.isNull());

  // Another browser's whole load: time enough for anything the first would send.
  auto other = webview::makeWebBrowser(&parent);
  other->onNavigate = [](const QUrl&, bool) { return true; };
  bool loaded = false;
  other->onLoadFinished = [&](bool) { loaded = true; };
  other->show(page);
  ASSERT_TRUE(waitFor([&] { return loaded; }));
  EXPECT_EQ(*heard, 0);
}

TEST(SmokePageAction, ABigPageIsShownWholeOnceRead) {
  app();
  // Over a megabyte: laid out once its file is read.
  const std::string page = platform::normalizeFolder(platform::pageFolder()) + "big.htm";
  {
    std::ofstream f(page, std::ios::binary);
    f << "<html><body><TABLE>";
    for (int i = 0; i < 20000; ++i) f << "<TR><TD>fila " << i << "</TD><TD>" << std::string(60, 'x') << "</TD></TR>\r\n";
    f << "</TABLE>fin de la p\xe1gina</body></html>";
  }
  QWidget parent;
  auto b = webview::makeWebBrowser(&parent);
  b->onNavigate = [](const QUrl&, bool) { return true; };
  int loads = 0;
  b->onLoadFinished = [&](bool) { ++loads; };
  auto* view = qobject_cast<QWebEngineView*>(b->widget());
  ASSERT_NE(view, nullptr);
  for (int shown = 1; shown <= 2; ++shown) {  // the second time in a fresh page object
    b->show(page);
    ASSERT_TRUE(waitFor([&] { return loads == shown; }));
    EXPECT_EQ(evaluate(view, "getComputedStyle(document.documentElement).display").toString().toStdString(), "block");
    const std::string text = smoke::pageText(b.get());
    EXPECT_NE(text.find("fila 19999"), std::string::npos) << text.size();
    EXPECT_NE(text.find("fin de la p\xc3\xa1gina"), std::string::npos);
  }
}
