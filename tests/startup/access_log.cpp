// Access log rows and the exit stamp on a fixture.
#include "services_support.h"
#include "startup/access_log.h"
#include "startup/sql_builders.h"

namespace {

// Builds the schema and seed rows for each test. It creates one task row for JUAN whose menu entry
// has DSH60 in Proceso and ' Ventas ' as Nombre. It also creates the access log and error tables
// that the code under test writes to. The first TaskTable case expects 'juan ' to find the 'JUAN'
// row, so that match depends on the TSQL_CI collation of these columns.
const char* kTablas =
    "CREATE TABLE TA_TAREAS (USUARIO TEXT COLLATE TSQL_CI, TAREA TEXT COLLATE TSQL_CI);\n"
    "CREATE TABLE TA_MENU (Clave TEXT COLLATE TSQL_CI, Proceso TEXT COLLATE TSQL_CI, Nombre TEXT);\n"
    "INSERT INTO TA_TAREAS VALUES ('JUAN', 'T1');\n"
    "INSERT INTO TA_MENU VALUES ('T1', 'C:\\KV\\DSH60.EXE', ' Ventas ');\n"
    "CREATE TABLE Control_Acceso (ID INTEGER PRIMARY KEY AUTOINCREMENT, Maquina TEXT, Usuario TEXT, "
    "Formulario TEXT, Tarea TEXT, Ingreso DATETIME, NombreUsuario TEXT, EGRESO DATETIME);\n"
    "CREATE TABLE AUX_ERR (Id INTEGER PRIMARY KEY AUTOINCREMENT, Proceso TEXT, fecha DATETIME, "
    "Error INTEGER, Descripcion TEXT, SQL TEXT, PC TEXT, Usuario TEXT);\n";

class AccessLog : public svc::ServicesTest {
 protected:
  // Zeroes gIdControlAcceso after opening the fixture. Every test starts with no remembered row
  // id, so the id comparisons below only see rows written in that test.
  void SetUp() override {
    ServicesTest::SetUp();
    svc::openFixture("acc", kTablas);
    startup::gIdControlAcceso = 0;
  }
  // Empties the log table and the id between table cases. A writing case then leaves exactly one
  // row, which the f[0] checks rely on.
  void runSqlReset() {
    data::gBase().gCnn().Execute("DELETE FROM Control_Acceso");
    startup::gIdControlAcceso = 0;
  }
  // Rows come back ordered by ID, so index 0 is the oldest. Columns follow the SELECT order: 0 ID,
  // 1 Maquina, 2 Usuario, 3 Formulario, 4 Tarea, 5 Ingreso, 6 NombreUsuario, 7 EGRESO.
  std::vector<std::vector<std::string>> filas() {
    return svc::rows("SELECT ID, Maquina, Usuario, Formulario, Tarea, Ingreso, NombreUsuario, "
                     "EGRESO FROM Control_Acceso ORDER BY ID");
  }
};

}  // namespace

TEST_F(AccessLog, TaskTable) {
  struct Caso {
    const char* name;
    const char* usuario;       // gUsuarioLogeado
    const char* baseUsuario;   // gBase().gUsuario ("" = same as the database name)
    const char* exe;
    bool escribe;
    const char* tarea;
  };
  // Expected Tarea per case: juan has a menu row, so he gets 'VENTAS', which is the Nombre '
  // Ventas ' trimmed and upper-cased. pedro has none and falls back to the upper-cased program
  // name 'DSH60' when the connection user is the database name or the support login. Any other
  // user gets ''. The program 'qx000mn' writes no row at all.
  const std::vector<Caso> casos = {
      {"menu row, 'JUAN' matched by 'juan '", "juan", "", "dsh60", true, "VENTAS"},
      {"no menu row, connection user is the database", "pedro", "", "dsh60", true, "DSH60"},
      {"no menu row, other connection user", "pedro", "otro", "dsh60", true, ""},
      {"no menu row, support login", "pedro", "mbdrvfnxeo aceezez nh", "dsh60", true, "DSH60"},
      {"menu program writes nothing", "juan", "", "qx000mn", false, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.name);
    runSqlReset();
    data::gUsuarioLogeado = c.usuario;
    // An empty baseUsuario in the table means copy gDBName, which reproduces a connection whose
    // user equals the database name.
    data::gBase().gUsuario = *c.baseUsuario ? c.baseUsuario : data::gBase().gDBName;
    platform::setExeName(c.exe);
    startup::ControlAcceso("");
    auto f = filas();
    // Writing cases must leave one row and the rest none; a case that writes nothing skips the
    // column checks.
    ASSERT_EQ(f.size(), c.escribe ? 1u : 0u);
    if (!c.escribe) continue;
    EXPECT_EQ(f[0][1], "PC01");
    // Maquina, Usuario and Formulario are stored upper-cased, while NombreUsuario (column 6) keeps
    // the login as typed, for example 'juan'.
    EXPECT_EQ(f[0][2], vb::UCase(c.usuario));
    EXPECT_EQ(f[0][3], vb::UCase(c.exe));
    EXPECT_EQ(f[0][4], c.tarea);
    // The statement sends '05/03/24 14:07' (checked below); the SQLite dialect
    // turns day-first date literals into its ISO form, so that is what a
    // SQLite file holds. Production servers store what their column type makes of it.
    EXPECT_EQ(f[0][5], "3/5/2024 2:07:00 PM");  // a date, read back in en-US form
    EXPECT_EQ(f[0][6], c.usuario);
    // EGRESO stays NULL until RegistraEgreso runs; rows() renders that as "<null>".
    EXPECT_EQ(f[0][7], "<null>");
    // The global keeps the ID of the row just inserted and is compared as text with column 0.
    EXPECT_EQ(std::to_string(startup::gIdControlAcceso), f[0][0]);
  }
}

TEST_F(AccessLog, StatementTextAndQuotes) {
  data::gUsuarioLogeado = "juan";
  startup::ControlAcceso();
  // One call leaves two statements in gSentencias; the access insert is the second, at index 1.
  ASSERT_EQ(startup::gSentencias.size(), 2u);
  EXPECT_EQ(startup::gSentencias[1],
            "INSERT INTO Control_Acceso (Maquina,Usuario,Formulario,Tarea,Ingreso,NombreUsuario) "
            "VALUES ('PC01','JUAN','DSH60','VENTAS','05/03/24 14:07','juan')");
  // The task query doubles the apostrophe, appends one blank to the user, and matches the program
  // anywhere in Proceso through LIKE '%…%'.
  EXPECT_EQ(startup::sqlTareaAcceso("O'Brien", "DSH60"),
            "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM TA_TAREAS  "
            "with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE (TA_TAREAS.USUARIO "
            "= 'O''Brien ') AND (TA_MENU.Proceso LIKE '%DSH60%')");
  // The exit update only touches the given ID while its EGRESO is still NULL.
  EXPECT_EQ(startup::sqlRegistraEgreso("05/03/24 18:30", 42),
            "UPDATE CONTROL_ACCESO  SET EGRESO = '05/03/24 18:30' WHERE EGRESO IS NULL AND  ID = 42");

  // The stored values lose the apostrophe; the shared user name keeps it.
  data::gUsuarioLogeado = "O'Brien";
  // The apostrophe never reaches the statement: Usuario becomes OBRIEN and NombreUsuario OBrien,
  // while the global login keeps its quote.
  startup::ControlAcceso();
  auto f = filas();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1][2], "OBRIEN");
  EXPECT_EQ(f[1][6], "OBrien");
  EXPECT_EQ(data::gUsuarioLogeado, "O'Brien");
}

// Two windows each insert a row, and the id follows the newer one. Exit stamps only that row.
TEST_F(AccessLog, TwoWindowsThenExitTwice) {
  data::gUsuarioLogeado = "juan";
  startup::ControlAcceso();
  startup::ControlAcceso();
  auto f = filas();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(std::to_string(startup::gIdControlAcceso), f[1][0]);

  // A fixed clock makes the stamp predictable: 18:30 is sent as '05/03/24 18:30' and read back
  // from SQLite in en-US form.
  platform::setClock([] { return vb::Date{2024, 3, 5, 18, 30, 0}; });
  startup::RegistraEgreso();
  const std::string primera = filas()[1][7];
  platform::setClock([] { return vb::Date{2024, 3, 5, 19, 0, 0}; });
  // The second exit at 19:00 finds the same row already closed, so EGRESO IS NULL filters it out
  // and the 18:30 value stays.
  startup::RegistraEgreso();
  f = filas();
  EXPECT_EQ(f[0][7], "<null>");  // only the last row is closed
  EXPECT_EQ(primera, "3/5/2024 6:30:00 PM");  // '05/03/24 18:30', local clock, a date on SQLite
  EXPECT_EQ(f[1][7], primera);   // and only once
}

// After the table is dropped, the insert fails. The test expects one critical OK box titled "Aviso
// al Operador!", the id still pointing at the earlier row, and the failed INSERT text stored in
// AUX_ERR.
TEST_F(AccessLog, FailingInsertKeepsTheId) {
  data::gUsuarioLogeado = "juan";
  startup::ControlAcceso();
  const int32_t id = startup::gIdControlAcceso;
  ASSERT_GT(id, 0);
  data::gBase().gCnn().Execute("DROP TABLE Control_Acceso");
  ui.expectMsgBox(platform::mb::OK, std::nullopt, platform::mb::Critical, std::string("Aviso al Operador!"));
  startup::ControlAcceso();
  EXPECT_EQ(startup::gIdControlAcceso, id);
  auto aux = svc::rows("SELECT SQL FROM AUX_ERR");
  ASSERT_EQ(aux.size(), 1u);
  EXPECT_NE(aux[0][0].find("INSERT INTO Control_Acceso"), std::string::npos);
}
