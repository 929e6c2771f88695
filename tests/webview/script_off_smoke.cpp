// The real embedded browser: a script in page text does not run, and a page
// cannot take the view anywhere but our own page folder, even when the
// window would let the navigation through.

#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>
#include <QWidget>
#include <cstdlib>

#include "kit/smoke.h"
#include "platform/folders.h"
#include "webview/browser.h"

using smoke::pageText;
using smoke::waitFor;
using smoke::writeFile;

TEST(ScriptOffSmoke, ScriptsDoNotRunAndOnlyOurPagesShow) {
  smoke::prepareWebEngine();
  static int argc = 1;
  static char name[] = "dsh60";
  static char* argv[] = {name};
  QApplication app(argc, argv);

  QWidget host;
  auto browser = webview::makeWebBrowser(&host);
  std::vector<std::string> asked;
  browser->onNavigate = [&](const QUrl& u, bool) {
    asked.push_back(u.toString().toStdString());
    return true;  // a window that lets everything through
  };
  int loads = 0;
  browser->onLoadFinished = [&](bool) { ++loads; };
  host.resize(400, 300);
  host.show();

  const std::string folder = platform::pageFolder();
  const std::string outside = platform::tempFolder() + "outside.htm";
  writeFile(outside, "<HTML><BODY>OUTSIDE</BODY></HTML>");
  const std::string page = folder + "DSH60.htm";
  writeFile(page,
            "<HTML><BODY>ours <script>document.write('SCRIPT-RAN')</script>"
            "<img src=x onerror=\"document.body.innerHTML='HANDLER-RAN'\"></BODY></HTML>");
  browser->show(page);
  ASSERT_TRUE(waitFor([&] { return loads >= 1; }, 60000));
  waitFor([] { return false; }, 500);
  std::string text = pageText(browser.get());
  EXPECT_NE(text.find("ours"), std::string::npos) << text;
  EXPECT_EQ(text.find("RAN"), std::string::npos) << text;

  // A page that sends the view elsewhere: the navigation is asked of the
  // window, which says yes, and still refused.
  const std::string mover = folder + "mover.htm";
  writeFile(mover, "<HTML><HEAD><META HTTP-EQUIV=\"refresh\" CONTENT=\"0;url=" +
                       QUrl::fromLocalFile(QString::fromStdString(outside)).toString().toStdString() +
                       "\"></HEAD><BODY>MOVER</BODY></HTML>");
  asked.clear();
  browser->show(mover);
  waitFor([&] { return asked.size() >= 2; }, 10000);
  waitFor([] { return false; }, 1000);
  EXPECT_GE(asked.size(), 2u);
  text = pageText(browser.get());
  EXPECT_EQ(text.find("OUTSIDE"), std::string::npos) << text;
  EXPECT_NE(browser->currentUrl().find("mover.htm"), std::string::npos) << browser->currentUrl();
}
