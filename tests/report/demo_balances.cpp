// On the generated demo book, the next-level page's balances equal the sums
// of the entry lines under each account (debit minus credit).

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "startup/params.h"

// Builds the demo book, opens it as the shared connection and writes the consolidated page under
// es-AR with two decimals, over a date range wide enough to take in every dated line; each account
// row's debit minus credit must then equal a sum query over the entry lines.
TEST(DemoBalances, NextLevelPageEqualsSumsOfEntryLines) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gParametros.CantidadDecimales = "2";
  demodb::buildDemo(platform::dataFolder());
  auto& db = data::gBase();
  db.gCnn().Open(demodb::connectionString());
  db.gOpenFlag = true;

  report::PageRequest r;
  r.TituloListado = "Consolidado";
  r.strNombreArchivo = platform::tempFolder() + "DSH60.htm";
  r.Titulo = "Plan General de Cuentas";
  r.FechaDesde = "01/01/1900";
  r.FechaHasta = "31/12/2100";
  r.eNormal = true;
  report::ClassHTML html;
  ASSERT_TRUE(html.writeHTML(r));

  std::ifstream in(r.strNombreArchivo, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string page = ss.str();
  // Group 1 takes the account code from the link and groups 2 and 3 take the debit and credit
  // cells; the leading space of each cell stays outside the groups, and the code and description
  // cells are skipped.
  const std::regex row(
      "<A HREF=CUENTA_([^>]*)>[^<]*</TD><TD CLASS=TableRow>[^<]*</TD>"
      "<TD CLASS=TableRow align=right> ([^<]*)</TD><TD CLASS=TableRow align=right> ([^<]*)</TD>");
  int rows = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it) {
    const std::string code = (*it)[1];
    const vb::Currency debe = *vb::parseCurrency((*it)[2].str());
    const vb::Currency haber = *vb::parseCurrency((*it)[3].str());
    // The LIKE prefix takes in the account and every account whose code starts with it, so a
    // parent row is checked against all the lines below it.
    auto sums = db.gCnn().query(
        "select sum(case when [DEBE-HABER]='D' then importe when [DEBE-HABER]='H' then -importe else 0 end) as s "
        "from mv_Asientos where cuenta like '" + code + "%'");
    const vb::Variant s = sums.rows.at(0).at(0);
    // SUM over no matching lines gives NULL, which becomes a zero Currency.
    const vb::Currency expected = s.isNull() ? vb::Currency() : vb::CCur(s).rounded(2);
    EXPECT_EQ((debe - haber).raw(), expected.raw()) << code;
    ++rows;
  }
  // Without this check, a pattern that matched nothing would let the test pass with no rows
  // checked.
  EXPECT_GT(rows, 0);
}
