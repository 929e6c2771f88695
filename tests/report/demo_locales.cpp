// The demo book over the fiscal year 2024, with the dates taken from the
// fiscal-year row as the date boxes show them and send them, under four
// regional settings: every figure of the whole chart, a next-level page by
// unit and a movements page equals the signed sum of the entry lines
// (D +, H -) of that year (undated lines count in every period).

#include <gtest/gtest.h>

#include <regex>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "startup/filter_dates.h"
#include "startup/params.h"

namespace {

// The name becomes the test suffix and the locale is set before each test.
struct NamedLocale {
  const char* name;
  vb::Locale loc;
};

// The de and fr variants are es-AR with one change each: de uses '.' as the date separator and fr
// uses U+202F as the group separator.
std::vector<NamedLocale> locales() {
  vb::Locale de = vb::Locale::esAR();
  de.dateSep = U'.';
  vb::Locale fr = vb::Locale::esAR();
  fr.group = U'\u202f';  // narrow no-break space, no Windows-1252 byte
  return {{"es-AR", vb::Locale::esAR()}, {"en-US", vb::Locale::enUS()}, {"de-DE", de}, {"fr-FR", fr}};
}

// The page as UTF-8 text, character references resolved.
std::string pageText(const std::string& path) {
  // Decodes the page bytes from Windows-1252 to UTF-8 first; for example, "1&#8239;234" then
  // becomes 1, the three UTF-8 bytes of U+202F, then 234.
  std::string s = platform::fromCp1252(testpages::readFile(path)), out;
  static const std::regex ref("&#([0-9]+);");
  size_t last = 0;
  for (std::sregex_iterator it(s.begin(), s.end(), ref), end; it != end; ++it) {
    out += s.substr(last, size_t(it->position()) - last);
    vb::appendUtf8(out, char32_t(std::stoul((*it)[1].str())));
    last = size_t(it->position() + it->length());
  }
  return out + s.substr(last);
}

// A failed parse is reported without stopping the test and counts as zero, so the remaining rows
// are still checked.
vb::Currency figure(const std::string& text, const vb::Locale& loc) {
  auto c = vb::parseCurrency(text, loc);
  EXPECT_TRUE(c.has_value()) << "not a figure: \"" << text << "\"";
  return c ? *c : vb::Currency();
}

// This clause is appended to every query. Its upper bound is midnight of 31 December 2024.
const char* kYear = " and (FECHA is null or (FECHA >= '2024-01-01 00:00:00' and FECHA <= '2024-12-31 00:00:00'))";

// Signed sum of the entry lines under `where`, to the cent.
vb::Currency lines(const std::string& where) {
  auto r = data::gBase().gCnn().query(
      "select sum(case when [DEBE-HABER]='D' then importe when [DEBE-HABER]='H' then -importe else 0 end) "
      "from MV_ASIENTOS where " + where + kYear);
  const vb::Variant s = r.rows.at(0).at(0);
  // SUM over no lines gives NULL, which maps to zero; other results are rounded to cents to match
  // the two-decimal pages.
  return s.isNull() ? vb::Currency() : vb::CCur(s).rounded(2);
}

// Wraps sqlQuote's output in quotes so that account codes and unit names enter the queries as
// string literals.
std::string lit(const std::string& v) { return "'" + platform::sqlQuote(v) + "'"; }

class DemoLocales : public ::testing::TestWithParam<NamedLocale> {
 protected:
  // Runs once for all four locales: the book and the connection are shared, and only the current
  // locale differs between tests.
  static void SetUpTestSuite() {
    startup::gParametros.CantidadDecimales = "2";
    demodb::buildDemo(platform::dataFolder());
    data::gBase().gCnn().Open(demodb::connectionString());
    data::gBase().gOpenFlag = true;
  }
  void SetUp() override { vb::Locale::setCurrent(GetParam().loc); }
  // Restoring es-AR keeps tests that run later from inheriting the last locale.
  void TearDown() override { vb::Locale::setCurrent(vb::Locale::esAR()); }

  // The fiscal year as the window fills its boxes and reads them back.
  report::PageRequest request() {
    data::Recordset rs;
    std::string sql =
        "select [FECHA DESDE] as FECHADESDE, [FECHA HASTA] as FECHAHASTA from MV_EJERCICIOS  with(nolock) "
        "where periodo='2024'";
    data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    const std::string desde = vb::CStr(rs["FECHADESDE"]), hasta = vb::CStr(rs["FECHAHASTA"]);
    report::PageRequest r;
    r.TituloListado = "Consolidado";
    r.strNombreArchivo = platform::pageFolder() + "DSH60.htm";
    r.Titulo = "Plan General de Cuentas";
    // These checks pin sqlDateOfBox's output to day/month/year under every locale; on failure they
    // print the raw box text.
    r.FechaDesde = startup::sqlDateOfBox(desde);
    r.FechaHasta = startup::sqlDateOfBox(hasta);
    EXPECT_EQ(r.FechaDesde, "01/01/2024") << desde;
    EXPECT_EQ(r.FechaHasta, "31/12/2024") << hasta;
    r.eNormal = true;
    return r;
  }
  std::string write(const report::PageRequest& r) {
    report::ClassHTML html;
    EXPECT_TRUE(html.writeHTML(r));
    return pageText(r.strNombreArchivo);
  }
};

TEST_P(DemoLocales, PagesAgreeWithTheEntryLinesOfTheYear) {
  const vb::Locale& loc = GetParam().loc;

  // Whole chart, next level, consolidated.
  report::PageRequest r = request();
  std::string page = write(r);
  const std::regex chartRow(
      "<A HREF=CUENTA_([^>]*)>[^<]*</TD><TD CLASS=TableRow>[^<]*</TD>"
      "<TD CLASS=TableRow align=right> ([^<]*)</TD><TD CLASS=TableRow align=right> ([^<]*)</TD>");
  std::vector<std::string> top;
  for (std::sregex_iterator it(page.begin(), page.end(), chartRow), end; it != end; ++it) {
    const std::string code = (*it)[1];
    // Codes are collected in page order so that the first one can be drilled into next.
    EXPECT_EQ(figure((*it)[2], loc) - figure((*it)[3], loc), lines("cuenta like " + lit(code + "%"))) << code;
    top.push_back(code);
  }
  ASSERT_FALSE(top.empty());

  // The first account's next level, one column per unit.
  r.Cuenta = top.front();
  r.Titulo = "ACTIVO";
  r.eTipoListado = report::ListingType::ByUnit;
  r.TituloListado = "Abierto por Unidad de Negocio";
  page = write(r);
  std::vector<std::string> units;
  // The captions are Cuenta, Descripcion and then the unit names, in the same order as the unit
  // cells.
  const std::regex caption("<TD CLASS=TableCaption> ([^<]*) </TD>");
  for (std::sregex_iterator it(page.begin(), page.end(), caption), end; it != end; ++it) units.push_back((*it)[1]);
  ASSERT_GE(units.size(), 3u);  // Cuenta, Descripcion, then the units
  units.erase(units.begin(), units.begin() + 2);
  // Group 2 takes the whole run of right-aligned unit cells, group 3 the centred D/H mark and
  // group 4 the total.
  const std::regex unitRow(
      "<A HREF=CUENTA_([^>]*)>[^<]*</TD><TD CLASS=TableRow>[^<]*</TD>((?:<TD CLASS=TableRow align=right> [^<]*</TD>)*)"
      "<TD CLASS=TableRow align=center>([^<]*)</TD><TD CLASS=TableRow align=right> ([^<]*)</TD>");
  const std::regex cell("<TD CLASS=TableRow align=right> ([^<]*)</TD>");
  int rows = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), unitRow), end; it != end; ++it, ++rows) {
    const std::string code = (*it)[1], cells = (*it)[2], mark = (*it)[3];
    const vb::Currency total = figure((*it)[4], loc).rounded(2);  // a 15-digit text
    // A "(H) " mark means the total is shown unsigned as a credit, so it is negated before the
    // comparison.
    EXPECT_EQ(mark == "(H) " ? -total : total, lines("cuenta like " + lit(code + "%"))) << code;
    size_t u = 0;
    // The ASSERT stops the test if a row has more cells than there are unit captions, and the
    // check after the loop catches rows with fewer.
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c, ++u) {
      ASSERT_LT(u, units.size());
      EXPECT_EQ(figure((*c)[1], loc).rounded(2),
                lines("cuenta like " + lit(code + "%") + " and unegocio = " + lit(units[u])))
          << code << " / " << units[u];
    }
    EXPECT_EQ(u, units.size());
  }
  EXPECT_GT(rows, 0);

  // Movements of the busiest leaf account of the year.
  auto busiest = data::gBase().gCnn().query(
      "select CUENTA from MV_ASIENTOS where FECHA >= '2024-01-01 00:00:00' and FECHA <= '2024-12-31 00:00:00' "
      "group by CUENTA order by count(*) desc, CUENTA");
  const std::string leaf = vb::CStr(busiest.rows.at(0).at(0));
  r.Cuenta = leaf;
  r.Titulo = "Hoja";
  r.EsHoja = true;
  r.eTipoListado = report::ListingType::Consolidated;
  r.TituloListado = "Consolidado";
  page = write(r);
  // Group 1 is the optional D/H mark of the leaf's balance band and group 2 is its figure.
  const std::regex band("<font color=white>Hoja</a></td><TD ALIGN=right >(\\(D\\) |\\(H\\) )?([^<]*)</td>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, band));
  const vb::Currency balance = figure(m[2], loc);
  EXPECT_EQ(m[1] == "(H) " ? -balance : balance, lines("cuenta like " + lit(leaf + "%"))) << leaf;
  // The lazy .*? keeps each match inside one row, from its date cell to its debit and credit
  // cells.
  const std::regex movement(
      "<TR>\r\n<TD CLASS=TableRow>([^<]*)</TD>.*?<TD CLASS=TableRow align=right> ([^<]*)</TD>"
      "<TD CLASS=TableRow align=right> ([^<]*)</TD></TR>");
  vb::Currency sum;
  int movements = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), movement), end; it != end; ++it, ++movements) {
    const std::string fecha = (*it)[1];
    // An empty date cell skips the year check, but the row still goes into the sum.
    if (!fecha.empty()) {
      auto d = vb::parseLocaleDate(fecha, loc);
      ASSERT_TRUE(d.has_value()) << fecha;
      EXPECT_EQ(d->year, 2024) << fecha;
    }
    sum += figure((*it)[2], loc) - figure((*it)[3], loc);
  }
  // Requiring more than one movement makes sure the sum adds several rows rather than repeating
  // the balance.
  EXPECT_GT(movements, 1);
  EXPECT_EQ(sum, lines("cuenta like " + lit(leaf + "%"))) << leaf;
}

INSTANTIATE_TEST_SUITE_P(Locales, DemoLocales, ::testing::ValuesIn(locales()),
                         [](const auto& test) {
                           std::string n = test.param.name;
                           // Test parameter names may contain only letters, digits and
                           // underscores, so "es-AR" becomes "esAR".
                           n.erase(n.find('-'), 1);
                           return n;
                         });

}  // namespace
