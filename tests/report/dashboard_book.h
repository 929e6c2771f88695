#pragma once
// The small accounting book of tests/fixtures/dashboard.sql, opened as the
// shared connection, and a byte-exact file reader for golden comparisons.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "data/db_dll.h"
#include "demodb/raw_db.h"
#include "demodb/schema.h"
#include "platform/folders.h"

namespace testpages {

// The whole file as bytes; "" when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates <data folder>/<database>.sqlite afresh from the demo schema and the
// fixture book, then opens it as the shared connection.
inline void openDashboardBook(const std::string& database) {
  const std::string db = platform::dataFolder() + database + ".sqlite";
  std::remove(db.c_str());
  {
    demodb::RawDb raw(db);
    raw.exec(demodb::mainSchemaSql());
    raw.exec(readFile(std::string(DSH60_FIXTURES_DIR) + "/dashboard.sql"));
  }
  data::gBase().gCnn().Open("PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + database + ";UId=u;Pwd=p;");
  data::gBase().gOpenFlag = true;
}

}  // namespace testpages
