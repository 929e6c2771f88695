// Sibling programs, the desktop shortcut and the window skin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/process_launcher.h"
#include "platform/scripted_ui.h"
#include "platform/skin_control.h"
#include "platform/terminator.h"
#include "platform/ui.h"
#include "startup/globals.h"
#include "startup/launch.h"
#include "startup/shortcut.h"
#include "startup/skin.h"

// A window class whose type name is the MDI frame's, in another case.
class frmmdi : public QWidget {
  Q_OBJECT
};

namespace {

// Callers append file names directly to the result, for example app + "v_ma_articulos".
std::string makeDir(const std::string& name) {
  std::string d = platform::joinPath(platform::tempFolder(), name);
  QDir().mkpath(QString::fromStdString(d));
  return platform::normalizeFolder(d);
}

// The mode bits choose whether the launcher sees a startable program (0755) or a plain file
// (0644).
void touch(const std::string& path, bool executable) {
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// A file that cannot be opened reads as "", so a missing file compares equal to empty text.
std::string readAll(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Turns '/' into '\' so the tests can check that MenuExes maps Windows-style paths back onto the
// real files.
std::string backslashed(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// One QApplication for the whole process, built on the first call. argc and argv are static
// because QApplication keeps references to them.
QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "t";
  static char* argv[] = {name};
  static QApplication app(argc, argv);
  return app;
}

// ------------------------------------------------------------ sibling programs

TEST(MenuExes, CommandLineTable) {
  // Set before any case can reach an abort.
  platform::Terminator::setThrowing(true);
  const std::string app = makeDir("app");
  platform::setAppFolder(app);
  data::gBase().gServidor = "(sqlite)";
  data::gBase().gDBName = "DEMO";
  data::gUsuarioLogeado = "ADMIN";
  data::gClaveUsuario = "secreto";
  startup::gCaja = "C";
  QDir().mkpath(QString::fromStdString(app + "sub"));
  touch(app + "v_ma_articulos", true);
  touch(app + "V_TA_RUBROS", true);
  touch(app + "sub/prog", true);
  touch(app + "noejecutable", false);
  // The tail MenuExes appends after the program's own argument: the connection values from the
  // globals above, with extra as @ParametroAdicional.
  auto param = [](const std::string& extra) {
    return " ; @server=(sqlite); @dbname=DEMO; @usuario=ADMIN; @Password=secreto; @ParametroAdicional=" + extra +
           "; zelt@ ; @UsuarioLogeado = ADMIN; @Caja=C;";
  };
  // Numeric article codes are zero-padded on the left to 25 characters: 22 zeros + "123".
  const std::string code(22, '0');
  const std::string notImplemented = "Opcion no Implementada!\rComuniquese con su proveedor de sistemas";
  struct Case {
    const char* name;
    std::string programa, extra;
    std::string program, argument;  // recorded start ("" program: none)
    std::string extraAfter;
    std::vector<int> answers{};     // answers to the error reports, in order
    int errorNumber = 0;            // of the first report
  };
  // The lookup ignores case ("v_ta_rubros" finds V_TA_RUBROS). extra keeps only the text after its
  // first blank: "uno dos" gives "dos", "V_TA_RUBROS  " gives " ". A missing file reports 53 and a
  // non-startable one reports 5.
  const std::vector<Case> cases = {
      {"article", "shell:v_ma_articulos @idarticulo=" + code + "123", "", app + "v_ma_articulos",
       "@idarticulo=" + code + "123" + param(""), ""},
      {"two-word extra", "SHELL:v_ta_rubros", "uno dos", app + "V_TA_RUBROS", param("dos").substr(1), "dos"},
      {"untrimmed extra", "V_TA_RUBROS", "V_TA_RUBROS  ", app + "V_TA_RUBROS", param(" ").substr(1), " "},
      {"backslash path, prefix dropped", "SHELL:" + backslashed(app) + "sub\\Prog -x", "", app + "sub/prog",
       "-x" + param(""), ""},
      {"backslash path, any six characters dropped", "123456" + backslashed(app) + "sub\\prog", "",
       app + "sub/prog", param("").substr(1), ""},
      {"missing, ignored", "SHELL:NOEXISTE", "", "", "", "", {platform::mb::Ignore}, 53},
      {"missing, aborted", "NOEXISTE", "", "", "", "", {platform::mb::Abort}, 53},
      {"not startable, ignored", "noejecutable", "", "", "", "", {platform::mb::Ignore}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RecordingLauncher rec;
    platform::setLauncher(&rec);
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    for (int a : c.answers) ui.expectMsgBox(a);
    // Only an Ignore answer is followed by the "Opcion no Implementada" message; Abort ends the
    // report there.
    const bool ignored = !c.answers.empty() && c.answers.back() == platform::mb::Ignore;
    if (ignored) ui.expectMsgBox(platform::mb::OK, notImplemented, platform::mb::Critical, "Atención");
    std::string extra = c.extra;
    int32_t tarea = 0;
    startup::MenuExes(c.programa, extra, tarea);
    platform::setLauncher(nullptr);
    EXPECT_TRUE(ui.ok()) << ui.failures();
    EXPECT_EQ(extra, c.extraAfter);
    if (c.program.empty()) {
      EXPECT_TRUE(rec.calls.empty());
      EXPECT_EQ(tarea, 0);
      EXPECT_EQ(ui.shown.size(), ignored ? 2u : 1u);
      ASSERT_FALSE(ui.shown.empty());
      EXPECT_NE(ui.shown[0].prompt.find("(" + std::to_string(c.errorNumber) + ")"), std::string::npos)
          << ui.shown[0].prompt;
    } else {
      ASSERT_EQ(rec.calls.size(), 1u);
      EXPECT_EQ(rec.calls[0].program, c.program);
      EXPECT_EQ(rec.calls[0].argument, c.argument);
      // tarea is 4242 after a start and stays 0 when nothing started.
      EXPECT_EQ(tarea, 4242);
      EXPECT_TRUE(ui.shown.empty());
    }
  }
}

// An article code reaches v_ma_articulos of the application folder as the
// value of @idarticulo; a code of any other character opens nothing.
TEST(AbrirArticulo, OnlyArticleCodesReachTheProgram) {
  platform::Terminator::setThrowing(true);
  const std::string app = makeDir("articulos");
  platform::setAppFolder(app);
  data::gBase().gServidor = "(sqlite)";
  data::gBase().gDBName = "DEMO";
  data::gUsuarioLogeado = "ADMIN";
  data::gClaveUsuario = "secreto";
  startup::gCaja = "C";
  touch(app + "v_ma_articulos", true);
  const std::string others = makeDir("otros");
  touch(others + "sh", true);
  const std::string tail = " ; @server=(sqlite); @dbname=DEMO; @usuario=ADMIN; @Password=secreto; "
                           "@ParametroAdicional=; zelt@ ; @UsuarioLogeado = ADMIN; @Caja=C;";
  struct Case {
    std::string codigo;
    std::string value;  // the @idarticulo value passed; "" when nothing starts
  };
  // Non-numeric codes are blank-padded on the right to 25 characters, counted in characters: "ART
  // 01" gets 19 blanks, and the five-letter accented name gets 20 although it takes seven bytes.
  // Letters, digits, blank, '-', '.' and '/' pass; the other characters listed, and the empty
  // code, start nothing and show no dialog.
  const std::vector<Case> cases = {
      {"123", std::string(22, '0') + "123"},
      {"ART 01", "ART 01" + std::string(19, ' ')},
      {"A-1.2/3", "A-1.2/3" + std::string(18, ' ')},
      {"\xc3\x91" "and\xc3\xba", "\xc3\x91" "and\xc3\xba" + std::string(20, ' ')},
      {"X; @usuario=INTRUSO", ""},
      {"X @usuario=INTRUSO", ""},
      {"X=1", ""},
      {"..\\otros\\sh", ""},
      {"\\" + others + "sh", ""},
      {"A\"B", ""},
      {"A'B", ""},
      {"A\tB", ""},
      {"A\nB", ""},
      {std::string("A\0B", 3), ""},
      {"A\x80" "B", ""},
      {"<script>", ""},
      {"50%", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codigo);
    platform::RecordingLauncher rec;
    platform::setLauncher(&rec);
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    EXPECT_EQ(startup::AbrirArticulo(c.codigo), !c.value.empty());
    platform::setLauncher(nullptr);
    EXPECT_TRUE(ui.ok()) << ui.failures();
    EXPECT_TRUE(ui.shown.empty());
    if (c.value.empty()) {
      EXPECT_TRUE(rec.calls.empty());
      continue;
    }
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].program, app + "v_ma_articulos");
    EXPECT_EQ(rec.calls[0].argument, "@idarticulo=" + c.value + tail);
  }
  // Not installed in the application folder: nothing, whatever lies elsewhere.
  platform::setAppFolder(others);
  platform::RecordingLauncher rec;
  platform::setLauncher(&rec);
  EXPECT_FALSE(startup::AbrirArticulo("123"));
  platform::setLauncher(nullptr);
  EXPECT_TRUE(rec.calls.empty());
}

TEST(AbrirDocumento, BlanksQuotedThenOpenedWhole) {
  platform::RecordingLauncher rec;
  platform::setLauncher(&rec);
  // A path with a blank is passed whole and unquoted, an already quoted path loses its quotes, and
  // a URL is passed unchanged.
  startup::AbrirDocumento("/tmp/un informe.pdf", false);
  startup::AbrirDocumento("\"/tmp/ya citado.pdf\"", true);
  startup::AbrirDocumento("https://example.com/a?b=1", false);
  platform::setLauncher(nullptr);
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[0].program, "/tmp/un informe.pdf");
  EXPECT_EQ(rec.calls[1].program, "/tmp/ya citado.pdf");
  EXPECT_EQ(rec.calls[2].program, "https://example.com/a?b=1");
}

// ------------------------------------------------------------ desktop shortcut

// Reads an Exec value as a desktop-entry launcher does: the string escape
// first (\\ \s \n \t \r), then the quoting (inside quotes \" \` \$ \\ stand
// for the character), then %% for a percent sign.
std::vector<std::string> execArguments(const std::string& value) {
  std::string s;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone trailing backslash is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      s += value[i];
      continue;
    }
    char n = value[++i];
    // An unknown escape keeps its character, so "\\" reads as one backslash.
    s += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
  }
  std::vector<std::string> args;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    std::string a;
    // An unterminated quote runs to the end of the value.
    if (s[i] == '"') {
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && std::string("\"`$\\").find(s[i + 1]) != std::string::npos) ++i;
        a += s[i];
      }
      ++i;
    } else {
      while (i < s.size() && s[i] != ' ') a += s[i++];
    }
    // Only "%%" collapses to '%'; a single '%' is kept.
    std::string out;
    for (size_t k = 0; k < a.size(); ++k) {
      out += a[k];
      if (a[k] == '%' && k + 1 < a.size() && a[k + 1] == '%') ++k;
    }
    args.push_back(out);
  }
  return args;
}

TEST(Shortcut, ExecLineRoundTrips) {
  const std::vector<std::string> args = {
      " ; @server=SRV\\INST; @dbname=DEMO; @usuario=ANA; ",
      "a\"b",
      "$u%x `cmd` 100%%",
      "  blancos  ",
      "",
      "SRV\nExec=otro\r",  // a line break must stay inside the value
  };
  for (const auto& a : args) {
    // No raw CR or LF may appear in the Exec value, so a line break in the argument cannot start a
    // new key in the file.
    EXPECT_EQ(startup::desktopExec("/opt/dsh 60/dsh60", a).find_first_of("\r\n"), std::string::npos) << a;
    auto parsed = execArguments(startup::desktopExec("/opt/dsh 60/dsh60", a));
    ASSERT_EQ(parsed.size(), 2u) << a;
    EXPECT_EQ(parsed[0], "/opt/dsh 60/dsh60");
    EXPECT_EQ(parsed[1], a);
  }
  // One backslash becomes four: the quoting doubles it and the string escape doubles it again. In
  // the next check, '$' gets a quoting backslash that the string escape doubles, and '%' is
  // doubled.
  EXPECT_EQ(startup::desktopExec("/a", "SRV\\INST"), "\"/a\" \"SRV\\\\\\\\INST\"");
  EXPECT_EQ(startup::desktopExec("/a", "$u%"), "\"/a\" \"\\\\$u%%\"");
}

TEST(Shortcut, CreatedOnceThenExistingAndErrorsStopBeforeSuccess) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  const std::string desk = makeDir("Escritorio");
  startup::setDesktopFolder(desk);
  // The title is trimmed to give both the file name Tablero.desktop and the Name key. The server's
  // trailing blank, by contrast, stays in @server.
  platform::setAppTitle(" Tablero ");
  platform::setAppFolder("/opt/suite/");
  platform::setExeName("dsh60");

  ui.expectMsgBox(platform::mb::OK, "Acceso directo creado correctamente en el escritorio.",
                  platform::mb::Information, "Acceso Directo");
  EXPECT_TRUE(startup::CrearAccesoDirecto("SRV\\INST ", "DEMO", "ana"));
  const std::string path = desk + "Tablero.desktop";
  const std::string text = readAll(path);
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nName=Tablero\n"
            "Exec=\"/opt/suite/dsh60\" \" ; @server=SRV\\\\\\\\INST ; @dbname=DEMO; @usuario=ana; @Password=; "
            "@ParametroAdicional=; zelt@ ; @UsuarioLogeado = ; @Caja=;\"\nTerminal=false\n");
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // Second press: the name ignores the connection; the file stays as it was.
  ui.expectMsgBox(platform::mb::OK, "El acceso directo ya existe.", platform::mb::Information, "Acceso Directo");
  // The file name depends on the title alone, so a different connection still finds the existing
  // file, returns false and leaves it unchanged.
  EXPECT_FALSE(startup::CrearAccesoDirecto("otro", "OTRA", "x"));
  EXPECT_EQ(readAll(path), text);

  // A desktop that is a regular file, or missing: the error only, nothing created.
  const std::string notDir = desk + "archivo";
  std::ofstream(notDir) << "x";
  for (const std::string& bad : {notDir, desk + "falta/"}) {
    SCOPED_TRACE(bad);
    startup::setDesktopFolder(bad);
    // An error message with this prompt text, Critical and titled "Error", answered OK.
    ui.expect({platform::ScriptedUi::Kind::MsgBox, std::nullopt, std::string("Se ha producido un error: "),
               platform::mb::Critical, std::string("Error"), platform::mb::OK, std::nullopt});
    EXPECT_FALSE(startup::CrearAccesoDirecto("s", "d", "u"));
    EXPECT_TRUE(ui.ok()) << ui.failures();
  }
  // A missing desktop folder is not created.
  EXPECT_FALSE(std::filesystem::exists(desk + "falta"));
  startup::setDesktopFolder("");
  platform::setAppFolder("");
  platform::setExeName("");
}

// ------------------------------------------------------------ skin and icon

TEST(Skin, ChoiceReadPerUserAndDatabase) {
  qtApp();
  platform::setOsUserName("ana");
  // The section is the OS user and the database, upper-cased, then "Styles": "ana" and "demo" give
  // ANA_DEMOStyles. A lower-case section name is matched too.
  const std::string ini = platform::joinPath(platform::dataFolder(), "QX000MN.INI");
  const std::string twoDbs = "[ANA_DEMOStyles]\r\nStyles=1\r\n[ANA_OTRAStyles]\r\nStyles=3\r\n";
  struct Case {
    std::string content, db;
    int16_t before, estilo;
    const char *path, *scheme;
  };
  // A missing entry gives style 4 with the iTunes path and its scheme file. 1, 2, 3 and 5 each
  // select their own skin with no scheme. "x" or 0 give style 0 with the Office2007 path. Leading
  // digits count, so "5abc" reads as 5.
  const std::vector<Case> cases = {
      {"", "demo", 0, 4, "Styles/iTunes", "Normalitunes.ini"},
      {"[ANA_DEMOStyles]\r\nStyles=1\r\n", "demo", 0, 1, "Styles/Vista.cjstyles", ""},
      {"[ANA_DEMOStyles]\r\nStyles= 2\r\n", "demo", 0, 2, "Styles/WinXP.Luna.cjstyles", ""},
      {"[ANA_DEMOStyles]\r\nStyles=5\r\n", "demo", 0, 5, "Styles/Office2007.cjstyles", ""},
      {"[ANA_DEMOStyles]\r\nStyles=x\r\n", "demo", 4, 0, "Styles/Office2007.cjstyles", ""},
      {"[ANA_DEMOStyles]\r\nStyles=0\r\n", "demo", 4, 0, "Styles/Office2007.cjstyles", ""},
      {"[ANA_DEMOStyles]\r\nStyles=5abc\r\n", "demo", 0, 5, "Styles/Office2007.cjstyles", ""},
      {"[ana_demostyles]\r\nStyles=2\r\n", "demo", 0, 2, "Styles/WinXP.Luna.cjstyles", ""},
      // An overflowing number is a skipped step: the previous choice stays.
      {"[ANA_DEMOStyles]\r\nStyles=70000\r\n", "demo", 3, 3, "Styles/WinXP.Royale.cjstyles", ""},
      {twoDbs, "demo", 0, 1, "Styles/Vista.cjstyles", ""},
      {twoDbs, "Otra", 0, 3, "Styles/WinXP.Royale.cjstyles", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content + " / " + c.db);
    std::ofstream(ini, std::ios::binary) << c.content;
    data::gBase().gDBName = c.db;
    startup::gEstiloSkin = c.before;
    QWidget w;
    auto* skin = new platform::SkinControl(&w);
    skin->setProperty("ApplyOptions", 4);
    startup::AplicarSkin(w);
    EXPECT_EQ(startup::gEstiloSkin, c.estilo);
    EXPECT_EQ(skin->loads(), 1);
    EXPECT_EQ(skin->skinPath(), platform::joinPath(platform::appFolder(), c.path));
    EXPECT_EQ(skin->scheme(), c.scheme);
    EXPECT_EQ(skin->applied(), 1);
    // ApplyOptions goes from 4 to 5, and the skin is loaded and applied exactly once per call.
    EXPECT_EQ(skin->property("ApplyOptions").toInt(), 5);
  }

  // A window without the control, or with another object under its name, is
  // accepted silently; the choice is still read.
  std::ofstream(ini, std::ios::binary) << "[ANA_DEMOStyles]\r\nStyles=2\r\n";
  data::gBase().gDBName = "demo";
  QWidget bare;
  // A plain QObject under the control's name is not a SkinControl, so AplicarSkin skips it without
  // an error and still stores style 2.
  QObject impostor(&bare);
  impostor.setObjectName("SkinFramework1");
  startup::AplicarSkin(bare);
  EXPECT_EQ(startup::gEstiloSkin, 2);
  platform::setOsUserName("");
}

TEST(Skin, IconAndToolbarStyle) {
  qtApp();
  // The value copied into the StyleBar property of each toolbar named UtilNet1 or TBarRep1.
  startup::gFlatToolbars = vb::Variant(std::string("0"));
  // No icon resource is shipped: "kalvoro.ico" of the current folder fills
  // only a window without an icon.
  QPixmap px(16, 16);
  px.fill(Qt::red);
  // Saved as PNG data under the .ico name, in the current folder, where AplicarIconoForm looks for
  // it.
  ASSERT_TRUE(px.save("kalvoro.ico", "PNG"));

  frmmdi mdi;
  QObject mdiBar(&mdi);
  mdiBar.setObjectName("UtilNet1");
  QWidget other;
  QPixmap designed(8, 8);
  designed.fill(Qt::blue);
  other.setWindowIcon(QIcon(designed));
  const qint64 designedKey = other.windowIcon().cacheKey();
  QObject bar1(&other), bar2(&other);
  bar1.setObjectName("UtilNet1");
  bar2.setObjectName("TBarRep1");

  startup::AplicarIconoForm(mdi);
  startup::AplicarIconoForm(other);
  EXPECT_FALSE(mdi.windowIcon().isNull());
  // The frmmdi window receives the icon, but its UtilNet1 bar gets no StyleBar.
  EXPECT_FALSE(mdiBar.property("StyleBar").isValid());  // "frmmdi" gets its icon only
  // A window that already has an icon keeps it: the cache key is unchanged.
  EXPECT_EQ(other.windowIcon().cacheKey(), designedKey);
  EXPECT_EQ(bar1.property("StyleBar").toString(), "0");
  EXPECT_EQ(bar2.property("StyleBar").toString(), "0");
}

}  // namespace

#include "periphery.moc"
