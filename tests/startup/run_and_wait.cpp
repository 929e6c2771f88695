// "Run and wait" of the login dialog on real processes: started or not,
// and the window's events go on while the program runs.

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include <string>

#include "kit/offscreen_app.h"
#include "platform/folders.h"
#include "platform/process_launcher.h"
#include "platform/text.h"
#include "startup/login_logic.h"

namespace {

TEST(RunAndWait, TrueWhenTheProgramRanFalseWithTheMessageWhenItCannotStart) {
  kit::ensureApp();
  struct Case {
    std::string command;
    bool started;
    std::optional<int> exitCode;
  };
  const std::string missing = platform::joinPath(platform::tempFolder(), "no such program");
  const Case cases[] = {
      {"/bin/true", true, 0},
      {"/bin/sh -c \"exit 3\"", true, 3},  // how it ended is not looked at
      {"\"" + missing + "\"", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(platform::launcher().runAndWait(c.command), c.exitCode);
    startup::AccesoLogic l;
    std::string err = "previous";
    EXPECT_EQ(l.EjecutarCmdRegDB(c.command, &err), c.started);
    EXPECT_EQ(err, c.started ? "previous" : "Error al ejecutar el comando");
    EXPECT_EQ(l.EjecutarCmdRegDB(c.command), c.started);  // without the error text
  }
}

// The program ends only when a file appears, and only the event loop
// creates it: the wait returns only if events run while it waits.
TEST(RunAndWait, EventsRunWhileTheProgramRuns) {
  kit::ensureApp();
  const std::string flag = platform::joinPath(platform::tempFolder(), "go");
  QTimer::singleShot(0, [&] {
    QFile f(QString::fromStdString(flag));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  });
  startup::AccesoLogic l;
  const std::string command = "/bin/sh -c \"while [ ! -e '" + flag + "' ]; do sleep 0.01; done\"";
  EXPECT_TRUE(l.EjecutarCmdRegDB(command));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(flag)));
}

}  // namespace
