#pragma once
// Program-wide error report: shows the error with Abort/Retry/Ignore and
// appends one line to KVERR.LOG in the private temporary folder. Callers act
// on the answer (4 retry, 5 next statement, anything else leave).

#include <optional>
#include <string>

#include "platform/vb.h"

namespace startup {

// Returns the button pressed, or 0 for error number 0 (nothing shown).
// Never throws: a log that cannot be written only loses its line.
int MuestraError(const vb::Error& e, std::optional<int> Botones = std::nullopt,
                 const std::string& Rutina = {});

// The log line without its CR LF, as written for the given answer.
std::string kverrLine(const vb::Date& when, const std::string& rutina, const std::string& mensaje,
                      int answer);
// "Ha ocurrido el Siguiente Error (n) desc"
std::string mensajeError(const vb::Error& e);
// Full path of the log: temporary folder + "KVERR.LOG".
std::string kverrPath();

}  // namespace startup
