#pragma once
// The error report shared by the data layer (DB_Dll::TratamientoErrores) and
// the program-wide report of start-up: a message box with the error and one
// line appended to a KVERR.LOG file. The two differ only in the log path,
// the title suffix and whether the log is opened before the dialog.

#include <string>

#include "platform/vb.h"

namespace data {

struct ErrorReportStyle {
  std::string logPath;       // full path of the log file
  std::string titleSuffix;   // e.g. " Aviso al operador!!! - 5 "
  bool openLogFirst = false; // open (and so create) the log before the dialog
};

// "Ha ocurrido el Siguiente Error (<n>) <description trimmed>"
std::string errorReportMessage(const vb::Error& e);
// Source [+ " - " + rutina] + suffix.
std::string errorReportTitle(const vb::Error& e, const std::string& rutina,
                             const std::string& suffix);
// "mm-dd-yyyy hh:mm:ss Rutina: <- rutina> Mensaje <message> Respondió : <word>"
std::string errorLogLine(const vb::Date& when, const std::string& rutina,
                         const std::string& message, int answer);

// Shows the dialog (buttons 0 means the default 18) and appends the line.
// Error number 0 returns 0 at once. Never throws a vb::Error: a line the log
// cannot take goes to standard error with the log's path and the reason,
// and the answer is still returned.
int reportError(const vb::Error& e, int buttons, const std::string& rutina,
                const ErrorReportStyle& style);

// The data layer's default log: the data folder (the application folder may
// be read-only) + "KVERR.LOG".
std::string defaultDataErrorLog();

}  // namespace data
