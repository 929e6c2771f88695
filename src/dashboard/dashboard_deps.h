#pragma once
// What the dashboard windows are given from outside: the browser, the page
// writer, start-up and shutdown, the document windows and the lookup
// pickers. Tests pass fakes; a missing service means "not available" and the
// command that needs it does nothing.

#include <functional>
#include <memory>

#include "webview/browser.h"

class QWidget;

namespace report {
class ClassHTML;
class IPageHost;
}  // namespace report
namespace details {
class IDetailWindows;
}
namespace lookup {
class ILookupService;
}

namespace dashboard {

struct DashboardDeps {
  // The embedded browser; tests pass a fake that never starts Chromium.
  std::function<std::unique_ptr<webview::IBrowser>(QWidget* parent)> makeBrowser;
  // A window's page writer (the pop-up's too, on the main window as host).
  std::function<std::unique_ptr<report::ClassHTML>(report::IPageHost* host)> makeWriter;
  // Start-up and login of every window (opens the shared connection).
  std::function<void()> iniciarAplicacion;
  // Shutdown when the window closes (closes the access row, releases globals).
  std::function<void()> finalizarAplicacion;
  // The document windows a voucher link opens; asked for on first use.
  std::function<std::shared_ptr<details::IDetailWindows>()> detailWindows;
  // The pickers behind F5; asked for on first use.
  std::function<std::shared_ptr<lookup::ILookupService>()> lookupService;
};

}  // namespace dashboard
