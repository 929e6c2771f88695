#include "startup/slot_guard.h"

#include "platform/ui.h"
#include "startup/error_report.h"

namespace startup {

void reportSlotError(const vb::Error& e, const char* rutina) noexcept {
  try {
    MuestraError(e, platform::mb::OKOnly | platform::mb::Critical, rutina ? rutina : "");
  } catch (...) {
    // Nothing more can be done from here; the loop must go on.
  }
}

}  // namespace startup
