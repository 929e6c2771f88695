/*
 * Builds the demo and test-fixture SQLite databases and the sample configuration files and images
 * placed beside them. Both builds follow the same order: tables through RawDb, then one
 * transaction in which a Writer over a RawSink adds the rows and the balance tables are rebuilt
 * from them, then indexes. buildDemo builds under .tmp names and renames the finished files into
 * place only when both have succeeded. Once a file is open as a data::Connection, insertLine,
 * addFaultRows and the Connection overload of rebuildBalances write through a CnSink instead.
 */
#include "demodb.h"

#include <QColor>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "balances.h"
#include "demo.h"
#include "gen.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/password_codec.h"
#include "platform/text.h"
#include "raw_db.h"
#include "schema.h"
#include "sink.h"

namespace fs = std::filesystem;

namespace demodb {
namespace {

// Splits SQL text into statements at each line that ends in ';', keeping every line's newline. A
// ';' inside a line does not split, and text after the last such line is dropped. For example,
// "CREATE A(x);\nCREATE B(y)\n;" yields two statements.
std::vector<std::string> statements(const char* sql) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(sql);
  std::string lineText;
  while (std::getline(in, lineText)) {
    cur += lineText + "\n";
    // A blank after the ';' keeps the line from ending a statement, so "x; " is joined to the
    // lines that follow.
    if (!lineText.empty() && lineText.back() == ';') {
      out.push_back(cur);
      cur.clear();
    }
  }
  return out;
}

// The file and what SQLite may have left beside it: a journal, or the
// write-ahead log and its index of a copy that ended without closing it
// (which the file built in its place would take up).
void removeDbFile(const std::string& path) {
  // The error_code overload ignores files that are not there, so removal never throws.
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix, ec);
}

// Made as the program makes its own files in the data folder: a folder
// several users share keeps the samples writable by every one of them.
bool writeCp1252(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  // Every line, the last one included, is converted to cp1252 and ended with CRLF.
  for (auto& l : lines) bytes += platform::toCp1252(l) + "\r\n";
  // The callback ignores the optional current content it is handed and always returns the bytes
  // built above.
  return bool(platform::replaceWhole(path, path + ".tmp", [&](const std::optional<std::string>&) { return bytes; }));
}

// A small scanned-page stand-in: a white sheet with a few grey text bars.
bool writeImage(const std::string& path, int variant) {
  std::error_code ec;
  // Names may contain subfolders, so the parent folders are made first; if that fails the save
  // below returns false.
  fs::create_directories(fs::path(path).parent_path(), ec);
  QImage img(160, 220, QImage::Format_RGB32);
  img.fill(QColor(255, 255, 255));
  // Bars are 5 pixels tall, one every 14 rows from y=20. Each bar is shortened by (y + variant*7)
  // % 40, so with variant 1 and y=20 it runs from x=16 to 116. The blue component also grows with
  // the variant, so each image differs.
  for (int y = 20; y < 200; y += 14)
    for (int x = 16; x < 144 - ((y + variant * 7) % 40); ++x)
      for (int t = 0; t < 5; ++t) img.setPixelColor(x, y + t, QColor(90, 90, 110 + variant * 40));
  return img.save(QString::fromStdString(path));  // format from the name: PNG or JPEG
}

}  // namespace

// The sample files take their passwords in the same encoding that platform::Encriptar gives.
std::string encipherPassword(const std::string& plain) { return platform::Encriptar(plain); }

std::vector<std::string> sampleIniLines() {
  // Sections are named after the machine and the operating-system user that
  // run the program; the sample is written for the ones building it.
  const std::string maquina = vb::UCase(platform::machineName());
  const std::string usuario = vb::UCase(platform::osUserName());
  // The main section is keyed by "MACHINE|USER", with both names uppercased.
  std::string equipo = maquina + "|" + usuario;
  if (vb::Len(vb::Trim(equipo)) > 50) equipo = vb::Left(equipo, 50);  // only this section is cut to 50
  // The database section glues "BaseDeDatos" directly after the user name, while the styles
  // section uses the user, "_", the uppercased main name and "Styles". Both [Escaneos] sources map
  // to the same "escaneos" folder.
  return {"; Configuración de ejemplo del equipo " + maquina + " y del usuario " + usuario + ".",
          "; En otro equipo o con otro usuario, cambie los nombres de las secciones.",
          "[" + maquina + "|" + usuario + "BaseDeDatos]",
          "Servidor=(sqlite)",
          std::string("DbName=") + kMainName,
          "Usuario=" + encipherPassword(kAdminUser),
          "UserPassWord=" + encipherPassword(kAdminPassword),
          "[" + equipo + "]",
          "FlatToolbars=1",
          "[" + usuario + "_" + vb::UCase(kMainName) + "Styles]",
          "Styles=4",
          "[Escaneos]",
          "Origen1=\\\\servidor\\escaneos",
          "Destino1=escaneos",
          "Origen2=C:\\Escaneos",
          "Destino2=escaneos"};
}

std::vector<std::string> sampleBasesLines() {
  // The record the login dialog registers for a connection: the database
  // name stands for user and password.
  const std::string db = kMainName, server = "(sqlite)";
  // The fields are a display name "name / (SQLITE)", then the name as database and as user, the
  // enciphered name as password, and the server. For main name X this gives "X /
  // (SQLITE),X,X,<enciphered X>,(sqlite)".
  return {db + " / " + vb::UCase(server) + "," + db + "," + db + "," + encipherPassword(db) + "," + server};
}

std::string connectionString(const std::string& database) {
  // The database name also fills UId and Pwd, as the record in the bases sample does.
  return "PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + database + ";UId=" + database + ";Pwd=" + database + ";";
}

std::unique_ptr<data::Connection> openFile(const std::string& path, bool create) {
  // A file is created only when asked and missing; an existing file is opened as it is. The RawDb
  // goes out of scope at once, so the file is closed before the Connection opens it.
  if (create && !fs::exists(path)) {
    RawDb db(path);  // stamps the new file, which writes it
  }
  auto cn = std::make_unique<data::Connection>();
  cn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
  return cn;
}

// Tables first and indexes second, each split into statements and run one at a time through the
// connection.
void createSchema(data::Connection& cn) {
  for (auto& s : statements(mainSchemaSql())) cn.Execute(s);
  for (auto& s : statements(mainIndexSql())) cn.Execute(s);
}

void createStatsSchema(data::Connection& cn) {
  for (auto& s : statements(statsSchemaSql())) cn.Execute(s);
}

// Wraps the connection in a CnSink and hands it to the Sink overload; the counts that overload
// returns are discarded here.
void rebuildBalances(data::Connection& cn) {
  CnSink sink(cn);
  rebuildBalances(sink);
}

BuildResult buildDemo(const std::string& dataFolder, const Options& options) {
  BuildResult r;
  std::string folder = platform::normalizeFolder(dataFolder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  r.mainPath = platform::joinPath(folder, std::string(kMainName) + ".sqlite");
  r.statsPath = platform::joinPath(folder, std::string(kStatsName) + ".sqlite");
  // The name that findFile reports is kept, so an old copy can be removed by the name it really
  // has.
  auto existing = [&](const std::string& name) { return platform::findFile(folder, name); };
  auto mainFound = existing(std::string(kMainName) + ".sqlite");
  auto statsFound = existing(std::string(kStatsName) + ".sqlite");
  // Without force, either existing file stops the whole build before anything is written, and only
  // the message is set.
  if (!options.force && (mainFound || statsFound)) {
    r.message = "Las bases de demostración ya existen en " + folder +
                "; no se modificó nada (use --force para reemplazarlas).";
    return r;
  }
  // A scale below 1, such as 0 or -3, builds at scale 1.
  int scale = std::max(1, options.scale);

  // Build under temporary names, then move into place: a failed build never
  // leaves a half-written database behind.
  std::string tmpMain = r.mainPath + ".tmp", tmpStats = r.statsPath + ".tmp";
  // Leftovers of an earlier interrupted run are removed, so each RawDb starts from an empty file.
  removeDbFile(tmpMain);
  removeDbFile(tmpStats);
  try {
    {
      RawDb db(tmpMain);
      RawSink sink(db);
      // The tables are created outside the transaction, and all rows go in between begin and
      // commit.
      for (auto& s : statements(mainSchemaSql())) db.exec(s);
      sink.begin();
      Writer w(sink);
      generateDemo(w, scale, options.seed);
      // Runs before commit, on the same sink, so the rebuild sees every generated row.
      BalanceCounts bc = rebuildBalances(sink);
      sink.commit();
      // Indexes come after the bulk insert, and ANALYZE then gathers statistics over the full
      // data.
      db.exec(mainIndexSql());
      db.exec("ANALYZE");
      // The counts are read while the Writer is still in scope.
      r.accounts = w.accounts();
      r.entryLines = w.lines();
      r.balanceRows = bc.saldos + bc.saldosCc;
    }
    {
      // The stats file has no explicit transaction and holds only its configuration rows.
      RawDb db(tmpStats);
      RawSink sink(db);
      db.exec(statsSchemaSql());
      Writer w(sink);
      // createFixture takes this argument from options.timeoutRow; the demo always passes true.
      writeStatsConfig(w, true);
    }
    // In the write-ahead log from the start, as a login leaves a file: the
    // first login need not switch it, which another program reading it
    // would hold up.
    for (const std::string& tmp : {tmpMain, tmpStats}) openFile(tmp, false)->useWriteAheadLog();
  } catch (...) {
    // On any exception both temporary files are deleted and the exception is rethrown. The old
    // databases are deleted only after this block, so they stay untouched.
    removeDbFile(tmpMain);
    removeDbFile(tmpStats);
    throw;
  }
  // Replace old copies (also ones whose names differ in case).
  if (mainFound) removeDbFile(platform::joinPath(folder, *mainFound));
  if (statsFound) removeDbFile(platform::joinPath(folder, *statsFound));
  removeDbFile(r.mainPath);
  removeDbFile(r.statsPath);
  // These renames take no error_code, so a failure throws std::filesystem::filesystem_error.
  fs::rename(tmpMain, r.mainPath);
  fs::rename(tmpStats, r.statsPath);

  // Samples and images: written when missing, or replaced with force.
  auto wanted = [&](const std::string& name) { return options.force || !existing(name); };
  if (wanted(kIniName)) writeCp1252(platform::joinPath(folder, kIniName), sampleIniLines());
  if (wanted(kBasesName)) writeCp1252(platform::joinPath(folder, kBasesName), sampleBasesLines());
  // k is raised before each use, so the variants run 1, 2, 3 and so on.
  int k = 0;
  for (auto& name : demoImageNames()) {
    ++k;
    std::string path = platform::joinPath(folder, name);
    if (options.force || !fs::exists(path)) writeImage(path, k);
  }
  // built is set only after the files, samples and images have all been written.
  r.built = true;
  r.message = "Bases de demostración creadas en " + folder + ": " + std::to_string(r.accounts) + " cuentas, " +
              std::to_string(r.entryLines) + " líneas de asientos, " + std::to_string(r.balanceRows) +
              " filas de saldos.";
  return r;
}

// ---------------------------------------------------------------- fixtures

std::vector<Line> fixtureEntries() {
  // tipoReg follows from tc: FC gives VT, FCC gives CP, and every other type gives DI.
  auto L = [](int asiento, int mes, int seq, std::optional<std::string> fecha, const char* tc, const char* num,
              const char* cuenta, std::optional<std::string> unit, const char* dh, const char* imp,
              const char* detalle) {
    Line l;
    l.asiento = asiento;
    l.mes = mes;
    l.secuencia = seq;
    l.fecha = std::move(fecha);
    l.tc = tc;
    l.tipoReg = std::string(tc) == "FC" ? "VT" : std::string(tc) == "FCC" ? "CP" : "DI";
    l.numero = num;
    l.cuenta = cuenta;
    l.unegocio = std::move(unit);
    l.debeHaber = dh;
    l.importe = imp;
    l.detalle = detalle;
    return l;
  };
  std::vector<Line> v;
  // Each entry balances. Entry 1 is 1210 D against 1000 + 210 H. Entry 2 is 500 D split 60% and
  // 40% into 300 and 200, against 500 H. Entry 3 is 0.1 + 0.2 D against 0.3 H. Entry 4 has no
  // date.
  v.push_back(L(1, 1, 1, "2024-01-15", "FC", "00000001", "1103", "0001", "D", "1210", "Factura de venta"));
  v.push_back(L(1, 1, 2, "2024-01-15", "FC", "00000001", "4101", "0001", "H", "1000", "Factura de venta"));
  v.push_back(L(1, 1, 3, "2024-01-15", "FC", "00000001", "2101", "0001", "H", "210", "IVA"));
  v.push_back(L(2, 2, 1, "2024-02-10", "FCC", "00000002", "5101", "0002", "D", "500", "Gastos varios"));
  v.back().splits = {{"ADM", "60", "300"}, {"VEN", "40", "200"}};
  v.push_back(L(2, 2, 2, "2024-02-10", "FCC", "00000002", "2101", "0002", "H", "500", "Gastos varios"));
  v.push_back(L(3, 3, 1, "2024-03-05", "AS", "00000003", "5201", std::nullopt, "D", "0.1", "Sueldos"));
  v.push_back(L(3, 3, 2, "2024-03-05", "AS", "00000003", "5201", std::nullopt, "D", "0.2", "Sueldos"));
  v.push_back(L(3, 3, 3, "2024-03-05", "AS", "00000003", "1101", std::nullopt, "H", "0.3", "Sueldos"));
  v.push_back(L(4, 1, 1, std::nullopt, "AS", "00000004", "1101", "0001", "D", "100", "Apertura"));
  v.push_back(L(4, 1, 2, std::nullopt, "AS", "00000004", "2101", "0001", "H", "100", "Apertura"));
  // The header account also follows tc: FC lines get 1103, FCC lines get 2101, and the others get
  // none.
  for (auto& l : v) {
    l.cabCuenta = l.tc == "FC" ? std::optional<std::string>("1103")
                               : l.tc == "FCC" ? std::optional<std::string>("2101") : std::nullopt;
  }
  return v;
}

namespace {

void writeLine(Sink& db, const Line& l) {
  // The values below must stay in this column order; bracketed names hold blanks or a hyphen.
  static const std::vector<std::string> cols{
      "PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "TIPO_REG", "SECUENCIA", "FECHA", "TC", "SUCURSAL",
      "NUMERO", "LETRA", "CUENTA", "CABCUENTA", "DETALLE", "UNEGOCIO", "[DEBE-HABER]", "IMPORTE", "ESRESUMEN"};
  Val fecha;
  // A 10-character date such as "2024-01-15" becomes "2024-01-15 00:00:00", and other lengths pass
  // unchanged. A missing date leaves the default Val. ESRESUMEN is always "0".
  if (l.fecha) fecha = l.fecha->size() == 10 ? *l.fecha + " 00:00:00" : *l.fecha;
  db.insert("MV_ASIENTOS", cols,
            {std::to_string(l.periodo), std::to_string(l.mes), std::to_string(l.asiento), l.tipoReg,
             std::to_string(l.secuencia), fecha, l.tc, l.sucursal, l.numero, l.letra, l.cuenta, l.cabCuenta,
             l.detalle, l.unegocio, l.debeHaber, l.importe, std::string("0")});
  static const std::vector<std::string> cc{"PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "TIPO_REG", "SECUENCIA",
                                           "CCOSTO", "CUENTA", "PORCENTAJE", "IMPORTE"};
  // Each split becomes one cost-centre row keyed like its line; a line without splits adds none.
  for (auto& s : l.splits)
    db.insert("MV_ASIENTOSCCOSTO", cc,
              {std::to_string(l.periodo), std::to_string(l.mes), std::to_string(l.asiento), l.tipoReg,
               std::to_string(l.secuencia), s.ccosto, l.cuenta, s.porcentaje, s.importe});
}

// Writes configuration, users and fiscal years first, then units, cost centres, voucher types and
// the chart, and the entry lines last.
void writeFixtureRows(Sink& db, Writer& w, const FixtureOptions& o) {
  writeMainConfig(w, o.confidencialidad);
  writeUsers(w);
  writeFiscalYears(w, o.periodoRow);
  auto s = [](const char* p) { return Val(std::string(p)); };
  const std::vector<std::string> un{"CODIGO", "DESCRIPCION", "razon_social", "Cuit", "PDV"};
  w.row("V_TA_UNIDADNEGOCIO", un, {s("0001"), s("Casa Central"), Val(), Val(), s("0001")});
  w.row("V_TA_UNIDADNEGOCIO", un, {s("0002"), s("Sucursal Norte"), Val(), Val(), s("0002")});
  w.row("TA_CCOSTO", {"CODIGO", "DESCRIPCION"}, {s("ADM"), s("Administración")});
  w.row("TA_CCOSTO", {"CODIGO", "DESCRIPCION"}, {s("VEN"), s("Ventas")});
  for (auto [c, d] : std::vector<std::pair<const char*, const char*>>{
           {"FC", "Factura"}, {"FCC", "Factura de compra"}, {"AS", "Asiento manual"}})
    w.row("TA_COMPROBANTES", {"CODIGO", "DESCRIPCION"}, {s(c), s(d)});
  w.account("1", "ACTIVO", 1);
  w.account("11", "Activo corriente", 1);
  w.account("1101", "Caja", 0);
  w.account("1102", "Bancos", 0);
  w.account("1103", "Deudores por ventas", 0, "CL");
  w.account("2", "PASIVO", 1);
  w.account("21", "Pasivo corriente", 1);
  w.account("2101", "Proveedores", 0, "PR");
  w.account("4", "INGRESOS", 1);
  w.account("41", "Ventas", 1);
  w.account("4101", "Ventas de mercaderías", 0);
  w.account("5", "EGRESOS", 1);
  w.account("51", "Gastos", 1);
  w.account("5101", "Gastos & \"varios\" <generales>", 0);
  w.account("52", "Sueldos", 1);
  w.account("5201", "Sueldos y jornales", 0);
  // The entry lines go straight to the sink through writeLine, not through the Writer.
  for (auto& l : fixtureEntries()) writeLine(db, l);
}

}  // namespace

std::string createFixture(const std::string& folder, const std::string& name, const FixtureOptions& options) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string path = platform::joinPath(folder, name + ".sqlite");
  std::string stats = platform::joinPath(folder, std::string(kStatsName) + ".sqlite");
  // The stats file is removed even when statsFile is false, so in that case no stats file remains
  // afterwards.
  removeDbFile(path);
  removeDbFile(stats);
  {
    RawDb db(path);
    RawSink sink(db);
    for (auto& s : statements(mainSchemaSql())) db.exec(s);
    sink.begin();
    Writer w(sink);
    writeFixtureRows(sink, w, options);
    // Balances are rebuilt inside the transaction, before commit, as in buildDemo.
    rebuildBalances(sink);
    sink.commit();
    db.exec(mainIndexSql());
  }
  if (options.statsFile) {
    RawDb db(stats);
    RawSink sink(db);
    db.exec(statsSchemaSql());
    Writer w(sink);
    writeStatsConfig(w, options.timeoutRow);
  }
  if (options.faults) {
    // The balance objects follow the lines, faults included, as the server's views would.
    auto cn = openFile(path, false);
    addFaultRows(*cn);
    rebuildBalances(*cn);
  }
  return path;
}

void insertLine(data::Connection& cn, const Line& line) {
  CnSink sink(cn);
  writeLine(sink, line);
  // flush is called before the sink goes out of scope, so the rows reach the connection before
  // returning.
  sink.flush();
}

void addFaultRows(data::Connection& cn) {
  CnSink db(cn);
  auto s = [](const char* p) { return Val(std::string(p)); };
  // A voucher header with a null IDCOMPLEMENTO, and a task row for the same voucher with null
  // HOURS.
  db.insert("V_MV_CPTE", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "NOMBRE", "FECHA", "UNEGOCIO", "IMPORTE"},
            {s("FC"), s("000100000900A"), Val(), s("1103"), s("Cliente sin complemento"), s("2024-06-10 00:00:00"),
             s("0001"), s("10")});
  db.insert("V_MV_CPTETAREAS", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDTAREA", "DESCRIPCION", "HORAS",
                                "VALORHORA", "TOTAL"},
            {s("FC"), s("000100000900A"), Val(), s("INST"), s("Instalación"), Val(), s("0"), s("0")});
  // All five fault lines share entry 900 of month 6 and differ in sequence and in their single
  // fault.
  Line base;
  base.mes = 6;
  base.asiento = 900;
  base.fecha = "2024-06-10";
  base.tc = "FC";
  base.numero = "00000900";
  base.unegocio = "0001";
  base.detalle = "Línea con falla";
  Line l1 = base;  // Null amount
  l1.secuencia = 1;
  l1.cuenta = "1101";
  l1.importe = std::nullopt;
  Line l2 = base;  // a side that is neither D nor H
  l2.secuencia = 2;
  l2.cuenta = "1101";
  l2.debeHaber = "X";
  l2.importe = "5";
  Line l3 = base;  // LETRA stored with trailing blanks
  l3.secuencia = 3;
  l3.cuenta = "4101";
  l3.letra = "A  ";
  l3.debeHaber = "H";
  l3.importe = "7";
  Line l4 = base;  // a five-character cost centre
  l4.secuencia = 4;
  l4.cuenta = "5101";
  l4.importe = "8";
  l4.splits = {{"ADMIN", "100", "8"}};
  Line l5 = base;  // an account missing from the chart
  l5.secuencia = 5;
  l5.cuenta = "9999";
  l5.debeHaber = "H";
  l5.importe = "9";
  // The lines go through writeLine, so l4's split also gets a cost-centre row.
  for (auto* l : {&l1, &l2, &l3, &l4, &l5}) writeLine(db, *l);
  // A second configuration row, under group OTRO, reusing the key CantidadDecimales.
  db.insert("TA_CONFIGURACION", {"GRUPO", "CLAVE", "VALOR", "VALORAUX", "POLITICANEGOCIO"},
            {s("OTRO"), s("CantidadDecimales"), s("4"), Val(), s("0")});
  db.flush();
}

}  // namespace demodb
