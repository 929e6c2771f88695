#pragma once
// Ending the program at once, without unload handlers. Production writes one
// line to stderr and leaves; tests get ProgramEnded, which derives from
// neither vb::Error nor std::exception so that no trap can swallow it.

#include <string>

namespace platform {

enum class EndReason { ConnectionNotOpened, StartupError, LoginCancelled, TooManyAttempts, ConnectionLost, Other };
const char* endReasonName(EndReason r);

struct ProgramEnded {
  EndReason reason;
  std::string detail;
};

class Terminator {
 public:
  [[noreturn]] static void endNow(EndReason reason, const std::string& detail = {});
  // The test kit switches this on: endNow throws ProgramEnded instead of
  // leaving. Nothing else does, the environment included.
  static void setThrowing(bool on);
  static bool throwing();
};

}  // namespace platform
