// dsh60: the dashboard. The main window is the start-up object: its load
// runs the start-up routine (parameter string from the command line, login),
// builds the tree and shows the whole-chart page.

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <exception>

#include "dashboard/frm_dsh60.h"
#include "platform/environment.h"
#include "platform/terminator.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/frmacceso.h"
#include "webview/sandbox.h"
#include "data/db_dll.h"

int main(int argc, char** argv) {
  webview::turnSandboxOffForRoot();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName("dsh60");
  // The progress window and the login dialog come and go before the main
  // window shows: closing them must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);

  // Regional settings: the system's, except that a bare "C" locale (a
  // machine with no language set) reads as Spanish (Argentina), the
  // settings the suite's users work with.
  if (QLocale::system().language() == QLocale::C)
    vb::Locale::setCurrent(vb::Locale::esAR());
  else
    vb::Locale::setCurrent(vb::Locale::system());

  // The login and connection dialog the start-up shows when it has no
  // complete parameter string.
  static startup::QtLoginDialog loginDialog;
  data::setLoginDialog(&loginDialog);

  dashboard::frmDSH60* w = nullptr;
  try {
    w = new dashboard::frmDSH60(dashboard::productionDeps());
    w->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(w, &QObject::destroyed, &app, &QApplication::quit);
    w->start();
  } catch (const platform::ProgramEnded& e) {
    std::fprintf(stderr, "dsh60: %s\n", platform::endReasonName(e.reason));
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dsh60: %s\n", e.what());
    return 1;
  }
  return app.exec();
}
