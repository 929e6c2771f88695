// Every figure of the cost-centre pages (listing types 2 and 3, next level
// and movements) and of the pages by unit (type 1), recomputed from the
// entry lines (MV_ASIENTOS) and their cost-centre splits (MV_ASIENTOSCCOSTO)
// of the year 2024 (undated lines count in every period). On a small book
// with a voucher whose lines on one account are split differently (and one
// line without a split), and on the demo book; under several regional
// settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "kit/locales.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "startup/level_layout.h"
#include "startup/params.h"

namespace {

using Form = report::ClassHTML::CellForm;

// ---------------------------------------------------------------- the page as read

struct Row {
  // The unescaped text of each <TD> on a TableRow line.
  std::vector<std::string> cells;
  std::vector<std::vector<std::string>> sub;  // the shaded cost-centre rows under it
};

// The band is the figure beside the account link in the header. Captions are the column heads in
// page order.
struct Page {
  std::string band;
  std::vector<std::string> captions;
  std::vector<Row> rows;
};

// Numeric references are decoded first, then named ones, with &amp; last, so "&amp;lt;" becomes
// "&lt;" and not "<".
std::string unescape(const std::string& s) {
  static const std::regex ref("&#([0-9]+);");
  std::string out;
  size_t last = 0;
  for (std::sregex_iterator it(s.begin(), s.end(), ref), end; it != end; ++it) {
    out += s.substr(last, size_t(it->position()) - last);
    vb::appendUtf8(out, char32_t(std::stoul((*it)[1].str())));
    last = size_t(it->position() + it->length());
  }
  out += s.substr(last);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                 {"&amp;", "&"}}) {
    // The search resumes after the inserted text, so a replacement is not scanned again in the
    // same pass.
    for (size_t p = out.find(from); p != std::string::npos; p = out.find(from, p + to.size()))
      out.replace(p, from.size(), to);
  }
  return out;
}

Page readPage(const std::string& path) {
  // The file is decoded from cp1252 before it is matched and split into CRLF lines.
  const std::string text = platform::fromCp1252(testpages::readFile(path));
  Page page;
  static const std::regex band("<A HREF=CUENTA_[^>]*> <font color=white>[^<]*</a></td><TD ALIGN=right >([^<]*)</td>");
  static const std::regex caption("<TD CLASS=TableCaption[^>]*>([^<]*)</TD>");
  // The optional link around a cell's content is skipped, so code cells read as plain text.
  static const std::regex cell("<TD[^>]*>(?:<A HREF=[^>]*>)?([^<]*)</TD>");
  std::smatch m;
  if (std::regex_search(text, m, band)) page.band = m[1];
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // Skips the CRLF. A last line without one puts pos past the end and ends the loop.
    pos = end + 2;
    if (line.rfind("<TD CLASS=TableCaption", 0) == 0 && std::regex_search(line, m, caption)) {
      page.captions.push_back(vb::Trim(unescape(m[1])));
    } else if (line.rfind("<TD CLASS=TableRow", 0) == 0) {
      std::vector<std::string> cells;
      for (std::sregex_iterator it(line.begin(), line.end(), cell), e; it != e; ++it) cells.push_back(unescape((*it)[1]));
      // A TableRowAbierto line is a shaded cost-centre row and belongs to the row before it.
      if (line.rfind("<TD CLASS=TableRowAbierto", 0) != 0)
        page.rows.push_back({cells, {}});
      else if (page.rows.empty())
        ADD_FAILURE() << "a cost-centre row before any row: " << line;
      else
        page.rows.back().sub.push_back(cells);
    }
  }
  return page;
}

// A blank cell is zero. Unparsable text records a failure and counts as zero, so the comparison
// goes on.
vb::Currency figure(const std::string& text, const vb::Locale& loc) {
  const std::string t = vb::Trim(text);
  if (t.empty()) return vb::Currency();
  auto c = vb::parseCurrency(t, loc);
  EXPECT_TRUE(c.has_value()) << "not a figure: \"" << text << "\"";
  return c ? *c : vb::Currency();
}

// "(D) 850", "(H) 1", "0" or "" as a signed figure.
vb::Currency signedFigure(const std::string& marker, const std::string& amount, const vb::Locale& loc) {
  const vb::Currency a = figure(amount, loc);
  if (vb::Trim(marker) == "(H)") return -a;
  return a;
}
vb::Currency bandFigure(const std::string& band, const vb::Locale& loc) {
  // A "(D) " or "(H) " prefix is split off and decides the sign; any other band is read as it
  // stands.
  if (band.rfind("(D) ", 0) == 0 || band.rfind("(H) ", 0) == 0) return signedFigure(band.substr(0, 4), band.substr(4), loc);
  return figure(band, loc);
}

// The raw ten-thousandths make comparisons exact: 7,50 becomes "75000".
std::string raw(const vb::Currency& c) { return std::to_string(c.raw()); }

// A cell of figures as exact text: "" stays "".
std::string rawCell(const std::string& text, const vb::Locale& loc) {
  return vb::Trim(text).empty() ? "" : raw(figure(text, loc));
}

// The locale's date becomes yyyy-mm-dd, to match substr(FECHA, 1, 10); "?" marks a date that could
// not be read.
std::string day(const std::string& text, const vb::Locale& loc) {
  if (text.empty()) return "";
  auto d = vb::parseLocaleDate(text, loc);
  EXPECT_TRUE(d.has_value()) << text;
  if (!d) return "?";
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", int(d->year), int(d->month), int(d->day));
  return b;
}

// ---------------------------------------------------------------- the books

const char* kYear = " and (a.FECHA is null or (a.FECHA >= '2024-01-01 00:00:00' and a.FECHA <= '2024-12-31 00:00:00'))";
// Joins a line to its split rows on the full line key: period, month, entry number, record type
// and sequence.
const char* kSplitOfLine =
    " MV_ASIENTOSCCOSTO c on c.PERIODO = a.PERIODO and c.MES_OPERATIVO = a.MES_OPERATIVO and "
    "c.[NUMERO ASIENTO] = a.[NUMERO ASIENTO] and c.TIPO_REG = a.TIPO_REG and c.SECUENCIA = a.SECUENCIA";

std::string lit(const std::string& v) { return "'" + platform::sqlQuote(v) + "'"; }
// A prefix match: the account and every account below it.
std::string under(const std::string& code) { return "a.CUENTA like " + lit(code + "%"); }

data::ResultSet books(const std::string& sql) { return data::gBase().gCnn().query(sql); }

// Null becomes "", so missing units, centres and amounts compare as empty cells.
std::string text(const vb::Variant& v) { return v.isNull() ? "" : vb::CStr(v); }
std::string money(const vb::Variant& v) { return v.isNull() ? "" : raw(vb::CCur(v)); }

vb::Currency total(const std::string& sql) {
  const vb::Variant s = books(sql).rows.at(0).at(0);
  // A sum over no rows is Null, counted as zero.
  return s.isNull() ? vb::Currency() : vb::CCur(s);
}
// Signed sum (D +, H -) of the lines of the year under `where`.
vb::Currency lines(const std::string& where) {
  // Debit lines add, credit lines subtract and any other side adds 0.
  return total("select sum(case when a.[DEBE-HABER]='D' then a.IMPORTE when a.[DEBE-HABER]='H' then -a.IMPORTE "
               "else 0 end) from MV_ASIENTOS a where " + where + kYear);
}
// The same over the lines' split rows.
vb::Currency splits(const std::string& where) {
  // The split's own amount takes the sign of its line's side.
  return total("select sum(case when a.[DEBE-HABER]='D' then c.IMPORTE when a.[DEBE-HABER]='H' then -c.IMPORTE "
               "else 0 end) from MV_ASIENTOS a join" + std::string(kSplitOfLine) + " where " + where + kYear);
}
// Codes listed one level below `code`, and the centres split on them.
std::set<std::string> childCodes(const std::string& code) {
  // LargoHijos gives the length of codes one level below. The prefixes of that length from the
  // year's lines under the code are kept when they exist in MA_CUENTAS.
  const std::string len = std::to_string(startup::LargoHijos(code));
  std::set<std::string> out;
  const std::string prefix = "substr(a.CUENTA, 1, " + len + ")";
  for (const auto& r : books("select distinct " + prefix + " from MV_ASIENTOS a where " + under(code) +
                             " and length(a.CUENTA) >= " + len + " and " + prefix +
                             " in (select CODIGO from MA_CUENTAS)" + kYear).rows)
    out.insert(text(r[0]));
  return out;
}
// Centres split on the lines under `code` whose account is at least `len` long.
std::set<std::string> centresFrom(const std::string& code, const std::string& len) {
  std::set<std::string> out;
  for (const auto& r : books("select distinct c.CCOSTO from MV_ASIENTOS a join" + std::string(kSplitOfLine) + " where " +
                             under(code) + " and length(a.CUENTA) >= " + len + kYear).rows)
    out.insert(text(r[0]));
  return out;
}
std::set<std::string> childCentres(const std::string& code) {
  return centresFrom(code, std::to_string(startup::LargoHijos(code)));
}
// Whether any line (of any year) is booked under `code` one level below it
// or deeper; a leaf above the last level has none.
bool hasChildCodes(const std::string& code) {
  // Has no year filter, unlike childCodes.
  return !books("select 1 from MV_ASIENTOS a where " + under(code) +
                " and length(a.CUENTA) >= " + std::to_string(startup::LargoHijos(code)))
              .rows.empty();
}
// The centres of a movements page by unit and centre: those of the level
// below, or, for an account without codes there, those of its own lines.
std::set<std::string> listedCentres(const std::string& code) {
  // For example, a leaf with no longer codes under it lists the centres of its own lines.
  return hasChildCodes(code) ? childCentres(code) : centresFrom(code, std::to_string(vb::Len(code)));
}

// ---------------------------------------------------------------- the checks

struct Request {
  std::string cuenta;
  int tipo;
  bool movements;
  std::string tc;  // voucher filter
  std::vector<std::string> units = {};  // selection (movements only); empty: every unit
};

// The selection's condition on the lines: its units or none.
std::string unitCondition(const Request& q) {
  // Lines without a unit always pass. Units {"0001"} give " and (a.UNEGOCIO = '0001' or a.UNEGOCIO
  // is null)".
  if (q.units.empty()) return "";
  std::string c;
  for (const auto& u : q.units) c += "a.UNEGOCIO = " + lit(u) + " or ";
  return " and (" + c + "a.UNEGOCIO is null)";
}

std::string name(const Request& q) {
  std::string units;
  for (const auto& u : q.units) units += " " + u;
  return (q.movements ? "movements " : "next level ") + q.cuenta + " type " + std::to_string(q.tipo) +
         (q.tc.empty() ? "" : " TC=" + q.tc) + (units.empty() ? "" : " units" + units);
}

report::PageRequest request(const Request& q) {
  report::PageRequest r;
  r.TituloListado = "Listado";
  r.strNombreArchivo = platform::tempFolder() + "DSH60.htm";
  r.Titulo = q.cuenta + " <&>";
  r.Cuenta = q.cuenta;
  // A page filtered by voucher type is a title page, so only an unfiltered movements page counts
  // as a leaf.
  r.EsHoja = q.movements && q.tc.empty();
  r.FechaDesde = "01/01/2024";
  r.FechaHasta = "31/12/2024";
  r.eTipoListado = report::ListingType(q.tipo);
  r.eNormal = true;
  r.pTc = q.tc;
  r.eUnidadesNegocio = q.units;
  return r;
}

// Set by write() for the checks that follow it.
long gStatements = 0;  // of the last page written

Page write(const report::PageRequest& r, Form form) {
  report::ClassHTML html;
  html.cellForm = form;
  html.MaxPageBytes = 0;  // the body's statements only (the size question has its own tests)
  html.RefusedPageBytes = 0;
  auto& cn = data::gBase().gCnn();
  cn.resetStatementCount();
  EXPECT_TRUE(html.writeHTML(r));
  gStatements = cn.statementCount();
  return readPage(r.strNombreArchivo);
}

// Statements one load of the level layout takes.
long layoutStatements() {
  auto& cn = data::gBase().gCnn();
  cn.resetStatementCount();
  // Reloading the layout alone measures its own statement cost.
  startup::RecargaNiveles();
  return cn.statementCount();
}

// Counts the cells it compared.
size_t checkNextLevel(const Request& q, const Page& p, const vb::Locale& loc) {
  size_t n = 0;
  if (!q.cuenta.empty()) {
    // The top page, with an empty account, has no band to check.
    EXPECT_EQ(bandFigure(p.band, loc), lines(under(q.cuenta))) << "band";
    ++n;
  }
  EXPECT_GE(p.captions.size(), 4u);
  if (p.captions.size() < 4) return n;
  // The first two and last two captions are not unit or centre heads; the columns are the ones
  // between, so 6 captions give 2 columns.
  const std::vector<std::string> columns(p.captions.begin() + 2, p.captions.end() - 2);
  std::set<std::string> codes;
  const std::set<std::string> centres = childCentres(q.cuenta);
  for (const Row& row : p.rows) {
    const auto& c = row.cells;
    // A row holds the code, one cell before the columns, the columns, then the side marker and the
    // balance: columns + 4 cells.
    EXPECT_EQ(c.size(), columns.size() + 4);
    if (c.size() != columns.size() + 4) continue;
    const std::string code = c[0];
    SCOPED_TRACE(code);
    codes.insert(code);
    for (size_t i = 0; i < columns.size(); ++i, ++n) {
      // On type 2 the columns are centres, compared with split amounts; otherwise they are units,
      // compared with line totals.
      const std::string where = under(code) + (q.tipo == 2 ? " and c.CCOSTO = " : " and a.UNEGOCIO = ") + lit(columns[i]);
      EXPECT_EQ(figure(c[2 + i], loc), q.tipo == 2 ? splits(where) : lines(where)) << columns[i];
    }
    EXPECT_EQ(signedFigure(c[c.size() - 2], c.back(), loc), lines(under(code))) << "Saldo";
    ++n;
    if (q.tipo != 3) {
      EXPECT_TRUE(row.sub.empty());
      continue;
    }
    std::set<std::string> shown;
    for (const auto& s : row.sub) {
      EXPECT_EQ(s.size(), columns.size() + 4);
      if (s.size() != columns.size() + 4) continue;
      shown.insert(s[0]);
      for (size_t i = 0; i < columns.size(); ++i, ++n)
        EXPECT_EQ(figure(s[2 + i], loc),
                  splits(under(code) + " and a.UNEGOCIO = " + lit(columns[i]) + " and c.CCOSTO = " + lit(s[0])))
            << s[0] << " / " << columns[i];
    }
    // Type 3 shades every centre split below the level under each row, whether or not that row has
    // a share in it.
    EXPECT_EQ(shown, centres);
  }
  EXPECT_EQ(codes, childCodes(q.cuenta));
  return n;
}

size_t checkMovements(const Request& q, const Page& p, const vb::Locale& loc) {
  // Starts at 1 for the band.
  size_t n = 1;
  EXPECT_EQ(bandFigure(p.band, loc), lines(under(q.cuenta) + unitCondition(q))) << "band";
  const std::string where =
      under(q.cuenta) + unitCondition(q) + (q.tc.empty() ? "" : " and a.TC = " + lit(q.tc)) + kYear;
  const std::string voucher = "a.SUCURSAL || '-' || a.NUMERO || ' ' || a.LETRA";
  std::vector<std::string> shown, expected;
  if (q.tipo == 1) {
    // One row per entry's lines of one account, date, voucher, concept, unit and side, summed.
    for (const Row& row : p.rows) {
      const auto& c = row.cells;
      EXPECT_EQ(c.size(), 7u);
      if (c.size() != 7) continue;
      shown.push_back(day(c[0], loc) + "|" + c[1] + "|" + c[2] + "|" + c[3] + "|" + c[4] + "|" + rawCell(c[5], loc) +
                      "|" + rawCell(c[6], loc));
      n += 7;
    }
    for (const auto& r : books("select substr(a.FECHA, 1, 10), a.TC, " + voucher +
                               ", a.DETALLE, a.UNEGOCIO, a.[DEBE-HABER], sum(a.IMPORTE) from MV_ASIENTOS a where " +
                               where + " group by a.CUENTA, a.FECHA, a.TC, a.SUCURSAL, a.NUMERO, a.LETRA, a.DETALLE, "
                               "a.UNEGOCIO, a.[DEBE-HABER], a.TIPO_REG, a.MES_OPERATIVO, a.[NUMERO ASIENTO]").rows) {
      const vb::Currency importe = r[6].isNull() ? vb::Currency() : vb::CCur(r[6]);
      // A side's cell shows the absolute amount and the other side's cell shows zero.
      const std::string amount = raw(importe.raw() < 0 ? -importe : importe), zero = raw(vb::Currency());
      const std::string side = text(r[5]);
      expected.push_back(text(r[0]) + "|" + text(r[1]) + "|" + text(r[2]) + "|" + text(r[3]) + "|" + text(r[4]) + "|" +
                         (side == "D" ? amount : zero) + "|" + (side == "H" ? amount : zero));
    }
  } else if (q.tipo == 2) {
    // One row per line and split row; a line without split rows has one row without a centre.
    for (const Row& row : p.rows) {
      const auto& c = row.cells;
      EXPECT_EQ(c.size(), 9u);
      if (c.size() != 9) continue;
      shown.push_back(day(c[0], loc) + "|" + c[1] + "|" + c[2] + "|" + c[3] + "|" + c[4] + "|" + rawCell(c[5], loc) +
                      "|" + rawCell(c[6], loc) + "|" + c[7] + "|" + rawCell(c[8], loc));
      n += 9;
    }
    // The left join keeps a line without splits as one row with an empty centre.
    for (const auto& r : books("select substr(a.FECHA, 1, 10), a.TC, " + voucher +
                               ", a.DETALLE, c.CCOSTO, c.PORCENTAJE, c.IMPORTE, a.[DEBE-HABER], a.IMPORTE "
                               "from MV_ASIENTOS a left join" + kSplitOfLine + " where " + where).rows)
      expected.push_back(text(r[0]) + "|" + text(r[1]) + "|" + text(r[2]) + "|" + text(r[3]) + "|" + text(r[4]) + "|" +
                         money(r[5]) + "|" + money(r[6]) + "|(" + text(r[7]) + ")|" + money(r[8]));
  } else {
    // One row per line, then its own split row in every centre of the page's list (0 and 0 without one).
    std::vector<std::string> centres;
    // The page's centre list is read from the first row's shaded rows; every row must list the
    // same centres in the same order.
    if (!p.rows.empty())
      for (const auto& s : p.rows.front().sub) centres.push_back(s.empty() ? "" : s[0]);
    EXPECT_EQ(std::set<std::string>(centres.begin(), centres.end()), listedCentres(q.cuenta));
    for (const Row& row : p.rows) {
      const auto& c = row.cells;
      EXPECT_EQ(c.size(), 8u);
      EXPECT_EQ(row.sub.size(), centres.size());
      if (c.size() != 8 || row.sub.size() != centres.size()) continue;
      std::string s = day(c[0], loc) + "|" + c[1] + "|" + c[2] + "|" + c[3] + "|" + c[4] + "|" + c[6] + "|" +
                      rawCell(c[7], loc);
      n += 8;
      for (size_t i = 0; i < centres.size(); ++i, n += 2) {
        const auto& sub = row.sub[i];
        EXPECT_EQ(sub.size(), 8u);
        if (sub.size() != 8) continue;
        EXPECT_EQ(sub[0], centres[i]);
        s += "|" + sub[0] + "=" + rawCell(sub[5], loc) + ":" + rawCell(sub[7], loc);
      }
      shown.push_back(s);
    }
    // The full line key, used to find each line's share in a centre.
    const std::string key = "a.PERIODO || '/' || a.MES_OPERATIVO || '/' || a.[NUMERO ASIENTO] || '/' || a.TIPO_REG || "
                            "'/' || a.SECUENCIA";
    std::map<std::string, std::pair<std::string, std::string>> split;  // key|centre -> (percentage, amount)
    for (const auto& r : books("select " + key + ", c.CCOSTO, c.PORCENTAJE, c.IMPORTE from MV_ASIENTOS a join" +
                               kSplitOfLine + " where " + where).rows)
      split[text(r[0]) + "|" + text(r[1])] = {money(r[2]), money(r[3])};
    for (const auto& r : books("select substr(a.FECHA, 1, 10), a.TC, " + voucher + ", a.DETALLE, a.UNEGOCIO, "
                               "a.[DEBE-HABER], a.IMPORTE, " + key + " from MV_ASIENTOS a where " + where).rows) {
      const vb::Currency importe = vb::CCur(r[6]);
      std::string s = text(r[0]) + "|" + text(r[1]) + "|" + text(r[2]) + "|" + text(r[3]) + "|" + text(r[4]) + "|" +
                      (importe.raw() != 0 ? "(" + text(r[5]) + ")" : "") + "|" +
                      raw(importe.raw() < 0 ? -importe : importe);
      for (const auto& centre : centres) {
        auto it = split.find(text(r[7]) + "|" + centre);
        // A centre the line has no split in shows 0:0.
        s += "|" + centre + "=" + (it == split.end() ? "0:0" : it->second.first + ":" + it->second.second);
      }
      expected.push_back(s);
    }
  }
  // Guards against an empty page matching an empty query.
  EXPECT_FALSE(expected.empty());
  // Sorting makes the comparison independent of row order.
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  return n;
}

// Writes every page of `list` under `loc` and compares it with the books;
// returns the cells compared.
size_t checkPages(const std::vector<Request>& list, const vb::Locale& loc, Form form) {
  // The locale is set before writing, because the same locale writes and reads the figures.
  vb::Locale::setCurrent(loc);
  size_t n = 0;
  for (const auto& q : list) {
    SCOPED_TRACE(name(q));
    const report::PageRequest r = request(q);
    const Page p = write(r, form);
    EXPECT_FALSE(p.rows.empty());
    if (form == Form::Batched && q.movements && q.tipo == 3 && !p.rows.empty() && !p.rows.front().sub.empty()) {
      // Band (and the account's own balance when it has no codes one level
      // below), centre list, centre names, lines and all their shares,
      // whatever the book.
      const long statements = gStatements;
      // Batched type 3 movements take one layout load plus a fixed count: 5 statements, or 6 when
      // the account has no codes below and its own balance is read.
      EXPECT_EQ(statements, layoutStatements() + (hasChildCodes(q.cuenta) ? 5 : 6));
    }
    n += q.movements ? checkMovements(q, p, loc) : checkNextLevel(q, p, loc);
    // A leaf's band must equal the band of its consolidated (type 0) page.
    if (q.movements && q.tc.empty()) {
      // A leaf's band reads as on the movements page of listing type 0.
      report::PageRequest consolidated = r;
      consolidated.eTipoListado = report::ListingType::Consolidated;
      EXPECT_EQ(p.band, write(consolidated, form).band);
    }
  }
  return n;
}

using Selection = std::pair<std::string, std::vector<std::string>>;  // a leaf and units of its lines

std::vector<Request> pages(const std::vector<std::string>& titles, const std::vector<std::string>& leaves,
                           const std::string& title, const std::string& tc, const std::vector<Selection>& selections) {
  // Next-level pages for each title under types 1–3, then movements for each leaf, the
  // voucher-filtered title and each unit selection.
  std::vector<Request> v;
  for (int tipo : {1, 2, 3})
    for (const auto& t : titles) v.push_back({t, tipo, false, ""});
  for (int tipo : {1, 2, 3}) {
    for (const auto& l : leaves) v.push_back({l, tipo, true, ""});
    v.push_back({title, tipo, true, tc});
    for (const auto& [leaf, units] : selections) v.push_back({leaf, tipo, true, "", units});
  }
  return v;
}

class CentreBooks : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setUi(&ui_);
    startup::gParametros.CantidadDecimales = "2";
  }
  void TearDown() override {
    EXPECT_TRUE(ui_.ok()) << ui_.failures();
    platform::setUi(nullptr);
    auto& cn = data::gBase().gCnn();
    if (cn.isOpen()) cn.Close();
    vb::Locale::setCurrent(vb::Locale::esAR());
  }
  platform::ScriptedUi ui_;
};

}  // namespace

namespace vb {
// Makes gtest print a Currency as its raw ten-thousandths.
void PrintTo(const Currency& c, std::ostream* os) { *os << raw(c); }
}  // namespace vb

TEST_F(CentreBooks, PagesEqualTheEntryLinesAndTheirSplitsOnTheFixture) {
  demodb::createFixture(platform::dataFolder(), "BOOKS");
  auto& cn = data::gBase().gCnn();
  cn.Open(demodb::connectionString("BOOKS"));
  data::gBase().gOpenFlag = true;
  // A last-level leaf under 51, and a purchase whose lines on it are split
  // differently, one line without a split.
  cn.Execute(
      "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, DADA_DE_BAJA) VALUES ('5102', 'Servicios', 1, 0), "
      "('510201', 'Servicios públicos', 1, 0), ('51020101', 'Energía', 1, 0), ('51020101001', 'Luz', 0, 0)");
  demodb::Line base;
  base.mes = 4;
  base.asiento = 9;
  base.tipoReg = "CO";
  base.fecha = "2024-04-18";
  base.tc = "FCC";
  base.numero = "00000009";
  base.unegocio = "0001";
  base.detalle = "Factura de compra";
  base.cuenta = "51020101001";
  // The splits differ line by line on one account: 100 and 50 split in different shares, 7.5 has
  // none, and 4.96 splits into 2.97 + 1.99.
  const struct {
    std::string importe, side;
    std::vector<demodb::Split> splits;
  } voucher[] = {
      {"100", "D", {{"ADM", "70", "70"}, {"VEN", "30", "30"}}},
      {"50", "D", {{"ADM", "20", "10"}, {"VEN", "80", "40"}}},
      {"7.5", "D", {}},
      {"4.96", "D", {{"ADM", "59.879", "2.97"}, {"VEN", "40.121", "1.99"}}},
  };
  int secuencia = 0;
  for (const auto& v : voucher) {
    demodb::Line l = base;
    l.secuencia = ++secuencia;
    l.importe = v.importe;
    l.debeHaber = v.side;
    l.splits = v.splits;
    demodb::insertLine(cn, l);
  }
  // The credit line balances the voucher: 100 + 50 + 7.5 + 4.96 = 162.46.
  base.secuencia = ++secuencia;
  base.cuenta = "2101";
  base.debeHaber = "H";
  base.importe = "162.46";
  demodb::insertLine(cn, base);
  // Balances are rebuilt from the new lines, and the layout is reloaded so the new accounts are
  // seen.
  demodb::rebuildBalances(cn);
  startup::RecargaNiveles();

  const auto list = pages({"", "5", "51", "5102", "510201", "51020101"}, {"51020101001", "5101", "2101"}, "5", "FCC",
                          {{"51020101001", {"0001"}}, {"5101", {"0002", "EX"}}});
  for (Form form : {Form::PerCell, Form::Batched})
    for (const auto& loc : {vb::Locale::esAR(), vb::Locale::enUS(), kit::deDE()}) {
      SCOPED_TRACE(std::string(form == Form::PerCell ? "per cell " : "batched ") + char(loc.decimal) +
                   char(loc.dateSep));
      // More than 200 compared cells shows the pages were not trivially empty.
      EXPECT_GT(checkPages(list, loc, form), 200u);
    }

  // The purchase's lines, each with its own shares, on the leaf's page.
  vb::Locale::setCurrent(vb::Locale::esAR());
  const Page p = write(request({"51020101001", 3, true, ""}), Form::Batched);
  // The purchase's four lines each list both centres. The line without a split shows 0/0, and
  // three-decimal shares print as 59,879.
  ASSERT_EQ(p.rows.size(), 4u);
  std::set<std::string> shares;
  for (const auto& row : p.rows) {
    std::string s = vb::Trim(row.cells.back());
    for (const auto& sub : row.sub) s += " " + sub[0] + " " + sub[5] + "/" + sub[7];
    shares.insert(s);
  }
  EXPECT_EQ(shares, (std::set<std::string>{"100,00 ADM 70/70 VEN 30/30", "50,00 ADM 20/10 VEN 80/40",
                                           "7,50 ADM 0/0 VEN 0/0", "4,96 ADM 59,879/2,97 VEN 40,121/1,99"}));
}

TEST_F(CentreBooks, PagesEqualTheEntryLinesAndTheirSplitsOnTheDemoBook) {
  demodb::Options o;
  o.force = true;  // the fixture's statistics file may be there already
  demodb::buildDemo(platform::dataFolder(), o);
  data::gBase().gCnn().Open(demodb::connectionString());
  data::gBase().gOpenFlag = true;
  startup::RecargaNiveles();
  const auto list =
      pages({"", "5", "54", "5401", "540101", "54010101"}, {"54010101009", "53010101", "52010101"}, "54", "FCC",
            {{"54010101009", {"0002", "EX"}}, {"53010101", {"0002", "EX"}}});
  for (const auto& loc : {vb::Locale::esAR(), vb::Locale::enUS(), kit::deDE()}) {
    SCOPED_TRACE(std::string(1, char(loc.decimal)) + char(loc.dateSep));
    // The bigger book must give over 1000 compared cells per locale.
    EXPECT_GT(checkPages(list, loc, Form::Batched), 1000u);
  }
}
