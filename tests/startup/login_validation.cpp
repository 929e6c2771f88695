// User validation and the three login attempts, on a small users table.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include "data/db_dll.h"
#include "data/session.h"
#include "kit/scripted_login.h"
#include "kit/sqlite_fixture.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/terminator.h"
#include "startup/globals.h"
#include "startup/user_validation.h"

namespace {

using kit::ScriptedLogin;

// Builds the answer the scripted login dialog returns when the user accepts. aceptar is true, and
// the database and server default to the fixture's USR sqlite connection, so most calls only vary
// the user and password. A default-constructed LoginResult is used instead as the cancel answer in
// CancelAtSecondAttempt.
data::LoginResult conectar(std::string user, std::string pwd, std::string db = "USR",
                           std::string srv = "(sqlite)") {
  data::LoginResult r;
  r.aceptar = true;
  r.TxtUserId = std::move(user);
  r.TxtUserPassword = std::move(pwd);
  r.TxtDbName = std::move(db);
  r.TxtServidor = std::move(srv);
  return r;
}

// The reason the program ended with, nullopt when it went on.
std::optional<platform::EndReason> endOf(const std::function<void()>& f) {
  // Only ProgramEnded is caught, so any other exception from f still fails the test.
  try {
    f();
  } catch (const platform::ProgramEnded& e) {
    return e.reason;
  }
  return std::nullopt;
}

// Each test gets a fresh USR sqlite database holding TA_USUARIOS, a global connection opened with
// user, password and database all "USR", the scripted dialog installed and the exe name "dsh60".
// TearDown undoes all of this because these are process-wide globals.
class ValidationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using startup::Encriptar;
    // p is spliced in raw so callers pass either a quoted literal or NULL, while n is placed
    // inside quotes, which is why "O''Brien" is written with the quote already doubled and stored
    // as O'Brien.
    auto row = [](const std::string& n, const std::string& s, const std::string& p, int admin = 0) {
      return "INSERT INTO TA_USUARIOS VALUES ('" + n + "','" + s + "'," + p + "," + std::to_string(admin) +
             ");\n";
    };
    // The TSQL_CI collation makes NOMBRE and SISTEMA compare without case, so "zelt" and "ZELT"
    // are one system. MALO holds text that was never produced by Encriptar, and NULO holds a Null
    // password.
    kit::makeSqliteDb("USR",
                      "CREATE TABLE TA_USUARIOS (NOMBRE varchar(50) COLLATE TSQL_CI, SISTEMA varchar(20) "
                      "COLLATE TSQL_CI, Password varchar(100), Administrador int);\n" +
                          row("ANA", "qx000mn", "'" + Encriptar("Secreto") + "'") +
                          row("PEPE", "ZELT", "'" + Encriptar("clave") + "'", 1) +
                          row("TORV", "TORVEX", "'" + Encriptar("t") + "'") +
                          row("NULO", "zelt", "NULL") + row("MALO", "ZELT", "'ZZ-not-a-stored-form'") +
                          row("O''Brien", "ZELT", "'" + Encriptar("x") + "'"));
    data::DB_Dll& b = data::gBase();
    b.gServidor = "(sqlite)";
    b.gDBName = b.gUsuario = b.gUserPassWord = "USR";
    // An ASSERT inside SetUp stops the test before its body runs when the connection cannot be
    // opened.
    ASSERT_TRUE(b.OpenServerADODB("", false, false, false));
    data::setLoginDialog(&login);
    platform::setExeName("dsh60");
  }
  void TearDown() override {
    data::setLoginDialog(nullptr);
    data::releaseGlobals();
    startup::resetStartupGlobals();
  }
  ScriptedLogin login;
};

TEST_F(ValidationTest, ValidaUsuarioTable) {
  struct Case {
    std::string user, pwd, exe;
    bool ok;
    std::string logeado;  // gUsuarioLogeado after ("prev" = untouched)
    // Number of statements run on the global connection by the call, which is 0 when the user is
    // named like the database and no query is sent.
    long statements;
  };
  // The exe name picks the systems a user may belong to: TORV (system TORVEX) is refused under
  // dsh60 and accepted under torvex, and ANA is refused under TORVEX.
  const std::vector<Case> cases = {
      {"usr", "", "dsh60", true, "usr", 0},          // named like the database: no query
      {"ANA", "secreto", "dsh60", true, "ANA", 1},   // password case ignored
      {" ana ", "Secreto", "dsh60", true, " ana ", 1},
      {"ANA", "mala", "dsh60", false, "ANA", 1},     // row found: user set even when refused
      {"TORV", "t", "dsh60", false, "prev", 1},      // another system
      {"TORV", "t", "torvex", true, "TORV", 1},
      {"ANA", "Secreto", "TORVEX", false, "prev", 1},
      {"NULO", "", "dsh60", true, "NULO", 1},        // Null password reads ""
      {"MALO", "ZZ-not-a-stored-form", "dsh60", false, "MALO", 1},  // undecodable: refused
      {"O'Brien", "x", "dsh60", true, "O'Brien", 1},
      {"x' OR '1'='1", "", "dsh60", false, "prev", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + "/" + c.exe);
    platform::setExeName(c.exe);
    // "prev" is a sentinel, so a case that never sets the logged user shows it unchanged.
    data::gUsuarioLogeado = "prev";
    // The counter is reset so each case counts only its own statements.
    data::gBase().gCnn().resetStatementCount();
    EXPECT_EQ(startup::ValidaUsuario(c.user, c.pwd), c.ok);
    EXPECT_EQ(data::gUsuarioLogeado, c.logeado);
    EXPECT_EQ(data::gBase().gCnn().statementCount(), c.statements);
  }
  // The name is trimmed and its quote doubled, so " o'b " becomes the single literal 'o''b'. The
  // same doubling is why the "x' OR '1'='1" case stays one name that matches no row. The exe name
  // is still "dsh60", left by the last case.
  EXPECT_EQ(startup::sentenciaUsuario(" o'b "),
            "SELECT * FROM TA_USUARIOS WHERE NOMBRE = 'o''b' AND (SISTEMA = 'qx000mn' OR SISTEMA = 'ZELT')");
}

// The stored user and password are tried first and refused (the first message), then the dialog is
// refused three times before the program ends. The callback runs once per refused dialog answer,
// so three times here and once in the cancel test.
TEST_F(ValidationTest, ThreeRefusalsEndTheProgram) {
  data::gUsuarioLogeado = "ANA";
  data::gClaveUsuario = "mala";
  login.answers = {conectar("ANA", "x1"), conectar("ANA", "x2"), conectar("PEPE", "nope")};
  platform::ScriptedUi ui;
  ui.expectMsgBox(1, "El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente", 16,
                  "Atencion!");
  // Each of the three dialog refusals shows its own message, in this order.
  for (int i = 0; i < 3; ++i) ui.expectMsgBox(1, "Usuario o Clave incorrecta", 64, "Atencion");
  ui.expectMsgBox(1, "Demasiados intentos para iniciar sesión!\r\nComuniquese con el administrador de sistemas",
                  16, "Atencion!");
  platform::ScopedUi scope(ui);
  int rows = 0;
  EXPECT_EQ(endOf([&] { startup::IntentosLogin([&] { ++rows; }); }), platform::EndReason::TooManyAttempts);
  EXPECT_EQ(rows, 3);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  // Each attempt is filled with the current values.
  ASSERT_EQ(login.requests.size(), 3u);
  // The first request is filled from gUsuarioLogeado and gClaveUsuario, later ones from the
  // previous answer, and the database and server come from the open connection.
  EXPECT_EQ(login.requests[0].usuario, "ANA");
  EXPECT_EQ(login.requests[0].password, "mala");
  EXPECT_EQ(login.requests[1].password, "x1");
  EXPECT_EQ(login.requests[2].dbName, "USR");
  EXPECT_EQ(login.requests[2].servidor, "(sqlite)");
}

TEST_F(ValidationTest, CancelAtSecondAttempt) {
  // One refused answer, then the cancel answer, which ends the program before a third dialog.
  login.answers = {conectar("ANA", "x1"), data::LoginResult{}};
  platform::ScriptedUi ui;
  // expectMsgBox with only the answer accepts any text, so the first message's wording is not
  // checked here.
  ui.expectMsgBox(1).expectMsgBox(1, "Usuario o Clave incorrecta");
  platform::ScopedUi scope(ui);
  int rows = 0;
  EXPECT_EQ(endOf([&] { startup::IntentosLogin([&] { ++rows; }); }), platform::EndReason::LoginCancelled);
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(ValidationTest, AcceptedAttemptAndChangedDatabase) {
  platform::ScriptedUi ui;
  ui.expectMsgBox(1).expectMsgBox(1);
  platform::ScopedUi scope(ui);
  // "usr" and "(SQLITE)" equal the open database and server without regard to case, so no
  // reconnect is asked for.
  login.answers = {conectar("PEPE", "CLAVE", "usr", "(SQLITE)")};
  auto r = startup::IntentosLogin({});
  EXPECT_FALSE(r.reconnect);  // same database and server, case ignored
  EXPECT_EQ(data::gUsuarioLogeado, "PEPE");
  // The stored-password marker typed into the dialog is only a password.
  data::gClaveUsuario = "% %";
  startup::gClaveMarcadorDelParse = true;
  login.answers = {conectar("ANA", "Secreto", "OTRA", "(sqlite)")};
  r = startup::IntentosLogin({});
  EXPECT_TRUE(r.reconnect);
  EXPECT_EQ(r.dbName, "OTRA");
  EXPECT_FALSE(startup::gClaveMarcadorDelParse);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace
