// The start-up routine on fixture databases with a scripted Ui and login
// dialog: one table of starts, and the cases that need more than one call.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include <deque>
#include <filesystem>

#include <sqlite3.h>

#include "data/db_dll.h"
#include "data/sqlite_backend.h"
#include "data/session.h"
#include "demodb/demodb.h"
#include "kit/db_base.h"
#include "kit/scripted_login.h"
#include "kit/wait_spy.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/terminator.h"
#include "startup/access_log.h"
#include "startup/audit.h"
#include "startup/config.h"
#include "startup/globals.h"
#include "startup/lookup_state.h"
#include "startup/startup.h"

namespace {

using kit::ScriptedLogin;

data::LoginResult conectar(const std::string& user, const std::string& pwd) {
  data::LoginResult r;
  r.aceptar = true;
  r.TxtUserId = user;
  r.TxtUserPassword = pwd;
  r.TxtDbName = "FIXTURE";
  r.TxtServidor = "(sqlite)";
  return r;
}

const std::string kFull = "@server=(sqlite); @dbname=FIXTURE; @usuario=ADMIN; @Password=tablero; @Caja=2;";

long countRows(const std::string& db, const std::string& sql) {
  auto cn = demodb::openFile(platform::joinPath(platform::dataFolder(), db + ".sqlite"), false);
  auto rs = cn->query(sql);
  return long(vb::Val(vb::CStr(rs.rows.at(0).at(0))));
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMachineName("pc-caja");
    platform::setOsUserName("ana");
    platform::setExeName("dsh60");
    platform::setClock([] { return vb::Date{2024, 5, 2, 9, 30, 0}; });
    login.writesUser = true;
    data::setLoginDialog(&login);
    services = startup::defaultStartupServices();
    services.mostrarProgreso = [this](const std::string&) { ++progressShown; };
    services.actualizarProgreso = nullptr;
    services.cerrarProgreso = [this] { ++progressClosed; };
    services.lineaComando = [this] { return commandLine; };
    services.leerIni = [](const std::string&, const std::string&, const std::string&,
                          const std::string& def) { return def; };
  }
  void TearDown() override {
    data::setLoginDialog(nullptr);
    data::releaseGlobals();
    startup::resetStartupGlobals();
    startup::resetConsultaForTests();
    startup::gTablaConfiguracion.clear();
    platform::setClock(nullptr);
  }
  void fixture(demodb::FixtureOptions o = {}) { demodb::createFixture(platform::dataFolder(), "FIXTURE", o); }
  // The fixture's files as after a first login with the full string, the
  // program's state let go again.
  void afterAFirstLogin() {
    fixture();
    commandLine = kFull;
    {
      platform::ScriptedUi ui;
      platform::ScopedUi scope(ui);
      ASSERT_EQ(start(), std::nullopt);
    }
    data::releaseGlobals();
    startup::resetStartupGlobals();
    startup::resetConsultaForTests();
  }
  // Runs one start; returns the end reason when the program ended.
  std::optional<platform::EndReason> start(std::string* cadena = nullptr, std::string parametros = "",
                                           bool usarIni = false) {
    std::string local;
    try {
      startup::IniciarAplicacion(usarIni, parametros, cadena ? *cadena : local, 3, services);
    } catch (const platform::ProgramEnded& e) {
      return e.reason;
    }
    return std::nullopt;
  }

  ScriptedLogin login;
  startup::StartupServices services;
  std::string commandLine;
  int progressShown = 0, progressClosed = 0;
};

TEST_F(StartupTest, FullStringLogsInWithoutDialog) {
  fixture();
  commandLine = kFull;
  platform::ScriptedUi ui;
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_EQ(login.requests.size(), 0u);
  EXPECT_EQ(data::gUsuarioLogeado, "ADMIN");
  EXPECT_EQ(startup::gCaja, "2");
  EXPECT_EQ(startup::gSeccionINI, "PC-CAJA|ANA");
  EXPECT_EQ(vb::CStr(startup::gFlatToolbars), "1");
  EXPECT_EQ(data::gTimeOut, 60);
  EXPECT_EQ(data::gBase().gCnn().CommandTimeout, 60);
  EXPECT_EQ(data::gBase().gServidor, "(sqlite)");
  EXPECT_EQ(data::gBase().gUsuario, "FIXTURE");
  EXPECT_TRUE(data::gBase().gEsAdmin);
  EXPECT_EQ(startup::gConsulta().gConnString, data::gBase().gConnString);
  EXPECT_TRUE(startup::gConsulta().gUsarMascarasConsultas);
  EXPECT_EQ(std::filesystem::file_size(startup::gConsulta().gRutaMascaraConsultas), 13222u);
  EXPECT_EQ(countRows("FIXTURE", "SELECT COUNT(*) FROM CONTROL_ACCESO"), 1);
  EXPECT_EQ(progressShown, 1);
  EXPECT_GE(progressClosed, 1);

  // A second window: no reconnection, the user checked again, a second row.
  const long opens = data::gBase().gCnn().statementCount();
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_GT(data::gBase().gCnn().statementCount(), opens);
  EXPECT_EQ(countRows("FIXTURE", "SELECT COUNT(*) FROM CONTROL_ACCESO"), 2);
  EXPECT_EQ(login.requests.size(), 0u);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(StartupTest, ParameterStringFromArgumentCommandLineOrIni) {
  struct Case {
    const char* name;
    std::string argument, commandLine;
    bool usarIni;
  };
  const std::string wrong = "@server=(sqlite); @dbname=FIXTURE; @usuario=ADMIN; @Password=mala;";
  const Case cases[] = {
      {"argument first", kFull, wrong, false},
      {"command line", "", kFull, false},
      {"INI when asked and nothing else", "", "  ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture();
    commandLine = c.commandLine;
    services.leerIni = [](const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def) -> std::string {
      if (file != "QX000MN.INI" || section != "PC-CAJA|ANABaseDeDatos") return def;
      if (key == "Servidor") return "(sql|ite)";
      if (key == "DbName") return "FIXTURE";
      if (key == "Usuario") return startup::Encriptar("ADMIN");
      if (key == "UserPassWord") return startup::Encriptar("tablero");
      return def;
    };
    platform::ScriptedUi ui;
    platform::ScopedUi scope(ui);
    EXPECT_EQ(start(nullptr, c.argument, c.usarIni), std::nullopt);
    EXPECT_TRUE(ui.ok()) << ui.failures();
    EXPECT_EQ(login.requests.size(), 0u);
    EXPECT_EQ(data::gUsuarioLogeado, "ADMIN");
    EXPECT_EQ(data::gBase().gServidor, "(sqlite)");
    data::releaseGlobals();
    startup::resetStartupGlobals();
    startup::resetConsultaForTests();
  }
}

TEST_F(StartupTest, MissingTimeOutIsWrittenAsZero) {
  demodb::FixtureOptions o;
  o.timeoutRow = false;
  fixture(o);
  commandLine = kFull;
  platform::ScriptedUi ui;
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(data::gTimeOut, 90);
  EXPECT_EQ(data::gBase().gCnn().CommandTimeout, 90);
  EXPECT_EQ(countRows(demodb::kStatsName,
                      "SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'TIMEOUT' AND VALOR = '0' AND "
                      "GRUPO = 'BaseDeDatos'"),
            1);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(StartupTest, MissingStatisticsFileLeavesNinety) {
  demodb::FixtureOptions o;
  o.statsFile = false;
  fixture(o);
  std::filesystem::remove(platform::joinPath(platform::dataFolder(), std::string(demodb::kStatsName) + ".sqlite"));
  commandLine = kFull;
  platform::ScriptedUi ui;  // no dialog: the statistics database is optional
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_EQ(data::gTimeOut, 90);
  EXPECT_EQ(data::gBase().gCnn().CommandTimeout, 90);
  EXPECT_FALSE(data::gBaseEstadisticas().gOpenFlag);
  // Never created by the attempt to open it.
  EXPECT_FALSE(std::filesystem::exists(
      platform::joinPath(platform::dataFolder(), std::string(demodb::kStatsName) + ".sqlite")));
}

TEST_F(StartupTest, EmptyCommandLineAndCancel) {
  fixture();
  platform::ScriptedUi ui;
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), platform::EndReason::ConnectionNotOpened);
  EXPECT_EQ(login.requests.size(), 1u);  // the data layer asked for the connection
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(StartupTest, WrongPasswordThreeTimes) {
  fixture();
  commandLine = "@server=(sqlite); @dbname=FIXTURE; @usuario=ADMIN; @Password=mala;";
  login.answers = {conectar("ADMIN", "x"), conectar("ADMIN", "y"), conectar("ADMIN", "z")};
  platform::ScriptedUi ui;
  ui.expectMsgBox(1, std::nullopt, 16, "Atencion!");
  for (int i = 0; i < 3; ++i) ui.expectMsgBox(1, "Usuario o Clave incorrecta");
  ui.expectMsgBox(1, std::nullopt, 16, "Atencion!");
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), platform::EndReason::TooManyAttempts);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_EQ(countRows("FIXTURE",
                      "SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE USUARIO = 'Intento de inicio de sesion fallido' "
                      "OR TIPO_ACCION = 'A'"),
            3);
  EXPECT_EQ(countRows("FIXTURE", "SELECT COUNT(*) FROM CONTROL_ACCESO"), 0);
}

// A login given up ends the program at once, its connections closed first:
// nothing is left beside the files of the write-ahead log.
TEST_F(StartupTest, AGivenUpLoginLeavesNoLogBesideTheFiles) {
  auto otraBase = [] {
    data::LoginResult r = conectar("ADMIN", "tablero");
    r.TxtDbName = "NADA";
    return r;
  };
  struct Case {
    const char* name;
    std::vector<data::LoginResult> answers;
    std::vector<const char*> boxes;  // after the wrong password's, the prompts' beginnings
    platform::EndReason reason;
  };
  const Case cases[] = {
      {"Cancelar", {}, {}, platform::EndReason::LoginCancelled},
      {"three refusals",
       {conectar("ADMIN", "x"), conectar("ADMIN", "y"), conectar("ADMIN", "z")},
       {"Usuario o Clave incorrecta", "Usuario o Clave incorrecta", "Usuario o Clave incorrecta", "Demasiados"},
       platform::EndReason::TooManyAttempts},
      // The statistics connection stays open from the first login.
      {"another database that does not open, No", {otraBase()}, {" Estado de Sql"},
       platform::EndReason::ConnectionNotOpened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    afterAFirstLogin();
    commandLine = "@server=(sqlite); @dbname=FIXTURE; @usuario=ADMIN; @Password=mala;";
    login.answers.assign(c.answers.begin(), c.answers.end());
    platform::ScriptedUi ui;
    ui.expectMsgBox(1, std::nullopt, 16, "Atencion!");
    for (const char* b : c.boxes) ui.expect({.promptContains = b, .answer = platform::mb::No});
    platform::ScopedUi scope(ui);
    EXPECT_EQ(start(), c.reason);
    EXPECT_TRUE(ui.ok()) << ui.failures();
    for (const std::string name : {"FIXTURE", demodb::kStatsName})
      for (const char* beside : {"-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(platform::joinPath(platform::dataFolder(), name + ".sqlite" + beside)))
            << name << beside;
    data::releaseGlobals();
    startup::resetStartupGlobals();
  }
}

TEST_F(StartupTest, AnotherUserDecidesTheAdministratorFlag) {
  fixture();
  commandLine = "@server=(sqlite); @dbname=FIXTURE; @usuario=ADMIN; @Password=mala;";
  login.answers = {conectar("CONTADOR", "contador")};
  platform::ScriptedUi ui;
  ui.expectMsgBox(1, std::nullopt, 16, "Atencion!");
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_EQ(data::gUsuarioLogeado, "CONTADOR");
  EXPECT_FALSE(data::gBase().gEsAdmin);
}

TEST_F(StartupTest, ChangedDatabaseInTheDialogReconnects) {
  fixture();
  demodb::createFixture(platform::dataFolder(), "OTRA");
  commandLine = "@server=(sqlite); @dbname=FIXTURE; @usuario=ADMIN; @Password=mala;";
  auto otra = conectar("ADMIN", "tablero");
  otra.TxtDbName = "OTRA";
  login.answers = {otra};
  platform::ScriptedUi ui;
  ui.expectMsgBox(1, std::nullopt, 16, "Atencion!");
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_EQ(login.requests.size(), 1u);
  // Database name again as login and password; the access row goes to the new database.
  EXPECT_EQ(data::gBase().gDBName, "OTRA");
  EXPECT_EQ(data::gBase().gUsuario, "OTRA");
  EXPECT_TRUE(data::gBase().gOpenFlag);
  EXPECT_EQ(startup::gConsulta().gConnString, data::gBase().gConnString);
  EXPECT_EQ(countRows("OTRA", "SELECT COUNT(*) FROM CONTROL_ACCESO"), 1);
  EXPECT_EQ(countRows("FIXTURE", "SELECT COUNT(*) FROM CONTROL_ACCESO"), 0);
}

TEST_F(StartupTest, PasswordMarkerTakesStoredPassword) {
  fixture();
  // A password equal to the database name is the marker: the stored one is used.
  commandLine = "@server=(sqlite); @dbname=FIXTURE; @usuario=CONTADOR; @Password=fixture;";
  platform::ScriptedUi ui;
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_EQ(data::gClaveUsuario, "contador");
  EXPECT_EQ(login.requests.size(), 0u);
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `sql` on the file through a raw handle with the TSQL_CI order of its
// user version; returns the first column of the first row.
std::string rawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  data::registerSqliteFunctions(db);
  data::readInFileOrder(db);
  std::optional<std::string> first;
  const int rc = sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int, char** values, char**) {
        auto& f = *static_cast<std::optional<std::string>*>(out);
        if (!f) f = values[0] ? values[0] : "";
        return 0;
      },
      &first, nullptr);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
  sqlite3_close(db);
  return first.value_or("");
}

// Files of ours built in an older order of the collation have their indexes
// rebuilt once the user is known; a file in the current order, in an order
// we do not know, or behind a refused login keeps its version, and the
// statistics file (which the start does not write) its pages. Both files go
// over to the write-ahead log once the user is known, whatever their order:
// only the header of the statistics file records it.
TEST_F(StartupTest, OnlyKnownOlderOrdersAreRebuiltAndOnlyAfterTheLogin) {
  struct Case {
    int version;
    bool goodLogin;
    bool rebuilt;
  };
  const Case cases[] = {{0, true, true},  {1, true, true},  {2, true, true},
                        {3, true, false}, {7, true, false}, {0, false, false}};
  const std::string main = platform::joinPath(platform::dataFolder(), "FIXTURE.sqlite");
  const std::string stats = platform::joinPath(platform::dataFolder(), std::string(demodb::kStatsName) + ".sqlite");
  for (const Case& c : cases) {
    SCOPED_TRACE("user_version " + std::to_string(c.version) + (c.goodLogin ? "" : ", wrong password"));
    fixture();
    // Keys the orders place apart: the case pairs beyond Latin-1 and accents.
    rawExec(stats,
            "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('ORDEN', '\xc5\xa0z', '1'), ('ORDEN', 'Sa', '2'), "
            "('ORDEN', 'Ta', '3'), ('ORDEN', '\xc5\xbd" "b', '4'), ('ORDEN', 'Za', '5'), ('ORDEN', '\xc5\xb8', '6'), "
            "('ORDEN', '\xc5\x92', '7'), ('ORDEN', '\xc3\x81" "b', '8'), ('ORDEN', 'Ac', '9')");
    for (const std::string& file : {main, stats}) {
      const std::string v = std::to_string(c.version);
      rawExec(file, "PRAGMA user_version = " + v);
      rawExec(file, "REINDEX TSQL_CI");  // in the order of that version
    }
    const std::string statsBefore = fileBytes(stats);
    commandLine = c.goodLogin ? kFull : "@server=(sqlite); @dbname=FIXTURE; @usuario=ADMIN; @Password=mala;";
    platform::ScriptedUi ui;
    if (!c.goodLogin) ui.expectMsgBox(1, std::nullopt, 16, "Atencion!");  // then Cancel in the dialog
    platform::ScopedUi scope(ui);
    EXPECT_EQ(start(), c.goodLogin ? std::nullopt : std::optional(platform::EndReason::LoginCancelled));
    EXPECT_TRUE(ui.ok()) << ui.failures();
    data::releaseGlobals();
    const std::string expected = std::to_string(c.rebuilt ? 3 : c.version);
    EXPECT_EQ(rawExec(main, "PRAGMA user_version"), expected);
    EXPECT_EQ(rawExec(stats, "PRAGMA user_version"), expected);
    for (const std::string& file : {main, stats})
      EXPECT_EQ(rawExec(file, "PRAGMA journal_mode"), c.goodLogin ? "wal" : "delete") << file;
    if (c.rebuilt) {
      EXPECT_EQ(rawExec(main, "PRAGMA integrity_check"), "ok");
      // The keys as the index holds them: in the current order.
      EXPECT_EQ(rawExec(stats, "SELECT group_concat(CLAVE, ',') FROM (SELECT CLAVE FROM TA_CONFIGURACION "
                               "INDEXED BY sqlite_autoindex_TA_CONFIGURACION_1 WHERE GRUPO = 'ORDEN' "
                               "ORDER BY GRUPO, CLAVE)"),
                "\xc3\x81" "b,Ac,Sa,\xc5\xa0z,Ta,\xc5\xb8,Za,\xc5\xbd" "b,\xc5\x92");
    } else {
      // Past the 100-byte header, which names the journal.
      EXPECT_TRUE(fileBytes(stats).substr(100) == statsBefore.substr(100));
      EXPECT_EQ(fileBytes(stats) == statsBefore, !c.goodLogin);
    }
    startup::resetStartupGlobals();
    startup::resetConsultaForTests();
  }
}

// `other` (open on `file`) takes the file back to the rollback journal and
// commits while `third` reads it: the commit cannot take the file from the
// reader and keeps its claim, which holds every new read up until `reading`
// is reset and `other` commits.
void holdCommitPending(const std::string& file, sqlite3* other, sqlite3*& third, sqlite3_stmt*& reading) {
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(file.c_str(), &third), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(third, "SELECT name FROM sqlite_schema", -1, &reading, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN; CREATE TABLE OTRO_PROGRAMA (X); COMMIT", nullptr, nullptr, nullptr),
            SQLITE_BUSY);
}

// While another connection reads the file (a statement of an open read
// stepped) or writes it for as long as a rebuild of the 40-times demo's
// indexes takes, every row this program writes is written and no box is
// shown: the access row at the login, the exit row, an audit row and an
// error row. The file has been through one login before. On a file still in
// the rollback journal, another connection's commit that waits for a third
// one's read holds every new read up: the login's reads wait it out too,
// and one held up past the wait (the first read, as the file is opened)
// asks whether to wait again, as every statement does; Cancel there ends
// the program before any row is written.
TEST_F(StartupTest, RowsWrittenWhileAnotherConnectionReadsOrWrites) {
  enum class Hold { Read, Write, PendingCommit };
  enum class Row { Access, Exit, Audit, Error };
  struct Case {
    Hold hold;
    Row row;
    const char* count;  // rows the write adds one to
    int heldMs = 4500;  // waited for before the hold goes; a rebuild of the 40-times demo takes about 4 s
    int answer = platform::mb::Retry;  // to the question past the wait
  };
  const char* const access = "SELECT COUNT(*) FROM CONTROL_ACCESO";
  const char* const exit = "SELECT COUNT(*) FROM CONTROL_ACCESO WHERE EGRESO IS NOT NULL";
  const char* const audit = "SELECT COUNT(*) FROM V_MV_CPTEACCIONES";
  const char* const error = "SELECT COUNT(*) FROM AUX_ERR";
  const Case cases[] = {
      {Hold::Read, Row::Access, access}, {Hold::Read, Row::Exit, exit},   {Hold::Read, Row::Audit, audit},
      {Hold::Read, Row::Error, error},   {Hold::Write, Row::Access, access}, {Hold::Write, Row::Exit, exit},
      {Hold::Write, Row::Audit, audit},  {Hold::Write, Row::Error, error},
      {Hold::PendingCommit, Row::Access, access},
      {Hold::PendingCommit, Row::Access, access, 45000},
      {Hold::PendingCommit, Row::Access, access, 45000, platform::mb::Cancel},
  };
  constexpr int kLockWaitMs = 30000;
  const std::string main = platform::joinPath(platform::dataFolder(), "FIXTURE.sqlite");
  for (const Case& c : cases) {
    const char* held = c.hold == Hold::Read ? "read held, " : c.hold == Hold::Write ? "write held, " : "commit pending, ";
    const bool cancelled = c.answer == platform::mb::Cancel;
    SCOPED_TRACE(std::string(held) + c.count + (c.heldMs > kLockWaitMs ? ", past the wait" : "") +
                 (cancelled ? ", Cancel" : ""));
    afterAFirstLogin();
    platform::ScriptedUi ui;
    platform::ScopedUi scope(ui);
    const long before = countRows("FIXTURE", c.count);

    // The other connection lets go of its write once this program's has
    // waited kHeldMs for it; its read, once the row is written.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(main.c_str(), &other), SQLITE_OK);
    sqlite3* third = nullptr;
    sqlite3_stmt* reading = nullptr;
    const bool waits = c.hold != Hold::Read;
    kit::WaitSpy spy(waits ? c.heldMs : 3600000, [&] {
      if (c.hold == Hold::PendingCommit) sqlite3_reset(reading);
      EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    });
    const auto hold = [&] {
      if (c.hold == Hold::Write) {
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
      } else if (c.hold == Hold::PendingCommit) {
        holdCommitPending(main, other, third, reading);
      } else {
        ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT name FROM sqlite_schema", -1, &reading, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
      }
    };
    if (c.row == Row::Access) {
      hold();
      if (c.heldMs > kLockWaitMs) {
        platform::ScriptedUi::Expect question;
        question.prompt = "La base de datos FIXTURE esta bloqueada por otro usuario o programa.\r\n\r\n"
                          "Elija Reintentar para esperar de nuevo, Cancelar para salir del programa.";
        question.style = platform::mb::RetryCancel + platform::mb::Exclamation;
        question.title = "AVISO AL OPERADOR";
        question.answer = c.answer;
        ui.expect(question);
      }
      EXPECT_EQ(start(), cancelled ? std::optional(platform::EndReason::ConnectionNotOpened) : std::nullopt);
    } else {
      EXPECT_EQ(start(), std::nullopt);  // through the spy
      hold();
      std::string id = "0", proceso;
      switch (c.row) {
        case Row::Exit: startup::RegistraEgreso(); break;
        case Row::Audit: startup::RegistraAccionCpte("FC", "1", id, false, true, false, "", "", false); break;
        default: startup::GrabaErrorAuxErr("SELECT 1", proceso, 1222, "prueba"); break;
      }
    }
    // The write met the other one and waited it out (or gave up at the
    // question); a read held up nothing.
    EXPECT_EQ(kit::WaitSpy::released(), waits && !cancelled);
    EXPECT_EQ(kit::WaitSpy::waited, waits);
    sqlite3_finalize(reading);
    sqlite3_close(third);
    sqlite3_close(other);
    EXPECT_TRUE(ui.ok()) << ui.failures();
    EXPECT_EQ(countRows("FIXTURE", c.count), before + (cancelled ? 0 : 1));
    data::releaseGlobals();
    startup::resetStartupGlobals();
    startup::resetConsultaForTests();
  }
}

// The statistics file is optional and opened without a word: held up past
// the wait as it is opened, it asks nothing and stays closed, and the start
// goes on as without it.
TEST_F(StartupTest, TheStatisticsFileHeldUpAsItIsOpenedIsLeftClosedWithoutAWord) {
  afterAFirstLogin();
  const char* const rows = "SELECT COUNT(*) FROM CONTROL_ACCESO";
  const long before = countRows("FIXTURE", rows);
  const std::string stats = platform::joinPath(platform::dataFolder(), std::string(demodb::kStatsName) + ".sqlite");
  sqlite3* other = nullptr;
  sqlite3* third = nullptr;
  sqlite3_stmt* reading = nullptr;
  ASSERT_EQ(sqlite3_open(stats.c_str(), &other), SQLITE_OK);
  holdCommitPending(stats, other, third, reading);
  {
    kit::WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    platform::ScriptedUi ui;  // no dialog
    platform::ScopedUi scope(ui);
    EXPECT_EQ(start(), std::nullopt);
    EXPECT_EQ(kit::WaitSpy::sleptMs(), 30000) << "the statistics file's first read";
    EXPECT_TRUE(ui.ok()) << ui.failures();
  }
  EXPECT_FALSE(data::gBaseEstadisticas().gOpenFlag);
  EXPECT_FALSE(data::gBaseEstadisticas().gCnn().isOpen());
  EXPECT_EQ(data::gTimeOut, 90);
  EXPECT_EQ(data::gBase().gCnn().CommandTimeout, 90);
  sqlite3_finalize(reading);
  sqlite3_close(third);
  sqlite3_close(other);
  EXPECT_EQ(countRows("FIXTURE", rows), before + 1);
}

// Cancel at the login's lock question leaves no access row: the exit then
// has no row to close, and neither waits for the lock nor asks about it.
TEST_F(StartupTest, TheExitOfALoginWithoutAccessRowWaitsForNoLock) {
  afterAFirstLogin();
  const char* const rows = "SELECT COUNT(*) FROM CONTROL_ACCESO";
  const long before = countRows("FIXTURE", rows);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(platform::joinPath(platform::dataFolder(), "FIXTURE.sqlite").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    kit::WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    platform::ScriptedUi ui;
    ui.expectMsgBox(platform::mb::Cancel, std::nullopt, platform::mb::RetryCancel + platform::mb::Exclamation,
                    std::string("AVISO AL OPERADOR"));
    ui.expectMsgBox(platform::mb::OK,
                    "No se registró el error: la base de datos FIXTURE sigue bloqueada por otro usuario o programa.",
                    platform::mb::OKOnly + platform::mb::Exclamation, std::string("Aviso al Operador!"));
    platform::ScopedUi scope(ui);
    EXPECT_EQ(start(), std::nullopt);
    const int64_t atLogin = kit::WaitSpy::sleptMs();
    EXPECT_EQ(atLogin, 30000) << "the access row's wait";
    startup::RegistraEgreso();
    EXPECT_EQ(kit::WaitSpy::sleptMs() - atLogin, 0);
    EXPECT_TRUE(ui.ok()) << ui.failures();
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(countRows("FIXTURE", rows), before);
}

// A file the back end refuses for its own state (a user who may only read
// it, while it needs a writer first): the main file's refusal gives the
// reason and who may open it, with no login advice nor offer to try again,
// and ends the program as a refused login does; the optional statistics
// file's is silent, and the start goes on without it.
TEST_F(StartupTest, AFileRefusedForItsStateSaysWhoMayOpenIt) {
  const std::string reason =
      "Cannot open database: a program ended in the middle of a write; a user who may write the file must open "
      "it first";
  struct Case {
    const char* name;
    std::vector<bool> opens;  // main file, statistics file
    std::optional<std::string> box;
    std::optional<platform::EndReason> end;
    long accessRows;
  } cases[] = {
      {"the main file",
       {false},
       " Estado de Sql: 08004\rNumero de Error: -2147467259\rDescripcion: " + reason +
           "\rCodigo Nativo: 926\r\r\nNombre de Proceso: dsh60\r\r\n\r\n"
           "Un usuario que pueda escribir el archivo debe abrirlo primero.",
       platform::EndReason::ConnectionNotOpened, 0},
      {"the statistics file", {true, false}, std::nullopt, std::nullopt, 1},
  };
  const std::string stats = platform::joinPath(platform::dataFolder(), std::string(demodb::kStatsName) + ".sqlite");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture();
    commandLine = kFull;
    {
      kit::FaultScope scope;
      scope.faults->setOpenFailure("08004", true, 926, reason);
      scope.faults->planOpens(c.opens);
      platform::ScriptedUi ui;
      if (c.box)
        ui.expectMsgBox(platform::mb::OK, *c.box, platform::mb::OKOnly + platform::mb::Critical,
                        std::string(" Error de Conexion a Base de Datos"));
      platform::ScopedUi scoped(ui);
      EXPECT_EQ(start(), c.end);
      EXPECT_TRUE(ui.ok()) << ui.failures();
      EXPECT_EQ(login.requests.size(), 0u);
      // Opened once each, never tried again.
      const std::vector<std::string> targets = scope.faults->openTargets();
      ASSERT_EQ(targets.size(), c.opens.size());
      EXPECT_EQ(targets.back(), c.opens.size() == 1 ? platform::joinPath(platform::dataFolder(), "FIXTURE.sqlite")
                                                    : stats);
      EXPECT_FALSE(data::gBaseEstadisticas().gOpenFlag);
      if (!c.end) {
        EXPECT_EQ(data::gTimeOut, 90);  // as without the statistics file
      }
    }
    EXPECT_EQ(countRows("FIXTURE", "SELECT COUNT(*) FROM CONTROL_ACCESO"), c.accessRows);
    data::releaseGlobals();
    startup::resetStartupGlobals();
    startup::resetConsultaForTests();
  }
}

TEST_F(StartupTest, OracleServerBuildsTheConnectionString) {
  fixture();
  commandLine = "@server=#SRV01; @dbname=ORA1; @usuario=scott; @Password=tiger;";
  std::string cadena;
  platform::ScriptedUi ui;
  ui.expectMsgBox(7);  // the connection-failure dialog: do not retry
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(&cadena), platform::EndReason::ConnectionNotOpened);
  EXPECT_EQ(cadena, "Provider=OraOLEDB.Oracle.1;Data Source=ORA1;User Id=scott;Password=tiger;");
  EXPECT_EQ(data::gBase().gServidor, "SRV01");
}

}  // namespace

TEST_F(StartupTest, EmptyDatabaseFileGivesOneMessageNamingIt) {
  const std::string file = platform::joinPath(platform::dataFolder(), "VACIA.sqlite");
  { std::ofstream(file, std::ios::binary); }  // 0 bytes
  commandLine = "@server=(sqlite); @dbname=VACIA; @usuario=ADMIN; @Password=tablero;";
  platform::ScriptedUi ui;
  ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
             .promptContains = "La base de datos " + file + " no tiene las tablas del sistema",
             .style = platform::mb::OKOnly + platform::mb::Critical});
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), platform::EndReason::StartupError);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_GE(progressClosed, 1);
}

TEST_F(StartupTest, UnwritableDataFolderGivesOneMessageNamingIt) {
  // A data folder that cannot be made (its parent is a file) stands for one
  // the user may not write to (the tests run with every permission).
  const std::string parent = platform::joinPath(platform::dataFolder(), "a-file");
  { std::ofstream(parent, std::ios::binary) << "x"; }
  platform::setDataFolder(parent + "/datos");
  commandLine = kFull;
  platform::ScriptedUi ui;
  ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
             .prompt = "No se puede escribir en la carpeta de datos " + parent +
                       "/datos. Verifique que exista y que el usuario tenga permiso de escritura en ella.",
             .style = platform::mb::OKOnly + platform::mb::Critical});
  platform::ScopedUi scope(ui);
  EXPECT_EQ(start(), platform::EndReason::StartupError);
  platform::setDataFolder("");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}
