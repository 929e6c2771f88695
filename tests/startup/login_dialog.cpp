// The login and connection dialog: its logic without widgets (hints, Enter
// chain, registered connections, registration) and one real-widget smoke test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/db_dll.h"
#include "data/fault_backend.h"
#include "data/session.h"
#include "demodb/demodb.h"
#include "kit/scripted_login.h"
#include "platform/folders.h"
#include "platform/process_launcher.h"
#include "platform/scripted_ui.h"
#include "startup/bases_file.h"
#include "startup/frmacceso.h"
#include "startup/globals.h"
#include "startup/login_logic.h"

using startup::AccesoLogic;

namespace {

std::string readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeAll(const std::string& p, const std::string& b) { std::ofstream(p, std::ios::binary) << b; }
std::string basesFile() { return platform::joinPath(platform::dataFolder(), "BASES.TXT"); }

class LoginDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demodb::createFixture(platform::dataFolder(), "FIXTURE");
    data::DB_Dll& b = data::gBase();
    b.gServidor = "(sqlite)";
    b.gDBName = b.gUsuario = b.gUserPassWord = "FIXTURE";
    ASSERT_TRUE(b.OpenServerADODB("", false, false, false));
    std::filesystem::remove(basesFile());
  }
  void TearDown() override {
    data::installFaultBackend(nullptr);
    data::releaseGlobals();
    startup::resetStartupGlobals();
    platform::setLauncher(nullptr);
    platform::setAppFolder("");
  }
};

TEST_F(LoginDialogTest, EnterChainEscapeAndHints) {
  AccesoLogic l;
  l.Form_Load();
  // No file: every box shows its hint, selected, in the hint colour.
  EXPECT_EQ(l.text(AccesoLogic::TxtServidor), "ingrese el nombre del servidor e instancia");
  EXPECT_TRUE(l.box(AccesoLogic::TxtServidor).hintColour);
  EXPECT_EQ(l.box(AccesoLogic::TxtDbName).selLength, 37);
  EXPECT_EQ(l.text(AccesoLogic::TxtUserId), "Ingrese el usuario");
  EXPECT_EQ(l.text(AccesoLogic::TxtUserPassword), "");

  // Callers fill the boxes: they show the values, not the hints.
  l.setText(AccesoLogic::TxtDbName, "FIXTURE");
  l.setText(AccesoLogic::TxtServidor, "(sqlite)");
  l.setText(AccesoLogic::TxtUserId, "ADMIN");
  l.setText(AccesoLogic::TxtUserPassword, "tablero");
  EXPECT_EQ(l.text(AccesoLogic::TxtDbName), "FIXTURE");

  // Four Enters from the user box end on "Conectar" without pressing it.
  for (auto b : {AccesoLogic::TxtUserId, AccesoLogic::TxtUserPassword, AccesoLogic::TxtDbName,
                 AccesoLogic::TxtServidor})
    l.keyReturn(b);
  EXPECT_EQ(l.focus, AccesoLogic::Focus::bcAceptar);
  EXPECT_FALSE(l.hidden);
  EXPECT_FALSE(l.Aceptar);

  // A cleared server box puts its hint back, and the hint is what is sent.
  l.setText(AccesoLogic::TxtServidor, "");
  EXPECT_EQ(l.text(AccesoLogic::TxtServidor), "ingrese el nombre del servidor e instancia");
  EXPECT_EQ(l.box(AccesoLogic::TxtServidor).selStart, 0);
  EXPECT_EQ(l.box(AccesoLogic::TxtServidor).selLength, 42);

  // Esc: cancel, nothing written.
  data::gUsuarioLogeado = "antes";
  l.escape();
  EXPECT_TRUE(l.hidden);
  EXPECT_FALSE(l.Aceptar);
  EXPECT_EQ(data::gUsuarioLogeado, "antes");
  EXPECT_FALSE(std::filesystem::exists(basesFile()));
}

TEST_F(LoginDialogTest, RegisteredConnectionsFillTheBoxes) {
  writeAll(basesFile(), "EMP1 / SRV01,Emp1,Emp1," + startup::Encriptar("Emp1") +
                            ",SRV01:1500\r\n , , , , \r\nEMP2 / SRV02,Emp2,Emp2,NOT-HEX,srv02\r\n");
  AccesoLogic l;
  l.setText(AccesoLogic::TxtUserId, "typed");
  l.Form_Load();
  EXPECT_EQ(l.lista, (std::vector<std::string>{"EMP1 / SRV01", "EMP2 / SRV02"}));
  EXPECT_EQ(l.listIndex, 0);
  EXPECT_EQ(l.text(AccesoLogic::TxtServidor), "SRV01");
  EXPECT_EQ(l.text(AccesoLogic::TxtPuerto), "1500");
  EXPECT_EQ(l.text(AccesoLogic::TxtDbName), "Emp1");
  EXPECT_EQ(l.text(AccesoLogic::TxtUserPassword), "");
  EXPECT_EQ(l.recPassword, "Emp1");
  // An entry without a port keeps the port last split off; an unreadable
  // stored password reads as "".
  l.selectEntry(1);
  EXPECT_EQ(l.text(AccesoLogic::TxtServidor), "srv02");
  EXPECT_EQ(l.text(AccesoLogic::TxtPuerto), "1500");
  EXPECT_EQ(l.recPassword, "");
}

// The shared connection is open when the dialog follows a refused user
// check, and not yet open at a start through the dialog (no parameter
// string): the registration leaves it as it is either way, and its own
// login checks and names only what it opened.
TEST_F(LoginDialogTest, RegistrationTable) {
  using platform::ScriptedUi;
  namespace mb = platform::mb;
  const std::string record = "FIXTURE / (SQLITE),FIXTURE,FIXTURE," + startup::Encriptar("FIXTURE") + ",(sqlite)\r\n";
  const std::string locked = "Cannot open database: database is locked";
  const std::string halfWritten =
      "Cannot open database: a program ended in the middle of a write; a user who may write the file must open "
      "it first";
  const ScriptedUi::Expect lockQuestion{
      .prompt =
          "La base de datos FIXTURE esta bloqueada por otro usuario o programa.\r\n\r\n"
          "Elija Reintentar para esperar de nuevo, Cancelar para volver a la ventana de acceso sin registrar "
          "la conexion.",
      .style = mb::RetryCancel + mb::Exclamation,
      .title = "AVISO AL OPERADOR"};
  auto answered = [](ScriptedUi::Expect e, int answer) {
    e.answer = answer;
    return e;
  };
  struct Failure {
    std::string sqlState;
    int32_t native;
    std::string description;
  };
  const Failure refused{"08001", 17,
                        "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."};
  enum class Press { Registrar, Conectar };
  struct Case {
    const char* name;
    bool sharedOpen;     // as after a refused user check; closed as at a start through the dialog
    std::string before;  // BASES.TXT before ("" = no file)
    std::string db, srv;
    std::vector<bool> opens;  // outcomes of the opens (test connection, login, a retried login)
    Failure failure;          // of the refused opens
    std::vector<ScriptedUi::Expect> dialogs;
    std::string after;  // BASES.TXT after
    Press press = Press::Registrar;
    bool hides = false;                          // "Conectar" closed the window
    std::vector<data::LoginResult> logins = {};  // answers of the login dialog shown after "Sí"
  };
  // "Sí" to try again, and another name in the login dialog shown then.
  const ScriptedUi::Expect tryAgain{.promptContains = " - Desea Intentarlo Nuevamente??? ", .answer = mb::Yes};
  auto otherName = [](const std::string& db) {
    data::LoginResult r;
    r.aceptar = true;
    r.TxtDbName = db;
    r.TxtServidor = "(sqlite)";
    r.TxtUserId = "ADMIN";
    r.TxtUserPassword = "tablero";
    return r;
  };
  const std::vector<Case> cases = {
      {"duplicate, other case, blanks and port",
       true,
       record,
       " fixture ",
       "(Sqlite):1433",
       {},
       refused,
       {{.promptContains = "La conexion que intenta registrar ya existe ", .answer = 1}},
       record},
      {"test connection OK", true, "", "FIXTURE", "(sqlite)", {}, refused, {}, record},
      {"database name refused, typed user OK", true, "", "FIXTURE", "(sqlite)", {false}, refused, {}, record},
      {"database name refused, typed user OK, shared closed",
       false,
       "",
       "FIXTURE",
       "(sqlite)",
       {false},
       refused,
       {},
       record},
      // The hint names the server and user the login tried.
      {"both fail",
       true,
       "",
       "NOPE",
       "(sqlite)",
       {},
       refused,
       {{.promptContains = "3. Verifique si el inicio de sesion para el usuario ADMIN existe", .answer = 7},
        {.promptContains = "NO SE PUDO CONECTAR AL SERVIDOR (sqlite) VERIFIQUE", .answer = 1}},
       ""},
      {"comma in the server",
       true,
       "",
       "FIXTURE",
       "host,1433",
       {},
       refused,
       {{.promptContains = "SQL Server start failed.  \rSQL-DMO error:   5 ", .answer = 1}},
       ""},
      // A lock at the login: the user gives up waiting (nothing else to
      // say: user and password were never tried), or waits until it goes.
      {"locked, Cancel",
       false,
       "",
       "FIXTURE",
       "(sqlite)",
       {false, false},
       {"HYT00", 1222, locked},
       {answered(lockQuestion, mb::Cancel)},
       ""},
      {"locked, Retry after the lock went",
       false,
       "",
       "FIXTURE",
       "(sqlite)",
       {false, false, true},
       {"HYT00", 1222, locked},
       {answered(lockQuestion, mb::Retry)},
       record},
      {"locked, Cancel after Conectar",
       false,
       "",
       "FIXTURE",
       "(sqlite)",
       {false, false},
       {"HYT00", 1222, locked},
       {answered(lockQuestion, mb::Cancel)},
       "",
       Press::Conectar,
       false},
      // Only the file's owner can mend its state: said once, and "Conectar"
      // stays, since the connection could not open either.
      {"file state",
       false,
       "",
       "FIXTURE",
       "(sqlite)",
       {false, false},
       {"08004", 926, halfWritten},
       {{.promptContains = "Codigo Nativo: 926\r\r\nNombre de Proceso: ",
         .style = mb::OKOnly + mb::Critical,
         .title = " Error de Conexion a Base de Datos"}},
       ""},
      {"file state after Conectar",
       false,
       "",
       "FIXTURE",
       "(sqlite)",
       {false, false},
       {"08004", 926, halfWritten},
       {{.prompt = " Estado de Sql: 08004\rNumero de Error: -2147467259\rDescripcion: " + halfWritten +
                   "\rCodigo Nativo: 926\r\r\nNombre de Proceso: " + platform::exeName() +
                   "\r\r\n\r\nUn usuario que pueda escribir el archivo debe abrirlo primero.",
         .style = mb::OKOnly + mb::Critical,
         .title = " Error de Conexion a Base de Datos"}},
       "",
       Press::Conectar,
       false},
      // A refused login still ends as the dialog always did; its hint names
      // the server typed, not the shared connection's (empty here).
      {"both fail after Conectar",
       false,
       "",
       "NOPE",
       "(sqlite)",
       {},
       refused,
       {{.promptContains = "por ejemplo : (sqlite)\\ZELTNET\r\n", .answer = 7},
        {.promptContains = "NO SE PUDO CONECTAR AL SERVIDOR (sqlite) VERIFIQUE", .answer = 1}},
       "",
       Press::Conectar,
       true},
      // No such file; "Sí", and another name that opens: the record names
      // what the login opened, never the name that did not.
      {"no such file, Sí, another name",
       true,
       "",
       "NOPE",
       "(sqlite)",
       {},
       refused,
       {tryAgain},
       record,
       Press::Registrar,
       false,
       {otherName("FIXTURE")}},
      {"no such file, Sí, another name, after Conectar",
       false,
       "",
       "NOPE",
       "(sqlite)",
       {},
       refused,
       {tryAgain},
       record,
       Press::Conectar,
       true,
       {otherName("FIXTURE")}},
      {"no such file, Sí, a name registered already",
       true,
       record,
       "NOPE",
       "(sqlite)",
       {},
       refused,
       {tryAgain},
       record,
       Press::Registrar,
       false,
       {otherName("fixture")}},
  };
  data::DB_Dll& shared = data::gBase();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(basesFile());
    if (!c.before.empty()) writeAll(basesFile(), c.before);
    if (!c.sharedOpen) {
      // As OpenServerADODB leaves it while it shows the dialog at a start
      // without a parameter string.
      shared.gCnn().Close();
      shared.gOpenFlag = false;
      shared.gServidor = shared.gDBName = shared.gUsuario = shared.gUserPassWord = "";
    }
    auto faults = std::make_shared<data::FaultControl>();
    data::installFaultBackend(faults);
    faults->setOpenFailure(c.failure.sqlState, true, c.failure.native, c.failure.description);
    faults->planOpens(c.opens);
    platform::ScriptedUi ui;
    for (const auto& d : c.dialogs) ui.expect(d);
    platform::ScopedUi scope(ui);
    kit::ScriptedLogin login;
    login.answers.assign(c.logins.begin(), c.logins.end());
    data::setLoginDialog(&login);
    AccesoLogic l;
    // When the window steps aside and comes back, by the login dialogs shown then.
    std::string asides, expectedAsides;
    l.onAside = [&](bool aside) {
      asides += (aside ? "aside@" : "back@") + std::to_string(login.requests.size()) + " ";
    };
    for (size_t i = 0; i < c.logins.size(); ++i)
      expectedAsides += "aside@" + std::to_string(i) + " back@" + std::to_string(i + 1) + " ";
    l.Form_Load();
    l.setText(AccesoLogic::TxtDbName, c.db);
    l.setText(AccesoLogic::TxtServidor, c.srv);
    l.setText(AccesoLogic::TxtUserId, "ADMIN");
    l.setText(AccesoLogic::TxtUserPassword, "tablero");
    if (c.press == Press::Conectar) {
      l.bcAceptar_Click();
      EXPECT_EQ(l.hidden, c.hides);
      EXPECT_EQ(l.Aceptar, c.hides);
    } else {
      l.CmdRegistrar_Click();
      EXPECT_FALSE(l.hidden);
    }
    EXPECT_TRUE(ui.ok()) << ui.failures();
    data::setLoginDialog(nullptr);
    EXPECT_EQ(login.requests.size(), c.logins.size());
    EXPECT_EQ(asides, expectedAsides);
    EXPECT_EQ(std::filesystem::exists(basesFile()) ? readAll(basesFile()) : "", c.after);
    // The shared connection is never touched.
    EXPECT_EQ(shared.gCnn().isOpen(), c.sharedOpen);
    EXPECT_EQ(shared.gOpenFlag, c.sharedOpen);
    EXPECT_EQ(shared.gDBName, c.sharedOpen ? "FIXTURE" : "");
    data::installFaultBackend(nullptr);
    if (!c.sharedOpen) {
      shared.gServidor = "(sqlite)";
      shared.gDBName = shared.gUsuario = shared.gUserPassWord = "FIXTURE";
      ASSERT_TRUE(shared.OpenServerADODB("", false, false, false));
    }
  }
}

// A registration the file stopped keeps "Conectar" from closing the window
// only then: a later "Conectar" on a registered connection closes it.
TEST_F(LoginDialogTest, ConectarAfterAStoppedRegistrationCloses) {
  writeAll(basesFile(), "FIXTURE / (SQLITE),FIXTURE,FIXTURE," + startup::Encriptar("FIXTURE") + ",(sqlite)\r\n");
  auto faults = std::make_shared<data::FaultControl>();
  data::installFaultBackend(faults);
  faults->setOpenFailure("HYT00", true, 1222, "Cannot open database: database is locked");
  faults->planOpens({false, false});
  platform::ScriptedUi ui;
  ui.expectMsgBox(platform::mb::Cancel, std::nullopt, platform::mb::RetryCancel + platform::mb::Exclamation);
  platform::ScopedUi scope(ui);
  AccesoLogic l;
  l.Form_Load();
  l.setText(AccesoLogic::TxtDbName, "OTRA");
  l.CmdRegistrar_Click();
  l.selectEntry(0);
  l.setText(AccesoLogic::TxtUserId, "ADMIN");
  l.bcAceptar_Click();
  EXPECT_TRUE(l.hidden);
  EXPECT_TRUE(l.Aceptar);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(LoginDialogTest, ConectarWithoutFileRegistersAndStartsTheTool) {
  const std::string app = platform::joinPath(platform::dataFolder(), "app");
  std::filesystem::create_directories(app);
  writeAll(platform::joinPath(app, "odbc.EXE"), "");
  platform::setAppFolder(app);
  platform::RecordingLauncher rec;
  platform::setLauncher(&rec);
  AccesoLogic l;
  l.Form_Load();
  l.setText(AccesoLogic::TxtDbName, "FIXTURE");
  l.setText(AccesoLogic::TxtServidor, "(sqlite)");
  l.setText(AccesoLogic::TxtUserId, "ADMIN");
  l.setText(AccesoLogic::TxtUserPassword, " demo");
  l.bcAceptar_Click();
  EXPECT_TRUE(l.Aceptar);
  EXPECT_TRUE(l.hidden);
  EXPECT_EQ(data::gUsuarioLogeado, "ADMIN");
  EXPECT_EQ(data::gClaveUsuario, " demo");  // as typed
  EXPECT_EQ(startup::clavesListables(startup::leerBases(basesFile())),
            std::vector<std::string>{"FIXTURE / (SQLITE)"});
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].argument, "Server=(sqlite);DB=FIXTURE;");
  // The list reloaded and applied its first entry: user and password emptied.
  EXPECT_EQ(l.text(AccesoLogic::TxtUserId), "");
}

TEST_F(LoginDialogTest, RealWidgetSmoke) {
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  startup::frmAcceso dlg;
  dlg.fill({"(sqlite)", "FIXTURE", "ADMIN", "tablero"});
  EXPECT_EQ(dlg.windowTitle(), "Control de Acceso");
  auto* user = dlg.findChild<QLineEdit*>("TxtUserId");
  auto* pwd = dlg.findChild<QLineEdit*>("TxtUserPassword");
  auto* srv = dlg.findChild<QLineEdit*>("TxtServidor");
  auto* conectar = dlg.findChild<QPushButton*>("bcAceptar");
  ASSERT_TRUE(user && pwd && srv && conectar);
  EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dlg.findChild<QLineEdit*>("TxtPuerto")->toolTip(), "Ingrese el Puerto ");
  EXPECT_EQ(dlg.findChild<QComboBox*>("CboPlataformaDB")->itemText(1), "ORACLE");
  EXPECT_EQ(dlg.findChild<QLabel*>("Label3")->text(), QString::fromUtf8("Contraseña"));
  EXPECT_FALSE(conectar->isDefault() || conectar->autoDefault());
  EXPECT_EQ(srv->text(), "(sqlite)");
  dlg.show();
  dlg.activateWindow();
  user->setFocus();
  QApplication::processEvents();
  // Tab order: user, password, database, server, platform, Conectar...
  const char* order[] = {"TxtUserPassword", "TxtDbName", "TxtServidor", "CboPlataformaDB", "bcAceptar",
                         "bcCancelar", "lstBases", "CmdRegistrar", "TxtPuerto", "CmdLineaComando"};
  for (const char* name : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
  }
  user->setFocus();
  for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), conectar);
  EXPECT_TRUE(dlg.isVisible());

  // Clearing the server box by typing puts the hint back.
  srv->setFocus();
  srv->selectAll();
  QTest::keyClick(srv, Qt::Key_Backspace);
  EXPECT_EQ(srv->text(), "ingrese el nombre del servidor e instancia");

  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.result().aceptar);
  EXPECT_EQ(dlg.result().TxtServidor, "ingrese el nombre del servidor e instancia");

  // With a registered connection: the load applies the first entry (its port
  // box shows the remembered port, none yet), then the caller's current
  // values replace it; empty current values bring the hints back.
  writeAll(basesFile(), "FIXTURE / (SQLITE),FIXTURE,FIXTURE," + startup::Encriptar("FIXTURE") + ",(sqlite)\r\n");
  struct Shown {
    data::LoginRequest fill;
    const char *db, *srv, *user;
  };
  const Shown shown[] = {
      {{"(sqlite)", "FIXTURE", "ADMIN", "mala"}, "FIXTURE", "(sqlite)", "ADMIN"},
      {{"", "", "", ""}, "ingrese el nombre de la base de datos", "ingrese el nombre del servidor e instancia", ""},
  };
  for (const Shown& c : shown) {
    startup::frmAcceso d;
    auto box = [&](const char* name) { return d.findChild<QLineEdit*>(name)->text().toStdString(); };
    EXPECT_EQ(d.findChild<QListWidget*>("lstBases")->currentRow(), 0);
    EXPECT_EQ(box("TxtDbName"), "FIXTURE");
    EXPECT_EQ(box("TxtPuerto"), "");
    d.fill(c.fill);
    EXPECT_EQ(box("TxtDbName"), c.db);
    EXPECT_EQ(box("TxtServidor"), c.srv);
    EXPECT_EQ(box("TxtUserId"), c.user);
    EXPECT_EQ(box("TxtUserPassword"), c.fill.password);
  }
  std::filesystem::remove(basesFile());
  // Without one the port box keeps its initial text.
  startup::frmAcceso sinLista;
  EXPECT_EQ(sinLista.findChild<QLineEdit*>("TxtPuerto")->text(), "1433");
  EXPECT_EQ(sinLista.logic().text(AccesoLogic::TxtPuerto), "1433");

  // A click into a box that shows its hint, then typing: only the typed text.
  startup::frmAcceso hints;
  hints.fill({"", "", "", ""});
  hints.show();
  hints.activateWindow();
  QApplication::processEvents();
  for (const char* name : {"TxtUserId", "TxtDbName", "TxtServidor"}) {
    SCOPED_TRACE(name);
    auto* b = hints.findChild<QLineEdit*>(name);
    b->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(b->text().isEmpty());  // the hint
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    QApplication::processEvents();
    QTest::keyClicks(b, "DEMO");
    EXPECT_EQ(b->text().toStdString(), "DEMO");
  }
  // A cursor moved inside the hint by the keyboard: typing still replaces it.
  auto* db = hints.findChild<QLineEdit*>("TxtDbName");
  db->setFocus();
  db->selectAll();
  QTest::keyClick(db, Qt::Key_Backspace);  // the hint comes back
  db->setCursorPosition(3);
  QTest::keyClicks(db, "X");
  EXPECT_EQ(db->text().toStdString(), "X");
  const data::LoginResult r = hints.result();
  EXPECT_EQ(r.TxtUserId, "DEMO");
  EXPECT_EQ(r.TxtServidor, "DEMO");
  EXPECT_EQ(r.TxtDbName, "X");

  // "Conectar" without a registered-connections file, where the file's state
  // stops the registration: one box, and the window stays open.
  auto faults = std::make_shared<data::FaultControl>();
  data::installFaultBackend(faults);
  faults->setOpenFailure("08004", true, 926, "Cannot open database: a program ended in the middle of a write");
  faults->planOpens({false, false});
  platform::ScriptedUi ui;
  ui.expectMsgBox(platform::mb::OK, std::nullopt, platform::mb::OKOnly + platform::mb::Critical,
                  std::string(" Error de Conexion a Base de Datos"));
  platform::ScopedUi scope(ui);
  startup::frmAcceso stopped;
  stopped.fill({"(sqlite)", "FIXTURE", "ADMIN", "tablero"});
  stopped.show();
  QApplication::processEvents();
  QTest::mouseClick(stopped.findChild<QPushButton*>("bcAceptar"), Qt::LeftButton);
  EXPECT_TRUE(stopped.isVisible());
  EXPECT_FALSE(stopped.result().aceptar);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_FALSE(std::filesystem::exists(basesFile()));
}

}  // namespace
