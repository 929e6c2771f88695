#pragma once
// The real window with the real browser and the real start-up on the demo
// book, for the WebEngine smoke tests.

#undef EOF
#include <QApplication>
#include <cstdlib>
#include <functional>
#include <string>

#include "dashboard/frm_dsh60.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/terminator.h"
#include "startup/startup.h"
#include "webview/browser.h"
#include "smoke_kit.h"

namespace smoke {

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

// Chromium's flags for tests (before the application object exists).
inline void prepareWebEngine() {
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox --disable-background-networking", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Builds the demo book, pins Spanish (Argentina) and returns the production
// dependencies with the start-up logging in as the demo administrator.
inline dashboard::DashboardDeps demoDeps() {
  QApplication::setQuitOnLastWindowClosed(false);
  platform::Terminator::setThrowing(true);
  vb::Locale::setCurrent(vb::Locale::esAR());
  demodb::Options opt;
  opt.force = true;
  demodb::buildDemo(platform::dataFolder(), opt);
  dashboard::DashboardDeps deps = dashboard::productionDeps();
  deps.iniciarAplicacion = [] {
    bool usarIni = false;
    std::string params = "@server=(sqlite); @dbname=DEMO; @usuario=ADMIN; @Password=tablero;";
    std::string cadena;
    startup::IniciarAplicacion(usarIni, params, cadena, 3, startup::defaultStartupServices());
  };
  return deps;
}

}  // namespace smoke
