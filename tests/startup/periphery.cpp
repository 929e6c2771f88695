// Sibling programs, the desktop shortcut and the window skin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <fstream>
#include <sys/stat.h>

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/folders.h"
#include "platform/environment.h"
#include "platform/ini.h"
#include "platform/process_launcher.h"
#include "platform/scripted_ui.h"
#include "platform/skin_control.h"
#include "platform/terminator.h"
#include "startup/globals.h"
#include "startup/launch.h"
#include "startup/shortcut.h"
#include "startup/skin.h"

namespace {

std::string makeDir(const std::string& name) {
  std::string d = platform::joinPath(platform::tempFolder(), name);
  QDir().mkpath(QString::fromStdString(d));
  return platform::normalizeFolder(d);
}

void touchExecutable(const std::string& path) {
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), 0755);
}

std::string readAll(const std::string& path) {
  QFile f(QString::fromStdString(path));
  f.open(QIODevice::ReadOnly);
  return f.readAll().toStdString();
}

struct LaunchFixture : ::testing::Test {
  platform::RecordingLauncher rec;
  platform::ScriptedUi ui;
  std::unique_ptr<platform::ScopedUi> scoped;
  std::string app;
  void SetUp() override {
    platform::Terminator::setThrowing(true);
    app = makeDir("app");
    platform::setAppFolder(app);
    platform::setLauncher(&rec);
    scoped = std::make_unique<platform::ScopedUi>(ui);
    data::gBase().gServidor = "(sqlite)";
    data::gBase().gDBName = "DEMO";
    data::gUsuarioLogeado = "ADMIN";
    data::gClaveUsuario = "secreto";
    startup::gCaja = "C";
  }
  void TearDown() override {
    platform::setLauncher(nullptr);
    EXPECT_TRUE(ui.ok()) << ui.failures();
  }
};

}  // namespace

TEST_F(LaunchFixture, SiblingGetsOneArgumentWithTheConnection) {
  touchExecutable(app + "v_ma_articulos");
  std::string extra;
  int32_t tarea = 0;
  startup::MenuExes("shell:v_ma_articulos @idarticulo=0000000000000000000000123", extra, tarea);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].program, app + "v_ma_articulos");
  EXPECT_EQ(rec.calls[0].argument,
            "@idarticulo=0000000000000000000000123 ; @server=(sqlite); @dbname=DEMO; @usuario=ADMIN; "
            "@Password=secreto; @ParametroAdicional=; zelt@ ; @UsuarioLogeado = ADMIN; @Caja=C;");
  EXPECT_EQ(tarea, 4242);
}

TEST_F(LaunchFixture, TwoWordExtraKeepsTheSecondWordInTheCallersVariable) {
  touchExecutable(app + "V_TA_RUBROS");
  std::string extra = "uno dos";
  int32_t tarea = 0;
  startup::MenuExes("SHELL:v_ta_rubros", extra, tarea);
  EXPECT_EQ(extra, "dos");
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].program, app + "V_TA_RUBROS");  // found ignoring case
  EXPECT_NE(rec.calls[0].argument.find("; @ParametroAdicional=dos; zelt@"), std::string::npos);
}

TEST_F(LaunchFixture, MissingProgramIgnoredShowsNotImplemented) {
  ui.expectMsgBox(platform::mb::Ignore, std::nullopt, std::nullopt, std::nullopt);
  ui.expectMsgBox(platform::mb::OK, "Opcion no Implementada!\rComuniquese con su proveedor de sistemas", 16,
                  "Atención");
  std::string extra;
  int32_t tarea = 0;
  startup::MenuExes("SHELL:NOEXISTE", extra, tarea);
  EXPECT_EQ(tarea, 0);
  EXPECT_TRUE(rec.calls.empty());
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_NE(ui.shown[0].prompt.find("(53)"), std::string::npos);
}

TEST_F(LaunchFixture, MissingProgramAbortedStopsAfterTheFirstDialog) {
  ui.expectMsgBox(platform::mb::Abort);
  std::string extra;
  int32_t tarea = 0;
  startup::MenuExes("NOEXISTE", extra, tarea);
  EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(LaunchFixture, DocumentWithBlanksIsQuotedThenOpenedWhole) {
  startup::AbrirDocumento("/tmp/un informe.pdf", false);
  startup::AbrirDocumento("\"/tmp/ya citado.pdf\"", true);
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].program, "/tmp/un informe.pdf");
  EXPECT_EQ(rec.calls[1].program, "/tmp/ya citado.pdf");
}

TEST(Shortcut, ExecLineRoundTripsThroughTheDesktopQuoting) {
  const std::vector<std::string> args = {
      " ; @server=SRV\\INST; @dbname=DEMO; @usuario=ANA; ",
      "a\"b",
      "$u%x `cmd`",
      "  blancos  ",
  };
  for (const auto& a : args) {
    auto parsed = startup::parseDesktopExec(startup::desktopExec("/opt/dsh 60/dsh60", a));
    ASSERT_EQ(parsed.size(), 2u) << a;
    EXPECT_EQ(parsed[0], "/opt/dsh 60/dsh60");
    EXPECT_EQ(parsed[1], a);
  }
  EXPECT_EQ(startup::desktopExec("/a", "SRV\\INST"), "\"/a\" \"SRV\\\\\\\\INST\"");
}

TEST(Shortcut, CreatedOnceThenReportedAsExistingAndErrorsStopBeforeSuccess) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  std::string desk = makeDir("Escritorio");
  startup::setDesktopFolder(desk);
  platform::setAppTitle("Tablero");
  ui.expectMsgBox(platform::mb::OK, "Acceso directo creado correctamente en el escritorio.",
                  platform::mb::Information, "Acceso Directo");
  EXPECT_TRUE(startup::CrearAccesoDirecto("(sqlite) ", "DEMO", "ana"));
  std::string path = desk + "Tablero.desktop";
  std::string text = readAll(path);
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  auto exec = text.substr(text.find("Exec=") + 5);
  exec = exec.substr(0, exec.find('\n'));
  auto parsed = startup::parseDesktopExec(exec);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[1],
            " ; @server=(sqlite) ; @dbname=DEMO; @usuario=ana; @Password=; @ParametroAdicional=; zelt@ ; "
            "@UsuarioLogeado = ; @Caja=;");

  ui.expectMsgBox(platform::mb::OK, "El acceso directo ya existe.", platform::mb::Information, "Acceso Directo");
  EXPECT_FALSE(startup::CrearAccesoDirecto("otro", "OTRA", "x"));
  EXPECT_EQ(readAll(path), text);

  // A desktop that is a regular file: the error, and no success message.
  std::string notDir = desk + "archivo";
  std::ofstream(notDir) << "x";
  startup::setDesktopFolder(notDir);
  ui.expect({platform::ScriptedUi::Kind::MsgBox, std::nullopt, std::string("Se ha producido un error: "),
             platform::mb::Critical, std::string("Error"), platform::mb::OK, std::nullopt});
  EXPECT_FALSE(startup::CrearAccesoDirecto("s", "d", "u"));
  EXPECT_TRUE(ui.ok()) << ui.failures();
  startup::setDesktopFolder("");
}

TEST(Skin, ChoiceReadPerUserAndDatabase) {
  int argc = 1;
  char name[] = "t";
  char* argv[] = {name};
  QApplication app(argc, argv);
  platform::setOsUserName("ana");
  data::gBase().gDBName = "demo";
  const std::string ini = platform::joinPath(platform::dataFolder(), "QX000MN.INI");
  struct Case {
    const char* content;
    int16_t estilo;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"", 4, "Styles/iTunes"},
      {"[ANA_DEMOStyles]\r\nStyles=1\r\n", 1, "Styles/Vista.cjstyles"},
      {"[ana_demostyles]\r\nStyles= 2\r\n", 2, "Styles/WinXP.Luna.cjstyles"},
      {"[ANA_DEMOStyles]\r\nStyles=5\r\n", 5, "Styles/Office2007.cjstyles"},
      {"[ANA_DEMOStyles]\r\nStyles=x\r\n", 0, "Styles/Office2007.cjstyles"},
      {"[ANA_OTRAStyles]\r\nStyles=1\r\n", 4, "Styles/iTunes"},
  };
  for (const auto& c : cases) {
    std::ofstream(ini, std::ios::binary) << c.content;
    QWidget w;
    auto* skin = new platform::SkinControl(&w);
    startup::AplicarSkin(w);
    EXPECT_EQ(startup::gEstiloSkin, c.estilo) << c.content;
    EXPECT_EQ(skin->skinPath(), platform::joinPath(platform::appFolder(), c.path)) << c.content;
    EXPECT_EQ(skin->applied(), 1);
    EXPECT_EQ(skin->ApplyOptions() & 1, 1);
  }
  QWidget bare;  // a window without the control is accepted silently
  startup::AplicarSkin(bare);
  startup::AplicarIconoForm(bare);
  platform::setOsUserName("");
}
