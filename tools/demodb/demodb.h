#pragma once
// Demo and test databases: the accounting schema on SQLite, a deterministic
// generator for the demo company, and small fixtures for tests.
//
// Files are created through our SQLite back end, so the key collation
// TSQL_CI (case and trailing blanks ignored) is registered on the
// connection that declares it; the plain sqlite3 shell cannot open them for
// writing.
//
// Conventions of the stored data: TC unpadded ('FC'), SUCURSAL 4 digits,
// NUMERO 8 digits, LETRA one letter, IDCOMPROBANTE = SUCURSAL+NUMERO+LETRA,
// unit codes '0001'.. and 'EX', accounts as digit strings (level = length),
// dates 'YYYY-MM-DD HH:MM:SS' (accounting dates at 00:00:00), money as exact
// decimal text with "." and at most 4 decimals.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/connection.h"
#include "platform/vb.h"

namespace demodb {

// File names in the data folder.
inline constexpr const char* kMainName = "DEMO";
inline constexpr const char* kStatsName = "EP_VAJWZWOXVREC";
inline constexpr const char* kIniName = "QX000MN.INI";
inline constexpr const char* kBasesName = "BASES.TXT";

// Demo users: ADMIN (administrator) and CONTADOR (not an administrator).
inline constexpr const char* kAdminUser = "ADMIN";
inline constexpr const char* kAdminPassword = "tablero";
inline constexpr const char* kContadorUser = "CONTADOR";
inline constexpr const char* kContadorPassword = "contador";

// "PROVIDER=SQLOLEDB;Server=(sqlite);Database =<db>;UId=<db>;Pwd=<db>;"
std::string connectionString(const std::string& database = kMainName);

// Opens (create = true: creates when missing) an SQLite file through our
// back end with the collation and functions registered. Raises vb::Error.
std::unique_ptr<data::Connection> openFile(const std::string& path, bool create);

// Every table and view of the main database, with TSQL_CI on every text
// column and the indexes the pages need. The balance objects AC_SALDOSCTA and
// AC_SALDOSCTACC are tables (see rebuildBalances).
void createSchema(data::Connection& cn);
// The statistics database: TA_CONFIGURACION only.
void createStatsSchema(data::Connection& cn);

// Empties and refills AC_SALDOSCTA and AC_SALDOSCTACC from MV_ASIENTOS,
// MV_ASIENTOSCCOSTO and MA_CUENTAS: one row per chart code of every level
// that is a prefix of the line's account, per date, unit (and cost centre),
// SALDO = sum of 'D' minus sum of 'H'. Call after inserting fixture lines.
void rebuildBalances(data::Connection& cn);

struct Options {
  int scale = 1;              // multiplies accounts and movements
  uint64_t seed = 20240101;
  bool force = false;         // replace existing files
};

struct BuildResult {
  bool built = false;         // false: files existed and force was off; nothing changed
  std::string mainPath, statsPath;
  std::string message;        // one line for the user
  long accounts = 0, entryLines = 0, balanceRows = 0;
};

// Writes DEMO.sqlite and EP_VAJWZWOXVREC.sqlite in `dataFolder`, plus the
// samples QX000MN.INI and BASES.TXT (only when missing, or with force) and the
// small scanned images under <dataFolder>/escaneos/. Without force and with
// either database present, changes nothing. Raises vb::Error on failure.
BuildResult buildDemo(const std::string& dataFolder, const Options& options = {});

// ---------------------------------------------------------------- fixtures
// A small database for tests, written as <folder>/<name>.sqlite (replacing an
// old one) plus the statistics file. Contents (layout 1,1,2,2,2,3 in
// TA_CONFIGURACION; PERIODO 2024; MV_EJERCICIOS 2023, 2024, 2025):
//   chart   1 ACTIVO (T) > 11 Activo corriente (T) > 1101 Caja, 1102 Bancos,
//           1103 Deudores por ventas (CL)
//           2 PASIVO (T) > 21 Pasivo corriente (T) > 2101 Proveedores (PR)
//           4 INGRESOS (T) > 41 Ventas (T) > 4101 Ventas de mercaderías
//           5 EGRESOS (T) > 51 Gastos (T) > 5101 Gastos & "varios" <generales>
//                         > 52 Sueldos (T) > 5201 Sueldos y jornales (restricted)
//   units   '0001' Casa Central, '0002' Sucursal Norte
//   centres 'ADM' Administración, 'VEN' Ventas
//   users   ADMIN / kAdminPassword (administrator, unit 0001),
//           CONTADOR / kContadorPassword (not an administrator, unit 0002)
//   entries (PERIODO 2024, all balanced, see fixtureEntries()):
//     1 2024-01-15 FC 0001 00000001 A unit 0001: D 1103 1210.00 / H 4101 1000.00 / H 2101 210.00
//     2 2024-02-10 FCC 0001 00000002 A unit 0002: D 5101 500.00 (ADM 60% 300, VEN 40% 200) / H 2101 500.00
//     3 2024-03-05 AS  0001 00000003 A no unit : D 5201 0.10, D 5201 0.20 / H 1101 0.30
//     4 undated (Null FECHA) AS 0001 00000004 A unit 0001: D 1101 100.00 / H 2101 100.00
struct FixtureOptions {
  bool statsFile = true;       // write EP_VAJWZWOXVREC.sqlite
  bool timeoutRow = true;      // ... with the TimeOut row (value 60)
  bool periodoRow = true;      // MV_EJERCICIOS row for PERIODO 2024
  bool confidencialidad = false;  // SS_CONFIDENCIALIDAD = 'SI' instead of 'NO'
  bool faults = false;         // add the fault rows (see addFaultRows)
};
// Returns the path of the main file.
std::string createFixture(const std::string& folder, const std::string& name = "FIXTURE",
                          const FixtureOptions& options = {});

// One entry line as tests write it (then call rebuildBalances).
struct Split {
  std::string ccosto;
  std::string porcentaje;      // decimal text, "60"
  std::string importe;         // decimal text, "300.00"
};
struct Line {
  int periodo = 2024;
  int mes = 1;
  int asiento = 1;
  std::string tipoReg = "DI";
  int secuencia = 1;
  std::optional<std::string> fecha;   // 'YYYY-MM-DD' or full; nullopt = Null
  std::string tc = "AS", sucursal = "0001", numero = "00000001", letra = "A";
  std::string cuenta;
  std::optional<std::string> unegocio;  // nullopt = Null
  std::string debeHaber = "D";
  std::optional<std::string> importe = "0";   // decimal text; nullopt = Null (fault rows)
  std::string detalle;
  std::optional<std::string> cabCuenta;
  std::vector<Split> splits;
};
void insertLine(data::Connection& cn, const Line& line);
// The lines createFixture writes (so tests can recompute expectations).
std::vector<Line> fixtureEntries();

// Fault rows kept out of the demo: a Null IDCOMPLEMENTO, Null HORAS, a Null
// IMPORTE on an entry line, a side 'X', a LETRA with trailing blanks, a
// 5-character cost centre, a line account missing from MA_CUENTAS, a CLAVE in
// two groups. Entry number 900 (PERIODO 2024, month 6) holds the line faults.
void addFaultRows(data::Connection& cn);

// Lookup rows on a fixture: an article with a Null Stock and five with the
// stock-mark cases (A1..A5, one suspended A6), families 01, 0101, 0102, 02,
// the code table MA_CODIGOS (1, 11, 111, 12, 2, AB1, ab12) and a cost
// centre "11".
void addLookupRows(data::Connection& cn);

// The sample QX000MN.INI (sections of this machine and user: the connection
// default, the toolbar style and the skin) and BASES.TXT (the DEMO
// connection on server "(sqlite)"), one text line each, written in
// Windows-1252 with CR LF.
std::vector<std::string> sampleIniLines();
std::vector<std::string> sampleBasesLines();

// Password cipher used for TA_USUARIOS.Password.
std::string encipherPassword(const std::string& plain);

}  // namespace demodb
