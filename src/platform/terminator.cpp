/*
 * Ends the program at once with a one-line report on stderr or, while the shared throwing flag is
 * on, throws ProgramEnded carrying the same reason and detail.
 */
#include "platform/terminator.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// Atomic, so setThrowing and throwing may run on different threads without a data race.
std::atomic<bool> gThrowing{false};
}

const char* endReasonName(EndReason r) {
  switch (r) {
    case EndReason::ConnectionNotOpened: return "ConnectionNotOpened";
    case EndReason::StartupError: return "StartupError";
    case EndReason::LoginCancelled: return "LoginCancelled";
    case EndReason::TooManyAttempts: return "TooManyAttempts";
    case EndReason::ConnectionLost: return "ConnectionLost";
    case EndReason::Other: return "Other";
  }
  // Reached only for a value outside the listed enumerators, such as one made by a cast.
  return "Other";
}

void Terminator::endNow(EndReason reason, const std::string& detail) {
  if (throwing()) throw ProgramEnded{reason, detail};
  // Leave at once: no unload handlers, no destructors of globals.
  std::fprintf(stderr, "dsh60: program ended (%s)%s%s\n", endReasonName(reason),
               detail.empty() ? "" : ": ", detail.c_str());
  // Flushed by hand because _Exit does not flush stdio buffers, and the report would be lost.
  std::fflush(stderr);
  std::_Exit(1);
}

void Terminator::setThrowing(bool on) { gThrowing = on; }

bool Terminator::throwing() { return gThrowing; }

}  // namespace platform
