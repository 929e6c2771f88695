// The demo company's documents: the fixed ones (and a few generated ones)
// write their pages without a single dialog, the statements running on real
// data through the SQLite rewriting, and every page ends; every payment of a
// year opens, from either side, with the payee and total of its entry.

#include <gtest/gtest.h>

#include <map>

#include "data/db_dll.h"
#include "data/sql_values.h"
#include "demodb/demodb.h"
#include "details/detail_pages.h"
#include "details/details_book.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "report/class_html.h"

namespace {

class DemoPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vb::Locale::setCurrent(vb::Locale::esAR());
    demodb::buildDemo(platform::dataFolder());
    auto& db = data::gBase();
    db.gCnn().Open(demodb::connectionString());
    db.gOpenFlag = true;
    db.gEsAdmin = true;
  }
  static void TearDownTestSuite() { data::releaseGlobals(); }
  void SetUp() override {
    ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  }

  platform::ScriptedUi ui;  // any dialog is a failure
  platform::ScopedUi scoped{ui};
};

std::string between(const std::string& s, const std::string& from, const std::string& to) {
  size_t a = s.find(from);
  if (a == std::string::npos) return "";
  a += from.size();
  return s.substr(a, s.find(to, a) - a);
}

}  // namespace

TEST_F(DemoPages, DocumentsWriteWholePagesWithoutDialogs) {
  auto& db = data::gBase();
  const auto images = details::ImagePathMap::fromIni(platform::dataFolder() + "QX000MN.INI");
  const std::string path = platform::tempFolder() + "page.htm";

  auto ends = [&](const std::string& what) {
    const std::string page = detailsbook::readFile(path);
    ASSERT_GE(page.size(), 16u) << what;
    EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n") << what;
  };
  struct Doc {
    std::string cuenta, tc, id;
  };
  auto docs = [&](const std::string& sql) {
    std::vector<Doc> v;
    for (auto& r : db.gCnn().query(sql).rows) v.push_back({vb::CStr(r[0]), vb::Trim(vb::CStr(r[1])), vb::CStr(r[2])});
    return v;
  };
  auto key = [](const Doc& d) {
    return details::DetailKey{d.tc, d.id.substr(0, 4), d.id.substr(4, 8), d.id.substr(12)};
  };
  int n = 0;
  for (const Doc& d : docs("SELECT CUENTA, TC, IDCOMPROBANTE FROM V_MV_CPTE ORDER BY rowid LIMIT 25")) {
    report::ClassHTML html;
    details::DetailContext c(html);
    const bool receipt = d.tc == "CB" || d.tc == "OPG" || d.tc == "PG";
    if (receipt)
      details::GenerarRecibo(c, path, key(d), true);
    else
      details::GenerarComprobante(c, path, key(d), true, "", images);
    ends(d.tc + " " + d.id);
    details::GenerarAsiento(c, path, key(d), d.cuenta);
    ends("entry " + d.tc + " " + d.id);
    ++n;
  }
  for (const Doc& d : docs("SELECT CUENTA, TC, IDCOMPROBANTE FROM C_MV_CPTE ORDER BY rowid LIMIT 25")) {
    report::ClassHTML html;
    details::DetailContext c(html);
    if (d.tc == "OPG" || d.tc == "PG")
      details::GenerarRecibo(c, path, key(d), false);
    else
      details::GenerarComprobante(c, path, key(d), false, d.cuenta, images);
    ends(d.tc + " " + d.id);
    details::GenerarAsiento(c, path, key(d), "");
    ends("entry " + d.tc + " " + d.id);
    ++n;
  }
  EXPECT_GT(n, 10);
}

// Every payment (order) of 2024 in the books opens in the receipt window from
// both sides the windows open it from: the sales view (the main window) and
// the purchases view (the pop-up). Each shows the payee and the total of the
// supplier line of its entry.
TEST_F(DemoPages, EveryPaymentOfTheYearOpensFromBothSidesAsTheBooksHaveIt) {
  auto& db = data::gBase();
  const std::string path = platform::tempFolder() + "page.htm";
  struct Side {
    bool esVenta;
    const char* name;
  };
  const Side sides[] = {{true, "sales view"}, {false, "purchases view"}};
  // The books: each payment's supplier line (the payee) and its amount.
  const std::string books =
      "SELECT TC, SUCURSAL, NUMERO, LETRA, CUENTA, IMPORTE FROM MV_ASIENTOS WHERE PERIODO = 2024 AND TC IN ('OPG', "
      "'PG') AND SECUENCIA = 1 ORDER BY TC, NUMERO";
  std::map<std::string, int> count;
  for (const auto& b : db.gCnn().query(books).rows) {
    const details::DetailKey key{vb::Trim(vb::CStr(b[0])), vb::CStr(b[1]), vb::CStr(b[2]), vb::CStr(b[3])};
    const std::string what = key.tc + " " + key.id();
    ++count[key.tc];
    std::vector<std::string> names;
    for (const Side& side : sides) {
      report::ClassHTML html;
      details::DetailContext c(html);
      details::GenerarRecibo(c, path, key, side.esVenta);
      const std::string page = detailsbook::readFile(path);
      const std::string payee = between(page, "<TD class=TableCabeceraValor COLSPAN=10 NOWRAP>", "</TD>");
      const std::string name = between(page, "<TD class=TableCabeceraValor COLSPAN=27 NOWRAP>", "</TD>");
      const std::string total = between(between(page, "<B> TOTAL:   </B>", "</TR>"), " (", ")</td>");
      EXPECT_EQ(payee, vb::CStr(b[4])) << what << " " << side.name;
      EXPECT_EQ(total, data::valorATexto(b[5])) << what << " " << side.name;
      EXPECT_FALSE(name.empty()) << what << " " << side.name;
      names.push_back(name);
    }
    EXPECT_EQ(names[0], names[1]) << what;  // one payee's name on both sides
  }
  // The generated payment orders of every month and the two fixed payments.
  EXPECT_EQ(count["OPG"], 12 * 12 + 1);
  EXPECT_EQ(count["PG"], 1);
}
