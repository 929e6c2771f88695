// Lost-connection recovery of the queries, statements and lookups, with an
// injected lost link and scripted answers.
#include <gtest/gtest.h>

#include <optional>

#include "kit/db_base.h"
#include "platform/scripted_ui.h"
#include "platform/terminator.h"

namespace {
using data::gBase;

const char* kLostTitle = "AVISO AL OPERADOR";

enum class Op { Abrir, Ejecuta, Existe, Datos };
const char* opName(Op o) {
  switch (o) {
    case Op::Abrir: return "AbrirRecordset";
    case Op::Ejecuta: return "EjecutaConsultaSQL";
    case Op::Existe: return "ExisteEnTabla";
    case Op::Datos: return "DatosTabla";
  }
  return "";
}

struct Dialog {
  const char* title;  // "AVISO AL OPERADOR", the data error report, or the lookups' own
  int answer;
};

struct Case {
  const char* name;
  Op op;
  int failRuns;
  std::vector<bool> opens;       // reconnect outcomes in order
  std::vector<Dialog> dialogs;   // expected in order
  bool ended;                    // program ended through Terminator
  bool succeeded;                // the statement finally ran
  int reconnects;                // opens attempted
};

bool run(Op op) {
  auto& b = gBase();
  switch (op) {
    case Op::Abrir: {
      std::string sql = "SELECT codigo FROM ma_cuentas";
      data::Recordset rs;
      b.AbrirRecordset(sql, rs);
      return rs.isOpen();
    }
    case Op::Ejecuta: {
      std::string sql = "UPDATE ma_cuentas SET nombre = 'x' WHERE codigo = '1'";
      long n = 0;
      return b.EjecutaConsultaSQL(sql, n) && n == 1;
    }
    case Op::Existe:
      return b.ExisteEnTabla("ma_cuentas", "1");
    case Op::Datos: {
      vb::Variant v = b.DatosTabla("ma_cuentas", "1", "nombre");
      return v.isString() && !v.get<std::string>().empty();
    }
  }
  return false;
}

TEST(Recovery, Table) {
  const Case cases[] = {
      // AbrirRecordset starts at 2: a good reconnect goes to the data error report.
      {"abrir back at once, Retry", Op::Abrir, 1, {true}, {{"report", 4}}, false, true, 1},
      {"abrir back at once, Abort", Op::Abrir, 1, {true}, {{"report", 3}}, false, false, 1},
      {"abrir two failed, Yes, back", Op::Abrir, 1, {false, false, true},
       {{kLostTitle, 6}}, false, true, 3},
      {"abrir two failed, No", Op::Abrir, 1, {false, false}, {{kLostTitle, 7}}, true, false, 2},
      // EjecutaConsultaSQL starts at 0: silent retries up to the third success.
      {"ejecuta back at once", Op::Ejecuta, 1, {true}, {}, false, true, 1},
      {"ejecuta lost three times", Op::Ejecuta, 3, {true, true, true}, {}, false, false, 3},
      {"ejecuta four failed, Yes, fail, Yes, back", Op::Ejecuta, 1,
       {false, false, false, false, false, true}, {{kLostTitle, 6}, {kLostTitle, 6}}, false, true, 6},
      {"ejecuta second attempt back", Op::Ejecuta, 1, {false, true}, {}, false, true, 2},
      // Existence lookups: one more attempt, then the dialog at once.
      {"existe back at once", Op::Existe, 1, {true}, {}, false, true, 1},
      {"existe second attempt back", Op::Existe, 1, {false, true}, {}, false, true, 2},
      {"existe two failed, No", Op::Existe, 1, {false, false}, {{kLostTitle, 7}}, true, false, 2},
      {"existe two failed, Yes, back", Op::Existe, 1, {false, false, true}, {{kLostTitle, 6}}, false, true, 3},
      {"existe lost three times", Op::Existe, 3, {true, true, true}, {{"Aviso al Operador", 3}}, false, false, 3},
      // DatosTabla's query goes through AbrirRecordset's own recovery.
      {"datos back at once, Retry", Op::Datos, 1, {true}, {{"report", 4}}, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::FaultScope scope;
    kit::makeSqliteDb("rec", "CREATE TABLE ma_cuentas (codigo TEXT, nombre TEXT);"
                            "INSERT INTO ma_cuentas VALUES ('1', 'Caja');");
    platform::Terminator::setThrowing(true);
    platform::ScriptedUi ui;
    platform::ScopedUi scoped{ui};
    kit::openBase("rec");
    gBase().gLogErr = platform::joinPath(platform::tempFolder(), "k.log");
    for (const Dialog& d : c.dialogs) {
      std::string t = d.title;
      ui.expectMsgBox(d.answer, std::nullopt, std::nullopt,
                      t == "report" ? std::optional<std::string>() : std::optional<std::string>(t));
    }
    scope.faults->failNextCalls(c.failRuns);
    scope.faults->planOpens(c.opens);
    const int opensBefore = scope.faults->opens();
    bool ended = false, ok = false;
    try {
      ok = run(c.op);
    } catch (const platform::ProgramEnded&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.ended) << opName(c.op);
    if (!c.ended) {
      EXPECT_EQ(ok, c.succeeded) << opName(c.op);
    }
    EXPECT_EQ(scope.faults->opens() - opensBefore, c.reconnects);
    EXPECT_TRUE(ui.ok()) << ui.failures();
    for (const auto& s : ui.shown)
      if (s.title == kLostTitle) {
        EXPECT_EQ(s.prompt,
                  "\r\n\r\n\r\nSe perdio la conexion con la base de datos rec\r\n Servidor (sqlite)\r\n\r\n"
                  "Elija SI para reintentar conectarse\r\nElija NO para cerrar la aplicacion\r\n\r\n\r\n");
        EXPECT_EQ(s.style, 20);
      }
  }
}

// An instance standing alone beside the shared one (the login dialog's own
// login, at a start through the dialog or after a refused user check): its
// lookups recover and question on its own connection, and the questions name
// its own database and server, whatever the shared connection holds.
TEST(Recovery, AnInstanceStandingAloneReadsItsOwnConnection) {
  using platform::ScriptedUi;
  namespace mb = platform::mb;
  struct AloneCase {
    const char* name;
    int32_t failure;          // native error of its query's failure; 0: none
    std::vector<bool> opens;  // reconnect outcomes in order
    const char* campo;        // the field asked for
    ScriptedUi::Expect dialog;
    int reconnects;
    std::optional<std::string> result;  // nullopt: no value
  };
  const AloneCase cases[] = {
      {"lost link, back after the question", 11, {false, false, true}, "nombre",
       {.prompt = "\r\n\r\n\r\nSe perdio la conexion con la base de datos propia\r\n Servidor (SQLite)\r\n\r\n"
                  "Elija SI para reintentar conectarse\r\nElija NO para cerrar la aplicacion\r\n\r\n\r\n",
        .style = mb::YesNo + mb::Critical,
        .title = kLostTitle,
        .answer = mb::Yes},
       3, "Caja"},
      {"lock, Retry", 1222, {}, "nombre",
       {.prompt = "La base de datos propia esta bloqueada por otro usuario o programa.\r\n\r\n"
                  "Elija Reintentar para esperar de nuevo, Cancelar para dejar la consulta.",
        .style = mb::RetryCancel + mb::Exclamation,
        .title = kLostTitle,
        .answer = mb::Retry},
       0, "Caja"},
      // The shared connection's lost link is none of its business.
      {"a field it lacks", 0, {}, "nada",
       {.style = mb::AbortRetryIgnore + mb::Critical, .title = "Aviso al Operador", .answer = mb::Abort}, 0,
       std::nullopt},
  };
  for (const AloneCase& c : cases) {
    SCOPED_TRACE(c.name);
    kit::FaultScope scope;
    kit::makeSqliteDb("comun", "CREATE TABLE ma_cuentas (codigo TEXT, nombre TEXT);");
    kit::makeSqliteDb("propia", "CREATE TABLE ma_cuentas (codigo TEXT, nombre TEXT);"
                                "INSERT INTO ma_cuentas VALUES ('1', 'Caja');");
    platform::Terminator::setThrowing(true);
    ScriptedUi ui;
    platform::ScopedUi scoped{ui};
    kit::openBase("comun");
    // The shared connection's last call lost its link.
    scope.faults->failNextCalls(1);
    EXPECT_THROW(gBase().gCnn().Execute("SELECT 1"), vb::Error);
    ASSERT_EQ(gBase().gCnn().errors().Item(0).nativeError, 11);
    data::DB_Dll alone;
    alone.standsAlone = true;
    alone.gServidor = "(SQLite)";
    alone.gDBName = alone.gUsuario = alone.gUserPassWord = "propia";
    ASSERT_TRUE(alone.OpenServerADODB({}, false, false, false));

    ui.expect(c.dialog);
    if (c.failure) {
      scope.faults->setCallFailureNative(c.failure);
      scope.faults->failNextCalls(1);
    }
    scope.faults->planOpens(c.opens);
    const int opensBefore = scope.faults->opens();
    const vb::Variant v = alone.DatosTabla("ma_cuentas", "1", c.campo);
    EXPECT_EQ(v.isString() ? std::optional(v.get<std::string>()) : std::nullopt, c.result);
    EXPECT_EQ(scope.faults->opens() - opensBefore, c.reconnects);
    EXPECT_TRUE(ui.ok()) << ui.failures();
    EXPECT_EQ(ui.shown.size(), 1u);
  }
}

TEST(Statements, MarkerSecurityViewsAndSilentErrors) {
  kit::FaultScope scope;
  kit::makeSqliteDb("st", "CREATE TABLE ma_cuentas (codigo TEXT);");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};
  kit::openBase("st", false);
  platform::setExeName("dsh60");
  struct Rewrite {
    const char* in;
    const char* written;
  };
  const Rewrite cases[] = {
      {"UPDATE @admin_MA_CUENTAS SET codigo = '2' WHERE 1=0", "UPDATE MA_CUENTAS SET codigo = '2' WHERE 1=0"},
      {"CREATE TABLE tx (a INT); DELETE FROM @Admin_MA_CUENTAS WHERE 1=0; DROP TABLE tx",
       "CREATE TABLE tx (a INT); DELETE FROM MA_CUENTAS WHERE 1=0; DROP TABLE tx"},
      {"CREATE VIEW vx AS SELECT * FROM ma_cuentas x; DROP VIEW vx",
       "CREATE VIEW vx AS SELECT * FROM SS_MA_CUENTAS x; DROP VIEW vx"},
  };
  for (const Rewrite& c : cases) {
    std::string sql = c.in;
    long n = 0;
    gBase().EjecutaConsultaSQL(sql, n);
    EXPECT_EQ(sql, c.written);
  }
  // AbrirRecordset writes the substitution back too.
  std::string q = "SELECT * FROM @Admin_MA_CUENTAS WHERE 1=0";
  data::Recordset rs;
  gBase().AbrirRecordset(q, rs);
  EXPECT_EQ(q, "SELECT * FROM MA_CUENTAS WHERE 1=0");
  EXPECT_TRUE(rs.isOpen());
  gBase().CierraRecordset(rs);
  gBase().CierraRecordset(rs);  // closed: nothing happens
  EXPECT_FALSE(rs.isOpen());

  // A refused statement returns silently with its Errors intact.
  std::string bad = "UPDATE nosuchtable SET x = 1";
  long n = 0;
  EXPECT_FALSE(gBase().EjecutaConsultaSQL(bad, n));
  EXPECT_GT(gBase().gCnn().errors().Count(), 0);

  // Truncation: cleared, no reconnect; a text with "TRANS" keeps its entries.
  for (const char* text : {"UPDATE ma_cuentas SET codigo = 'x'", "BEGIN TRANSACTION UPDATE ma_cuentas SET codigo = 'x'"}) {
    scope.faults->failNextCalls(1);
    scope.faults->setCallFailureNative(8152);
    const int opensBefore = scope.faults->opens();
    std::string t = text;
    EXPECT_FALSE(gBase().EjecutaConsultaSQL(t, n));
    EXPECT_EQ(gBase().gCnn().errors().Count(), vb::InStrCI(t, "TRANS") ? 1 : 0) << text;
    EXPECT_EQ(scope.faults->opens(), opensBefore);
  }
  EXPECT_TRUE(ui.shown.empty());
}

// Another connection's write that outlasts the wait: the user is asked
// whether to wait again (the question names the shared connection's
// database), and Retry runs the statement again; a script's statement is
// left to its runner, which reads the error.
TEST(Statements, ALockOutlastingTheWaitAsksWhetherToWaitAgain) {
  kit::FaultScope scope;
  kit::makeSqliteDb("lk", "CREATE TABLE ma_cuentas (codigo TEXT); INSERT INTO ma_cuentas VALUES ('1');");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};
  kit::openBase("lk");
  struct LockCase {
    const char* sql;
    int answer;  // 0: no question
    bool ran;
  };
  const LockCase cases[] = {
      {"UPDATE ma_cuentas SET codigo = 'retry'", platform::mb::Retry, true},
      {"UPDATE ma_cuentas SET codigo = 'cancel'", platform::mb::Cancel, false},
      {"BEGIN TRANSACTION\r\nUPDATE ma_cuentas SET codigo = 'script'\r\nCOMMIT TRANSACTION", 0, false},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.sql);
    if (c.answer)
      ui.expectMsgBox(c.answer,
                      "La base de datos lk esta bloqueada por otro usuario o programa.\r\n\r\n"
                      "Elija Reintentar para esperar de nuevo, Cancelar para dejar la consulta.",
                      platform::mb::RetryCancel + platform::mb::Exclamation, std::string(kLostTitle));
    scope.faults->setCallFailureNative(1222);
    scope.faults->failNextCalls(1);
    std::string sql = c.sql;
    long n = 0;
    EXPECT_EQ(gBase().EjecutaConsultaSQL(sql, n), c.ran);
    // The first statement's value stays: the others never ran.
    EXPECT_EQ(gBase().gCnn().query("SELECT codigo FROM ma_cuentas").rows.at(0).at(0), vb::Variant("retry"));
    EXPECT_TRUE(ui.ok()) << ui.failures();
  }
  EXPECT_EQ(ui.shown.size(), 2u);
}

TEST(Statements, RecordsAffectedWithARecordset) {
  kit::FaultScope scope;
  kit::makeSqliteDb("ra", "CREATE TABLE ma_cuentas (codigo TEXT); INSERT INTO ma_cuentas VALUES ('1'), ('2');");
  kit::openBase("ra");
  std::string sql = "UPDATE ma_cuentas SET codigo = codigo || 'x'; SELECT codigo FROM ma_cuentas";
  long n = -1;
  data::Recordset rs;
  ASSERT_TRUE(gBase().EjecutaConsultaSQL(sql, n, &rs));
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(rs.isOpen());
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs["codigo"], vb::Variant("1x"));
}

// SQL Server may report truncation as a warning on a statement that succeeds.
TEST(Statements, TruncationWarningAfterSuccess) {
  kit::FaultScope scope;
  kit::makeSqliteDb("tw", "CREATE TABLE ma_cuentas (codigo TEXT);");
  kit::openBase("tw");
  const data::ErrorEntry truncated{vb::err::DB_E_ERRORSINCOMMAND, "String or binary data would be truncated.",
                                   "Provider", "01000", 8152};
  const data::ErrorEntry other{vb::err::DB_E_ERRORSINCOMMAND, "The statement has been terminated.", "Provider",
                               "01000", 3621};
  struct WarnCase {
    const char* sql;
    std::vector<data::ErrorEntry> warnings;
    int left;  // entries in Errors afterwards
  };
  const WarnCase cases[] = {
      {"UPDATE ma_cuentas SET codigo = 'x'", {truncated}, 0},
      {"UPDATE ma_cuentas SET codigo = 'x'", {truncated, other}, 0},
      {"UPDATE ma_cuentas SET codigo = 'x'", {truncated, other, other}, 3},
      {"UPDATE ma_cuentas SET codigo = 'x'", {other, truncated}, 2},
      {"BEGIN TRANSACTION\r\nUPDATE ma_cuentas SET codigo = 'x'\r\nCOMMIT TRANSACTION", {truncated}, 1},
  };
  for (const WarnCase& c : cases) {
    SCOPED_TRACE(c.sql + std::to_string(c.warnings.size()));
    scope.faults->warnOnNextRun(c.warnings);
    std::string t = c.sql;
    long n = 0;
    EXPECT_TRUE(gBase().EjecutaConsultaSQL(t, n));
    EXPECT_EQ(gBase().gCnn().errors().Count(), c.left);
  }
}

}  // namespace
