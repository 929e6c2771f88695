// The fixed documents of the demo company (and a few generated ones) write
// their pages without a single dialog: the statements run on real data
// through the SQLite rewriting, and every page ends.

#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "details/detail_pages.h"
#include "details/details_book.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "report/class_html.h"

TEST(DemoPages, DocumentsWriteWholePagesWithoutDialogs) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  demodb::buildDemo(platform::dataFolder());
  auto& db = data::gBase();
  db.gCnn().Open(demodb::connectionString());
  db.gOpenFlag = true;
  db.gEsAdmin = true;
  platform::ScriptedUi ui;  // any dialog is a failure
  ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  platform::ScopedUi scoped(ui);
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
  data::releaseGlobals();
}
