#pragma once
// The fixture book of tests/fixtures/details.sql opened as the shared
// connection, the scan files it points to, byte-exact file reading, and what
// an entry page shows.

#include <QUrl>
#include <cstdio>
#include <fstream>
#include <string>

#include "data/db_dll.h"
#include "demodb/raw_db.h"
#include "demodb/schema.h"
#include "details/image_path_map.h"
#include "platform/folders.h"
#include "report/dashboard_book.h"

namespace detailsbook {

using testpages::readFile;

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Creates <data folder>/DETAILS.sqlite afresh and opens it as the shared connection.
inline void openBook(const std::string& extraSql = {}) {
  data::releaseGlobals();
  const std::string db = platform::dataFolder() + "DETAILS.sqlite";
  std::remove(db.c_str());
  {
    demodb::RawDb raw(db);
    raw.exec(demodb::mainSchemaSql());
    raw.exec(readFile(std::string(DSH60_FIXTURES_DIR) + "/details.sql"));
    if (!extraSql.empty()) raw.exec(extraSql);
  }
  data::gBase().gCnn().Open("PROVIDER=SQLOLEDB;Server=(sqlite);Database =DETAILS;UId=u;Pwd=p;");
  data::gBase().gOpenFlag = true;
  data::gBase().gEsAdmin = true;
}

// The first bytes of a PNG and of a JPEG file: enough for the page to show them.
inline const std::string kPngHead("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
inline const std::string kJpegHead("\xff\xd8\xff\xe0\0\x10JFIF", 10);

// The scans folder of the fixture: <data>/escaneos with two of the stored
// files (in other letter cases than the stored paths), mapped from the
// share and the drive the fixture names.
inline details::ImagePathMap scanMap() {
  const std::string dir = platform::dataFolder() + "escaneos/";
  std::string mk = "mkdir -p '" + dir + "marzo'";
  if (std::system(mk.c_str()) != 0) return {};
  writeFile(dir + "fcc_1.png", kPngHead);
  writeFile(dir + "marzo/FCC 2 & OTRO.JPG", kJpegHead);
  writeFile(dir + "nota.txt", "txt");
  return details::ImagePathMap({{"\\\\servidor\\escaneos", dir}, {"C:\\Escaneos\\", dir}});
}

// "03-00000046 5301010 1110101 ...": an entry page's number and its lines' accounts.
inline std::string entryShown(const std::string& page) {
  auto cell = [&](const std::string& head, size_t at) {
    size_t a = page.find(head, at);
    if (a == std::string::npos) return std::string();
    a += head.size();
    return page.substr(a, page.find("</TD>", a) - a);
  };
  std::string out = cell("<B>Asiento N\xb0:</B></TD><TD class=TableCabeceraValor>", 0);
  for (size_t at = page.find("<TR VALIGN=TOP><TD CLASS=TableRowdETALLE>"); at != std::string::npos;
       at = page.find("<TR VALIGN=TOP><TD CLASS=TableRowdETALLE>", at + 1))
    out += " " + cell("<TD CLASS=TableRowdETALLE>", at);
  return out;
}

// The data folder's URL, as it stands in the goldens' <img src> ("@DATA@").
inline std::string dataUrl() {
  std::string u = QUrl::fromLocalFile(QString::fromStdString(platform::dataFolder()))
                      .toString(QUrl::FullyEncoded)
                      .toStdString();
  if (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

}  // namespace detailsbook
