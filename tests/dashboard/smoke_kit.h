#pragma once
// Helpers of the real-browser smoke tests: wait for a condition while the
// event loop runs, read the text of the page shown.

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/terminator.h"
#include "platform/vb.h"
#include "webview/browser.h"

namespace smoke {

// The application for a real browser (no GPU, no sandbox as root), with the
// program ending by exception and Spanish (Argentina) settings.
inline std::unique_ptr<QApplication> makeApp() {
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox --disable-background-networking", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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

}  // namespace smoke
