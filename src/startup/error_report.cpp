#include "startup/error_report.h"

#include "data/data_error_log.h"
#include "platform/folders.h"

namespace startup {

std::string kverrPath() { return platform::joinPath(platform::tempFolder(), "KVERR.LOG"); }

std::string mensajeError(const vb::Error& e) { return data::errorReportMessage(e); }

std::string kverrLine(const vb::Date& when, const std::string& rutina, const std::string& mensaje,
                      int answer) {
  return data::errorLogLine(when, rutina, mensaje, answer);
}

int MuestraError(const vb::Error& e, std::optional<int> Botones, const std::string& Rutina) {
  // Same dialog and line as the data layer's report, but in the private
  // temporary folder, with its own title suffix, and the log opened first
  // (so even error 0 leaves a file).
  data::ErrorReportStyle style;
  style.titleSuffix = " Aviso al operador!!! - 2 ";
  style.openLogFirst = true;
  try {
    style.logPath = kverrPath();
  } catch (const std::exception&) {
    // No temporary folder: the line is lost, the dialog still shows.
  }
  vb::Error err = e;
  if (err.source.empty()) {
    try {
      err.source = platform::exeName();  // our own run-time errors
    } catch (const std::exception&) {
    }
  }
  return data::reportError(err, Botones.value_or(18), Rutina, style);
}

}  // namespace startup
