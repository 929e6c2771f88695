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

TEST_F(LoginDialogTest, RegistrationTable) {
  const std::string existing = "FIXTURE / (SQLITE),FIXTURE,FIXTURE," + startup::Encriptar("FIXTURE") + ",(sqlite)\r\n";
  const std::string record = "FIXTURE / (SQLITE),FIXTURE,FIXTURE," + startup::Encriptar("FIXTURE") + ",(sqlite)\r\n";
  struct Case {
    const char* name;
    std::string before;        // BASES.TXT before ("" = no file)
    std::string db, srv;
    int failOpens;             // opens refused by the fault back end
    std::vector<std::pair<std::string, int>> dialogs;  // prompt part, answer
    std::string after;         // BASES.TXT after
  };
  const std::vector<Case> cases = {
      {"duplicate, other case, blanks and port", existing, " fixture ", "(Sqlite):1433", 0,
       {{"La conexion que intenta registrar ya existe ", 1}}, existing},
      {"test connection OK", "", "FIXTURE", "(sqlite)", 0, {}, record},
      {"database name refused, typed user OK", "", "FIXTURE", "(sqlite)", 1, {}, record},
      {"both fail", "", "NOPE", "(sqlite)", 0,
       {{"Estado de Sql", 7}, {"NO SE PUDO CONECTAR AL SERVIDOR (sqlite) VERIFIQUE", 1}}, ""},
      {"comma in the server", "", "FIXTURE", "host,1433", 0, {{"SQL Server start failed.  \rSQL-DMO error:   5 ", 1}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(basesFile());
    if (!c.before.empty()) writeAll(basesFile(), c.before);
    auto faults = std::make_shared<data::FaultControl>();
    data::installFaultBackend(faults);
    faults->failNextOpens(c.failOpens);
    platform::ScriptedUi ui;
    for (auto& [prompt, answer] : c.dialogs)
      ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox, .promptContains = prompt, .answer = answer});
    platform::ScopedUi scope(ui);
    AccesoLogic l;
    l.Form_Load();
    l.setText(AccesoLogic::TxtDbName, c.db);
    l.setText(AccesoLogic::TxtServidor, c.srv);
    l.setText(AccesoLogic::TxtUserId, "ADMIN");
    l.setText(AccesoLogic::TxtUserPassword, "tablero");
    l.CmdRegistrar_Click();
    EXPECT_TRUE(ui.ok()) << ui.failures();
    EXPECT_EQ(std::filesystem::exists(basesFile()) ? readAll(basesFile()) : "", c.after);
    // The shared connection is never touched.
    EXPECT_TRUE(data::gBase().gCnn().isOpen());
    EXPECT_EQ(data::gBase().gDBName, "FIXTURE");
    data::installFaultBackend(nullptr);
  }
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
}

}  // namespace
