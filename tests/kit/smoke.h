#pragma once
// Helpers of the real-browser smoke tests: the application for a real
// browser, waiting for a condition while the event loop runs, the text of
// the page shown, a script's value, a count of loads, and the demo book with
// its start-up.

#include <QApplication>
#include <QElapsedTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/terminator.h"
#include "platform/vb.h"
#include "startup/startup.h"
#include "webview/browser.h"

namespace smoke {

// Chromium's flags for tests (before the application object exists).
inline void prepareWebEngine() {
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox --disable-background-networking", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The application for a real browser (no GPU, no sandbox as root), with the
// program ending by exception and Spanish (Argentina) settings.
inline std::unique_ptr<QApplication> makeApp() {
  prepareWebEngine();
  static int argc = 1;
  static char name[] = "dsh60";
  static char* argv[] = {name};
  auto app = std::make_unique<QApplication>(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform::Terminator::setThrowing(true);
  vb::Locale::setCurrent(vb::Locale::esAR());
  return app;
}

inline bool waitFor(const std::function<bool()>& cond, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return cond();
}

// A page file of the test's own, written as given.
inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string pageText(webview::IBrowser* b) {
  std::string text;
  bool done = false;
  b->plainText([&](const std::string& t) {
    text = t;
    done = true;
  });
  waitFor([&] { return done; }, 20000);
  return text;
}

// Runs a script in the application's own world (page scripts may be off)
// and returns its value; an invalid value when it gave none in time.
inline QVariant evaluate(QWebEngineView* view, const QString& js) {
  QVariant out;
  bool done = false;
  view->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
    out = v;
    done = true;
  });
  waitFor([&] { return done; }, 20000);
  return out;
}

// Counts the browser's finished loads, after the window's own handler.
struct Loads {
  explicit Loads(webview::IBrowser* b) {
    auto chained = b->onLoadFinished;
    b->onLoadFinished = [this, chained](bool ok) {
      if (chained) chained(ok);
      ++count;
      lastOk = ok;
    };
  }
  int count = 0;
  bool lastOk = false;
};

// The demo book, built afresh in the data folder.
inline void buildDemoBook() {
  demodb::Options opt;
  opt.force = true;
  demodb::buildDemo(platform::dataFolder(), opt);
}

// The real start-up on the demo book, logged in as its administrator.
inline void startDemo() {
  bool usarIni = false;
  std::string params = "@server=(sqlite); @dbname=DEMO; @usuario=ADMIN; @Password=tablero;";
  std::string cadena;
  startup::IniciarAplicacion(usarIni, params, cadena, 3, startup::defaultStartupServices());
}

}  // namespace smoke
