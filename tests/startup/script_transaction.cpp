// The transactional script on SQLite: commit, quiet and loud rollbacks.
#include <sqlite3.h>

#include <limits>

#include "kit/wait_spy.h"
#include "services_support.h"
#include "startup/script.h"

namespace {

// Fixture for the transactional script tests: each test gets a fresh SQLite database named "scr"
// with table T, whose column A is unique and already holds 1, and an AUX_ERR table where failed
// scripts leave their error row.
class Script : public svc::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Inserting A = 1 again is the duplicate the tests use; AUX_ERR's columns are the ones the
    // error row fills.
    svc::openFixture("scr",
                     "CREATE TABLE T (A INTEGER, B TEXT, CONSTRAINT UQ_T UNIQUE (A));\n"
                     "INSERT INTO T VALUES (1, 'uno');\n"
                     "CREATE TABLE AUX_ERR (Id INTEGER PRIMARY KEY AUTOINCREMENT, Proceso TEXT, fecha TEXT, "
                     "Error INTEGER, Descripcion TEXT, SQL TEXT, PC TEXT, Usuario TEXT);\n");
    // The Usuario column of every error row is expected to read this name.
    data::gUsuarioLogeado = "juan";
  }
  // The defaults show what the call left untouched: with nothing to send, hubo becomes false while
  // cod keeps -7.
  struct Out {
    bool hubo = true;
    int32_t cod = -7;
    std::string script, mensaje;
  };
  // The helper's order differs from the callee's: both quiet switches go side by side to
  // GActualizarDatoScript, and mostrar goes last.
  Out run(std::vector<std::string> sentencias, bool silenciar2627 = false, bool mostrar = true,
          bool silenciar547 = false) {
    Out o;
    startup::GActualizarDatoScript(sentencias, o.hubo, o.cod, silenciar2627, silenciar547, o.script, o.mensaje,
                                   mostrar);
    return o;
  }
  // Counts T rows matching a WHERE clause through the shared connection, so it sees only committed
  // or still-open work of that connection.
  size_t count(const std::string& where) { return svc::rows("SELECT A FROM T WHERE " + where).size(); }
};

}  // namespace

// Blank entries vanish from the built script: "  " and "" leave only the header and the INSERT
// line, each line ending in "\r".
TEST_F(Script, GoodInsertIsCommitted) {
  Out o = run({"  ", "INSERT INTO T (A, B) VALUES (2, 'dos')", ""});
  EXPECT_EQ(o.script, "BEGIN TRANSACTION \r\r\rINSERT INTO T (A, B) VALUES (2, 'dos')\r");
  EXPECT_FALSE(o.hubo);
  EXPECT_EQ(o.cod, 0);
  EXPECT_EQ(count("A = 2"), 1u);
  // A clean commit writes no error row.
  EXPECT_TRUE(svc::rows("SELECT * FROM AUX_ERR").empty());
  // Nothing is left open: a new transaction can start.
  Out again = run({"INSERT INTO T (A, B) VALUES (3, 'tres')"});
  EXPECT_FALSE(again.hubo);
  EXPECT_EQ(count("A = 3"), 1u);
}

// The counter is reset first so it measures this run alone; zero statements means not even BEGIN
// TRANSACTION went out.
TEST_F(Script, AllBlankSendsNothing) {
  data::gBase().gCnn().resetStatementCount();
  Out o = run({" ", ""});
  EXPECT_FALSE(o.hubo);
  EXPECT_EQ(o.cod, -7);
  EXPECT_EQ(o.script, "");
  EXPECT_EQ(data::gBase().gCnn().statementCount(), 0);
}

// Silenced duplicate: the first INSERT (A = 5) is rolled back with the second, and no dialog is
// shown.
TEST_F(Script, SilencedDuplicateIsRolledBackQuietly) {
  Out o = run({"INSERT INTO T (A, B) VALUES (5, 'cinco')", "INSERT INTO T (A, B) VALUES (1, 'otra')"}, true);
  EXPECT_TRUE(o.hubo);
  EXPECT_EQ(o.cod, 2627);
  EXPECT_FALSE(o.mensaje.empty());
  // The returned message is the bare description, without the "code : " prefix a loud failure
  // gets.
  EXPECT_EQ(o.mensaje.find("2627 : "), std::string::npos);  // the description alone
  EXPECT_EQ(count("A = 5"), 0u);
  auto aux = svc::rows("SELECT Error, Descripcion, SQL, Proceso, PC, Usuario, fecha FROM AUX_ERR");
  ASSERT_EQ(aux.size(), 1u);
  EXPECT_EQ(aux[0][0], "2627");
  // A silenced failure stores a blank description padded to 250 characters.
  EXPECT_EQ(aux[0][1], std::string(250, ' '));
  EXPECT_EQ(aux[0][2], o.script);
  // Proceso, PC and fecha come from what ServicesTest pins: exe name "dsh60", machine "pc01",
  // clock 2024-03-05 14:07:09, written under the esAR locale as day/month/two-digit year and
  // minutes, without seconds.
  EXPECT_EQ(aux[0][3], "dsh60");
  EXPECT_EQ(aux[0][4], "pc01");
  EXPECT_EQ(aux[0][5], "juan");
  EXPECT_EQ(aux[0][6], "05/03/24 14:07");
}

// The quiet switches read the first error of the batch (on SQL Server a
// duplicate comes with "The statement has been terminated." after it), each
// switch its own number: a silenced failure shows nothing and writes its
// error row without text.
TEST_F(Script, EachQuietSwitchSilencesItsOwnNumberReadFromTheFirstError) {
  // P and C give an immediate foreign key, so inserting C with P = 99 fails with 547.
  data::gBase().gCnn().Execute("CREATE TABLE P (ID INTEGER PRIMARY KEY)");
  data::gBase().gCnn().Execute("CREATE TABLE C (ID INTEGER, P INTEGER REFERENCES P(ID))");
  const std::string duplicate = "INSERT INTO T (A, B) VALUES (1, 'otra')";
  const std::string reference = "INSERT INTO C (ID, P) VALUES (1, 99)";
  struct Case {
    std::vector<std::string> sentencias;
    bool silenciar2627, silenciar547;
    int32_t cod;
    const char* mensaje;  // the first error's description alone
  };
  // The first two cases hold the same statements in opposite order: only the first one's error
  // number decides code and message, so each switch matches only when its failure comes first.
  const Case cases[] = {
      {{duplicate, reference}, true, false, 2627, "UNIQUE constraint failed: T.A"},
      {{reference, duplicate}, false, true, 547, "FOREIGN KEY constraint failed"},
      {{reference}, false, true, 547, "FOREIGN KEY constraint failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentencias.front() + " / " + std::to_string(c.sentencias.size()));
    Out o = run(c.sentencias, c.silenciar2627, true, c.silenciar547);
    EXPECT_TRUE(o.hubo);
    EXPECT_EQ(o.cod, c.cod);
    EXPECT_EQ(o.mensaje, c.mensaje);
    auto aux = svc::rows("SELECT Error, Descripcion FROM AUX_ERR");
    ASSERT_EQ(aux.size(), 1u);
    EXPECT_EQ(aux[0][0], std::to_string(c.cod));
    EXPECT_EQ(aux[0][1], std::string(250, ' '));
    // Neither order keeps the C row, since the whole batch is rolled back.
    EXPECT_TRUE(svc::rows("SELECT * FROM C").empty());
    // Clearing AUX_ERR lets each case count exactly one row of its own.
    data::gBase().gCnn().Execute("DELETE FROM AUX_ERR");
  }
  EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().prompt;
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// Not silenced: one critical OK box titled "Aviso al Operador!" whose prompt contains "2627 : ".
TEST_F(Script, LoudDuplicateShowsTheErrorText) {
  ui.expect({platform::ScriptedUi::Kind::MsgBox, std::nullopt, std::string("2627 : "),
             platform::mb::Critical, std::string("Aviso al Operador!"), platform::mb::OK, std::nullopt});
  Out o = run({"INSERT INTO T (A, B) VALUES (1, 'otra')"});
  EXPECT_EQ(o.cod, 2627);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].prompt.rfind("2627 : ", 0), 0u);
  // Error lines end in "\r\n", as textoErrores builds them.
  EXPECT_EQ(ui.shown[0].prompt.substr(ui.shown[0].prompt.size() - 2), "\r\n");
  EXPECT_EQ(o.mensaje, ui.shown[0].prompt);
  auto aux = svc::rows("SELECT Descripcion FROM AUX_ERR");
  ASSERT_EQ(aux.size(), 1u);
  // A loud failure stores the shown text, right-padded with spaces to 250 characters.
  EXPECT_EQ(aux[0][0], o.mensaje + std::string(250 - o.mensaje.size(), ' '));
}

// The first statement fails on a missing table; the second never lasts, because the rollback
// discards both.
TEST_F(Script, BadThenGoodLeavesNeither) {
  ui.expectMsgBox(platform::mb::OK, std::nullopt, platform::mb::Critical, std::string("Aviso al Operador!"));
  Out o = run({"INSERT INTO NoSuchTable (A) VALUES (8)", "INSERT INTO T (A, B) VALUES (9, 'nueve')"});
  EXPECT_TRUE(o.hubo);
  EXPECT_EQ(count("A IN (8, 9)"), 0u);
  EXPECT_EQ(svc::rows("SELECT * FROM AUX_ERR").size(), 1u);
  // And the connection is usable for a fresh transaction afterwards.
  Out again = run({"INSERT INTO T (A, B) VALUES (10, 'diez')"});
  EXPECT_FALSE(again.hubo);
  EXPECT_EQ(count("A = 10"), 1u);
}

TEST_F(Script, RefusedCommitIsRolledBack) {
  // A deferred reference is checked at COMMIT: the batch runs clean, the
  // COMMIT fails and must not leave the transaction open.
  data::gBase().gCnn().Execute(
      "CREATE TABLE P (ID INTEGER PRIMARY KEY)");
  // DEFERRABLE INITIALLY DEFERRED moves the foreign key check to COMMIT, so both INSERTs succeed
  // and only the commit fails with 547.
  data::gBase().gCnn().Execute(
      "CREATE TABLE C (ID INTEGER, P INTEGER REFERENCES P(ID) DEFERRABLE INITIALLY DEFERRED)");
  ui.expectMsgBox(platform::mb::OK, std::nullopt, platform::mb::Critical, std::string("Aviso al Operador!"));
  Out o = run({"INSERT INTO T (A, B) VALUES (20, 'veinte')", "INSERT INTO C (ID, P) VALUES (1, 99)"});
  EXPECT_TRUE(o.hubo);
  // The refused commit is reported like a failed statement: loud text "547 : ..." and one error
  // row.
  EXPECT_EQ(o.cod, 547);
  EXPECT_EQ(o.mensaje.rfind("547 : ", 0), 0u);
  EXPECT_EQ(count("A = 20"), 0u);
  EXPECT_TRUE(svc::rows("SELECT * FROM C").empty());
  auto aux = svc::rows("SELECT Error FROM AUX_ERR");
  ASSERT_EQ(aux.size(), 1u);
  EXPECT_EQ(aux[0][0], "547");
  Out again = run({"INSERT INTO T (A, B) VALUES (21, 'veintiuno')"});
  EXPECT_FALSE(again.hubo);
  EXPECT_EQ(count("A = 21"), 1u);
}

// Rebuilds the database under a FaultScope so the next run can carry a warning entry in place of
// an error.
TEST_F(Script, InformationalEntryAlsoRollsBack) {
  data::releaseGlobals();
  kit::FaultScope scope;
  svc::openFixture("scr2",
                   "CREATE TABLE T (A INTEGER);\n"
                   "CREATE TABLE AUX_ERR (Id INTEGER PRIMARY KEY AUTOINCREMENT, Proceso TEXT, fecha TEXT, "
                   "Error INTEGER, Descripcion TEXT, SQL TEXT, PC TEXT, Usuario TEXT);\n");
  // The entry carries native 5701 and SQL state "01000"; the script still treats it as a failure:
  // rollback, hubo true, message and error row.
  scope.faults->warnOnNextRun({{0, "Changed database context", "", "01000", 5701}});
  ui.expectMsgBox(platform::mb::OK, std::nullopt, platform::mb::Critical, std::string("Aviso al Operador!"));
  Out o = run({"INSERT INTO T (A) VALUES (1)"});
  EXPECT_TRUE(o.hubo);
  EXPECT_EQ(o.cod, 5701);
  EXPECT_EQ(o.mensaje, "5701 : Changed database context\r\n");
  EXPECT_TRUE(svc::rows("SELECT * FROM T").empty());
  EXPECT_EQ(svc::rows("SELECT Error FROM AUX_ERR").size(), 1u);
}

// Another connection's write outlasted the wait: the user is asked whether
// to wait again. Retry runs the script again and commits it with no notice
// and no message left of the first run; Cancel leaves it rolled back, without
// an error row (which would wait for the same lock) and says so. A caller
// that shows no messages is asked nothing: the failure is written as any other.
TEST_F(Script, ALockOutlastingTheWaitAsksWhetherToWaitAgain) {
  data::releaseGlobals();
  kit::FaultScope scope;
  svc::openFixture("scr3",
                   "CREATE TABLE T (A INTEGER);\n"
                   "CREATE TABLE AUX_ERR (Id INTEGER PRIMARY KEY AUTOINCREMENT, Proceso TEXT, fecha TEXT, "
                   "Error INTEGER, Descripcion TEXT, SQL TEXT, PC TEXT, Usuario TEXT);\n");
  // Zero marks the case that shows no dialog; the last check counts dialogs by whether answer is
  // nonzero.
  const int kNoQuestion = 0;
  struct LockCase {
    int answer;  // to the question
    bool mostrar;
    int32_t cod;
    const char* rows;       // of T afterwards
    const char* errorRows;  // of AUX_ERR afterwards
  };
  const LockCase cases[] = {
      {platform::mb::Retry, true, 0, "1", "0"},
      {platform::mb::Cancel, true, 1222, "0", "0"},
      {kNoQuestion, false, 1222, "0", "1"},
  };
  // Each case inserts a new value of A.
  int a = 0;
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.answer);
    const size_t shownBefore = ui.shown.size();
    if (c.answer != kNoQuestion) {
      platform::ScriptedUi::Expect question;
      question.promptContains = " esta bloqueada por otro usuario o programa.";
      question.style = platform::mb::RetryCancel + platform::mb::Exclamation;
      question.title = "AVISO AL OPERADOR";
      question.answer = c.answer;
      ui.expect(question);
    }
    // Cancel adds a second, OK-only notice naming gDBName: the error row was not written.
    if (c.answer == platform::mb::Cancel)
      ui.expectMsgBox(platform::mb::OK,
                      "No se registró el error: la base de datos " + data::gBase().gDBName +
                          " sigue bloqueada por otro usuario o programa.",
                      platform::mb::OKOnly + platform::mb::Exclamation, std::string("Aviso al Operador!"));
    // Only one call fails with 1222, so the run repeated after Retry succeeds and commits one row.
    scope.faults->setCallFailureNative(1222);
    scope.faults->failNextCalls(1);
    Out o = run({"INSERT INTO T (A) VALUES (" + std::to_string(++a) + ")"}, false, c.mostrar);
    EXPECT_EQ(o.hubo, c.cod != 0);
    EXPECT_EQ(o.cod, c.cod);
    if (c.cod == 0) {
      EXPECT_EQ(o.mensaje, "");
    } else {
      EXPECT_NE(o.mensaje.find("1222 : "), std::string::npos) << o.mensaje;
    }
    EXPECT_EQ(svc::rows("SELECT count(*) FROM T")[0][0], c.rows);
    EXPECT_EQ(svc::rows("SELECT count(*) FROM AUX_ERR")[0][0], c.errorRows);
    data::gBase().gCnn().Execute("DELETE FROM T");
    data::gBase().gCnn().Execute("DELETE FROM AUX_ERR");
    EXPECT_TRUE(ui.ok()) << ui.failures();
    // Dialogs per case: Cancel shows two (question and notice), Retry one, the silent caller none.
    EXPECT_EQ(ui.shown.size() - shownBefore, c.answer == platform::mb::Cancel ? 2u : c.answer ? 1u : 0u);
  }

  // The same at the COMMIT: another connection reads a file in the rollback
  // journal past the commit's wait. Cancel: nothing more waits for that
  // read, which goes on. Retry: the read ends while the script, run again,
  // waits.
  sqlite3* other = nullptr;
  // A second connection on the same file; stepping a SELECT once leaves its read open, which keeps
  // the main connection's COMMIT waiting.
  ASSERT_EQ(sqlite3_open(kit::sqliteDbPath("scr3").c_str(), &other), SQLITE_OK);
  sqlite3_stmt* reading = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT name FROM sqlite_schema", -1, &reading, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
  {
    // No callback, so the other read is never released and the wait ends only when it runs out.
    kit::WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    data::releaseGlobals();
    // The base is reopened so its connection goes through the spy installed just above.
    kit::openBase("scr3", true);  // through the spy
    ui.expectMsgBox(platform::mb::Cancel, std::nullopt, platform::mb::RetryCancel + platform::mb::Exclamation,
                    std::string("AVISO AL OPERADOR"));
    ui.expectMsgBox(platform::mb::OK, std::nullopt, platform::mb::OKOnly + platform::mb::Exclamation,
                    std::string("Aviso al Operador!"));
    // Cancel is chosen, so nothing is committed and, as in the Cancel case above, no error row is
    // written.
    Out o = run({"INSERT INTO T (A) VALUES (3)"});
    EXPECT_EQ(o.cod, 1222);
    EXPECT_EQ(kit::WaitSpy::sleptMs(), 30000) << "one wait, the commit's";
    EXPECT_EQ(svc::rows("SELECT count(*) FROM T")[0][0], "0");
    EXPECT_EQ(svc::rows("SELECT count(*) FROM AUX_ERR")[0][0], "0");
    EXPECT_TRUE(ui.ok()) << ui.failures();
    data::releaseGlobals();
  }
  {
    // The callback resets the reading statement, ending the other read; released() confirms it ran
    // before the repeated script's wait was over.
    kit::WaitSpy spy(45000, [reading] { sqlite3_reset(reading); });
    data::releaseGlobals();
    kit::openBase("scr3", true);  // through the spy
    ui.expectMsgBox(platform::mb::Retry, std::nullopt, platform::mb::RetryCancel + platform::mb::Exclamation,
                    std::string("AVISO AL OPERADOR"));
    Out o = run({"INSERT INTO T (A) VALUES (3)"});
    EXPECT_TRUE(kit::WaitSpy::released());
    // With the read gone the rerun commits: one row in T, none in AUX_ERR, and no OK notice
    // expected.
    EXPECT_FALSE(o.hubo);
    EXPECT_EQ(svc::rows("SELECT count(*) FROM T")[0][0], "1");
    EXPECT_EQ(svc::rows("SELECT count(*) FROM AUX_ERR")[0][0], "0");
    EXPECT_TRUE(ui.ok()) << ui.failures();
    data::releaseGlobals();
  }
  // The statement is finalized before its connection is closed.
  sqlite3_finalize(reading);
  sqlite3_close(other);
}

// textoErrores turns error entries into "native : description\r\n" lines.
TEST(ScriptText, ErrorLines) {
  data::Errors e;
  e.Add({0, "uno", "", "", 2627});
  EXPECT_EQ(startup::textoErrores(e), "2627 : uno\r\n");
  e.Add({0, "dos", "", "", 3621});
  e.Add({0, "tres", "", "", 0});
  // Every entry but the last.
  EXPECT_EQ(startup::textoErrores(e), "2627 : uno\r\n3621 : dos\r\n");
  // armaScript puts "BEGIN TRANSACTION " and three "\r" first, drops blank entries such as " ",
  // keeps trailing spaces ("B ") and ends each statement with "\r".
  EXPECT_EQ(startup::armaScript({"A", " ", "B "}), "BEGIN TRANSACTION \r\r\rA\rB \r");
}
