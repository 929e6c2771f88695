// The demo database: balances agree with the entry lines at every level,
// the file answers key comparisons as the server does through our data
// layer, every data situation the pages branch on is present, and a second
// run without --force changes nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include <sqlite3.h>
#include <sys/stat.h>

#include "data/connection.h"
#include "data/db_dll.h"
#include "data/sqlite_collation.h"
#include "demodb/demo.h"
#include "demodb/demodb.h"
#include "demodb/raw_db.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/password_codec.h"
#include "platform/text.h"
#include "startup/bases_file.h"
#include "startup/param_string.h"

namespace fs = std::filesystem;

namespace {

// Uses TMPDIR, or /tmp when it is unset or empty, and creates the folder with its parents. Files
// already in the folder are kept.
std::string scratch(const std::string& name) {
  const char* t = std::getenv("TMPDIR");
  std::string base = t && *t ? t : "/tmp";
  std::string dir = base + "/" + name;
  fs::create_directories(dir);
  return dir;
}

// Built once per test program, at scale 1.
const std::string& demoFolder() {
  // The lambda runs once per program, at the first test that asks, and every later caller gets the
  // same folder.
  static std::string folder = [] {
    std::string f = scratch("demo");
    demodb::buildDemo(f, {});
    return f;
  }();
  return folder;
}

std::unique_ptr<data::Connection> openDemo() {
  // The data folder is set again on each open because other tests point it at their own folders.
  platform::setDataFolder(demoFolder());
  auto cn = std::make_unique<data::Connection>();
  cn->Open(demodb::connectionString("DEMO"));
  return cn;
}

// Exact sums in ten-thousandths.
int64_t raw(const vb::Variant& v) {
  // Null counts as zero. CCur's raw value is in ten-thousandths, so 1234.5678 gives 12345678 and
  // sums stay exact integers.
  if (v.isNull()) return 0;
  return vb::CCur(v).raw();
}

// Null gets its own marker so a Null key part never merges with an empty string.
std::string text(const vb::Variant& v) { return v.isNull() ? std::string("<null>") : vb::CStr(v); }

int64_t scalar(data::Connection& cn, const std::string& sql) {
  auto rs = cn.query(sql);
  // A missing row, missing column or Null all read as 0, so a caller cannot tell them from a real
  // zero.
  if (rs.rows.empty() || rs.rows[0].empty() || rs.rows[0][0].isNull()) return 0;
  return vb::CLng(rs.rows[0][0]);
}

TEST(DemoDb, BalancesEqualTheSignedSumOfTheLinesAtEveryLevel) {
  auto cn = openDemo();
  // The lines, summed per account, unit (and centre) and date in exact integers.
  std::map<std::string, int64_t> lines, linesCc;   // key: account|unit|date[|centre]
  for (auto& r : cn->query("SELECT CUENTA, UNEGOCIO, FECHA, [DEBE-HABER], IMPORTE FROM MV_ASIENTOS").rows) {
    // Debit adds and credit subtracts. Any other side marker contributes nothing.
    int64_t v = raw(r[4]) * (text(r[3]) == "D" ? 1 : text(r[3]) == "H" ? -1 : 0);
    // Null parts of the key become "<null>", so lines with a Null unit or date get their own
    // bucket.
    lines[text(r[0]) + "|" + text(r[1]) + "|" + text(r[2])] += v;
  }
  // Each cost-centre split is joined to its entry line on the five key columns to borrow that
  // line's account, unit, date and side.
  for (auto& r : cn->query("SELECT a.CUENTA, a.UNEGOCIO, a.FECHA, a.[DEBE-HABER], c.IMPORTE, c.CCOSTO "
                           "FROM MV_ASIENTOSCCOSTO c JOIN MV_ASIENTOS a ON a.PERIODO = c.PERIODO AND "
                           "a.MES_OPERATIVO = c.MES_OPERATIVO AND a.[NUMERO ASIENTO] = c.[NUMERO ASIENTO] AND "
                           "a.TIPO_REG = c.TIPO_REG AND a.SECUENCIA = c.SECUENCIA").rows) {
    // Here any side other than "D" is taken as credit.
    int64_t v = raw(r[4]) * (text(r[3]) == "D" ? 1 : -1);
    linesCc[text(r[0]) + "|" + text(r[1]) + "|" + text(r[2]) + "|" + text(r[5])] += v;
  }
  // These lower bounds keep the comparison from passing on nearly empty data.
  ASSERT_GT(lines.size(), 1000u);
  ASSERT_GT(linesCc.size(), 50u);

  // A sample of codes of every level length, the hand-picked ones included.
  std::vector<std::string> codes{"1", "11", "1101", "110101", "11010101", "11010101001", "5", "52", "53010101",
                                 "53010102", "53010103", "2", "21020101", "41010101001", "110201", "54"};
  // Up to four codes of each of the six lengths are added, the lowest first, so a hand-picked code
  // may be checked twice.
  for (size_t len : {1u, 2u, 4u, 6u, 8u, 11u}) {
    auto rs = cn->query("SELECT CODIGO FROM MA_CUENTAS WHERE length(CODIGO) = " + std::to_string(len) +
                        " ORDER BY CODIGO LIMIT 4");
    for (auto& r : rs.rows) codes.push_back(text(r[0]));
  }
  for (const auto& code : codes) {
    SCOPED_TRACE(code);
    std::map<std::string, int64_t> want, wantCc, got, gotCc;
    // Every line whose account starts with the code rolls up into it; "11" takes the lines of 1101
    // and 110101 alike. The key is cut at its first '|', leaving "|unit|date".
    for (auto& [k, v] : lines)
      if (k.compare(0, code.size(), code) == 0) want[k.substr(k.find('|'))] += v;
    for (auto& [k, v] : linesCc)
      if (k.compare(0, code.size(), code) == 0) wantCc[k.substr(k.find('|'))] += v;
    // Balance keys get a leading '|' to match that form, and rows sharing a key are added
    // together.
    for (auto& r : cn->query("SELECT UNEGOCIO, FECHA, SALDO FROM AC_SALDOSCTA WHERE CODIGO = '" + code + "'").rows)
      got["|" + text(r[0]) + "|" + text(r[1])] += raw(r[2]);
    for (auto& r :
         cn->query("SELECT UNEGOCIO, FECHA, CCOSTO, SALDO FROM AC_SALDOSCTACC WHERE CODIGO = '" + code + "'").rows)
      gotCc["|" + text(r[0]) + "|" + text(r[1]) + "|" + text(r[2])] += raw(r[3]);
    // Map equality also demands the same set of keys, so a balance row with no lines behind it, or
    // lines with no balance row, fails here.
    EXPECT_EQ(got, want);
    EXPECT_EQ(gotCc, wantCc);
  }
  // A title's balance equals the sum of its children's, per unit, to the cent.
  for (const char* unit : {"0001", "0002"}) {
    SCOPED_TRACE(unit);
    std::string u = std::string(" AND UNEGOCIO = '") + unit + "'";
    int64_t parent = 0, children = 0;
    for (auto& r : cn->query("SELECT SALDO FROM AC_SALDOSCTA WHERE CODIGO = '5'" + u).rows) parent += raw(r[0]);
    for (auto& r : cn->query("SELECT SALDO FROM AC_SALDOSCTA WHERE length(CODIGO) = 2 AND CODIGO LIKE '5%'" + u).rows)
      children += raw(r[0]);
    EXPECT_EQ(parent, children);
    // Requiring a nonzero balance keeps the equality above from holding trivially at zero.
    EXPECT_NE(parent, 0);
  }
  // Every entry balances.
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM (SELECT PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, "
                        "sum(CASE [DEBE-HABER] WHEN 'D' THEN IMPORTE ELSE -IMPORTE END) AS s FROM MV_ASIENTOS "
                        "GROUP BY PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG) WHERE s <> 0"),
            0);
}

TEST(DemoDb, OpensThroughTheTranslatorAndComparesKeysAsTheServer) {
  auto cn = openDemo();
  // The stored code is matched by the lower-case key despite its two trailing blanks, as the
  // server compares.
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM TA_COMPROBANTES WHERE CODIGO = 'fc  '"), 1);
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM V_TA_UNIDADNEGOCIO WHERE CODIGO = '0001   '"), 1);
  // Codes compare as text, so '1' does not meet '0001'.
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM V_TA_UNIDADNEGOCIO WHERE CODIGO = '1'"), 0);
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM V_TA_UNIDADNEGOCIO WHERE CODIGO = 'ex'"), 1);
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM MV_ASIENTOS WHERE TC = 'fc  ' AND LETRA = 'a   ' AND "
                        "NUMERO = '00000045' AND SUCURSAL = '0001'"),
            8);
  // Dates are text on disk, read back as dates, and a day-first literal
  // meets them as a date: the first of February, not the second of January.
  {
    // '01/02/2024' is read day-first. The latest date up to it lies from 28 January to midnight of
    // 1 February.
    auto d = cn->query("SELECT max(FECHA) FROM MV_ASIENTOS WHERE FECHA <= '01/02/2024'");
    ASSERT_EQ(d.rows.size(), 1u);
    ASSERT_TRUE(d.rows[0][0].isDate());
    const std::string iso = d.rows[0][0].get<vb::Date>().iso();
    EXPECT_GE(iso, "2024-01-28");
    // The bound carries a time part so that either "2024-02-01" or "2024-02-01 00:00:00" passes,
    // since the shorter text sorts first.
    EXPECT_LE(iso, "2024-02-01 00:00:00");
  }
  // Leading blanks count: the padded default unit matches no unit.
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM V_TA_UNIDADNEGOCIO WHERE CODIGO = '   1'"), 0);
  // The program's own data-access class opens it on server "(sqlite)".
  {
    data::DB_Dll& base = data::gBase();
    // The global data-access object opens the same connection string, and its table lookups apply
    // the same key rules.
    ASSERT_TRUE(base.OpenServerADODB(demodb::connectionString("DEMO"), false, false));
    EXPECT_EQ(vb::CStr(base.DatosTabla("TA_COMPROBANTES", "fc  ", "DESCRIPCION")), "Factura");
    EXPECT_TRUE(base.ExisteEnTabla("V_TA_UNIDADNEGOCIO", "ex"));
    EXPECT_FALSE(base.ExisteEnTabla("V_TA_UNIDADNEGOCIO", "   1"));
  }
  // The users' passwords go through our codec.
  auto rs = cn->query("SELECT Password, Administrador, SISTEMA FROM TA_USUARIOS WHERE NOMBRE = 'admin'");
  ASSERT_EQ(rs.rows.size(), 1u);
  // The stored password, run through the codec, must give back the demo administrator's password.
  EXPECT_EQ(platform::Desencriptar(vb::CStr(rs.rows[0][0])), demodb::kAdminPassword);
  EXPECT_EQ(vb::CLng(rs.rows[0][1]), 1);
  EXPECT_EQ(vb::CStr(rs.rows[0][2]), "qx000mn");
  // The statistics file holds the time-out.
  auto st = std::make_unique<data::Connection>();
  // The statistics database is a separate file opened by its own name, and it holds the time-out
  // value.
  st->Open(demodb::connectionString(demodb::kStatsName));
  EXPECT_EQ(scalar(*st, "SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'TIMEOUT'"), 60);
}

TEST(DemoDb, EveryDataSituationIsPresent) {
  auto cn = openDemo();
  struct Case { const char* what; const char* sql; };
  // Each query must return a row whose first column is at least 1. A query ending in HAVING
  // returns no row when its condition fails. For example, "chapters 1-5" with only four codes
  // gives no row and fails the assertion below.
  const Case cases[] = {
      {"ADMIN administrator of qx000mn with a task for our executable",
       "SELECT count(*) FROM TA_USUARIOS u JOIN TA_TAREAS t ON t.USUARIO = u.NOMBRE JOIN TA_MENU m ON m.Clave = "
       "t.TAREA WHERE u.NOMBRE = 'ADMIN' AND u.SISTEMA = 'qx000mn' AND u.Administrador = 1 AND m.Proceso LIKE '%dsh60%'"},
      {"CONTADOR of ZELT, not administrator, unit 0002, no task",
       "SELECT count(*) FROM TA_USUARIOS WHERE NOMBRE = 'CONTADOR' AND SISTEMA = 'ZELT' AND Administrador = 0 AND "
       "UNegocio = '0002' AND NOT EXISTS (SELECT 1 FROM TA_TAREAS WHERE USUARIO = 'CONTADOR')"},
      {"a user of another system", "SELECT count(*) FROM TA_USUARIOS WHERE SISTEMA NOT IN ('qx000mn', 'ZELT')"},
      {"a Null password", "SELECT count(*) FROM TA_USUARIOS WHERE Password IS NULL"},
      {"an empty unit", "SELECT count(*) FROM TA_USUARIOS WHERE UNegocio = ''"},
      {"a name with an apostrophe", "SELECT count(*) FROM TA_USUARIOS WHERE NOMBRE LIKE '%''%'"},
      {"a user named like the database", "SELECT count(*) FROM TA_USUARIOS WHERE NOMBRE = 'DEMO'"},
      {"fiscal years 2023-2025, 2025 without entries",
       "SELECT count(*) FROM MV_EJERCICIOS WHERE PERIODO IN (2023, 2024, 2025) AND NOT EXISTS "
       "(SELECT 1 FROM MV_ASIENTOS WHERE PERIODO = 2025) HAVING count(*) = 3"},
      {"PERIODO 2024", "SELECT count(*) FROM TA_CONFIGURACION WHERE CLAVE = 'PERIODO' AND VALOR = '2024'"},
      {"every level length", "SELECT count(DISTINCT length(CODIGO)) FROM MA_CUENTAS HAVING count(DISTINCT length(CODIGO)) = 6"},
      {"chapters 1-5", "SELECT count(*) FROM MA_CUENTAS WHERE CODIGO IN ('1','2','3','4','5') HAVING count(*) = 5"},
      {"a level-5 leaf with lines", "SELECT count(*) FROM MA_CUENTAS m WHERE length(CODIGO) = 8 AND TITULO = 0 AND "
                                    "EXISTS (SELECT 1 FROM MV_ASIENTOS a WHERE a.CUENTA = m.CODIGO)"},
      {"a level-6 leaf with lines", "SELECT count(*) FROM MA_CUENTAS m WHERE length(CODIGO) = 11 AND TITULO = 0 AND "
                                    "EXISTS (SELECT 1 FROM MV_ASIENTOS a WHERE a.CUENTA = m.CODIGO)"},
      {"a Null TITULO", "SELECT count(*) FROM MA_CUENTAS WHERE TITULO IS NULL"},
      {"an account no longer used", "SELECT count(*) FROM MA_CUENTAS WHERE DADA_DE_BAJA = 1"},
      {"customer and supplier accounts", "SELECT count(DISTINCT TIPOVISTA) FROM MA_CUENTAS WHERE TIPOVISTA IN ('CL','PR') HAVING count(DISTINCT TIPOVISTA) = 2"},
      {"an optional code", "SELECT count(*) FROM MA_CUENTAS WHERE CodigoOpcional IS NOT NULL"},
      {"a missing intermediate level", "SELECT count(*) FROM MA_CUENTAS m WHERE length(CODIGO) = 8 AND NOT EXISTS "
                                       "(SELECT 1 FROM MA_CUENTAS p WHERE p.CODIGO = substr(m.CODIGO, 1, 6))"},
      {"descriptions with & < ' and accents",
       "SELECT count(*) FROM MA_CUENTAS WHERE DESCRIPCION LIKE '%&%' OR DESCRIPCION LIKE '%<%' OR "
       "DESCRIPCION LIKE '%''%' OR DESCRIPCION LIKE '%í%' HAVING count(*) >= 4"},
      {"the restricted chapter 52, hidden by the SS_ views and nothing else",
       "SELECT 1 WHERE (SELECT count(*) FROM MA_CUENTAS WHERE CODIGO LIKE '52%') > 0 "
       "AND (SELECT count(*) FROM MV_ASIENTOS WHERE CUENTA LIKE '52%') > 0 "
       "AND (SELECT count(*) FROM SS_MA_CUENTAS WHERE CODIGO LIKE '52%') = 0 "
       "AND (SELECT count(*) FROM SS_MV_ASIENTOS WHERE CUENTA LIKE '52%') = 0 "
       "AND (SELECT count(*) FROM SS_MA_CUENTAS) = (SELECT count(*) FROM MA_CUENTAS WHERE CODIGO NOT LIKE '52%') "
       "AND (SELECT count(*) FROM SS_MV_ASIENTOS) = (SELECT count(*) FROM MV_ASIENTOS WHERE CUENTA NOT LIKE '52%')"},
      {"unit 0003 with its own Cuit and keys",
       "SELECT count(*) FROM V_TA_UNIDADNEGOCIO u JOIN TA_CONFIGURACION c ON c.CLAVE = 'DOMICILIO_UN_0003' "
       "WHERE u.CODIGO = '0003' AND u.Cuit <> ''"},
      {"a unit without movements in 2024", "SELECT count(*) FROM V_TA_UNIDADNEGOCIO u WHERE NOT EXISTS "
                                           "(SELECT 1 FROM MV_ASIENTOS a WHERE a.PERIODO = 2024 AND a.UNEGOCIO = u.CODIGO)"},
      {"lines with a Null unit", "SELECT count(*) FROM MV_ASIENTOS WHERE UNEGOCIO IS NULL"},
      {"lines of the non-numeric unit", "SELECT count(*) FROM MV_ASIENTOS WHERE UNEGOCIO = 'EX'"},
      {"a cost centre without balances", "SELECT count(*) FROM TA_CCOSTO t WHERE NOT EXISTS "
                                         "(SELECT 1 FROM AC_SALDOSCTACC s WHERE s.CCOSTO = t.CODIGO)"},
      {"a split centre missing from TA_CCOSTO", "SELECT count(*) FROM MV_ASIENTOSCCOSTO c WHERE NOT EXISTS "
                                                "(SELECT 1 FROM TA_CCOSTO t WHERE t.CODIGO = c.CCOSTO)"},
      {"one centre's balance under two units",
       "SELECT count(*) FROM (SELECT CODIGO, CCOSTO FROM AC_SALDOSCTACC WHERE UNEGOCIO IS NOT NULL "
       "GROUP BY CODIGO, CCOSTO HAVING count(DISTINCT UNEGOCIO) > 1)"},
      {"a debit and a credit balance",
       "SELECT count(*) FROM (SELECT CODIGO, sum(SALDO) s FROM AC_SALDOSCTA GROUP BY CODIGO) WHERE s > 0 "
       "HAVING count(*) > 0 AND (SELECT count(*) FROM (SELECT CODIGO, sum(SALDO) s FROM AC_SALDOSCTA "
       "GROUP BY CODIGO) WHERE s < 0) > 0"},
      {"a zero-balance account with movements",
       "SELECT count(*) FROM (SELECT CODIGO, sum(SALDO) s FROM AC_SALDOSCTA WHERE length(CODIGO) >= 8 "
       "GROUP BY CODIGO) WHERE s = 0"},
      {"an account moved only in 2023", "SELECT count(*) FROM (SELECT CUENTA FROM MV_ASIENTOS GROUP BY CUENTA "
                                        "HAVING max(PERIODO) = 2023)"},
      {"an undated opening entry", "SELECT count(*) FROM MV_ASIENTOS WHERE FECHA IS NULL"},
      {"a voucher with two entries", "SELECT count(*) FROM (SELECT TC, SUCURSAL, NUMERO, LETRA FROM MV_ASIENTOS "
                                     "GROUP BY TC, SUCURSAL, NUMERO, LETRA, CABCUENTA HAVING count(DISTINCT [NUMERO ASIENTO]) > 1)"},
      {"same account and concept twice in one voucher",
       "SELECT count(*) FROM (SELECT 1 FROM MV_ASIENTOS GROUP BY PERIODO, [NUMERO ASIENTO], CUENTA, DETALLE HAVING count(*) > 1)"},
      {"0.10 + 0.20", "SELECT count(*) FROM MV_ASIENTOS WHERE IMPORTE IN (0.1, 0.2) HAVING count(*) >= 2"},
      {"an amount above a million", "SELECT count(*) FROM MV_ASIENTOS WHERE IMPORTE > 1000000"},
      {"an amount with 4 decimals", "SELECT count(*) FROM MV_ASIENTOS WHERE IMPORTE = 1234.5678"},
      {"60/40 splits", "SELECT count(*) FROM MV_ASIENTOSCCOSTO WHERE PORCENTAJE = 60"},
      {"unsplit lines", "SELECT count(*) FROM VT_ASIENTOS_CCOSTO WHERE ccosto IS NULL"},
      {"a sales VAT-book line", "SELECT count(*) FROM MV_ASIENTOS WHERE SECUENCIA = 1 AND LIVA_TIPO = 'Ventas' AND "
                                "LIVA_TOTAL = IMPORTE"},
      {"a purchase VAT-book line", "SELECT count(*) FROM MV_ASIENTOS WHERE SECUENCIA = 1 AND LIVA_TIPO = 'Compras'"},
      {"a summary entry", "SELECT count(*) FROM MV_ASIENTOS WHERE ESRESUMEN = 1"},
      {"a VAT line with Null amounts", "SELECT count(*) FROM MV_ASIENTOS WHERE LIVA_TIPO IS NOT NULL AND LIVA_TOTAL IS NULL"},
      {"receipt lines with bank, cheque and due date, and one without bank",
       "SELECT count(*) FROM MV_ASIENTOS WHERE TC = 'CB' AND IDBANCO IS NOT NULL AND NROCOMPROBANTEBANCARIO IS NOT NULL "
       "AND VENCIMIENTO IS NOT NULL AND EXISTS (SELECT 1 FROM MV_ASIENTOS WHERE TC = 'CB' AND [DEBE-HABER] = 'D' AND IDBANCO IS NULL)"},
      {"an origin voucher link", "SELECT count(*) FROM MV_ASIENTOS a JOIN V_MV_CPTE v ON v.TC = a.TC_ORIGEN AND "
                                 "v.IDCOMPROBANTE = a.CPTE_ORIGEN"},
      {"every routing group", "SELECT count(DISTINCT TC) FROM MV_ASIENTOS WHERE TC IN ('FC','NC','FCC','NCC','CB','OPG',"
                              "'PG','VJ','AS') HAVING count(DISTINCT TC) = 9"},
      {"a TC missing from TA_COMPROBANTES", "SELECT count(*) FROM MV_ASIENTOS a WHERE NOT EXISTS "
                                            "(SELECT 1 FROM TA_COMPROBANTES t WHERE t.CODIGO = a.TC)"},
      {"a sales voucher with lines but no header",
       "SELECT count(*) FROM MV_ASIENTOS a WHERE a.TC = 'FC' AND NOT EXISTS (SELECT 1 FROM V_MV_CPTE v WHERE v.TC = "
       "a.TC AND v.IDCOMPROBANTE = a.SUCURSAL || a.NUMERO || a.LETRA)"},
      {"the full sales FC", "SELECT count(*) FROM V_MV_CPTE v WHERE TC = 'FC' AND IDCOMPROBANTE = '000100000045A' AND "
                            "MATRICULA <> '' AND PORCDESCUENTO2 = 0 AND ALICIVA2 > 0 AND ALICIVAREC IS NULL AND "
                            "EXISTS (SELECT 1 FROM V_MV_CPTEINSUMOS i WHERE i.IDCOMPROBANTE = v.IDCOMPROBANTE) AND "
                            "EXISTS (SELECT 1 FROM V_MV_CPTETAREAS i WHERE i.IDCOMPROBANTE = v.IDCOMPROBANTE) AND "
                            "EXISTS (SELECT 1 FROM V_MV_CPTE_OBSERV i WHERE i.IDCOMPROBANTE = v.IDCOMPROBANTE)"},
      {"history A, M, ER and a", "SELECT count(*) FROM V_MV_CPTEACCIONES WHERE IDCOMPROBANTE = '000100000045A' AND "
                                 "TC = 'FC' AND TIPO_ACCION IN ('A', 'M', 'ER') HAVING count(*) = 4"},
      {"the FC settled by a CB", "SELECT count(*) FROM MV_APLICACION WHERE TC = 'CB' AND TCO_ORIGEN = 'FC' AND CUENTA = ''"},
      {"one FCC number for two suppliers", "SELECT count(*) FROM (SELECT IDCOMPROBANTE FROM C_MV_CPTE WHERE TC = 'FCC' "
                                           "GROUP BY IDCOMPROBANTE HAVING count(DISTINCT CUENTA) > 1)"},
      {"scanned images", "SELECT count(*) FROM CTROL_ESCANEO WHERE CPTE = 'FCC 000100000045A' HAVING count(*) >= 2"},
      {"history with NUMEROASIENTO", "SELECT count(*) FROM V_MV_CPTEACCIONES WHERE TC = 'FCC' AND NUMEROASIENTO IS NOT NULL"},
      {"an OPG settling FCCs", "SELECT count(*) FROM MV_APLICACION a JOIN C_MV_CPTE c ON c.CUENTA = a.CUENTA AND "
                               "c.TC = 'OPG' AND c.IDCOMPROBANTE = a.IDCOMPROBANTE WHERE a.TCO_ORIGEN = 'FCC' HAVING count(*) >= 2"},
      {"units 0001, 0002, 0003 and EX", "SELECT count(*) FROM V_TA_UNIDADNEGOCIO WHERE CODIGO IN ('0001','0002','0003','EX') "
                                       "HAVING count(*) = 4"},
      {"cost centres ADM, VEN and PROD", "SELECT count(*) FROM TA_CCOSTO WHERE CODIGO IN ('ADM','VEN','PROD') HAVING count(*) = 3"},
      {"title accounts", "SELECT count(*) FROM MA_CUENTAS WHERE TITULO = 1"},
      {"the sales FC's complement", "SELECT count(*) FROM V_MV_CPTE WHERE TC = 'FC' AND IDCOMPROBANTE = '000100000045A' "
                                    "AND IDCOMPLEMENTO = 1 AND FECHAESTINICIO IS NOT NULL AND SERIE <> ''"},
      {"receipt retentions", "SELECT count(*) FROM V_MV_CPTE WHERE TC = 'CB' AND RETGAN_Importe > 0"},
      {"CABCUENTA on the scanned FCC's entry",
       "SELECT count(*) FROM MV_ASIENTOS a JOIN CTROL_ESCANEO e ON e.CUENTA = a.CABCUENTA WHERE a.TC = 'FCC' AND "
       "a.SUCURSAL || a.NUMERO || a.LETRA = '000100000045A'"},
      {"the time-out row lives in the statistics file only",
       "SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto rs = cn->query(c.sql);
    // The ASSERT stops the test at the first absent situation, so later cases go unchecked.
    ASSERT_FALSE(rs.rows.empty()) << c.what;
    EXPECT_GE(vb::CLng(rs.rows[0][0]), 1) << c.what;
  }
  // The rows name share and drive paths ([Escaneos] of the INI maps them);
  // the drawn images exist, one stored path on purpose has no file.
  for (auto& name : demodb::demoImageNames())
    EXPECT_TRUE(fs::exists(platform::joinPath(demoFolder(), name))) << name;
  // Exactly one stored image path must match this pattern: the one whose file is absent on
  // purpose.
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM CTROL_ESCANEO WHERE rutaArchivo LIKE '%falta%'"), 1);
}

TEST(DemoDb, ConfigurationKeysHoldTheDemoValues) {
  auto cn = openDemo();
  // Each key once, in group DATOS (reads match any group), with its demo value.
  const std::pair<const char*, const char*> keys[] = {
      {"PERIODO", "2024"}, {"DIGITOS_CAPITULO", "1"}, {"Digitos_SubCapitulo", "1"}, {"Digitos_Rubro", "2"},
      {"Digitos_SubRubro", "2"}, {"Digitos_Cuenta", "2"}, {"Digitos_SubCuenta", "3"}, {"CantidadDecimales", "2"},
      {"SS_CONFIDENCIALIDAD", "NO"}, {"CFondo", "12648447"}, {"CLetra", "0"}, {"PlanCuentas_ClyPr", "NO"},
      {"NOMBRE", "Compañía Demostración S.A."}, {"cuit", "30-12345678-9"}, {"CONDIVAEMPRESA", "1"},
      {"CONDIVA", "1"}, {"INICIOACTIVIDADES", "01/03/2010"}, {"NROINGRESOSBRUTOS", "901-123456-7"},
      {"CALLE", "San Martín"}, {"NUMERO", "1450"}, {"PISO", "3"}, {"Departamento", "B"},
      {"UTILIZARFECHADIA", "NO"}, {"TopConsArt", "1000"}, {"UsaConsultaLike", "NO"},
      {"MostrarStockenConsultas", "NO"}, {"Stk_Nivel1", "0"}, {"Stk_Nivel4", "0"}, {"NOM_PCLASE1", "Lista 1"},
      {"NOM_PCLASE8", "Lista 8"}};
  // Each key must have exactly one row, in group DATOS, with the exact text. CLAVE compares
  // case-insensitively, so a key written as "cuit" finds its row whatever its stored case.
  for (auto [clave, valor] : keys) {
    SCOPED_TRACE(clave);
    auto rs = cn->query(std::string("SELECT GRUPO, VALOR FROM TA_CONFIGURACION WHERE CLAVE = '") + clave + "'");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(text(rs.rows[0][0]), "DATOS");
    EXPECT_EQ(text(rs.rows[0][1]), valor);
  }
  // The unit with its own fiscal data has the four per-unit keys.
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM TA_CONFIGURACION WHERE CLAVE IN ('INICIO_ACTIVIDADES_UN_0003', "
                        "'INGRESOS_BRUTOS_UN_0003', 'CONDICIONIVA_UN_0003', 'DOMICILIO_UN_0003')"),
            4);
  // These keys must be missing. "TimeOut" also matches "TIMEOUT" under the collation, so the
  // time-out row must not be in the main file.
  for (const char* absent : {"CantidadDecimalesVentas", "FECHAOPERHASTA", "THEME", "TimeOut"})
    EXPECT_EQ(scalar(*cn, std::string("SELECT count(*) FROM TA_CONFIGURACION WHERE CLAVE = '") + absent + "'"), 0)
        << absent;
  // No key may appear twice in any case spelling.
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM (SELECT CLAVE FROM TA_CONFIGURACION GROUP BY CLAVE HAVING count(*) > 1)"),
            0);
}

TEST(DemoDb, SchemaKeepsTheServerRulesOnTextColumnsAndJoinedNames) {
  // This call builds the demo first if no earlier test has.
  demoFolder();
  demodb::RawDb db(platform::joinPath(demoFolder(), "DEMO.sqlite"));
  auto tables = db.query("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
  ASSERT_GT(tables.size(), 30u);
  auto columns = [&](const std::string& object) {
    std::vector<std::pair<std::string, std::string>> out;  // name, declared type
    for (auto& r : db.query("SELECT name, type FROM pragma_table_info('" + object + "')")) out.emplace_back(*r[0], *r[1]);
    return out;
  };
  // Every text column compares as the server's case-insensitive collation
  // does; dates are ISO text and compare as written.
  for (auto& t : tables) {
    for (auto& [name, type] : columns(*t[0])) {
      // Only columns whose declared type mentions CHAR or TEXT are checked, so INTEGER and REAL
      // columns are skipped.
      if (type.find("CHAR") == std::string::npos && type.find("TEXT") == std::string::npos) continue;
      // Columns declared DATETIME_TEXT must hold only text or Null values. They need no collation,
      // so they skip the next check.
      if (type.rfind("DATETIME_TEXT", 0) == 0) {
        EXPECT_EQ(db.query("SELECT count(*) FROM \"" + *t[0] + "\" WHERE typeof(\"" + name +
                           "\") NOT IN ('text', 'null')")[0][0].value_or(""),
                  "0")
            << *t[0] << "." << name;
        continue;
      }
      const char* coll = nullptr;
      // sqlite3_table_column_metadata reports the declared collation sequence of the column,
      // searching every attached database when the name is null.
      ASSERT_EQ(sqlite3_table_column_metadata(db.handle(), nullptr, t[0]->c_str(), name.c_str(), nullptr, &coll,
                                              nullptr, nullptr, nullptr),
                SQLITE_OK);
      EXPECT_STREQ(coll, "TSQL_CI") << *t[0] << "." << name;
    }
  }
  // Objects joined with the voucher and entry tables must not repeat the
  // names those statements leave unqualified (both engines reject them).
  const std::set<std::string> unqualified{
      "CODIGOPOSTAL", "COMENTARIOS", "CPTE_ORIGEN", "CUENTA", "DEBE-HABER", "DETALLE", "FECHA", "FECHAESTFIN",
      "FECHAESTINICIO", "IDCOMPLEMENTO", "IDCOMPROBANTE", "IMPORTE", "LETRA", "MATRICULA", "MES_OPERATIVO",
      "MODELO", "NOMBRE", "NROCOMPROBANTEBANCARIO", "NUMERO", "NUMERO ASIENTO", "RETGAN_IMPORTE",
      "RETIBR_IMPORTE", "RETIVA_IMPORTE", "SECUENCIA", "SERIE", "SUCURSAL", "TC", "TC_ORIGEN", "UNEGOCIO",
      "VENCIMIENTO"};
  // None of these five objects may have a column whose upper-cased name is in the set above.
  for (const char* object : {"MA_CUENTASADIC", "V_TA_UNIDADNEGOCIO", "MA_CUENTAS", "SS_MA_CUENTAS", "V_TA_BANCOS"}) {
    auto cols = columns(object);
    EXPECT_FALSE(cols.empty()) << object;
    for (auto& [name, type] : cols) EXPECT_FALSE(unqualified.count(vb::UCase(name))) << object << "." << name;
  }
  // The security views have every column of their base.
  for (auto [base, view] : {std::pair{"MA_CUENTAS", "SS_MA_CUENTAS"}, std::pair{"MV_ASIENTOS", "SS_MV_ASIENTOS"}})
    EXPECT_EQ(columns(view), columns(base)) << view;
}

TEST(DemoDb, SamplesFollowTheSuiteFormatsAndStartUpReadsThem) {
  const std::string folder = demoFolder();
  auto bytes = [&](const std::string& name) {
    // The file is read in binary mode so carriage returns reach the checks unchanged.
    std::ifstream f(platform::joinPath(folder, name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  // Windows-1252 text with CR LF line ends only.
  for (const char* name : {"QX000MN.INI", "BASES.TXT"}) {
    SCOPED_TRACE(name);
    std::string b = bytes(name);
    ASSERT_FALSE(b.empty());
    // The file must end in CR LF.
    EXPECT_EQ(b.substr(b.size() - 2), "\r\n");
    // Every LF must follow a CR, and every CR must precede an LF.
    for (size_t i = 0; i < b.size(); ++i) {
      if (b[i] == '\n') {
        EXPECT_TRUE(i > 0 && b[i - 1] == '\r') << "bare LF at " << i;
      } else if (b[i] == '\r') {
        EXPECT_TRUE(i + 1 < b.size() && b[i + 1] == '\n') << "bare CR at " << i;
      }
    }
    // Decoding and encoding again must give back the same bytes, so every byte is representable in
    // Windows-1252.
    EXPECT_EQ(platform::toCp1252(platform::fromCp1252(b)), b);
  }
  // The accented letter must be stored as a single byte, not as a multi-byte sequence.
  EXPECT_NE(bytes("QX000MN.INI").find("Configuraci\xF3n"), std::string::npos);  // one byte per accented letter

  // The INI default string of the start-up routine reaches the demo as ADMIN.
  const std::string ini = platform::joinPath(folder, "QX000MN.INI");
  startup::IniAccess access;
  access.leerIni = [&](const std::string& sec, const std::string& key, const std::string& def) {
    // A missing key falls back to the default the start-up routine passes in.
    return platform::readIniValue(ini, sec, key).value_or(def);
  };
  access.encriptar = platform::Encriptar;
  access.desencriptar = platform::Desencriptar;
  startup::ParametrosConexion p;
  // The parameter string is built from the machine name and OS user, then parsed back into its
  // parts.
  startup::ParseParametros(startup::ParametrosDesdeIni(platform::machineName(), platform::osUserName(), access), p);
  EXPECT_EQ(p.servidor, "(sqlite)");
  EXPECT_EQ(p.dbName, "DEMO");
  EXPECT_EQ(p.usuario, demodb::kAdminUser);
  // The demo password differs from the database name, so the typed
  // password itself is checked at start-up (no "% %" hand-over).
  EXPECT_EQ(p.claveTexto, demodb::kAdminPassword);
  // The password arrives as typed text, not as a marker.
  EXPECT_FALSE(p.claveEsMarcador);
  const std::string equipo = vb::UCase(platform::machineName()) + "|" + vb::UCase(platform::osUserName());
  // The section name is the upper-cased machine and user joined by '|', cut to 50 characters.
  EXPECT_EQ(platform::readIniValue(ini, vb::Left(equipo, 50), "FlatToolbars"), "1");
  EXPECT_EQ(platform::readIniValue(ini, vb::UCase(platform::osUserName()) + "_DEMOStyles", "Styles"), "4");

  // BASES.TXT: one five-field record under the key the login dialog computes.
  auto recs = startup::leerBases(platform::joinPath(folder, "BASES.TXT"));
  ASSERT_EQ(recs.size(), 1u);
  const std::string basesText = bytes("BASES.TXT");
  // Four commas in the whole file mean one record of five fields, and no field contains a comma.
  EXPECT_EQ(std::count(basesText.begin(), basesText.end(), ','), 4);
  EXPECT_EQ(startup::clavesListables(recs), std::vector<std::string>{startup::claveConexion("DEMO", "(sqlite)")});
  // The key is looked up in upper case and still finds the record stored under
  // claveConexion("DEMO", "(sqlite)").
  auto r = startup::buscarBase(recs, "DEMO / (SQLITE)");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->dbName, "DEMO");
  EXPECT_EQ(r->usuario, "DEMO");
  EXPECT_EQ(platform::Desencriptar(r->password), "DEMO");
  EXPECT_EQ(r->servidor, "(sqlite)");
}

std::string digest(const std::string& folder) {
  std::ostringstream out;
  // Subfolders are skipped. Each regular file adds its name, size and std::hash of its bytes, so
  // any change of content or size changes the digest.
  for (auto& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    out << e.path().filename().string() << ":" << bytes.size() << ":" << std::hash<std::string>{}(bytes) << "\n";
  }
  return out.str();
}

TEST(DemoDb, SecondRunWithoutForceChangesNothingAndForceRebuildsTheSameData) {
  std::string f = scratch("twice");
  auto first = demodb::buildDemo(f, {});
  ASSERT_TRUE(first.built);
  // This unrelated file must survive both the refused run and the forced rebuild.
  std::ofstream(f + "/other.txt") << "keep me";
  std::string before = digest(f);
  auto second = demodb::buildDemo(f, {});
  EXPECT_FALSE(second.built);
  // The refusal message must name the option that forces a rebuild.
  EXPECT_NE(second.message.find("--force"), std::string::npos);
  EXPECT_EQ(digest(f), before);
  // A copy that ended without closing the file left its write-ahead log
  // beside it: the file built in its place must not take that log up.
  {
    // This block leaves a stale write-ahead log beside the file. Autocheckpoint is turned off so
    // the update stays in the -wal file. That file is copied before closing, because closing the
    // last connection checkpoints the log and deletes it. The copy is then put back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((f + "/DEMO.sqlite").c_str(), &db), SQLITE_OK);
    // The tables' columns declare TSQL_CI, and SQLite rejects statements on them until a collation
    // of that name is registered.
    data::registerTsqlCollation(db);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                           "UPDATE MA_CUENTAS SET DESCRIPCION = 'de la copia anterior';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    fs::copy_file(f + "/DEMO.sqlite-wal", f + "/log.saved");
    sqlite3_close(db);
    fs::rename(f + "/log.saved", f + "/DEMO.sqlite-wal");
  }
  // With force: rebuilt, the same seed gives the same rows; other files untouched.
  demodb::Options o;
  o.force = true;
  // The forced rebuild must replace the data and leave other files alone.
  auto third = demodb::buildDemo(f, o);
  EXPECT_TRUE(third.built);
  // Both files are in the write-ahead log from the start, with nothing beside them.
  for (const char* name : {"/DEMO.sqlite", "/EP_VAJWZWOXVREC.sqlite"}) {
    // Both files must report WAL mode, and no -wal or -shm file may be left after closing.
    EXPECT_EQ(text(demodb::openFile(f + name, false)->query("PRAGMA journal_mode").rows.at(0).at(0)), "wal") << name;
    EXPECT_FALSE(fs::exists(f + name + "-wal")) << name;
    EXPECT_FALSE(fs::exists(f + name + "-shm")) << name;
  }
  // No row may carry the text written into the stale log, so that log was not applied to the new
  // file.
  EXPECT_EQ(scalar(*demodb::openFile(f + "/DEMO.sqlite", false),
                   "SELECT count(*) FROM MA_CUENTAS WHERE DESCRIPCION = 'de la copia anterior'"),
            0);
  // The forced rebuild uses the same seed, so its line and balance counts equal those of the first
  // build.
  EXPECT_EQ(third.entryLines, first.entryLines);
  EXPECT_EQ(third.balanceRows, first.balanceRows);
  std::ifstream keep(f + "/other.txt");
  std::string kept;
  std::getline(keep, kept);
  EXPECT_EQ(kept, "keep me");
  // Only the statistics file present still counts as existing.
  std::string g = scratch("statsonly");
  // An empty statistics file alone is enough to refuse the build, and the main file is not
  // created.
  std::ofstream(g + "/EP_VAJWZWOXVREC.sqlite") << "";
  EXPECT_FALSE(demodb::buildDemo(g, {}).built);
  EXPECT_FALSE(fs::exists(g + "/DEMO.sqlite"));
}

// The samples are made as the program makes its own files: in a folder
// every user may write, every user may write them, whatever the umask; a
// rebuild with force widens the ones an earlier build made narrower.
TEST(DemoDb, SamplesInASharedFolderAreWritableByEveryUser) {
  const std::string f = scratch("shared");
  // 01777 makes the folder writable by everyone, with the sticky bit set.
  ASSERT_EQ(chmod(f.c_str(), 01777), 0);
  // A umask of 022 would strip group and other write permission, so the 0666 results below must be
  // set on purpose. The old mask is restored at the end.
  const mode_t was = umask(022);
  const auto modeOf = [&](const char* name) {
    struct stat st {};
    // Only the permission bits are kept, and -1 means the file could not be found.
    return ::stat((f + "/" + name).c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  ASSERT_TRUE(demodb::buildDemo(f, {}).built);
  EXPECT_EQ(modeOf("BASES.TXT"), 0666);
  EXPECT_EQ(modeOf("QX000MN.INI"), 0666);
  // BASES.TXT is narrowed to 0644, and the forced rebuild must widen it back.
  ASSERT_EQ(chmod((f + "/BASES.TXT").c_str(), 0644), 0);
  demodb::Options o;
  o.force = true;
  ASSERT_TRUE(demodb::buildDemo(f, o).built);
  EXPECT_EQ(modeOf("BASES.TXT"), 0666);
  // The rebuild must leave neither a journal nor a temporary copy beside the file.
  EXPECT_FALSE(fs::exists(f + "/BASES.TXT-journal"));
  EXPECT_FALSE(fs::exists(f + "/BASES.TXT.tmp"));
  umask(was);
}

TEST(DemoDb, FixtureBalancesFollowInsertedLinesAfterARebuild) {
  std::string f = scratch("fixture");
  demodb::createFixture(f, "FIXTURE");
  platform::setDataFolder(f);
  data::Connection cn;
  cn.Open(demodb::connectionString("FIXTURE"));
  auto saldo = [&](const std::string& code, const std::string& extra = "") {
    int64_t s = 0;
    for (auto& r : cn.query("SELECT SALDO FROM AC_SALDOSCTA WHERE CODIGO = '" + code + "'" + extra).rows)
      s += raw(r[0]);
    return s;
  };
  // Amounts are in ten-thousandths, so 12100000 is 1210.
  EXPECT_EQ(saldo("1103"), 12100000);
  // Account 11 holds 1103's 1210, minus 0.30 (3000), plus 100 (1000000).
  EXPECT_EQ(saldo("11"), 12100000 - 3000 + 1000000);      // 1210 - 0.30 + 100
  // 0.10 plus 0.20 must give exactly 3000, with no binary-float residue.
  EXPECT_EQ(saldo("5201"), 3000);                          // 0.10 + 0.20 exactly
  EXPECT_EQ(saldo("1101", " AND FECHA IS NULL"), 1000000);
  EXPECT_EQ(saldo("5", " AND UNEGOCIO IS NULL"), 3000);
  // 'adm' finds the centre ADM because the comparison ignores case.
  EXPECT_EQ(scalar(cn, "SELECT count(*) FROM AC_SALDOSCTACC WHERE CODIGO = '5' AND CCOSTO = 'adm' AND SALDO = 300"), 1);

  // Entry 50 debits 1234.5678 to 5101, wholly split to VEN. The second insert reuses the line as
  // sequence 2, a credit to 1102 with no split, so the entry balances.
  demodb::Line l;
  l.asiento = 50;
  l.mes = 5;
  l.fecha = "2024-05-02";
  l.cuenta = "5101";
  l.unegocio = "0001";
  l.debeHaber = "D";
  l.importe = "1234.5678";
  l.splits = {{"VEN", "100", "1234.5678"}};
  demodb::insertLine(cn, l);
  l.secuencia = 2;
  l.cuenta = "1102";
  l.debeHaber = "H";
  l.splits.clear();
  demodb::insertLine(cn, l);
  // Balances are recomputed from the lines here, after both inserts.
  demodb::rebuildBalances(cn);
  // Account 51 rises from 500 (5000000) by the debit of 12345678.
  EXPECT_EQ(saldo("51"), 5000000 + 12345678);
  // Chapter 1 falls by the credit to 1102.
  EXPECT_EQ(saldo("1"), 12100000 - 3000 + 1000000 - 12345678);
  EXPECT_EQ(scalar(cn, "SELECT count(*) FROM AC_SALDOSCTACC WHERE CODIGO = '5101' AND CCOSTO = 'VEN' AND "
                       "UNEGOCIO = '0001'"),
            1);
}

TEST(DemoDb, FixtureVariantsAndFaultRows) {
  std::string f = scratch("variants");
  demodb::FixtureOptions o;
  // These options drop the statistics file and the PERIODO row, set SS_CONFIDENCIALIDAD to SI, and
  // add the fault rows checked below.
  o.statsFile = false;
  o.periodoRow = false;
  o.confidencialidad = true;
  o.faults = true;
  demodb::createFixture(f, "FALLAS", o);
  EXPECT_FALSE(fs::exists(f + "/EP_VAJWZWOXVREC.sqlite"));
  platform::setDataFolder(f);
  data::Connection cn;
  cn.Open(demodb::connectionString("FALLAS"));
  EXPECT_EQ(scalar(cn, "SELECT count(*) FROM MV_EJERCICIOS WHERE PERIODO = 2024"), 0);
  EXPECT_EQ(scalar(cn, "SELECT count(*) FROM TA_CONFIGURACION WHERE CLAVE = 'SS_CONFIDENCIALIDAD' AND VALOR = 'SI'"), 1);
  // This fixture holds CantidadDecimales twice, which the demo itself does not allow.
  EXPECT_EQ(scalar(cn, "SELECT count(*) FROM TA_CONFIGURACION WHERE CLAVE = 'CantidadDecimales'"), 2);
  EXPECT_EQ(scalar(cn, "SELECT count(*) FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = 900 AND IMPORTE IS NULL"), 1);
  EXPECT_EQ(scalar(cn, "SELECT count(*) FROM MV_ASIENTOSCCOSTO WHERE length(CCOSTO) = 5"), 1);
  EXPECT_EQ(scalar(cn, "SELECT count(*) FROM V_MV_CPTE WHERE IDCOMPLEMENTO IS NULL"), 1);
  // Each of these fault situations must occur exactly once.
  for (const char* sql : {
           "SELECT count(*) FROM V_MV_CPTETAREAS WHERE HORAS IS NULL",
           "SELECT count(*) FROM MV_ASIENTOS WHERE [DEBE-HABER] NOT IN ('D', 'H')",
           "SELECT count(*) FROM MV_ASIENTOS WHERE LETRA = 'A' AND length(LETRA) > 1",
           "SELECT count(*) FROM MV_ASIENTOS a WHERE NOT EXISTS (SELECT 1 FROM MA_CUENTAS m WHERE m.CODIGO = a.CUENTA)",
           // The balance objects were rebuilt with the fault lines in them.
           "SELECT count(*) FROM AC_SALDOSCTACC WHERE CCOSTO = 'ADMIN' AND CODIGO = '5'"})
    EXPECT_EQ(scalar(cn, sql), 1) << sql;

  std::string g = scratch("notimeout");
  demodb::FixtureOptions p;
  // Without the time-out row, the statistics file's configuration table is empty.
  p.timeoutRow = false;
  demodb::createFixture(g, "FIXTURE", p);
  platform::setDataFolder(g);
  data::Connection st;
  st.Open(demodb::connectionString(demodb::kStatsName));
  EXPECT_EQ(scalar(st, "SELECT count(*) FROM TA_CONFIGURACION"), 0);
}

TEST(DemoDb, SchemaCreatedThroughOurConnectionMatchesTheBuiltOne) {
  std::string f = scratch("schema");
  // The second argument true makes openFile create a new, empty file.
  auto cn = demodb::openFile(f + "/NUEVA.sqlite", true);
  demodb::createSchema(*cn);
  auto built = openDemo();
  const std::string objects = "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite%' ORDER BY name";
  auto a = cn->query(objects), b = built->query(objects);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  // Only object names are compared, in name order, and their types are not.
  for (size_t i = 0; i < a.rows.size(); ++i) EXPECT_EQ(text(a.rows[i][1]), text(b.rows[i][1]));
  // Creating the schema inserts no rows.
  EXPECT_EQ(scalar(*cn, "SELECT count(*) FROM MV_ASIENTOS"), 0);
}

}  // namespace
