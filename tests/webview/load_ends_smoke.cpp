// The real embedded browser: a page asked for while a refused link's
// navigation is still ending is shown and reported loaded, never lost or
// reported as failed; a page that truly cannot be read is reported failed;
// a load the user stops stays stopped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <vector>

#include "kit/smoke.h"
#include "platform/folders.h"
#include "webview/browser.h"

using smoke::pageText;
using smoke::waitFor;
using smoke::writeFile;

TEST(LoadEndsSmoke, PageAskedForByARefusedLinkIsShownAndOnlyATrueFailureIsReported) {
  std::unique_ptr<QApplication> app = smoke::makeApp();
  QWidget host;
  auto browser = webview::makeWebBrowser(&host);
  const std::string folder = platform::pageFolder();
  const std::string first = folder + "DSH60.htm", second = folder + "DSH60-2.htm";
  // The first page is long enough to keep its renderer busy as the link's
  // navigation ends.
  std::string rows;
  for (int i = 0; i < 1000; ++i) rows += "<TR><TD>fila</TD><TD>" + std::to_string(i) + "</TD></TR>";
  writeFile(first, "<HTML><BODY>FIRST <a href=\"CUENTA_1\">1</a><TABLE>" + rows + "</TABLE></BODY></HTML>");
  writeFile(second, "<HTML><BODY>SECOND</BODY></HTML>");
  int loaded = 0, failed = 0;
  browser->onLoadFinished = [&](bool ok) { loaded += ok; };
  browser->onLoadFailed = [&] { ++failed; };
  // The window takes the link and shows its page while the link's own
  // navigation is still being refused: what a busy machine gives the work
  // the window queues for the event loop, here asked for at once.
  browser->onNavigate = [&](const QUrl& u, bool) {
    if (!u.toString().endsWith(QStringLiteral("/CUENTA_1"))) return true;
    browser->show(second);
    return false;
  };
  host.resize(400, 300);
  host.show();
  browser->show(first);
  ASSERT_TRUE(waitFor([&] { return loaded == 1; })) << "the first page never loaded";
  auto* view = qobject_cast<QWebEngineView*>(browser->widget());
  ASSERT_NE(view, nullptr);

  // Unmended, the second page's load was lost for good within thirty rounds.
  for (int round = 0; round < 200; ++round) {
    const int before = loaded;
    view->page()->runJavaScript(QStringLiteral("location.href = 'CUENTA_1'"), QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(waitFor([&] { return loaded > before; })) << "round " << round << ": the page never loaded";
    ASSERT_EQ(pageText(browser.get()), "SECOND") << "round " << round;
    browser->show(first);
    ASSERT_TRUE(waitFor([&] { return loaded > before + 1; })) << "round " << round;
  }
  EXPECT_EQ(failed, 0);

  // A page file that cannot be read: one failure, reported once.
  int ended = 0;
  browser->onLoadFinished = [&](bool ok) { ended += !ok; };
  browser->show(folder + "missing.htm");
  ASSERT_TRUE(waitFor([&] { return failed > 0; })) << "the missing page was never reported";
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(ended, 1);

  // A load the user stops ends there, not loaded; it is not loaded again
  // behind the user's back, and the next page is the next load reported.
  std::vector<bool> ends;
  browser->onLoadFinished = [&](bool ok) { ends.push_back(ok); };
  bool stopping = false;
  const QMetaObject::Connection stopAtStart = QObject::connect(view, &QWebEngineView::loadStarted, [&] {
    if (stopping) return;
    stopping = true;  // once: a load started again must go on
    browser->stop();
  });
  browser->show(first);
  ASSERT_TRUE(waitFor([&] { return !ends.empty(); })) << "the stopped load was never reported";
  QObject::disconnect(stopAtStart);
  EXPECT_EQ(ends, std::vector<bool>{false});
  browser->show(second);
  ASSERT_TRUE(waitFor([&] { return ends.size() > 1; })) << "the page after the stopped one never loaded";
  EXPECT_EQ(ends, (std::vector<bool>{false, true}));
  EXPECT_EQ(pageText(browser.get()), "SECOND");
  EXPECT_EQ(failed, 1);
}
