/*
 * Supplies the shared pieces the page bodies are built from: SQL quoting and filter clauses, sign
 * and absolute value of variant balances, record lists read from a recordset, and the account
 * band. It also holds the PageContext plumbing (opening recordsets, progress, the error dialog)
 * and ClassHTML itself. ClassHTML's members write the style sheet, return the fixed HTML fragments
 * and give level code lengths. writeHTML drives one page: it builds a PageContext and the voucher
 * filter, picks a body writer from the request, and reports the page to the host only when its
 * file was put in place. While a page is being written, the level layout is loaded once and shared
 * by every level call.
 */
#include "report/class_html.h"

#include <cmath>

#include "report/link_parser.h"
#include "report/page_context.h"

#include "data/db_dll.h"
#include "data/sql_values.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "startup/globals.h"
#include "startup/formatting.h"
#include "startup/sql_builders.h"

namespace report {

namespace {

// The writer's traps show the outside library's error dialog (no log line);
// callers act on 4 and 5.
int mostrarError(const vb::Error& e, const std::string& rutina) {
  return startup::gUtilidades().MostrarError(e, rutina);
}

// A host for writers without a window: never busy, never cancelled.
class SilentHost : public IPageHost {
 public:
  // Always accepts, so a ClassHTML built without a host never returns false from writeHTML.
  bool beginPage() override { return true; }
  void recordPage(const std::string&, const std::string&, bool) override {}
  bool cancelled() override { return false; }
  void progress(double) override {}
  void yield() override {}
};

}  // namespace

// ---------------------------------------------------------------- helpers

std::string sqlText(std::string_view v) { return platform::sqlQuote(v); }
std::string likeCode(std::string_view v) { return platform::likeText(v); }
std::string html(std::string_view v) { return platform::htmlText(v); }

std::string plainText(const vb::Variant& v) { return data::valorATexto(v); }

// Currency, double and integer values keep their kind. A string goes through CDbl and comes back
// as a double. Null, empty and any other kind are returned unchanged, so callers may get a null
// back.
vb::Variant absValue(const vb::Variant& v) {
  if (v.isCurrency()) return v.get<vb::Currency>().abs();
  if (v.isDouble()) return std::fabs(v.get<double>());
  if (v.isInteger()) {
    int64_t i = v.get<int64_t>();
    return i < 0 ? -i : i;
  }
  if (v.isString()) return std::fabs(vb::CDbl(v));
  return v;
}

// Null and empty both count as zero. Currency is compared on its raw value and integers directly,
// with no double conversion. Every other kind, strings included, goes through CDbl.
int signOf(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return 0;
  if (v.isCurrency()) {
    auto c = v.get<vb::Currency>();
    return c.raw() > 0 ? 1 : c.raw() < 0 ? -1 : 0;
  }
  if (v.isInteger()) {
    auto i = v.get<int64_t>();
    return i > 0 ? 1 : i < 0 ? -1 : 0;
  }
  double d = vb::CDbl(v);
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// Zero gives an empty marker, so a zero balance shows no letter beside the amount.
std::string marker(int sign) { return sign > 0 ? "(D) " : sign < 0 ? "(H) " : ""; }

// Null or empty is printed as 0. The sign is dropped before FmtMoneda, so -150 and 150 print
// alike.
std::string formatted(const vb::Variant& v) {
  vb::Variant a = (v.isNull() || v.isEmpty()) ? vb::Variant(0) : absValue(v);
  return startup::FmtMoneda(vb::CStr(a), -1);
}

std::string unitFilter(const std::string& word, const PageRequest& r, bool nulls) {
  return startup::ArmaFiltro(word, " = ", r.eUnidadesNegocio, " OR ", "'", nulls, false);
}

std::string centreFilter(const std::string& word, const PageRequest& r, bool nulls) {
  return startup::ArmaFiltro(word, " = ", r.eCentrosCostos, " OR ", "'", nulls, false);
}

// With no units selected the clause is "1=1", which matches every row. Above 500 units the OR
// chain from unitFilter is used instead of an IN list. Otherwise {"A","B"} gives "unegocio in
// ('A','B') or unegocio is null". Rows without a unit pass in every case.
std::string unitInFilter(const PageRequest& r) {
  if (r.eUnidadesNegocio.empty()) return "1=1";
  if (r.eUnidadesNegocio.size() > 500) return unitFilter(" unegocio ", r, true);
  std::string list;
  for (const auto& u : r.eUnidadesNegocio) list += (list.empty() ? "'" : ",'") + sqlText(u) + "'";
  return "unegocio in (" + list + ") or unegocio is null";
}

std::string periodoFecha(const PageRequest& r) {
  return " and (fecha<='" + sqlText(r.FechaHasta) + "' or Fecha is null) and (fecha>='" + sqlText(r.FechaDesde) +
         "' or Fecha is null)";
}

// gap is inserted right after "and". For example, "  " gives " and  (Fecha <= ...". In both period
// clauses, rows whose Fecha is null are always inside the period.
std::string periodoSaldo(const PageRequest& r, const std::string& gap) {
  return " and" + gap + "(Fecha <= '" + sqlText(r.FechaHasta) + "' or Fecha is null ) and (Fecha >= '" +
         sqlText(r.FechaDesde) + "' or Fecha is null )";
}

// Returns nullopt when the query has no rows, so callers can tell "nothing found" from a list.
// Each value is stored at AbsolutePosition-1, and the list is resized as needed. A slot whose step
// was passed over stays an empty string.
std::optional<std::vector<std::string>> recordList(PageContext& c, const std::string& sql, const std::string& field) {
  c.open(sql);
  if (c.test([&] { return c.rs.RecordCount() < 1; })) return std::nullopt;
  std::vector<std::string> list;
  RowFields f(c.rs);
  while (!c.test([&] { return c.rs.EOF(); })) {
    c.loopStepRs();
    c.step([&] {
      size_t i = size_t(c.rs.AbsolutePosition() - 1);
      if (list.size() <= i) list.resize(i + 1);
      list[i] = f.text(field);
    });
    c.step([&] { c.rs.MoveNext(); });
  }
  return list;
}

// Moves the progress bar through n items without reading anything, so rows taken from a batched
// table advance it like a recordset loop does. When n is 0 no call is made.
void listSteps(PageContext& c, size_t n) {
  for (size_t i = 0; i < n; ++i) c.loopStepIndex(i, n - 1);
}

// When the query finds no rows, the request's own selection is used as the list.
std::vector<std::string> recordList(PageContext& c, const std::string& sql, const std::string& field,
                                    const std::vector<std::string>& seleccion) {
  return recordList(c, sql, field).value_or(seleccion);
}

// An empty recordset (EOF) reads as a balance of 0.
void balanceBand(PageContext& c, const std::string& sql, const std::string& whenZero) {
  c.open(sql);
  vb::Variant b(0);
  balanceBand(c, [&] { b = c.rs.EOF() ? vb::Variant(0) : c.value("Saldo"); }, b, whenZero);
}

// The balance is already known, so the read step does nothing.
void balanceBand(PageContext& c, const vb::Variant& saldo) {
  vb::Variant b = saldo;
  balanceBand(c, [] {}, b);
}

void balanceBand(PageContext& c, const std::function<void()>& read, vb::Variant& b, const std::string& whenZero) {
  const PageRequest& r = c.r;
  std::string padre, tail;
  c.step([&] { padre = vb::Left(r.Cuenta, size_t(c.html.ObtenerAnteriorCuenta(r.Cuenta))); });
  // A balance that could not be read (a failed step passed over) shows nothing.
  bool ok = false;
  c.step([&] {
    read();
    ok = true;
  });
  // A zero from the first read runs the whenZero statement instead. ok is cleared first, so a
  // failing fallback also leaves the band without an amount.
  if (ok && signOf(b) == 0 && !whenZero.empty()) {
    ok = false;
    c.open(whenZero);
    c.step([&] {
      b = c.rs.EOF() ? vb::Variant(0) : c.value("Saldo");
      ok = true;
    });
  }
  c.step([&] {
    if (ok) tail = marker(signOf(b)) + plainText(absValue(b));
  });
  c.line(accountBand(padre, r.Titulo, tail));
}

// The length test uses the account's own code length, so only rows for that exact code are summed,
// not its children's. A missing sum comes back as 0 through ISNULL.
std::string ownBalanceSql(const PageRequest& r, const std::string& unitFilter) {
  return "Select ISNULL(sum(saldo),0) as Saldo from AC_SALDOSCTA with(nolock) where CODIGO like '" +
         likeCode(r.Cuenta) + "%' and len(CODIGO)=" + std::to_string(vb::Len(r.Cuenta)) + " and(" + unitFilter + ")" +
         periodoFecha(r);
}

// One name lookup per code, in the given order, duplicates included. A lookup whose step fails
// leaves its name empty.
std::vector<std::pair<std::string, std::string>> centreNames(PageContext& c, const std::vector<std::string>& codes,
                                                             bool nolock) {
  std::vector<std::pair<std::string, std::string>> centres;
  for (const auto& code : codes) {
    std::string d;
    c.step([&] { d = c.cells().centreName(c, code, nolock); });
    centres.emplace_back(code, d);
  }
  return centres;
}

namespace {

// The sign of a number text that reads back as a double and prints as
// itself without its "-": an optional "-", a whole part without leading
// zeros, the locale's decimal separator and decimals without trailing
// zeros, at most 15 digits in all (a double keeps them exactly). 0 for
// zero; nullopt for any other text.
std::optional<int> canonicalSign(std::string_view s) {
  // A decimal separator that does not fit in one byte cannot be matched against the text, so every
  // text falls back to the conversion path.
  const char32_t dec = vb::Locale::current().decimal;
  if (dec >= 0x80) return std::nullopt;
  size_t i = 0, digits = 0;
  const bool minus = !s.empty() && s[0] == '-';
  if (minus) ++i;
  const size_t whole = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  // Rejects texts with no whole digits, such as ".5", and whole parts with leading zeros, such as
  // "007". A single "0" passes.
  if (i == whole || (s[whole] == '0' && i - whole > 1)) return std::nullopt;
  bool nonZero = !(i - whole == 1 && s[whole] == '0');
  if (i < s.size()) {
    if (s[i] != char(dec)) return std::nullopt;
    const size_t frac = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    // Rejects text after the decimals, a separator with no digits after it ("1.") and trailing
    // zeros ("1.50").
    if (i != s.size() || i == frac || s[i - 1] == '0') return std::nullopt;
    nonZero = true;
  }
  if (digits > 15) return std::nullopt;
  // "-0" is not canonical and is refused; "0" gives sign 0.
  if (!nonZero) return minus ? std::nullopt : std::optional<int>(0);
  return minus ? -1 : 1;
}

}  // namespace

// With "." as the decimal separator, "-1234.5" gives the marker "(H) " and the amount "1234.5",
// with the text reused as is. "1.50" is not canonical: it goes through CDbl as 1.5 and is printed
// by CStr. An empty text counts as 0.
std::string balanceTextCells(const std::string& saldo, const std::string& cls) {
  // A text in its shortest form is its own absolute value's text.
  if (const auto sign = canonicalSign(saldo))
    return "<TD CLASS=" + cls + " align=center>" + marker(*sign) + "</TD>" + "<TD CLASS=" + cls + " align=right> " +
           (*sign < 0 ? saldo.substr(1) : saldo) + "</TD>";
  const double t = saldo.empty() ? 0.0 : vb::CDbl(vb::Variant(saldo));
  return "<TD CLASS=" + cls + " align=center>" + marker(t > 0 ? 1 : t < 0 ? -1 : 0) + "</TD>" + "<TD CLASS=" + cls +
         " align=right> " + vb::CStr(vb::Variant(t < 0 ? -t : t)) + "</TD>";
}

// Only the title is HTML-escaped. The tail is placed as given, so callers pass text that is
// already plain.
std::string accountBand(const std::string& code, const std::string& titulo, const std::string& tail) {
  return "<TABLE Border=0 CellPadding=3 CellSpacing=0 WIDTH=100%><TR CLASS=TableTitulo><td ALIGN=left ><A HREF=" +
         cuentaLink(code) + "> <font color=white>" + html(titulo) +
         "</a></td><TD ALIGN=right >" + tail + "</td></TR></TABLE>&nbsp";
}

// ---------------------------------------------------------------- context

void PageContext::open(std::string sql) {
  step([&] {
    std::string s = sql;
    data::gBase().AbrirRecordset(s, rs, nullptr, 0, 1, -1, true);
  });
}

void PageContext::open(std::string sql, data::Recordset& target) {
  step([&] {
    std::string s = sql;
    data::gBase().AbrirRecordset(s, target, nullptr, 0, 1, -1, true);
  });
}

// Taken from the level layout's posCapitulo.
int PageContext::firstLevelLength() { return html.layout().posCapitulo(); }

// Percent is position times 100 over the record count. For example, record 3 of 12 gives 25.
void PageContext::progressRs() {
  long n = rs.RecordCount();
  lastPercent = double(rs.AbsolutePosition() * 100) / double(n);
  host.progress(lastPercent);
}

void PageContext::progressIndex(size_t i, size_t ubound) {
  // An upper bound of 0 is treated as 1. For example, i=2 with ubound=4 gives 50.
  lastPercent = double(i * 100) / double(ubound == 0 ? 1 : ubound);
  host.progress(lastPercent);
}

std::string PageContext::text(std::string_view field) { return plainText(rs[field]); }

std::string RowFields::text(std::string_view field) { return plainText(value(field)); }

// The page file is closed first, with any error in closing ignored. The dialog's answer then
// decides: 4 returns true, 5 returns false, and any other answer throws PageLeft, which writeHTML
// catches.
bool PageSteps::onError(const vb::Error& e) {
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    file.close();
  });
  int answer = mostrarError(e, "Generar");
  if (answer == 4) return true;
  if (answer == 5) return false;
  throw PageLeft{};
}

// ---------------------------------------------------------------- class

ClassHTML::ClassHTML(IPageHost* host) : host_(host) {}
ClassHTML::~ClassHTML() = default;

// Built once, on the first call, and shared by every later call.
const std::vector<std::string>& ClassHTML::styleSheetLines() {
  static const std::vector<std::string> lines = {
      "/* Style.css: hoja de estilos HTML del Tablero de Control */",
      "/* Define colores, fuentes y atributos de estilo  */",
      "/* Background de página */",
      "body { background-color: #FFFFFF }",
      "/* Colores de los enlaces */",
      "A:active { COLOR: red; text-decoration: none}",
      "A:link { COLOR: black; text-decoration: none }",
      "A:visited { COLOR: black; text-decoration: none }",
      "A {COLOR: black; text-decoration: none }",
      "/* Colores generales */",
      ".Header { background: #EEEEEE; font-size: 17; FONT-WEIGHT: bolder; color: black;}",
      ".SubroutineHeader { COLOR: #3333cc; FONT-SIZE: 15; FONT-WEIGHT: bolder; Text-Decoration: Underline;}",
      "/* Colores de tabla */",
      ".TableTitulo{ background: #000066; font-size: 11; FONT-FAMILY: Verdana; Text-Decoration: Bold; color: #FFFFFF; }",
      ".TableCaption { background: #000066; font-size: 10; FONT-FAMILY: Verdana; color: #FFFFFF;}",
      ".TableSubcaption { background: #EEEEEE; font-size: 12; FONT-WEIGHT: bolder; color: #AA00AA;}",
      ".TableDetalles{ Border=0 CellPadding=3 CellSpacing=1;}",
      ".TableRow{ background: #f0dab9; font-size: 10; FONT-FAMILY: Verdana; font-color: black;}",
      ".TableRowAbierto{  font-size: 10; FONT-FAMILY: Verdana; font-color: black;}",
      ".TableRowColor { background: #FFFFFF; }",
      ".RowHeader { background: #EEEEFF;}",
      ".TableCABDetalle{ font-size: 10; FONT-FAMILY: verdana; font-color: black; Text-Decoration: Bold;}",
      ".TableRowDetalle{ font-size: 10; FONT-FAMILY: verdana; font-color: black; Text-Decoration: Italic;}",
      ".TableCabeceraCaption{ font-size: 11; FONT-FAMILY: arial; font-color: black; Text-Decoration: Bold;}",
      ".TableCabeceraValor{ font-size: 10; FONT-FAMILY: arial; font-color: black; Text-Decoration: Bold;}",
      ".TableCABpIE{ font-size: 10; FONT-FAMILY: verdana; font-color: black; Text-Decoration: Bold;}",
      "/* Barra de navegación */",
      ".BotonEnabled {background-color:#EEEEFF; color:#0000FF;}",
      ".BotonDisabled {background-color:#CCCCFF; color:#000000;}",
  };
  return lines;
}

// Any trapped step that returns false stops the writing at once, so a failed open writes nothing.
// Before the error dialog, a box names the file's path, and the dialog's answer is turned into the
// trap's action. The close is tried only after every line was written.
void ClassHTML::writeStyleCSS(const std::string& strDirectorioDocumentacion) {
  const std::string path = platform::joinPath(strDirectorioDocumentacion, "Style.css");
  PageFile f;
  platform::Trap trap([&](const vb::Error& e) {
    platform::ui().msgBox("Archivo temporal: " + path, platform::mb::OKOnly, platform::appTitle());
    return platform::actionFromAnswer(mostrarError(e, "ClassHTML.WriteStyleCSS"));
  });
  if (!trap([&] { f.open(path); })) return;
  for (const auto& l : styleSheetLines())
    if (!trap([&] { f.writeLine(l); })) return;
  trap([&] { f.close(); });
}

// qq is two double-quote characters. The comment carries today's date as dd-mm-yyyy. With
// WithFrames the head is returned without <BODY>.
std::string ClassHTML::getCabeceraHTML(const std::string& Titulo, bool WithFrames) const {
  const std::string qq = "\"\"";
  std::string s = "<HTML><HEAD>";
  s += "<META NAME=" + qq + "; GENERATOR; " + qq + "; CONTENT = " + qq + kProducto + qq + " > ";
  s += "<META HTTP-EQUIV=" + qq + "Content-Type" + qq + "; CONTENT = " + qq +
       "; Text / html; Charset = iso - 8859 - 1; " + qq + " > ";
  s += std::string("<!-- ") + kNotaGenerador + " - " + vb::formatDate(platform::now(), "dd-mm-yyyy") + "-->";
  s += "<TITLE> " + Titulo + "</TITLE>";
  s += "<LINK REL =\"stylesheet\" TYPE=\"text/css\" HREF=\"Style.css\" TITLE=\"Style\">";
  s += "</HEAD>";
  if (!WithFrames) s += "<BODY>";
  return s;
}

std::string ClassHTML::getHipertexto(const std::string& strURL, const std::string& strCaption,
                                     const std::string& strFrame) {
  // An empty frame name leaves out the TARGET attribute.
  if (strFrame.empty()) return "<A HREF=\"" + strURL + "\">" + strCaption + "</A>";
  return "<A HREF=\"" + strURL + "\" TARGET=\"" + strFrame + "\">" + strCaption + "</A>";
}

// A disabled button shows its caption as plain text, with no link.
std::string ClassHTML::getBotonHTML(bool enabled, const std::string& strURL, const std::string& strCaption) {
  return std::string("<TD CLASS=") + (enabled ? "BotonEnabled" : "BotonDisabled") + "> " +
         (enabled ? getHipertexto(strURL, strCaption, "") : strCaption) + " </TD>";
}

std::string ClassHTML::getBarraNavegadorHTML(bool WithIndex, bool blnDescripcion, bool blnControles,
                                             bool blnVariables, bool blnRutinas) const {
  // The index button links to the project file set with setFicheroProyecto. The other four link to
  // anchors inside the page.
  return "<TABLE BORDER=0 WIDTH=100% CELLPADDING=1 CELLSPACING=0><TR>" +
         getBotonHTML(WithIndex, fichero_, "Indice") +
         getBotonHTML(blnDescripcion, "#Descripcion", "Descripción") +
         getBotonHTML(blnControles, "#Controles", "Controles") +
         getBotonHTML(blnVariables, "#Variables", "Variables") +
         getBotonHTML(blnRutinas, "#Rutinas", "Rutinas") + "</TR></TABLE><HR><BR>";
}

// With WithFrames only "</HTML>" is returned, with no footer and no "</BODY>".
std::string ClassHTML::getCierreHTML(bool WithFrames) const {
  std::string s;
  if (!WithFrames)
    s += "<font size=-1>Envíe sus sugerencias a " +
         getHipertexto("mailto:soporte@example.com", "soporte@example.com", "") + "</font></BODY>";
  return s + "</HTML>";
}

std::string ClassHTML::getCadenaConColor(const std::string& Color, const std::string& Cadena) {
  return "<FONT COLOR=" + Color + "> " + Cadena + "</FONT>";
}
std::string ClassHTML::getCadenaNegrita(const std::string& Cadena) {
  return "<STRONG> " + Cadena + " </STRONG>";
}
std::string ClassHTML::getAnchor(const std::string& strCaption) {
  return "<A NAME=\"" + strCaption + "\"></A>";
}
std::string ClassHTML::getTable(const std::string& strCaption, const std::string& strDescriptionRows,
                                bool blnConSalto) {
  return "<TABLE BORDER=1 CELLPADDING=3 CELLSPACING=0 WIDTH=100%><TR ALIGN=Center BORDER=1 CLASS=TableCaption>" +
         strCaption + " </TR>" + strDescriptionRows + "</TABLE>" + (blnConSalto ? "<HR> <BR>" : "&nbsp");
}
std::string ClassHTML::getCadenaVacia(const std::string& strCaption) {
  // A caption of only spaces counts as empty and becomes "&nbsp".
  return vb::Trim(strCaption).empty() ? "&nbsp" : strCaption;
}

// ---------------------------------------------------------------- levels

const startup::LevelLayout& ClassHTML::layout() {
  // Inside a page the layout is loaded on first use and kept until writeHTML's page end clears it.
  // Outside a page it is reloaded into callLayout_ on every call, so the returned reference holds
  // only until the next call.
  if (inPage_) {
    if (!pageLayout_) pageLayout_ = startup::RecargaNiveles();
    return *pageLayout_;
  }
  callLayout_ = startup::RecargaNiveles();
  return callLayout_;
}

std::string ClassHTML::ObtenerColorNivel(const std::string& Cuenta) {
  static const char* colores[] = {"#f9aba9", "#f0aaa8", "#f0bab7", "#f0cac6",
                                  "#ffcac4", "#ffcac3", "#f0cac0"};
  // The level is clamped to 1..7, so a level of 9 takes the last colour and 0 takes the first.
  int n = layout().nivel(vb::Len(Cuenta));
  if (n < 1) n = 1;
  if (n > 7) n = 7;
  return colores[n - 1];
}

int ClassHTML::ObtenerProximaCuenta(const std::string& Cuenta) {
  // The children's code length for a code of this length, read from the layout.
  return layout().largoHijos(vb::Len(Cuenta));
}

int ClassHTML::ObtenerAnteriorCuenta(const std::string& Cuenta) {
  // The parent's code length, used by callers as the prefix to cut from the code.
  return layout().largoPadre(vb::Len(Cuenta));
}

// ---------------------------------------------------------------- page frame

namespace {
// An amount bound the voucher filter takes: typed, and a number.
bool amountBound(const std::string& v) { return !v.empty() && vb::IsNumeric(vb::Variant(v)); }
}  // namespace

// Applies, from the request alone, the same test writeHTML makes after building the voucher
// filter. An amount bound counts only when it is typed and numeric.
bool listsMovements(const PageRequest& r) {
  const bool voucherFilter = !r.pTc.empty() || !r.pSuc.empty() || !r.pNro.empty() || !r.pLetra.empty() ||
                             amountBound(r.pImpDesde) || amountBound(r.pImpHasta);
  return (voucherFilter || r.EsHoja) && isListingType(r.eTipoListado);
}

bool ClassHTML::writeHTML(const PageRequest& r) {
  SilentHost silent;
  IPageHost& host = host_ ? *host_ : silent;
  // A busy host turns the request away before any state is changed.
  if (!host.beginPage()) return false;
  // Its destructor runs on every exit once the host has begun the page, including the early return
  // and every caught exception. It clears the page layout and ends the page on the host.
  struct PageEnd {
    ClassHTML& self;
    IPageHost& host;
    ~PageEnd() {
      self.inPage_ = false;
      self.pageLayout_.reset();
      host.endPage();
    }
  } pageEnd{*this, host};
  inPage_ = true;
  pageLayout_.reset();

  PageContext c(*this, r, host);
  c.cellSource = cellForm == CellForm::PerCell ? makePerCellSource() : makeBatchedSource();
  try {
    // Each typed voucher field adds one quoted AND clause. Amounts are added only when numeric and
    // are written through SQLValue, not quoted as text.
    c.step([&] {
      std::string f;
      if (!r.pTc.empty()) f += " AND TC='" + sqlText(r.pTc) + "' ";
      if (!r.pSuc.empty()) f += " AND SUCURSAL='" + sqlText(r.pSuc) + "' ";
      if (!r.pNro.empty()) f += " AND NUMERO='" + sqlText(r.pNro) + "' ";
      if (!r.pLetra.empty()) f += " AND LETRA='" + sqlText(r.pLetra) + "' ";
      if (amountBound(r.pImpDesde)) f += " AND IMPORTE>=" + data::SQLValue(vb::Variant(r.pImpDesde), "@") + " ";
      if (amountBound(r.pImpHasta)) f += " AND IMPORTE<=" + data::SQLValue(vb::Variant(r.pImpHasta), "@") + " ";
      c.filtroCpte = f;
    });
    const bool movements = (!c.filtroCpte.empty() || r.EsHoja) && isListingType(r.eTipoListado);
    // Returns true because the request was handled even though the user declined, so the caller
    // does not queue it again.
    if (movements && !confirmPageSize(c)) return true;  // not written: the last page stays
    // The estimate is a forecast: the file itself holds the bound.
    c.file.setByteLimit(RefusedPageBytes > 0 ? uint64_t(RefusedPageBytes) : 0);
    c.step([&] { c.file.open(r.strNombreArchivo); });
    c.line(getCabeceraHTML("DSH600", false));
    c.line("<TABLE Border=0 CellPadding=0 CellSpacing=0 WIDTH=100%><TR CLASS=TableTitulo><td ALIGN=center ><font color=white> Listado " +
           html(r.TituloListado) + "</a></td><TD ALIGN=right ></td></TR></TABLE>&nbsp");

    // A voucher filter or a leaf account lists movements. Otherwise eNormal lists the next level,
    // and anything else writes the band and every level.
    if (!c.filtroCpte.empty() || r.EsHoja) {
      if (splitsByCentre(r.eTipoListado))
        writeCentreMovementsBody(c);
      else if (isListingType(r.eTipoListado))
        writeMovementsBody(c);
      c.line("&nbsp <TABLE Border=0 CellPadding=2 CellSpacing=0 WIDTH=100%><TR CLASS=TableTitulo><td ALIGN=left ><font color=white>Resultados ordenados por fecha descendente </td></TR></TABLE>");
    } else if (r.eNormal) {
      if (splitsByCentre(r.eTipoListado))
        writeCentreNextLevelBody(c);
      else if (isListingType(r.eTipoListado))
        writeNextLevelBody(c);
    } else {
      c.line(accountBand(r.Cuenta, r.Titulo, ""));
      writeAllLevelsBody(c);
    }
    c.line("</body></html>");
    c.step([&] { c.file.close(); });
  } catch (const PageCancelled&) {
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      c.file.close();
    });
  } catch (const PageLeft&) {
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      c.file.close();
    });
  } catch (const PageTooLarge& e) {
    // The page is reported to the user through tellPageTooLarge, and no close is tried here.
    tellPageTooLarge(c, e.bytesWritten);  // the file is dropped: the last page stays
  }
  // Only a page put in place (whole, or cut short) becomes the one the
  // refresh rewrites; one declined, dropped or never made leaves the last.
  if (c.file.placed()) host.recordPage(r.Cuenta, r.Titulo, r.EsHoja);
  return true;
}

}  // namespace report
