// The data error dialog and its KVERR.LOG line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "data/db_dll.h"
#include "kit/two_users.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/text.h"

namespace {

// The file is read in binary so that the \r\n line ends and the Cp1252 bytes compare as written.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class ErrorReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock makes the stamp known in advance, and naming the log after the test keeps each
    // test's log separate.
    platform::setClock([] { return vb::Date{2024, 3, 7, 15, 4, 9}; });
    log = platform::joinPath(platform::tempFolder(),
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 std::string(".log"));
    db.gLogErr = log;
  }
  // Restoring the clock keeps the fixed time out of the tests that run later.
  void TearDown() override { platform::setClock(nullptr); }
  platform::ScriptedUi ui;
  // This is declared after ui, so ui is already built when scoped is constructed.
  platform::ScopedUi scoped{ui};
  data::DB_Dll db;
  std::string log;
};

TEST_F(ErrorReport, DialogAndLogLine) {
  struct Case {
    vb::Error err;
    int buttons;
    const char* rutina;
    int answer;
    const char* title;
    const char* line;
  };
  const std::string stamp = "03-07-2024 15:04:09";
  // The title is source, then " - rutina" only when rutina is non-empty. The log line names the
  // answer given; answer 1 with buttons 16 writes nothing after "Respondió :".
  const Case cases[] = {
      {{3704, "  Operation is not allowed  ", "ADODB.Recordset"}, 0, "AbrirRecordset", 4,
       "ADODB.Recordset - AbrirRecordset Aviso al operador!!! - 5 ",
       " Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error (3704) Operation is not allowed Respondió : Reintentar"},
      {{vb::err::E_FAIL, "Link lost", "Provider"}, 0, "", 3,
       "Provider Aviso al operador!!! - 5 ",
       " Rutina:  Mensaje Ha ocurrido el Siguiente Error (-2147467259) Link lost Respondió : Abortar"},
      {{5, "x", "S"}, 0, "R", 5, "S - R Aviso al operador!!! - 5 ",
       " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x Respondió : Ignorar"},
      {{5, "x", "S"}, 16, "R", 1, "S - R Aviso al operador!!! - 5 ",
       " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x Respondió : "},
      {{5, "x", "S"}, 1, "R", 2, "S - R Aviso al operador!!! - 5 ",
       " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x Respondió : Cancelar"},
      {{5, "x", "S"}, 4, "R", 6, "S - R Aviso al operador!!! - 5 ",
       " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x Respondió : Sí"},
      {{5, "x", "S"}, 4, "R", 7, "S - R Aviso al operador!!! - 5 ",
       " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x Respondió : No"},
      // multi-line descriptions give multi-line entries
      {{5, "a\r\nb", "S"}, 0, "R", 3, "S - R Aviso al operador!!! - 5 ",
       " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) a\r\nb Respondió : Abortar"},
  };
  std::string expected;
  for (const Case& c : cases) {
    // This mirrors the message TratamientoErrores builds: the number in parentheses, then the
    // trimmed description.
    std::string msg = "Ha ocurrido el Siguiente Error (" + std::to_string(c.err.number) + ") " +
                      vb::Trim(c.err.description);
    // Buttons 0 means the dialog is given 18.
    ui.expectMsgBox(c.answer, msg, c.buttons ? c.buttons : 18, std::string(c.title));
    EXPECT_EQ(db.TratamientoErrores(c.err, c.buttons, c.rutina), c.answer);
    // Each log line is the stamp plus the line, converted to Cp1252 and ended with \r\n; the lines
    // accumulate across cases in one file.
    expected += platform::toCp1252(stamp + c.line) + "\r\n";
  }
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_EQ(readFile(log), expected);
}

TEST_F(ErrorReport, NumberZeroShowsAndWritesNothing) {
  // Number 0 returns 0 at once, with no dialog and no log file.
  EXPECT_EQ(db.TratamientoErrores(vb::Error{0, "", "S"}, 0, "R"), 0);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_FALSE(std::ifstream(log).good());
}

TEST_F(ErrorReport, UnwritableLogStillAnswers) {
  std::string file = platform::joinPath(platform::tempFolder(), "plain");
  std::ofstream(file) << "x";
  // No file can be created under a regular file, yet the dialog's answer 5 is still returned.
  db.setArchivoErrores(file + "/KVERR.LOG");  // a path under a regular file
  ui.expectMsgBox(5);
  EXPECT_EQ(db.TratamientoErrores(vb::Error{7, "d", "S"}), 5);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// The data folder made read-only after the program started: each line the
// log cannot take goes to standard error, with the log's path and the
// reason, and the answers are still returned.
TEST_F(ErrorReport, LineTheLogRefusesGoesToStandardError) {
  constexpr uid_t kUser = 65534;  // the super-user would write anyway
  std::string folder = "/tmp/dsh60-readonly-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder.data()));
  // Running as root, the folder is handed to kUser so that the child, after becoming kUser, may
  // chmod it.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), kUser, kUser), 0);
  }
  const std::string errors = platform::joinPath(platform::tempFolder(), "stderr.txt");
  const int errorsFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ASSERT_GE(errorsFd, 0);
  // The explicit fchmod gives 0666 even where the process umask narrowed the mode passed to open,
  // so the child user can write.
  ASSERT_EQ(fchmod(errorsFd, 0666), 0);
  // Clearing gLogErr makes the log default to KVERR.LOG in the data folder, which is set to the
  // temporary folder next.
  db.gLogErr.clear();
  platform::setDataFolder(folder);
  // The first lambda switches to kUser; the second runs the calls. It returns 4 when setup fails
  // and 3 when an answer or dialog is wrong.
  const int rc = testkit::runInChild([] { testkit::becomeUser(kUser, kUser); }, [&] {
    // Checking that the folder is writable before chmod 0555 means a later write failure can only
    // come from that chmod.
    if (!platform::folderWritable(platform::dataFolder()) || chmod(folder.c_str(), 0555) != 0 ||
        dup2(errorsFd, STDERR_FILENO) < 0)
      return 4;
    ui.expectMsgBox(5).expectMsgBox(3);
    const bool answered = db.TratamientoErrores(vb::Error{7, "d", "S"}, 0, "R") == 5 &&
                          db.TratamientoErrores(vb::Error{8, "e", "S"}, 0, "") == 3;
    return answered && ui.ok() ? 0 : 3;
  });
  // The parent's copy of the descriptor is closed before the captured output is read.
  close(errorsFd);
  platform::setDataFolder("");
  EXPECT_EQ(rc, 0);
  const std::string dataLog = folder + "/KVERR.LOG";
  // Each line goes to standard error in log form without the leading stamp blank, ending in \n
  // rather than \r\n.
  EXPECT_EQ(readFile(errors),
            "dsh60: error log " + dataLog + " not written (Permission denied): 03-07-2024 15:04:09 Rutina: - R "
            "Mensaje Ha ocurrido el Siguiente Error (7) d Respondió : Ignorar\n"
            "dsh60: error log " + dataLog + " not written (Permission denied): 03-07-2024 15:04:09 Rutina:  "
            "Mensaje Ha ocurrido el Siguiente Error (8) e Respondió : Abortar\n");
  // No log file may exist in the read-only folder.
  EXPECT_FALSE(std::ifstream(dataLog).good());
  rmdir(folder.c_str());
}

TEST_F(ErrorReport, DefaultLogInDataFolder) {
  // With gLogErr cleared the log is KVERR.LOG, which findFile locates in the data folder.
  db.gLogErr.clear();
  ui.expectMsgBox(3);
  db.TratamientoErrores(vb::Error{7, "d", "S"}, 0, "CierraRecordset");
  auto path = platform::findFile(platform::dataFolder(), "KVERR.LOG");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(readFile(*path),
            platform::toCp1252("03-07-2024 15:04:09 Rutina: - CierraRecordset Mensaje Ha ocurrido el "
                               "Siguiente Error (7) d Respondió : Abortar") + "\r\n");
}

}  // namespace
