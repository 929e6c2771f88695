/*
 * Builds the DashboardDeps used outside tests. Each slot is a lambda that forwards to the real
 * browser, page writer, startup and shutdown routines, and the detail-window and lookup factories.
 */
#include "dashboard/frm_dsh60.h"
#include "details/detail_window.h"
#include "lookup/lib_cls_cons3.h"
#include "startup/startup.h"

namespace dashboard {

DashboardDeps productionDeps() {
  DashboardDeps d;
  d.makeBrowser = [](QWidget* parent) { return makeWebBrowser(parent); };
  d.makeWriter = [](report::IPageHost* host) { return std::make_unique<report::ClassHTML>(host); };
  d.iniciarAplicacion = [] { startup::IniciarAplicacion(); };
  d.finalizarAplicacion = [] { startup::FinalizarAplicacion(); };
  // Each call of this slot or the lookup slot makes a new service and hands it back inside a
  // shared_ptr.
  d.detailWindows = [] { return std::shared_ptr<details::IDetailWindows>(details::makeDetailWindows()); };
  d.lookupService = [] { return std::shared_ptr<lookup::ILookupService>(lookup::makeLookupService()); };
  return d;
}

}  // namespace dashboard
