#include "platform/process_launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace platform {

namespace {
ProcessLauncher* gLauncher = nullptr;
}

bool QtLauncher::startDetached(const std::string& program, const std::string& argument,
                               int64_t* pid) {
  QStringList args;
  if (!argument.empty()) args << QString::fromStdString(argument);
  qint64 p = 0;
  bool ok = QProcess::startDetached(QString::fromStdString(program), args, QString(), &p);
  if (pid) *pid = ok ? p : 0;
  return ok;
}

bool QtLauncher::openDocument(const std::string& text) {
  return QDesktopServices::openUrl(
      QUrl::fromUserInput(QString::fromStdString(text), QDir::currentPath(), QUrl::AssumeLocalFile));
}

bool RecordingLauncher::startDetached(const std::string& program, const std::string& argument,
                                      int64_t* pid) {
  calls.push_back({Call::Kind::Start, program, argument});
  if (pid) *pid = startResult ? nextPid : 0;
  return startResult;
}

bool RecordingLauncher::openDocument(const std::string& text) {
  calls.push_back({Call::Kind::Open, text, {}});
  return openResult;
}

ProcessLauncher& launcher() {
  static QtLauncher qt;
  return gLauncher ? *gLauncher : qt;
}

void setLauncher(ProcessLauncher* l) { gLauncher = l; }

}  // namespace platform
