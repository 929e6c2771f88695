// Business parameters: the yes/no rules, loads from fixtures, and the start-up
// routine loading them from the demo database.
#include "services_support.h"
#include "demodb/demodb.h"
#include "startup/formatting.h"
#include "startup/globals.h"
#include "startup/level_layout.h"
#include "startup/lookup_state.h"
#include "startup/params.h"
#include "startup/startup.h"

TEST(ParamRules, Table) {
  // A value and the expected result of each rule for it: reglaS, reglaST, reglaN, reglaNN.
  struct Fila { const char* v; bool s, st, n, nn; };
  // The rows show where each rule trims. " SI" is no for reglaS but yes for reglaST. " NO" is yes
  // for reglaN but no for reglaNN. Blank values are no for reglaN and yes for reglaNN.
  const std::vector<Fila> filas = {
      {"SI", true, true, true, true},   {"si", true, true, true, true},
      {" SI", false, true, true, true}, {"NO", false, false, false, false},
      {" NO", false, false, true, false}, {"", false, false, false, true},
      {" ", false, false, false, true}, {"S", false, false, true, true},
  };
  for (const auto& f : filas) {
    SCOPED_TRACE(std::string("[") + f.v + "]");
    EXPECT_EQ(startup::reglaS(f.v), f.s);
    EXPECT_EQ(startup::reglaST(f.v), f.st);
    EXPECT_EQ(startup::reglaN(f.v, f.v), f.n);
    EXPECT_EQ(startup::reglaNN(f.v), f.nn);
  }
  EXPECT_FALSE(startup::esProgramaDeVentas("dsh60"));
  EXPECT_FALSE(startup::esProgramaDeVentas("DSH60"));
}

namespace {

// One user row, O'Brien, with unit "0002", a Null verproforma and clasepusa " A,B ", plus that
// unit's row with a Null Cuit. The TSQL_CI names compare without case.
const char* kUsuarios =
    "CREATE TABLE ta_usuarios (Nombre TEXT COLLATE TSQL_CI, UNegocio TEXT, verproforma INTEGER, "
    "clasepusa TEXT, Administrador INTEGER);\n"
    "INSERT INTO ta_usuarios VALUES ('O''Brien', '0002', NULL, ' A,B ', 0);\n"
    "CREATE TABLE v_ta_unidadNegocio (codigo TEXT COLLATE TSQL_CI, razon_social TEXT, Cuit TEXT, PDV TEXT);\n"
    "INSERT INTO v_ta_unidadNegocio VALUES ('0002', 'Sucursal', NULL, '0004');\n";

// SetUp seeds sentinel values such as "previo" and white, so each test can tell which fields the
// load overwrote and which it left alone.
class Params : public svc::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    startup::gParametros.UNegocio.clear();
    startup::gParametros.ClasePUsa = "previo";
    startup::gParametros.CondIvaEmpresa = 0;
    startup::gParametros.CFondo = startup::kColorBlanco;
    startup::gParametros.CLetra = 0;
    data::gConfidencialidad = false;
  }
};

}  // namespace

TEST_F(Params, LoadWithUserRow) {
  // Values are chosen to probe the conversions. " 500 " is kept untrimmed, "2.5" gives Periodo 2,
  // " 12,5 " gives raw Currency 125000 (12.5 at four implied decimals), " SI" is no, the empty
  // work-order value is yes, and "si" sets confidentiality.
  svc::openFixture("par1", svc::cfgTable({{"UsaFacturaProforma", "SI"},
                                          {"Top_Default", " 500 "},
                                          {"CONDIVA", "3"},
                                          {"PERIODO", "2.5"},
                                          {"SS_CONFIDENCIALIDAD", "si"},
                                          {"MADERERA", "no"},
                                          {"ModuloOrdenDeTrabajo", ""},
                                          {"MaxDto", " 12,5 "},
                                          {"CantidadDecimales", "3"},
                                          {"UTILIZARFECHADIA", " SI"}}) +
                               kUsuarios);
  data::gUsuarioLogeado = "O'Brien";
  // The folder is joined directly to the file name, so it keeps its trailing '/' as shown in
  // ArchivoDocTareas.
  startup::CargarParametros("/opt/dsh60/");
  EXPECT_EQ(startup::gTablaConfiguracion, "ta_configuracion");
  EXPECT_EQ(startup::gParametros.ArchivoDocTareas, "/opt/dsh60/KVDOCTareas.kvr");
  EXPECT_EQ(startup::gParametros.UNegocio, "0002");      // the quoted lookup found the user
  EXPECT_TRUE(startup::gParametros.UsaFacturaProforma);  // Null verproforma is no Boolean
  // The blanks and the comma of " A,B " are removed, giving "AB".
  EXPECT_EQ(startup::gParametros.ClasePUsa, "AB");
  EXPECT_EQ(startup::gParametros.CFondo, 0xFFFF00);  // missing: cyan
  EXPECT_EQ(startup::gParametros.CLetra, 0);
  EXPECT_EQ(startup::gParametros.TopDefault, " 500 ");
  EXPECT_EQ(startup::gParametros.Periodo, 2);
  EXPECT_TRUE(data::gConfidencialidad);
  EXPECT_FALSE(startup::gParametros.Maderera);
  EXPECT_TRUE(startup::gParametros.ModuloOrdenDeTrabajo);
  EXPECT_FALSE(startup::gParametros.UtilizarFechaDia);
  EXPECT_EQ(startup::gParametros.MaxDto, vb::Currency::fromRaw(125000));
  EXPECT_EQ(startup::gParametros.CantidadDecimales, "3");
  // CONDIVAEMPRESA missing, CONDIVA 3; the unit has no VAT condition of its own
  // and the company's blank one stops DatosEmpresa at its conversion.
  EXPECT_EQ(startup::gParametros.CondIvaEmpresa, 3);
  EXPECT_EQ(startup::gParametros.CondicionIva, " ");
}

TEST_F(Params, LoadWithoutUserRowAndColoursSet) {
  svc::openFixture("par2", svc::cfgTable({{"UsaFacturaProforma", "si"},
                                          {"CFondo", "255"},
                                          {"CLetra", "16777215"},
                                          {"Top_Default", "  "}}) +
                               kUsuarios);
  // No user row matches "nadie", so the unit falls back to "   1" and ClasePUsa keeps its
  // sentinel.
  data::gUsuarioLogeado = "nadie";
  startup::CargarParametros("/opt/dsh60/");
  EXPECT_EQ(startup::gParametros.UNegocio, "   1");
  EXPECT_TRUE(startup::gParametros.UsaFacturaProforma);
  EXPECT_EQ(startup::gParametros.ClasePUsa, "previo");
  EXPECT_EQ(startup::gParametros.CFondo, 255);
  EXPECT_EQ(startup::gParametros.CLetra, 16777215);
  // A blank Top_Default becomes "1000", and a missing CantidadDecimales is read as " ".
  EXPECT_EQ(startup::gParametros.TopDefault, "1000");
  EXPECT_EQ(startup::gParametros.CantidadDecimales, " ");
  EXPECT_EQ(startup::gParametros.CondIvaEmpresa, 1);  // both VAT keys missing
}

// The start-up routine on the demo database loads the parameters that the
// rest of the program reads (formatting, main window, security views).
TEST(ParamsOnDemo, StartUpLoadsThem) {
  vb::Locale previo = vb::Locale::current();
  // The Argentine locale sets the separators FmtMoneda uses below, and the fixed clock sets the
  // Periodo of 2024.
  vb::Locale::setCurrent(vb::Locale::esAR());
  platform::setExeName("dsh60");
  platform::setMachineName("pc01");
  platform::setClock([] { return vb::Date{2024, 5, 2, 9, 30, 0}; });
  demodb::buildDemo(platform::dataFolder());
  startup::gParametros.CantidadDecimales.clear();
  startup::gParametros.Periodo = 0;
  startup::gParametros.UNegocio.clear();

  startup::StartupServices services = startup::defaultStartupServices();
  // The services are replaced with stubs: progress calls do nothing, the command line is fixed to
  // the demo connection, and every INI read returns its default.
  services.mostrarProgreso = [](const std::string&) {};
  services.actualizarProgreso = nullptr;
  services.cerrarProgreso = [] {};
  services.lineaComando = [] {
    return std::string("@server=(sqlite); @dbname=DEMO; @usuario=CONTADOR; @Password=contador;");
  };
  services.leerIni = [](const std::string&, const std::string&, const std::string&,
                        const std::string& def) { return def; };
  // No expectations are set, so any dialog start-up shows makes ui.ok() false.
  platform::ScriptedUi ui;  // any dialog is a failure
  platform::ScopedUi scoped(ui);
  bool usarIni = false;
  std::string parametros, cadena;
  // usarIni is false, so the parameters come from the stubbed command line, not from the INI.
  startup::IniciarAplicacion(usarIni, parametros, cadena, 3, services);
  EXPECT_TRUE(ui.ok()) << ui.failures();
  EXPECT_FALSE(data::gBase().gEsAdmin);

  EXPECT_EQ(startup::gParametros.CantidadDecimales, "2");
  EXPECT_EQ(startup::gParametros.Periodo, 2024);
  EXPECT_EQ(startup::gParametros.CFondo, 12648447);
  EXPECT_EQ(startup::gParametros.CLetra, 0);
  EXPECT_FALSE(startup::gParametros.UtilizarFechaDia);
  EXPECT_FALSE(data::gConfidencialidad);
  EXPECT_EQ(startup::gParametros.UNegocio, "0002");  // the user's row, read through the security view
  EXPECT_FALSE(startup::gParametros.UsaFacturaProforma);
  EXPECT_EQ(startup::gParametros.CondicionIva, "1");
  EXPECT_EQ(startup::gParametros.CondIvaEmpresa, 1);
  EXPECT_EQ(startup::gParametros.TopDefault, "1000");
  // Amounts follow the configured decimals.
  EXPECT_EQ(startup::FmtMoneda("1234,5"), "1.234,50");
  // The level layout is read on demand; both spellings of its keys find the rows.
  const startup::LevelLayout& niveles = startup::RecargaNiveles();
  // Positions add up the digits: 1, 1+1=2, 2+2=4, 6, 8, 8+3=11. "1101" has four characters and
  // position 4 ends level 3, hence level 3.
  EXPECT_EQ(niveles.digitos, (std::array<int16_t, 6>{1, 1, 2, 2, 2, 3}));
  EXPECT_EQ(niveles.posiciones, (std::array<int16_t, 6>{1, 2, 4, 6, 8, 11}));
  EXPECT_EQ(startup::ObtenerNivel("1101"), 3);

  // These globals outlive the test, so they are reset and the locale, clock and machine name
  // restored for later tests.
  data::releaseGlobals();
  startup::resetStartupGlobals();
  startup::resetConsultaForTests();
  startup::gTablaConfiguracion.clear();
  platform::setClock(nullptr);
  platform::setMachineName("");
  vb::Locale::setCurrent(previo);
}
