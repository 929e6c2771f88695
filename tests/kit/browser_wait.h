#pragma once
// Waiting on the real embedded browser in smoke tests: the event loop runs
// until a condition holds, and the shown page's text is fetched.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "webview/browser.h"

namespace kit {

// The application a WebEngine smoke test runs in: Chromium without GPU,
// sandbox or background traffic, and the shared GL context it asks for.
inline std::unique_ptr<QApplication> webEngineApp() {
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox --disable-background-networking", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "dsh60";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QApplication>(argc, argv);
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

}  // namespace kit
