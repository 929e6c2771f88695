// Stored scan paths -> files of this machine: one table.

#include <gtest/gtest.h>

#include <cstdlib>

#include "details/details_book.h"
#include "details/image_path_map.h"
#include "platform/folders.h"
#include "platform/ini.h"

namespace {

TEST(ImagePathMap, Table) {
  const std::string d = platform::dataFolder();
  ASSERT_EQ(std::system(("mkdir -p '" + d + "scan/Sub' '" + d + "other'").c_str()), 0);
  for (const char* f : {"scan/a.png", "scan/Sub/B c&d.JPEG", "scan/x.webp", "scan/doc.pdf", "other/o.gif",
                        "scanner.png"})
    detailsbook::writeFile(d + f, "x");
  details::ImagePathMap m({{"\\\\SRV\\share", d + "scan"},
                           {"\\\\srv\\share\\deep", d + "other/"},
                           {"C:/Scan/", d + "scan"},
                           {"C:\\Scan", d + "scan"}});
  struct Case {
    const char* stored;
    std::string mapped;  // "" unmapped
    bool shown;
  } cases[] = {
      {"\\\\srv\\SHARE\\A.PNG", d + "scan/A.PNG", true},               // names matched ignoring case
      {"\\\\srv\\share\\sub\\b C&D.jpeg", d + "scan/sub/b C&D.jpeg", true},
      {"\\\\srv\\share\\deep\\o.gif", d + "other/o.gif", true},       // the longest origin wins
      {"//srv/share/x.webp", d + "scan/x.webp", true},                // "/" = "\"
      {"c:\\scan\\a.png", d + "scan/a.png", true},
      {"C:\\Scanner.png", "", false},                                  // an origin matches only at a separator
      {"\\\\srv\\share\\missing.png", d + "scan/missing.png", false},
      {"\\\\srv\\share\\doc.pdf", d + "scan/doc.pdf", false},          // not a type the browser shows
      {"D:\\elsewhere\\a.png", "", false},
      {"   ", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(m.map(c.stored), c.mapped);
    EXPECT_EQ(m.resolve(c.stored).has_value(), c.shown);
  }
  EXPECT_EQ(*m.resolve("\\\\srv\\share\\sub\\b C&D.jpeg"), d + "scan/Sub/B c&d.JPEG");
}

TEST(ImagePathMap, ReadsEscaneosUpToTheFirstBlankOrigin) {
  const std::string ini = platform::dataFolder() + "QX000MN.INI";
  detailsbook::writeFile(ini,
                         "[Escaneos]\r\nOrigen1=\\\\srv\\share\r\nDestino1=/x/\r\nOrigen2=\r\nDestino2=/y/\r\n"
                         "Origen3=C:\\z\r\nDestino3=/z/\r\n");
  auto m = details::ImagePathMap::fromIni(ini);
  EXPECT_EQ(m.map("\\\\srv\\share\\f.png"), "/x/f.png");
  EXPECT_EQ(m.map("C:\\z\\f.png"), "");
}

}  // namespace
