// The T-SQL to SQLite rewriter sees statements holding user values. Any
// text must rewrite without crashing; and a user value quoted into a
// statement still finds the row that holds it (text and date columns).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "data/connection.h"
#include "data/sqlite_backend.h"
#include "data/sqlite_dialect.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/vb.h"

namespace {

data::Connection& connection() {
  static std::unique_ptr<data::Connection> cn = [] {
    const std::string folder = "/tmp/dsh60-fuzz-" + std::to_string(getpid()) + "/";
    platform::setDataFolder(folder);
    const std::string path = platform::dataFolder() + "FUZZ.sqlite";
    std::remove(path.c_str());
    data::createSqliteDatabase(path);
    auto c = std::make_unique<data::Connection>();
    c->Open("PROVIDER=SQLOLEDB;Server=(sqlite);Database =FUZZ;UId=FUZZ;Pwd=FUZZ;");
    c->Execute("CREATE TABLE T (ID INTEGER, V VARCHAR(200) COLLATE TSQL_CI, F DATETIME)");
    return c;
  }();
  return *cn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {  // the reader refuses a q'...' read two ways, SQLite any q'...'
    data::rewriteForSqlite(text);
    data::DateColumns dates;
    dates.isDate = [](std::string_view c) { return c.size() % 2 == 0; };
    dates.columnsOf = [](std::string_view) { return std::vector<std::string>{"A", "BB", "C"}; };
    data::rewriteForSqlite(text, dates);
    data::splitBatch(text);
    data::singleSourceTable(text);
  } catch (const vb::Error&) {
  }

  // The invariant: the value as the user typed it, stored, then looked up
  // through a quoted literal, is found. SQL text cannot hold a NUL.
  if (text.find('\0') != std::string::npos || size > 200) return 0;
  data::Connection& cn = connection();
  cn.Execute("DELETE FROM T");
  {
    data::Recordset rs;
    rs.Open("select * from T where 1 = 0", cn, data::ado::adOpenKeyset, data::ado::adLockOptimistic);
    rs.AddNew();
    rs.Fields("ID").setValue(vb::Variant(int64_t(1)));
    rs.Fields("V").setValue(vb::Variant(text));
    rs.Update();
  }
  const std::string q = "'" + platform::sqlQuote(text) + "'";
  auto r = cn.query("select ID from T  with(nolock) where V = " + q);
  if (r.rows.size() != 1) __builtin_trap();
  r = cn.query("select ID from T where V in (" + q + ", 'x') and isnull(V, '') <> '' + 'x' or V = " + q);
  if (r.rows.size() != 1) __builtin_trap();
  // A day-first date typed into a box meets the DATETIME column as that day.
  if (auto iso = data::dayFirstToIso(text); !iso.empty()) {
    cn.Execute("UPDATE T SET F = " + q);
    r = cn.query("select ID from T where F = '" + iso + "' and F >= " + q + " and F <= " + q);
    if (r.rows.size() != 1) __builtin_trap();
  }
  return 0;
}
