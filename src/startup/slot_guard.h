#pragma once
// Last-resort catch for code run from the Qt event loop (slots, lambdas
// connected to signals, queued calls, event filters): no exception may cross
// the loop. The error is reported with an OK-only box and logged; a program
// end still ends the program.

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "platform/terminator.h"
#include "platform/vb.h"

namespace startup {

// Shows the error (OK only) and appends it to the log. Never throws.
void reportSlotError(const vb::Error& e, const char* rutina) noexcept;

template <class F>
void guardSlot(const char* rutina, F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const platform::ProgramEnded&) {
    throw;
  } catch (const vb::Error& e) {
    reportSlotError(e, rutina);
  } catch (const std::bad_alloc&) {
    reportSlotError(vb::Error(7, vb::errorText(7)), rutina);
  } catch (const std::exception& e) {
    reportSlotError(vb::Error(51, std::string("Internal error: ") + e.what()), rutina);
  } catch (...) {
    reportSlotError(vb::Error(51, "Internal error"), rutina);
  }
}

}  // namespace startup
