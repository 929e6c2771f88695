/*
 * Runs sibling programs and documents through Qt, or records the calls instead. QtLauncher maps
 * each call onto QProcess or QDesktopServices. RecordingLauncher only appends to `calls` and
 * returns its configured results. launcher() hands out the installed launcher, or else a single
 * QtLauncher.
 */
#include "platform/process_launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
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
  // An empty argument passes no argument at all, not an empty one.
  if (!argument.empty()) args << QString::fromStdString(argument);
  qint64 p = 0;
  bool ok = QProcess::startDetached(QString::fromStdString(program), args, QString(), &p);
  // A pid is reported only when the start succeeded.
  if (pid) *pid = ok ? p : 0;
  return ok;
}

bool QtLauncher::openDocument(const std::string& text) {
  return QDesktopServices::openUrl(
      QUrl::fromUserInput(QString::fromStdString(text), QDir::currentPath(), QUrl::AssumeLocalFile));
}

std::optional<int> QtLauncher::runAndWait(const std::string& commandLine) {
  QStringList words = QProcess::splitCommand(QString::fromStdString(commandLine));
  // A blank line splits to no words, so there is no program to run.
  if (words.isEmpty()) return std::nullopt;
  QProcess process;
  process.setProgram(words.takeFirst());
  process.setArguments(words);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  QEventLoop loop;
  // Connected before start, so an early finish is not missed.
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  process.start();
  if (!process.waitForStarted(-1)) return std::nullopt;
  // A process that already ended has emitted finished, so exec would never return.
  if (process.state() != QProcess::NotRunning) loop.exec();
  return process.exitCode();
}

bool RecordingLauncher::startDetached(const std::string& program, const std::string& argument,
                                      int64_t* pid) {
  calls.push_back({Call::Kind::Start, program, argument});
  // Mirrors QtLauncher: nextPid on success, 0 on failure.
  if (pid) *pid = startResult ? nextPid : 0;
  return startResult;
}

bool RecordingLauncher::openDocument(const std::string& text) {
  calls.push_back({Call::Kind::Open, text, {}});
  return openResult;
}

std::optional<int> RecordingLauncher::runAndWait(const std::string& commandLine) {
  calls.push_back({Call::Kind::Run, commandLine, {}});
  return runResult;
}

ProcessLauncher& launcher() {
  static QtLauncher qt;
  return gLauncher ? *gLauncher : qt;
}

// Not owned; passing nullptr goes back to the QtLauncher.
void setLauncher(ProcessLauncher* l) { gLauncher = l; }

}  // namespace platform
