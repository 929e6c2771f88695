// Company and business-unit fiscal data on a fixture.
#include "services_support.h"
#include "startup/company.h"
#include "startup/params.h"

namespace {

// Two units: 0001 has a tax number and a PDV padded with blanks, and 0002 has an empty tax number.
const char* kUnidades =
    "CREATE TABLE v_ta_unidadNegocio (codigo TEXT COLLATE TSQL_CI, razon_social TEXT, Cuit TEXT, PDV TEXT);\n"
    "INSERT INTO v_ta_unidadNegocio VALUES ('0001', 'Unidad Uno SA', '30-1', ' 0003 ');\n"
    "INSERT INTO v_ta_unidadNegocio VALUES ('0002', 'Sucursal', '', '0004');\n";

// The fields follow DatosEmpresa's seven output parameters in order.
struct Salida {
  std::string razon, cuit, inicio, iibb, cond, pdv, domicilio;
};

struct Caso {
  const char* name;
  const char* unidad;
  Salida esperado;
  int16_t condIva;  // gParametros.CondIvaEmpresa afterwards (starts at 9)
  bool error13 = false;
};

class Company : public svc::ServicesTest {
 protected:
  // Before each call, CondIvaEmpresa is set to 9 and pdv to "pasado", so the test can see whether
  // DatosEmpresa writes them. Error 13 is caught and recorded. gParametros.CondicionIva must equal
  // the condition handed back.
  void run(const std::vector<Caso>& casos) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.name);
      startup::gParametros.CondIvaEmpresa = 9;
      Salida s;
      s.pdv = "pasado";
      bool error13 = false;
      try {
        startup::DatosEmpresa(c.unidad, s.razon, s.cuit, s.inicio, s.iibb, s.cond, s.pdv, s.domicilio);
      } catch (const vb::Error& e) {
        EXPECT_EQ(e.number, 13);
        error13 = true;
      }
      EXPECT_EQ(error13, c.error13);
      EXPECT_EQ(s.razon, c.esperado.razon);
      EXPECT_EQ(s.cuit, c.esperado.cuit);
      EXPECT_EQ(s.inicio, c.esperado.inicio);
      EXPECT_EQ(s.iibb, c.esperado.iibb);
      EXPECT_EQ(s.cond, c.esperado.cond);
      EXPECT_EQ(s.pdv, c.esperado.pdv);
      EXPECT_EQ(s.domicilio, c.esperado.domicilio);
      EXPECT_EQ(startup::gParametros.CondicionIva, c.esperado.cond);
      EXPECT_EQ(startup::gParametros.CondIvaEmpresa, c.condIva);
    }
  }
};

}  // namespace

TEST_F(Company, FullCompanyConfiguration) {
  svc::openFixture("emp1", svc::cfgTable({{"NOMBRE", "Empresa SA "},
                                          {"cuit", "30-9"},
                                          {"CONDIVAEMPRESA", "2"},
                                          {"INICIOACTIVIDADES", " 01/01/2000 "},
                                          {"NROINGRESOSBRUTOS", " 901 "},
                                          {"CALLE", "Mitre"},
                                          {"NUMERO", "123"},
                                          {"PISO", "4"},
                                          {"Departamento", "B"},
                                          {"INICIO_ACTIVIDADES_UN_1", " 02/02/2010 "},
                                          {"CONDICIONIVA_UN_1", " 1 "},
                                          {"DOMICILIO_UN_1", " Belgrano 9 "}}) +
                               kUnidades);
  const std::string empresa = "Mitre 123  4 B";
  // With an empty or unknown code, the company values come back and pdv keeps "pasado". Unit "
  // 1" is trimmed to build keys such as CONDICIONIVA_UN_1, whose trimmed values replace the start
  // date, condition and address. It also takes name, tax number and PDV from its row, while IIBB
  // stays 901. Unit 2 has no tax number, so it keeps the company data but takes its own PDV.
  run({
      {"empty code", "", {"Empresa SA ", "30-9", "01/01/2000", "901", "2", "pasado", empresa}, 2},
      {"unknown unit", "77", {"Empresa SA ", "30-9", "01/01/2000", "901", "2", "pasado", empresa}, 2},
      // Keys built from the code as passed, trimmed; a missing one falls back.
      {"unit with tax number", "   1",
       {"Unidad Uno SA", "30-1", "02/02/2010", "901", "1", "0003", "Belgrano 9"}, 1},
      {"unit without tax number", "2", {"Empresa SA ", "30-9", "01/01/2000", "901", "2", "0004", empresa}, 2},
  });
}

TEST_F(Company, SparseCompanyConfiguration) {
  svc::openFixture("emp2", svc::cfgTable({{"CALLE", "Mitre"}, {"NUMERO", "123"}}) + kUnidades);
  // Missing keys read as one blank: name, tax number and VAT condition keep it,
  // the address carries one per missing part, and CInt(" ") fails.
  run({{"missing keys", "", {" ", " ", "", "", " ", "pasado", "Mitre 123" + std::string(5, ' ')}, 9, true}});
}
