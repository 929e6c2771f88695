// Configuration values on SQLite fixtures: Cfg on the main database, CfgKV
// and GrabaCfgKV on the statistics database.

#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "kit/sqlite_fixture.h"
#include "platform/scripted_ui.h"
#include "startup/config.h"
#include "startup/lookup_state.h"

namespace {

// Records every statement text that reaches a back end.
class RecordingBackend : public data::Backend {
 public:
  // Wraps a back end: every call is forwarded, and only run() texts are logged. The log vector is
  // not owned and must outlive the wrapper.
  RecordingBackend(std::unique_ptr<data::Backend> in, std::vector<std::string>* log)
      : in_(std::move(in)), log_(log) {}
  void open(const data::BackendTarget& s) override { in_->open(s); }
  void close() override { in_->close(); }
  bool isOpen() const override { return in_->isOpen(); }
  // The text is logged before forwarding, so a statement that fails is still recorded.
  std::vector<data::ResultSet> run(const std::string& sql, long& affected) override {
    log_->push_back(sql);
    return in_->run(sql, affected);
  }
  void beginTrans() override { in_->beginTrans(); }
  void commitTrans() override { in_->commitTrans(); }
  void rollbackTrans() override { in_->rollbackTrans(); }
  data::ResultSet tables() override { return in_->tables(); }
  data::ResultSet columns(const std::string& t) override { return in_->columns(t); }
  int64_t lastInsertId() override { return in_->lastInsertId(); }
  void insertRow(const std::string& t, const std::vector<std::string>& c,
                 const std::vector<vb::Variant>& v) override {
    in_->insertRow(t, c, v);
  }
  void updateRow(const std::string& t, const data::ResultSet& s, size_t r,
                 const std::vector<std::string>& c, const std::vector<vb::Variant>& v) override {
    in_->updateRow(t, s, r, c, v);
  }

 private:
  std::unique_ptr<data::Backend> in_;
  std::vector<std::string>* log_;
};

const char* kTable =
    "CREATE TABLE TA_CONFIGURACION (GRUPO varchar(50) COLLATE TSQL_CI, CLAVE varchar(50) COLLATE TSQL_CI, "
    "VALOR varchar(255), valoraux varchar(255), PoliticaNegocio int);\n";

class ConfigTest : public ::testing::Test {
 protected:
  // Two databases are created. CFG is the main one and holds a row for each Cfg case. The second
  // is the statistics base, whose TimeOut of 30 tells CfgKV reads apart from Cfg reads (60). The
  // wrapper is installed before opening, so both connections log into sent. sent is cleared after
  // opening.
  void SetUp() override {
    kit::makeSqliteDb("CFG", std::string(kTable) +
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','PERIODO','2024','aux1',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','NULO',NULL,NULL,0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('BaseDeDatos','TimeOut','60','',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','DOBLE','primero','',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('OTRO','DOBLE','segundo','',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','THEMEVACIO','  ','',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','[FECHA DESDE]','desde','',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','O''Brien','quote','',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','Stk_Nivel1','','',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','Stk_Nivel2','Rubro','',0);\n"
                                 "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','UsaConsultaLike','si','',0);\n");
    kit::makeSqliteDb("EP_VAJWZWOXVREC",
                      std::string(kTable) +
                          "INSERT INTO TA_CONFIGURACION VALUES ('DATOS','TimeOut','30','',0);\n");
    data::Connection::setBackendWrapper([this](std::unique_ptr<data::Backend> b) {
      return std::make_unique<RecordingBackend>(std::move(b), &sent);
    });
    ASSERT_TRUE(data::gBase().OpenServerADODB(kit::sqliteConnString("CFG"), false, false, false));
    ASSERT_TRUE(data::gBaseEstadisticas().OpenServerADODB(kit::sqliteConnString("EP_VAJWZWOXVREC"), false,
                                                          false, false));
    startup::gTablaConfiguracion.clear();
    sent.clear();
  }
  // Globals are released while the wrapper is still installed; the wrapper is removed after.
  void TearDown() override {
    data::releaseGlobals();
    data::Connection::setBackendWrapper(nullptr);
  }
  std::vector<std::string> sent;
};

// A missing key gives " " and a NULL value gives "". The key is trimmed and compared without case.
// The group DATOS, in any case, applies no group filter, while other groups filter. The first
// matching row wins. Only THEME itself defaults to "1". aux receives valoraux, or "" when the key
// is missing.
TEST_F(ConfigTest, CfgTable) {
  struct Case {
    std::string clave, grupo, result, aux;
  };
  const std::vector<Case> cases = {
      {"NOPE", "DATOS", " ", ""},
      {"NULO", "DATOS", "", ""},
      {" PERIODO ", "DATOS", "2024", "aux1"},
      {"periodo", "datos", "2024", "aux1"},
      {"TimeOut", "datos", "60", ""},          // "DATOS" in any case filters nothing
      {"TimeOut", "BaseDeDatos", "60", ""},
      {"TimeOut", "OTRO", " ", ""},
      {"DOBLE", "DATOS", "primero", ""},       // first row wins
      {"DOBLE", "OTRO", "segundo", ""},
      {"THEME", "DATOS", "1", ""},             // missing THEME reads "1"
      {"THEMEVACIO", "DATOS", "  ", ""},       // only THEME itself defaults
      {"[fecha desde]", "DATOS", "desde", ""},
      {"O'Brien", "DATOS", "quote", ""},       // typed text is quoted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clave + "/" + c.grupo);
    // aux starts with a marker so each case can show that Cfg overwrites it even when the key is
    // missing.
    std::string aux = "sin tocar";
    EXPECT_EQ(startup::Cfg(c.clave, &aux, c.grupo), c.result);
    EXPECT_EQ(aux, c.aux);
  }
  EXPECT_EQ(startup::gTablaConfiguracion, "TA_CONFIGURACION");
}

// The key is trimmed but the group is not ('BaseDeDatos '). The second text comes back wholly
// upper-cased (table, hint, key and group alike), while the first keeps its case. sent[1] shows
// Cfg sent that upper-cased form.
TEST_F(ConfigTest, StatementTexts) {
  startup::Cfg(" PERIODO ", nullptr, "BaseDeDatos ");
  startup::Cfg("[fecha desde]", nullptr, "DATOS");
  ASSERT_EQ(sent.size(), 2u);
  // The SQLite back end drops with(nolock); check the text the program built.
  EXPECT_EQ(startup::cfgStatement("TA_CONFIGURACION", " PERIODO ", "BaseDeDatos ", true),
            "SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'PERIODO' AND GRUPO "
            "='BaseDeDatos '");
  EXPECT_EQ(startup::cfgStatement("ta_configuracion", "[fecha desde]", "x", true),
            "SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = '[FECHA DESDE]' AND "
            "GRUPO ='X'");
  EXPECT_NE(sent[1].find("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION"), std::string::npos) << sent[1];
}

// With the base marked closed, Cfg returns "" rather than " ", leaves aux alone and sends no
// statement.
TEST_F(ConfigTest, ClosedBaseSendsNothing) {
  data::gBase().gOpenFlag = false;
  std::string aux = "x";
  EXPECT_EQ(startup::Cfg("PERIODO", &aux), "");
  EXPECT_EQ(aux, "x");
  EXPECT_TRUE(sent.empty());
}

TEST_F(ConfigTest, CfgKVReadsStatistics) {
  EXPECT_EQ(startup::CfgKV("TimeOut"), "30");
  EXPECT_EQ(startup::CfgKV("NOPE"), " ");
}

// The new key is stored trimmed and upper-cased as NUEVA, with value "7" and PoliticaNegocio 1.
// The existing TimeOut row keeps its place: it is updated, moved to BaseDeDatos and its key
// upper-cased. A later update with these flags stores " 5 " as given, and an auxiliary " a " is
// kept as "a". The table therefore holds two rows, not three.
TEST_F(ConfigTest, GrabaCfgKVInsertsAndMovesRows) {
  startup::GrabaCfgKV(" nueva ", vb::Variant(" 7 "), "", true, "BaseDeDatos", true);
  std::string aux;
  EXPECT_EQ(startup::CfgKV("NUEVA", &aux), "7");
  // Existing row of another group: updated in place and moved to the new group.
  startup::GrabaCfgKV("TimeOut", vb::Variant(0), " a ", false, "BaseDeDatos", false);
  EXPECT_EQ(startup::CfgKV("TimeOut", &aux), "0");
  EXPECT_EQ(aux, "a");
  // An empty auxiliary value leaves the stored one alone.
  startup::GrabaCfgKV("TimeOut", vb::Variant(" 5 "), "", false, "BaseDeDatos", false);
  EXPECT_EQ(startup::CfgKV("TimeOut", &aux), " 5 ");
  EXPECT_EQ(aux, "a");
  data::Connection& cn = data::gBaseEstadisticas().gCnn();
  auto rs = cn.query("SELECT GRUPO, CLAVE, PoliticaNegocio FROM TA_CONFIGURACION ORDER BY rowid");
  ASSERT_EQ(rs.rows.size(), 2u);
  EXPECT_EQ(vb::CStr(rs.rows[0][0]), "BaseDeDatos");
  EXPECT_EQ(vb::CStr(rs.rows[0][1]), "TIMEOUT");
  EXPECT_EQ(vb::CStr(rs.rows[1][1]), "NUEVA");
  EXPECT_EQ(vb::CStr(rs.rows[1][2]), "1");
}

TEST_F(ConfigTest, CfgAfterARefusedQueryShowsOneDialogAndLeavesEmpty) {
  // The data layer reports the refused statement; the closed recordset Cfg
  // then meets is no news to the user: no second "(3704)" dialog, "" back.
  kit::runSql("CFG", "DROP TABLE TA_CONFIGURACION");
  // Exactly one message box is scripted, so a second dialog for the closed recordset would fail
  // ui.ok().
  platform::ScriptedUi ui;
  ui.expectMsgBox(5, std::nullopt, 18, std::nullopt);
  platform::ScopedUi scope(ui);
  std::string aux = "x";
  EXPECT_EQ(startup::Cfg("PERIODO", &aux), "");
  EXPECT_EQ(aux, "x");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// gConsulta reads its settings with six statements on first access. Later uses, including
// assigning gConnString, send none. An empty Stk_Nivel1 becomes "0", a missing level keeps " ",
// and "si" turns UsaConsultaLike on. The reset at the end makes the next user rebuild it.
TEST_F(ConfigTest, LookupServiceReadsItsSettingsOnce) {
  startup::resetConsultaForTests();
  data::gBase().gCnn().resetStatementCount();
  startup::Lib_ClsCons3& c = startup::gConsulta();
  EXPECT_EQ(data::gBase().gCnn().statementCount(), 6);
  EXPECT_EQ(c.StkNivel[0], "0");      // empty becomes 0
  EXPECT_EQ(c.StkNivel[1], "Rubro");
  EXPECT_EQ(c.StkNivel[2], " ");      // missing keeps its blank
  EXPECT_TRUE(c.UsaConsultaLike);
  EXPECT_EQ(c.MostrarStockenConsultas, " ");
  startup::gConsulta().gConnString = "x";
  EXPECT_EQ(data::gBase().gCnn().statementCount(), 6);
  startup::resetConsultaForTests();
}

}  // namespace

namespace {

// Several keys in one statement read exactly as Cfg reads each of them.
TEST_F(ConfigTest, CfgValoresReadsManyKeysAsCfgInOneStatement) {
  // The keys mix case, a trailing blank, a quote, a missing key and a repeat of periodo. The
  // results are keyed by the caller's spelling and must equal what Cfg returns for each key, all
  // from one statement.
  const std::vector<std::string> claves = {"periodo", "NULO", "FALTA", "Doble", "O'Brien", "TimeOut ", "PERIODO"};
  std::map<std::string, std::string> uno;
  for (const auto& k : claves) uno[k] = startup::Cfg(k);
  sent.clear();
  data::gBase().gCnn().resetStatementCount();
  const auto varios = startup::CfgValores(claves);
  EXPECT_EQ(data::gBase().gCnn().statementCount(), 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("'O''Brien'"), std::string::npos);  // quoted, and each key sent once
  // 'PERIODO' is absent from the text: the repeated key, differing only in case, is not sent
  // twice.
  EXPECT_EQ(sent[0].find("'PERIODO'"), std::string::npos);
  EXPECT_EQ(varios, uno);
  EXPECT_EQ(varios.at("FALTA"), " ");
  EXPECT_EQ(varios.at("NULO"), "");
  EXPECT_EQ(varios.at("Doble"), "primero");

  // A failing read: the data layer's dialog once (no echo for the closed recordset), every key empty.
  kit::runSql("CFG", "DROP TABLE TA_CONFIGURACION");
  platform::ScriptedUi ui;
  ui.expectMsgBox(5, std::nullopt, 18, std::nullopt);
  platform::ScopedUi scope(ui);
  const auto fallida = startup::CfgValores({"PERIODO", "NULO"});
  EXPECT_EQ(fallida, (std::map<std::string, std::string>{{"NULO", ""}, {"PERIODO", ""}}));
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace
