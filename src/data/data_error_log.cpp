/*
 * Builds and delivers the data error report: the message and title come from the error, a message
 * box is shown, and one line is appended to the style's log path. reportError runs these steps in
 * order. Building the texts and showing the dialog each run under a trap that ignores errors, so a
 * failed step leaves empty text or answer 0 and the next step still runs.
 */
#include "data/data_error_log.h"

#include "platform/query_failure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/shared_file.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "platform/ui.h"

namespace data {

std::string errorReportMessage(const vb::Error& e) { return vb::reportMessage(e); }

std::string errorReportTitle(const vb::Error& e, const std::string& rutina,
                             const std::string& suffix) {
  std::string t = e.source;
  if (!rutina.empty()) t += " - " + rutina;
  return t + suffix;
}

std::string errorLogLine(const vb::Date& when, const std::string& rutina,
                         const std::string& message, int answer) {
  // Trim takes the leading blank off " - rutina", so the line reads "Rutina: - Cierre".
  std::string part = rutina.empty() ? std::string() : vb::Trim(" - " + rutina);
  return vb::formatDate(when, "mm-dd-yyyy hh:nn:ss") + " Rutina: " + part + " Mensaje " + vb::Trim(message) + " Respondió : " +
         vb::answerWord(answer);
}

int reportError(const vb::Error& e, int buttons, const std::string& rutina,
                const ErrorReportStyle& style) {
  // Each step survives its own failure: a report that fails half-way still logs.
  if (style.openLogFirst) {
    // The log is opened and closed at once only to create it before any dialog; a failed open is
    // ignored.
    if (const int fd = platform::openShared(style.logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC); fd >= 0)
      close(fd);
  }
  // Checked after the early open, so the log file is created even for error 0.
  if (e.number == 0) return 0;
  // A failure already shown is answered Abort with no second dialog and no log line.
  if (platform::isEchoOfShownFailure(e)) return platform::mb::Abort;
  std::string message, title;
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    message = errorReportMessage(e);
    title = errorReportTitle(e, rutina, style.titleSuffix);
  });
  int answer = 0;
  ignored([&] {
    // A buttons value of 0 means 18.
    answer = platform::ui().msgBox(message, buttons ? buttons : 18, title);
  });
  // Errors from building or writing the line are swallowed, so the dialog's answer is still
  // returned.
  try {
    const std::string line = errorLogLine(platform::now(), rutina, message, answer);
    // A line the log refuses is not lost without a word: it goes to
    // standard error with the log's path and the reason.
    if (const platform::WriteOutcome w = platform::appendLineCp1252(style.logPath, line); !w)
      std::fprintf(stderr, "dsh60: error log %s not written (%s): %s\n", style.logPath.c_str(),
                   std::strerror(w.error), line.c_str());
  } catch (const vb::Error&) {
  } catch (const std::exception&) {
  }
  return answer;
}

std::string defaultDataErrorLog() {
  return platform::joinPath(platform::dataFolder(), "KVERR.LOG");
}

}  // namespace data
