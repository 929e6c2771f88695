// Account lookup by code or optional code, and the file check.
#include <fstream>

#include "services_support.h"
#include "startup/utilities.h"

namespace {
// Each test gets a fixture table MA_CUENTAS whose text columns use the TSQL_CI collation. Account
// 1101 carries the optional code CAJA, and account 2101 has a Null one.
class Accounts : public svc::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    svc::openFixture("cta",
                     "CREATE TABLE MA_CUENTAS (Codigo TEXT COLLATE TSQL_CI, CodigoOpcional TEXT COLLATE TSQL_CI, "
                     "Nombre TEXT);\n"
                     "INSERT INTO MA_CUENTAS VALUES ('1101', 'CAJA', 'Caja');\n"
                     "INSERT INTO MA_CUENTAS VALUES ('2101', NULL, 'Proveedores');\n");
  }
};
}  // namespace

// ExisteCuenta rewrites both the code and the optional flag it is given, so each case also states
// their values after the call. For example, "caja" with the flag false is found through the
// optional code and comes back as "1101" with the flag set.
TEST_F(Accounts, LookupTable) {
  struct Caso {
    const char* name;
    const char* codigo;
    bool opcional;
    bool resultado;
    const char* codigoDespues;
    bool opcionalDespues;
  };
  const std::vector<Caso> casos = {
      {"hit by code", "1101", false, true, "1101", false},
      {"hit ignoring case and trailing blanks", "caja ", true, true, "1101", true},
      {"only an optional code", "caja", false, true, "1101", true},
      {"optional first, found by code", "2101", true, true, "2101", true},
      {"miss", "9999", false, false, "9999", false},
      {"quote in the code", "1' OR '1'='1", false, false, "1' OR '1'='1", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.name);
    std::string codigo = c.codigo;
    bool opcional = c.opcional;
    data::Recordset rs;
    EXPECT_EQ(startup::ExisteCuenta(codigo, &rs, true, opcional), c.resultado);
    EXPECT_EQ(codigo, c.codigoDespues);
    EXPECT_EQ(opcional, c.opcionalDespues);
    // This is checked on misses too, so the recordset passed in is left open even when nothing is
    // found.
    ASSERT_TRUE(rs.isOpen());  // a passed recordset comes back open
    if (c.resultado) {
      EXPECT_EQ(vb::CStr(rs["Codigo"]), c.codigoDespues);
    }
  }
  std::string codigo = "2101";
  bool opcional = false;
  // Without a recordset and with the third argument false, the lookup still finds 2101.
  EXPECT_TRUE(startup::ExisteCuenta(codigo, nullptr, false, opcional));
}

TEST(Files, ExisteArchivo) {
  const std::string carpeta = platform::tempFolder();
  { std::ofstream(carpeta + "Bases.TXT") << "x"; }
  // The writing stream above is closed by its own scope before the checks run, so the byte is
  // already on disk.
  EXPECT_TRUE(startup::ExisteArchivo(carpeta + "Bases.TXT"));
  EXPECT_TRUE(startup::ExisteArchivo("\"" + carpeta + "BASES.txt\""));  // quotes removed, any case
  EXPECT_FALSE(startup::ExisteArchivo(carpeta));                           // a folder
  EXPECT_FALSE(startup::ExisteArchivo(carpeta + "nada.txt"));
  // An empty path counts as no file.
  EXPECT_FALSE(startup::ExisteArchivo(""));
}
