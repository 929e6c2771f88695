/*
 * Serves the time, machine name, user name and event pumping, each from an override kept in this
 * file when one is set, and from Qt or POSIX calls otherwise.
 */
#include "platform/environment.h"

#include <QCoreApplication>
#include <QDateTime>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {
std::function<vb::Date()> gClock;
std::string gMachine;
std::string gUser;
std::function<void()> gDoEvents;
}  // namespace

vb::Date now() {
  if (gClock) return gClock();
  QDateTime t = QDateTime::currentDateTime();
  QDate d = t.date();
  QTime tm = t.time();
  vb::Date r;
  r.year = d.year();
  r.month = d.month();
  r.day = d.day();
  r.hour = tm.hour();
  r.minute = tm.minute();
  r.second = tm.second();
  return r;
}

void setClock(std::function<vb::Date()> clock) { gClock = std::move(clock); }

std::string machineName() {
  if (!gMachine.empty()) return gMachine;
  char buf[256] = {};
  // The buffer keeps one byte spare so the name ends with a NUL even when cut short; a failed or
  // empty answer gives "localhost".
  if (gethostname(buf, sizeof buf - 1) == 0 && buf[0]) return buf;
  return "localhost";
}

std::string osUserName() {
  if (!gUser.empty()) return gUser;
  // Falls back from the password entry to USER, then to the numeric effective user id.
  if (const struct passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
    return pw->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return std::to_string(geteuid());
}

void setMachineName(const std::string& n) { gMachine = n; }
void setOsUserName(const std::string& n) { gUser = n; }

void DoEvents() {
  if (gDoEvents) {
    gDoEvents();
    return;
  }
  // With neither a hook nor a Qt application object, nothing runs.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void setDoEventsHook(std::function<void()> hook) { gDoEvents = std::move(hook); }

}  // namespace platform
