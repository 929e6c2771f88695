#include "dashboard/frm_dsh60.h"
#include "startup/startup.h"

namespace dashboard {

DashboardDeps productionDeps() {
  DashboardDeps d;
  d.makeBrowser = [](QWidget* parent) { return makeWebBrowser(parent); };
  d.makeWriter = [](report::IPageHost* host) { return std::make_unique<report::ClassHTML>(host); };
  d.iniciarAplicacion = [] { startup::IniciarAplicacion(); };
  d.finalizarAplicacion = [] { startup::FinalizarAplicacion(); };
  return d;
}

}  // namespace dashboard
