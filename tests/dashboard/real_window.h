#pragma once
// The real window with the real browser and the real start-up on the demo
// book, for the WebEngine smoke tests.

#include "dashboard/frm_dsh60.h"
#include "kit/smoke.h"

namespace smoke {

// Builds the demo book and returns the production dependencies with the
// start-up logging in as the demo administrator.
inline dashboard::DashboardDeps demoDeps() {
  buildDemoBook();
  dashboard::DashboardDeps deps = dashboard::productionDeps();
  deps.iniciarAplicacion = startDemo;
  return deps;
}

}  // namespace smoke
