// Opening the shared connection: strings, login dialog, failure dialogs and
// the administrator flag.
#include <gtest/gtest.h>

#include <deque>

#include "data/session.h"
#include "kit/db_base.h"
#include "kit/scripted_login.h"
#include "platform/scripted_ui.h"

namespace {
using data::gBase;

// Users for the administrator checks: 1, 0, NULL, and a name with a quote written doubled in the
// SQL, so the lookup must handle an embedded apostrophe.
const char* kUsers =
    "CREATE TABLE ta_usuarios (nombre TEXT, Administrador INTEGER);"
    "INSERT INTO ta_usuarios VALUES ('ana', 1), ('bob', 0), ('cid', NULL), ('O''Brien', 1);";

// The string OpenServerADODB builds for a fixture database, login = password = name.
std::string builtString(const std::string& name) {
  // Compared with EXPECT_EQ, so every character must match, including the blank before the first
  // "=" and the final ";".
  return "PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + name + ";UId=" + name + ";Pwd=" + name + ";";
}

using kit::ScriptedLogin;

// SetUp builds two SQLite fixtures, "demo" with ta_usuarios and "plain" without it, and points the
// login dialog at the member `login`. TearDown clears that pointer so it does not outlive the
// fixture.
class OpenServer : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::makeSqliteDb("demo", kUsers);
    kit::makeSqliteDb("plain", "CREATE TABLE t (x INTEGER);");
    data::setLoginDialog(&login);
    // The process name appears in the failure text checked in FailureDialogYesThenNo ("Nombre de
    // Proceso: dsh60").
    platform::setExeName("dsh60");
  }
  void TearDown() override { data::setLoginDialog(nullptr); }
  // An accepted dialog answer. The user id and password are arbitrary: the tests show the database
  // name becomes both login and password. A plataforma of 1 selects Oracle, as
  // OracleChoiceAndServerMark shows.
  data::LoginResult accept(const std::string& server, const std::string& db, int plataforma = 0) {
    data::LoginResult r;
    r.aceptar = true;
    r.TxtServidor = server;
    r.TxtDbName = db;
    r.TxtUserId = "someone";
    r.TxtUserPassword = "secret";
    r.CboPlataformaDB = plataforma;
    return r;
  }
  // Members are initialized in declaration order, so `ui` exists before `scoped` binds to it;
  // reordering them would bind to an unconstructed object.
  kit::FaultScope scope;
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};
  ScriptedLogin login;
};

TEST_F(OpenServer, StringsAndLoginDialog) {
  struct Case {
    const char* name;
    std::string connString;
    bool pide;
    // Cases where `pide` is true queue one answer; a default-constructed LoginResult stands for
    // Cancel.
    std::optional<data::LoginResult> dialog;  // nullopt: Cancel
    std::string expectConn;
    bool open;
  };
  data::LoginResult oracle = accept("srv", "orcl", 1);
  const Case cases[] = {
      {"built from stored credentials", "", false, {}, builtString("demo"), true},
      {"given string kept untrimmed", " " + builtString("demo"), false, {}, " " + builtString("demo"), true},
      {"dialog replaces a given string", builtString("nothere"), true, accept("(sqlite)", "demo"),
       builtString("demo"), true},
      {"dialog cancelled", "", true, std::nullopt, builtString("demo"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the shared base between cases so the previous case's open connection and strings do
    // not carry over.
    data::releaseGlobals();
    auto& b = gBase();
    b.gServidor = "(sqlite)";
    b.gDBName = b.gUsuario = b.gUserPassWord = "demo";
    if (c.pide) {
      data::LoginResult r;
      if (c.dialog) r = *c.dialog;
      login.answers.push_back(r);
    }
    // Arguments: given string, whether to ask through the dialog, whether to show errors, whether
    // to check the administrator flag.
    bool opened = b.OpenServerADODB(c.connString, c.pide, true, false);
    EXPECT_EQ(opened, c.open);
    EXPECT_EQ(b.gOpenFlag, c.open);
    EXPECT_EQ(b.gCnn().isOpen(), c.open);
    EXPECT_EQ(b.gConnString, c.expectConn);
    // The provider stays SQLOLEDB even when the dialog is cancelled.
    EXPECT_EQ(b.gProveedor, "SQLOLEDB");
    if (c.dialog) {
      // The dialog's "someone"/"secret" are discarded in favour of the database name.
      EXPECT_EQ(b.gUsuario, c.dialog->TxtDbName);  // database name is login and password
      EXPECT_EQ(b.gUserPassWord, c.dialog->TxtDbName);
    }
  }
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(OpenServer, OracleChoiceAndServerMark) {
  // The logged-in user and key prefill the dialog, as checked after each open.
  data::gUsuarioLogeado = "ana";
  data::gClaveUsuario = "pw";
  // "srv" gains a leading '#' once Oracle is chosen, while "s#rv" already holds one and is kept as
  // is.
  for (const char* server : {"srv", "s#rv"}) {
    SCOPED_TRACE(server);
    data::releaseGlobals();
    auto& b = gBase();
    b.gServidor = "old";
    b.gDBName = "orcl";
    login.answers.push_back(accept(server, "orcl", 1));
    // The Oracle provider cannot open against the fixture, so the failure question (style 20)
    // appears; No ends the attempt.
    ui.expectMsgBox(platform::mb::No, std::nullopt, 20, " Error de Conexion a Base de Datos");
    EXPECT_FALSE(b.OpenServerADODB({}, true, true, false));
    EXPECT_EQ(b.gServidor, std::string(server) == "srv" ? "#srv" : "s#rv");
    EXPECT_EQ(b.gProveedor, "OraOLEDB.Oracle.1");
    EXPECT_EQ(b.gConnString, "Provider=OraOLEDB.Oracle.1;Data Source=orcl;User Id=orcl;Password=orcl;");
    EXPECT_FALSE(b.gOpenFlag);
    ASSERT_FALSE(login.requests.empty());
    // The dialog is offered the server stored before the call, not the one answered.
    EXPECT_EQ(login.requests.back().servidor, "old");
    EXPECT_EQ(login.requests.back().usuario, "ana");
    EXPECT_EQ(login.requests.back().password, "pw");
  }
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// Two planned failed opens: Yes on the first failure reopens the login dialog once (pide is false,
// so that is its only request), the second open fails, and No gives up.
TEST_F(OpenServer, FailureDialogYesThenNo) {
  auto& b = gBase();
  b.gServidor = "(sqlite)";
  b.gDBName = b.gUsuario = b.gUserPassWord = "demo";
  // Built from the stored settings: the server appears in the instance example, and "demo" appears
  // as the user.
  const std::string text =
      " Estado de Sql: 08001\rNumero de Error: -2147467259\rDescripcion: [DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.\r"
      "Codigo Nativo: 17\r\r\nNombre de Proceso: dsh60\r\r\n\r\n"
      "1. Verifique el Usuario, contraseña y base de datos\r\n"
      "2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la instancia, por "
      "ejemplo : (sqlite)\\ZELTNET\r\n"
      "3. Verifique si el inicio de sesion para el usuario demo existe\r\n\r\n\r\n"
      " - Desea Intentarlo Nuevamente??? ";
  // Forces the next two opens to fail whatever the database.
  scope.faults->planOpens({false, false});
  ui.expectMsgBox(platform::mb::Yes, text, 20, " Error de Conexion a Base de Datos");
  login.answers.push_back(accept("(sqlite)", "demo"));
  ui.expectMsgBox(platform::mb::No, std::nullopt, 20, " Error de Conexion a Base de Datos");
  EXPECT_FALSE(b.OpenServerADODB({}, false, true, false));
  EXPECT_FALSE(b.gOpenFlag);
  EXPECT_EQ(login.requests.size(), 1u);
  EXPECT_EQ(b.gConnString, builtString("demo"));
  EXPECT_TRUE(ui.ok()) << ui.failures();

  // Yes, then the database answers.
  scope.faults->planOpens({false});
  // One planned failure; after Yes, the next, unplanned open succeeds.
  ui.expectMsgBox(platform::mb::Yes);
  login.answers.push_back(accept("(sqlite)", "demo"));
  EXPECT_TRUE(b.OpenServerADODB({}, false, true, false));
  EXPECT_TRUE(b.gCnn().isOpen());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(OpenServer, SilentFailuresAndNoErrorEntries) {
  auto& b = gBase();
  b.gServidor = "(sqlite)";
  b.gDBName = b.gUsuario = b.gUserPassWord = "demo";
  scope.faults->planOpens({false});
  // With errors hidden, ScriptedUi would record any dialog as unexpected.
  EXPECT_FALSE(b.OpenServerADODB({}, false, false, false));  // no dialog at all
  // A failure without provider errors shows its description and is not an open connection.
  scope.faults->planOpens({false});
  // A failure carrying no provider error entries takes the plain OK box (style 0) instead of the
  // retry question.
  scope.faults->setOpenFailure("08001", false);
  ui.expectMsgBox(platform::mb::OK, std::nullopt, 0);
  EXPECT_FALSE(b.OpenServerADODB({}, false, true, false));
  EXPECT_FALSE(b.gOpenFlag);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// Reopening an open connection shows nothing, even with errors shown (third call), as the empty
// `ui.shown` proves.
TEST_F(OpenServer, AlreadyOpenIsClosedAndReopenedSilently) {
  auto& b = gBase();
  b.gServidor = "(sqlite)";
  b.gDBName = b.gUsuario = b.gUserPassWord = "demo";
  ASSERT_TRUE(b.OpenServerADODB({}, false, false, false));
  EXPECT_TRUE(b.OpenServerADODB({}, false, false, false));
  EXPECT_TRUE(b.OpenServerADODB({}, false, true, false));
  EXPECT_TRUE(b.gCnn().isOpen());
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(OpenServer, AdminFlag) {
  struct Case {
    const char* db;
    const char* user;
    bool validaAdmin, muestraError, before, expected;
  };
  // The flag is set only when the check runs with errors shown: ana and O'Brien get true; bob (0),
  // cid (NULL) and the unknown zed get false. Turning off the check or the error display gives
  // true. On "plain", which has no user table, the earlier value is kept.
  const Case cases[] = {
      {"demo", "ana", true, true, false, true},     {"demo", "bob", true, true, true, false},
      {"demo", "cid", true, true, true, false},     {"demo", "zed", true, true, true, false},
      {"demo", "O'Brien", true, true, false, true}, {"demo", "bob", false, true, false, true},
      {"demo", "bob", true, false, false, true},    {"plain", "bob", true, true, true, true},
      {"plain", "bob", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.db) + "/" + c.user);
    data::releaseGlobals();
    auto& b = gBase();
    b.gServidor = "(sqlite)";
    b.gDBName = b.gUsuario = b.gUserPassWord = c.db;
    b.gEsAdmin = c.before;
    data::gUsuarioLogeado = c.user;
    EXPECT_TRUE(b.OpenServerADODB({}, false, c.muestraError, c.validaAdmin));
    EXPECT_EQ(b.gEsAdmin, c.expected);
  }
  // Another user logging in is decided again.
  data::releaseGlobals();
  auto& b = gBase();
  b.gServidor = "(sqlite)";
  b.gDBName = b.gUsuario = b.gUserPassWord = "demo";
  data::gUsuarioLogeado = "bob";
  ASSERT_TRUE(b.OpenServerADODB({}, false, true, true));
  EXPECT_FALSE(b.gEsAdmin);
  data::gUsuarioLogeado = "ana";
  // Re-evaluates the flag for the now-logged user without reopening.
  b.DecideAdmin();
  EXPECT_TRUE(b.gEsAdmin);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// After Close, a retry succeeds and sets CommandTimeout to 90; a failed open returns false with no
// dialog.
TEST_F(OpenServer, ReintentaConectar) {
  kit::openBase("demo");
  auto& b = gBase();
  b.gCnn().Close();
  EXPECT_TRUE(b.ReintentaConectar());  // closed: the Close error is skipped
  EXPECT_EQ(b.gCnn().CommandTimeout, 90);
  scope.faults->planOpens({false});
  EXPECT_FALSE(b.ReintentaConectar());  // E_FAIL: silent
  EXPECT_FALSE(b.gOpenFlag);
  EXPECT_TRUE(ui.shown.empty());
}

}  // namespace
