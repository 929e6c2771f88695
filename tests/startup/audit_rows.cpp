// Audit rows: statement text, action codes and quoting, stored on a fixture.
#include "services_support.h"
#include "startup/audit.h"
#include "startup/formatting.h"
#include "startup/globals.h"

namespace {

// Sets gParametroAdicional before opening the fixture and clears it in TearDown, so the value
// cannot leak into later tests.
class Audit : public svc::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    startup::gParametroAdicional = "extra";
    // Unlike the access log fixture, AUX_ERR.fecha is TEXT here, so the date reads back exactly as
    // it was written, '05/03/24 14:07'.
    svc::openFixture("aud",
                     "CREATE TABLE V_MV_CPTEACCIONES (Id INTEGER PRIMARY KEY AUTOINCREMENT, TC TEXT, "
                     "IdComprobante TEXT, IdComplemento INTEGER, Tipo_accion TEXT, FECHAHORA DATETIME, "
                     "Usuario TEXT, PC TEXT, SYSTEMUSER TEXT, Proceso TEXT, ProcesoLote TEXT, Cuenta TEXT);\n"
                     "CREATE TABLE AUX_ERR (Id INTEGER PRIMARY KEY AUTOINCREMENT, Proceso TEXT, fecha TEXT, "
                     "Error INTEGER, Descripcion TEXT, SQL TEXT, PC TEXT, Usuario TEXT);\n");
  }
  void TearDown() override {
    startup::gParametroAdicional.clear();
    ServicesTest::TearDown();
  }
};

}  // namespace

// The action code is chosen by priority. er wins over a, so 'ER' appears even when a is also true;
// a wins over m ('A'); m alone gives 'M'; none gives 'B'. The quoted code is always followed by
// the date argument.
TEST(AuditText, ActionCodesAndStatement) {
  struct Caso { bool er, a, m; const char* tipo; };
  const std::vector<Caso> casos = {
      {true, true, false, "'ER'"}, {false, true, true, "'A'"}, {false, false, true, "'M'"},
      {false, false, false, "'B'"},
  };
  platform::setMachineName("pc01");
  platform::setExeName("dsh60");
  data::gUsuarioLogeado = "juan";
  for (const auto& c : casos) {
    std::string id = "";
    std::string s = startup::sentenciaAccionCpte("", "", id, c.a, c.m, "x", "", c.er, "05/03/2024 14:07:09");
    EXPECT_NE(s.find(std::string(",") + c.tipo + ",'05/03/2024 14:07:09'"), std::string::npos) << s;
  }
  // "7x" is not a whole number, so id is rewritten to "0" and that value goes into IdComplemento
  // unquoted.
  std::string id = "7x";
  std::string s = startup::sentenciaAccionCpte("fc", "12", id, false, false, "sys", "1.1", false, "F");
  EXPECT_EQ(id, "0");  // not a whole number: never goes in unquoted
  // TC 'fc' is padded to four characters. Proceso is the program name padded to 255: "dsh60" plus
  // one blank plus 249 blanks makes 5 + 1 + 249 = 255. FECHAHORA takes the last argument 'F'
  // verbatim.
  EXPECT_EQ(s, " INSERT INTO V_MV_CPTEACCIONES (TC,IdComprobante,IdComplemento,Tipo_accion,FECHAHORA,"
               "Usuario,PC,SYSTEMUSER,Proceso,ProcesoLote,Cuenta) VALUES ('fc  ','12',0,'B','F','juan',"
               "'pc01','sys','dsh60 " + std::string(249, ' ') + "','','1.1')");
  // Clears the machine name set at the start of this test.
  platform::setMachineName("");
}

// With a true, the row gets 'A'. The apostrophe in the user is stored intact here, the description
// lands in SYSTEMUSER, and the empty TC becomes four blanks.
TEST_F(Audit, FailedLoginRowStoredIntact) {
  data::gUsuarioLogeado = "O'Brien";
  std::string id = "0";
  startup::RegistraAccionCpte("", "", id, true, false, false, "Intento de inicio de sesion fallido", "", false);
  auto f = svc::rows("SELECT TC, IdComplemento, Tipo_accion, Usuario, PC, SYSTEMUSER, LENGTH(Proceso), "
                     "ProcesoLote, Cuenta, 'x' || FECHAHORA FROM V_MV_CPTEACCIONES");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][0], "    ");  // the key form of an empty type
  EXPECT_EQ(f[0][1], "0");
  EXPECT_EQ(f[0][2], "A");
  EXPECT_EQ(f[0][3], "O'Brien");
  EXPECT_EQ(f[0][4], "pc01");
  EXPECT_EQ(f[0][5], "Intento de inicio de sesion fallido");
  EXPECT_EQ(f[0][6], "255");
  EXPECT_EQ(f[0][7], "");
  EXPECT_EQ(f[0][8], "");
  // The server clock, written day first and stored as the date it names.
  EXPECT_EQ(f[0][9], "x2024-03-05 14:07:09");
}

// The account is cut to 15 characters, "12345678901234'", before quoting. The doubled quote then
// stores as a single one. An empty id becomes "0", and m gives 'M'.
TEST_F(Audit, CutBeforeQuoting) {
  std::string id;
  // A quote at position 15 of a 20-character account: cut to 15, then doubled.
  startup::RegistraAccionCpte("FC", "1", id, false, true, false, "", "12345678901234'6789", false);
  EXPECT_EQ(id, "0");
  auto f = svc::rows("SELECT Cuenta, Tipo_accion, TC FROM V_MV_CPTEACCIONES");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][0], "12345678901234'");
  EXPECT_EQ(f[0][1], "M");
  EXPECT_EQ(f[0][2], "FC  ");
}

// GrabaErrorAuxErr hands the program name back through proceso. It pads Descripcion to 250
// characters: "dup" plus 247 blanks.
TEST_F(Audit, ErrorRowGivesBackTheProcess) {
  data::gUsuarioLogeado = "juan";
  std::string proceso;
  startup::GrabaErrorAuxErr("INSERT 'x'", proceso, 2627, "dup");
  EXPECT_EQ(proceso, "dsh60");
  auto f = svc::rows("SELECT Proceso, fecha, Error, Descripcion, SQL, PC, Usuario FROM AUX_ERR");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][0], "dsh60");
  EXPECT_EQ(f[0][1], "05/03/24 14:07");
  EXPECT_EQ(f[0][2], "2627");
  EXPECT_EQ(f[0][3], "dup" + std::string(247, ' '));
  EXPECT_EQ(f[0][4], "INSERT 'x'");
  EXPECT_EQ(f[0][5], "pc01");
  EXPECT_EQ(f[0][6], "juan");
}
