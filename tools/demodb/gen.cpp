/*
 * Puts the generator's rows into a Sink: chart accounts, entry lines with their cost-centre
 * shares, configuration rows, and the fixed users, menu, fiscal years and code tables. A Writer
 * keeps, per PERIODO, the highest entry number used and counts accounts and lines. Balance is
 * checked before a number is taken, so a refused entry writes no rows and uses no number. Ymd
 * formats and advances the dates on entry headers.
 */
#include "gen.h"

#include <stdexcept>

#include "demodb.h"
#include "platform/password_codec.h"

namespace demodb {
namespace {

// Column order for MV_ASIENTOS inserts. entry() fills the first kFixedLineCols by index (0 PERIODO
// … 15 IMPORTE) and sets 21 as ESRESUMEN, so adding or moving a name here shifts those positions.
const std::vector<std::string>& lineColumns() {
  static const std::vector<std::string> cols{
      "PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "TIPO_REG", "SECUENCIA", "FECHA", "TC",
      "SUCURSAL", "NUMERO", "LETRA", "CUENTA", "CABCUENTA", "DETALLE", "UNEGOCIO", "[DEBE-HABER]",
      "IMPORTE", "VENCIMIENTO", "IDBANCO", "NROCOMPROBANTEBANCARIO", "TC_ORIGEN", "CPTE_ORIGEN",
      "ESRESUMEN", "LIVA_TIPO", "LIVA_ALICIVA", "LIVA_ALICIVA2", "LIVA_IMPNETOGRAV",
      "LIVA_IMPNETONGRAV", "LIVA_EXENTO", "LIVA_IMPIVA", "LIVA_IMPIVA2", "LIVA_IMPIVAREC",
      "LIVA_RET_PERC", "LIVA_RET_IBTOS", "LIVA_RET_GANANCIAS", "LIVA_TOTAL"};
  return cols;
}
constexpr size_t kFixedLineCols = 16;  // up to IMPORTE

// Gregorian month length, with m in 1..12. February gets 29 when the year divides by 4 but not by
// 100, or divides by 400: 2024 and 2000 give 29, 1900 gives 28.
int daysIn(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return d[m - 1];
}

}  // namespace

std::string Ymd::iso() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", y, m, d);
  return buf;
}

// Adds n to the day, then carries whole months while the day is past the month's end, rolling the
// year after December. {2024,1,30}.plusDays(31) gives day 61; minus 31 is Feb 30; minus 29 is
// March 1.
Ymd Ymd::plusDays(int n) const {
  Ymd r = *this;
  r.d += n;
  while (r.d > daysIn(r.y, r.m)) {
    r.d -= daysIn(r.y, r.m);
    if (++r.m > 12) { r.m = 1; ++r.y; }
  }
  return r;
}

// Fills with zeros up to width and never cuts: pad(12, 4) = "0012", pad(123456, 4) = "123456".
std::string pad(long n, int width) {
  std::string s = std::to_string(n);
  if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
  return s;
}

// A missing TITULO and an empty tipoVista are both stored as Null; accountTitulo keeps -1 for the
// Null TITULO.
void Writer::account(const std::string& code, const std::string& desc, std::optional<int> titulo,
                     const std::string& tipoVista, bool baja, const Val& codigoOpcional) {
  static const std::vector<std::string> cols{"CODIGO", "DESCRIPCION", "TITULO", "DADA_DE_BAJA",
                                             "TIPOVISTA", "CodigoOpcional"};
  db_.insert("MA_CUENTAS", cols,
             {code, desc, titulo ? Val(std::to_string(*titulo)) : Val(), std::string(baja ? "1" : "0"),
              tipoVista.empty() ? Val() : Val(tipoVista), codigoOpcional});
  accountTitulo[code] = titulo ? *titulo : -1;
  ++accounts_;
}

// Percentages become Raw (60 -> 600000). Each share except the last is amount * percent / 100, cut
// toward zero to a multiple of 100 raw (0.01). For 100.01 (1000100) split 33/67, the first is
// 330033, cut to 330000 (33.00), and the last gets 670100 (67.01). The percentages are not checked
// to sum to 100.
std::vector<SplitShare> Writer::split(Raw amount, const std::vector<std::pair<std::string, int>>& parts) {
  std::vector<SplitShare> out;
  Raw rest = amount;
  for (size_t i = 0; i < parts.size(); ++i) {
    SplitShare s;
    s.ccosto = parts[i].first;
    s.porcentaje = Raw(parts[i].second) * kUnit;
    // Shares in whole cents; the last one takes what is left.
    s.importe = i + 1 == parts.size() ? rest : (amount * parts[i].second / 100 / 100) * 100;
    rest -= s.importe;
    out.push_back(s);
  }
  return out;
}

// Counts 'D' amounts as positive and any other side as negative, skipping Null amounts. If the
// total is not zero it throws std::logic_error before any row or number is written. Example: D
// 1210.00 against H 1000.00 and H 210.00 sums to 0.
int Writer::entry(EntryHead h, const std::vector<EntryLine>& lines, bool allowUnbalanced) {
  Raw balance = 0;
  for (auto& l : lines)
    if (l.importe) balance += l.dh == 'D' ? *l.importe : -*l.importe;
  if (balance != 0 && !allowUnbalanced)
    throw std::logic_error("unbalanced entry " + h.tc + " " + h.numero8 + ": " + moneyText(balance));
  // Number 0 takes the year's next number, and an explicit larger number raises the counter. In a
  // fresh year: auto 1, auto 2, explicit 900, then auto 901. An explicit number below the counter
  // leaves it unchanged.
  if (h.numero == 0) h.numero = ++nextNumber_[h.periodo];
  else if (h.numero > nextNumber_[h.periodo]) nextNumber_[h.periodo] = h.numero;

  const auto& cols = lineColumns();
  static const std::vector<std::string> ccCols{"PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "TIPO_REG",
                                               "SECUENCIA", "CCOSTO", "CUENTA", "PORCENTAJE", "IMPORTE"};
  // SECUENCIA runs from 1 within the entry, and the split rows reuse it to point at their line.
  int seq = 0;
  for (auto& l : lines) {
    ++seq;
    // Columns left unset stay nullopt and are written as Null, such as FECHA for an undated head.
    std::vector<Val> v(cols.size());
    v[0] = std::to_string(h.periodo);
    v[1] = std::to_string(h.mes);
    v[2] = std::to_string(h.numero);
    v[3] = h.tipoReg;
    v[4] = std::to_string(seq);
    if (h.fecha) v[5] = h.fecha->iso();
    v[6] = h.tc;
    v[7] = h.sucursal;
    v[8] = h.numero8;
    v[9] = h.letra;
    v[10] = l.cuenta;
    v[11] = h.cabCuenta;
    v[12] = l.detalle;
    v[13] = h.unegocio;
    // debeHaberText replaces only the stored side; the balance above was computed from dh.
    v[14] = l.debeHaberText ? *l.debeHaberText : std::string(1, l.dh);
    if (l.importe) v[15] = moneyText(*l.importe);
    // Index 21 is ESRESUMEN; it is set before the extras so an extra can override it.
    v[21] = std::string("0");
    // An extra name is looked up first in the optional columns, then in the fixed ones, so an
    // extra can also replace a fixed value. A name in neither list throws std::logic_error.
    for (auto& [name, val] : l.extra) {
      bool found = false;
      for (size_t i = kFixedLineCols; i < cols.size(); ++i)
        if (cols[i] == name) { v[i] = val; found = true; }
      for (size_t i = 0; i < kFixedLineCols && !found; ++i)
        if (cols[i] == name) { v[i] = val; found = true; }
      if (!found) throw std::logic_error("unknown column " + name);
    }
    db_.insert("MV_ASIENTOS", cols, v);
    ++lines_;
    // Writes one MV_ASIENTOSCCOSTO row per share, keyed by the line's PERIODO, MES_OPERATIVO,
    // entry number, TIPO_REG and SECUENCIA. moneyText writes the percentage 600000 as "60".
    for (auto& s : l.splits)
      db_.insert("MV_ASIENTOSCCOSTO", ccCols,
                 {std::to_string(h.periodo), std::to_string(h.mes), std::to_string(h.numero), h.tipoReg,
                  std::to_string(seq), s.ccosto, l.cuenta, moneyText(s.porcentaje), moneyText(s.importe)});
  }
  // The number actually used, which differs from h.numero when that was 0.
  return h.numero;
}

void Writer::config(const std::string& grupo, const std::string& clave, const Val& valor) {
  static const std::vector<std::string> cols{"GRUPO", "CLAVE", "VALOR", "VALORAUX", "POLITICANEGOCIO"};
  db_.insert("TA_CONFIGURACION", cols, {grupo, clave, valor, Val(), std::string("0")});
}

// All keys go under group DATOS as text. The Digitos_* keys give the digits of each chart level,
// 1,1,2,2,2,3.
void writeMainConfig(Writer& w, bool confidencialidad) {
  const std::vector<std::pair<const char*, const char*>> keys{
      {"PERIODO", "2024"},
      {"Digitos_Capitulo", "1"}, {"Digitos_SubCapitulo", "1"}, {"Digitos_Rubro", "2"},
      {"Digitos_SubRubro", "2"}, {"Digitos_Cuenta", "2"}, {"Digitos_SubCuenta", "3"},
      {"CantidadDecimales", "2"},
      {"SS_CONFIDENCIALIDAD", confidencialidad ? "SI" : "NO"},
      {"CFondo", "12648447"}, {"CLetra", "0"},
      {"PlanCuentas_ClyPr", "NO"},
      {"NOMBRE", "Compañía Demostración S.A."},
      {"cuit", "30-12345678-9"}, {"CONDIVAEMPRESA", "1"}, {"CONDIVA", "1"},
      {"INICIOACTIVIDADES", "01/03/2010"}, {"NROINGRESOSBRUTOS", "901-123456-7"},
      {"CALLE", "San Martín"}, {"NUMERO", "1450"}, {"PISO", "3"}, {"Departamento", "B"},
      {"INICIO_ACTIVIDADES_UN_0003", "01/07/2018"}, {"INGRESOS_BRUTOS_UN_0003", "901-765432-1"},
      {"CONDICIONIVA_UN_0003", "1"}, {"DOMICILIO_UN_0003", "Av. Colón 2250, Córdoba"},
      {"UTILIZARFECHADIA", "NO"},
      {"TopConsArt", "1000"}, {"UsaConsultaLike", "NO"},
      {"MostrarStockenConsultas", "NO"}, {"Stk_Nivel1", "0"}, {"Stk_Nivel2", "0"},
      {"Stk_Nivel3", "0"}, {"Stk_Nivel4", "0"},
      {"NOM_PCLASE1", "Lista 1"}, {"NOM_PCLASE2", "Lista 2"}, {"NOM_PCLASE3", "Lista 3"},
      {"NOM_PCLASE4", "Lista 4"}, {"NOM_PCLASE5", "Lista 5"}, {"NOM_PCLASE6", "Lista 6"},
      {"NOM_PCLASE7", "Lista 7"}, {"NOM_PCLASE8", "Lista 8"}};
  for (auto& [k, v] : keys) w.config("DATOS", k, std::string(v));
}

void writeStatsConfig(Writer& w, bool timeoutRow) {
  if (timeoutRow) w.config("BaseDeDatos", "TimeOut", std::string("60"));
}

// Writes seven TA_USUARIOS rows, each password passed through encipherPassword except INVITADO's,
// which is Null. Then two TA_MENU entries, both granted only to ADMIN in TA_TAREAS.
void writeUsers(Writer& w) {
  static const std::vector<std::string> cols{"NOMBRE", "SISTEMA", "Password", "Administrador",
                                             "UNegocio", "verproforma", "clasepusa"};
  auto enc = [](const char* p) { return Val(encipherPassword(p)); };
  auto s = [](const char* p) { return Val(std::string(p)); };
  w.row("TA_USUARIOS", cols, {s(kAdminUser), s("qx000mn"), enc(kAdminPassword), s("1"), s("0001"), s("1"), s("1,2,3")});
  w.row("TA_USUARIOS", cols, {s(kContadorUser), s("ZELT"), enc(kContadorPassword), s("0"), s("0002"), s("0"), s("1")});
  // Another program's user: refused here.
  w.row("TA_USUARIOS", cols, {s("VENDEDOR"), s("VENTAS"), enc("vendedor"), s("0"), s("0001"), s("0"), s("")});
  // No password stored: the empty password.
  w.row("TA_USUARIOS", cols, {s("INVITADO"), s("qx000mn"), Val(), s("0"), s("0001"), s("0"), Val()});
  // Empty default unit.
  w.row("TA_USUARIOS", cols, {s("CAJERO"), s("qx000mn"), enc("cajero"), s("0"), s(""), s("0"), Val()});
  w.row("TA_USUARIOS", cols, {s("D'ANGELO"), s("qx000mn"), enc("dangelo"), s("0"), s("0002"), s("0"), Val()});
  // Named like the database: passes without a password, not an administrator by its row.
  w.row("TA_USUARIOS", cols, {s("DEMO"), s("qx000mn"), enc("otra"), s("0"), s("0001"), s("0"), Val()});
  w.row("TA_MENU", {"Clave", "Proceso", "Nombre"},
        {s("CONT_DSH60"), s("C:\\Sistemas\\dsh60.exe"), s("Tablero de Control")});
  w.row("TA_MENU", {"Clave", "Proceso", "Nombre"},
        {s("CONT_MAYOR"), s("C:\\Sistemas\\qx000mn.exe"), s("Mayor de cuentas")});
  w.row("TA_TAREAS", {"USUARIO", "TAREA"}, {s(kAdminUser), s("CONT_DSH60")});
  w.row("TA_TAREAS", {"USUARIO", "TAREA"}, {s(kAdminUser), s("CONT_MAYOR")});
}

// One MV_EJERCICIOS row per year, from 1 January to 31 December at midnight; with2024 false leaves
// 2024 out.
void writeFiscalYears(Writer& w, bool with2024) {
  static const std::vector<std::string> cols{"PERIODO", "[FECHA DESDE]", "[FECHA HASTA]", "DESCRIPCION"};
  for (int y : {2023, 2024, 2025}) {
    if (y == 2024 && !with2024) continue;
    w.row("MV_EJERCICIOS", cols,
          {std::to_string(y), Ymd{y, 1, 1}.iso(), Ymd{y, 12, 31}.iso(), "Ejercicio " + std::to_string(y)});
  }
}

// Writes four units, where only 0003 has a company name and tax id and EX has a Null PDV. Then six
// cost centres, nine voucher types and four banks.
void writeCodeTables(Writer& w) {
  auto s = [](const char* p) { return Val(std::string(p)); };
  const std::vector<std::string> un{"CODIGO", "DESCRIPCION", "razon_social", "Cuit", "PDV"};
  w.row("V_TA_UNIDADNEGOCIO", un, {s("0001"), s("Casa Central"), Val(), Val(), s("0001")});
  w.row("V_TA_UNIDADNEGOCIO", un, {s("0002"), s("Sucursal Norte"), Val(), Val(), s("0002")});
  w.row("V_TA_UNIDADNEGOCIO", un,
        {s("0003"), s("Sucursal Córdoba"), s("Demostración Córdoba S.R.L."), s("30-87654321-0"), s("0003")});
  w.row("V_TA_UNIDADNEGOCIO", un, {s("EX"), s("Exportación"), Val(), Val(), Val()});
  const std::vector<std::string> cd{"CODIGO", "DESCRIPCION"};
  for (auto [c, d] : std::vector<std::pair<const char*, const char*>>{
           {"ADM", "Administración"}, {"VEN", "Ventas"}, {"PROD", "Producción"},
           {"LOG", "Logística"}, {"MKT", "Marketing"}, {"RRHH", "Recursos humanos"}})
    w.row("TA_CCOSTO", cd, {s(c), s(d)});
  for (auto [c, d] : std::vector<std::pair<const char*, const char*>>{
           {"FC", "Factura"}, {"NC", "Nota de crédito"}, {"FCC", "Factura de compra"},
           {"NCC", "Nota de crédito de compra"}, {"CB", "Recibo de cobranza"}, {"OPG", "Orden de pago"},
           {"PG", "Pago"}, {"VJ", "Rendición de viáticos"}, {"AS", "Asiento manual"}})
    w.row("TA_COMPROBANTES", cd, {s(c), s(d)});
  for (auto [c, d] : std::vector<std::pair<const char*, const char*>>{
           {"011", "Banco de la Nación Argentina"}, {"007", "Banco de Galicia"},
           {"072", "Banco Santander"}, {"285", "Banco Macro"}})
    w.row("V_TA_BANCOS", {"IdBanco", "DESCRIPCION"}, {s(c), s(d)});
}

}  // namespace demodb
