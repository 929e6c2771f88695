// Stored scan paths -> files of this machine: one table.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "details/details_book.h"
#include "details/image_path_map.h"
#include "platform/folders.h"
#include "platform/ini.h"

namespace {

TEST(ImagePathMap, Table) {
  const std::string d = platform::dataFolder();
  ASSERT_EQ(std::system(("mkdir -p '" + d + "scan/Sub' '" + d + "other'").c_str()), 0);
  detailsbook::writeFile(d + "scan/a.png", detailsbook::kPngHead);
  detailsbook::writeFile(d + "scan/Sub/B c&d.JPEG", detailsbook::kJpegHead);
  detailsbook::writeFile(d + "scan/x.webp", std::string("RIFF\x04\0\0\0WEBPVP8 ", 16));
  detailsbook::writeFile(d + "scan/doc.pdf", "%PDF-1.4");
  detailsbook::writeFile(d + "other/o.gif", "GIF89a");
  detailsbook::writeFile(d + "scanner.png", detailsbook::kPngHead);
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

// Only an image file inside the destination is shown: ".." and links that
// lead out of it, things that are not regular files, files that only bear
// an image's name and files over 20 MB are not.
TEST(ImagePathMap, OnlyImagesInsideTheDestination) {
  namespace fs = std::filesystem;
  const std::string d = platform::dataFolder() + "hostil/";
  const std::string dest = d + "dest/";
  fs::create_directories(dest + "sub");
  fs::create_directories(dest + "dir.png");
  detailsbook::writeFile(d + "OUTSIDE.PNG", detailsbook::kPngHead);
  detailsbook::writeFile(dest + "ok.png", detailsbook::kPngHead);
  detailsbook::writeFile(dest + "sub/b.bmp", "BM");
  detailsbook::writeFile(dest + "text.png", "not an image at all");
  detailsbook::writeFile(dest + "html.jpg", "<script>alert(1)</script>");
  detailsbook::writeFile(dest + "empty.gif", "");
  fs::create_symlink(d + "OUTSIDE.PNG", dest + "link_out.png");
  fs::create_symlink(dest + "ok.png", dest + "link_in.png");
  fs::create_symlink("..", dest + "up");
  fs::create_symlink(d, dest + "sub/abs");
  ASSERT_EQ(::mkfifo((dest + "pipe.png").c_str(), 0600), 0);
  // Sparse files: the size is what counts, not the blocks written.
  for (auto [name, size] : {std::pair{"max.png", details::ImagePathMap::kMaxBytes},
                            std::pair{"huge.png", details::ImagePathMap::kMaxBytes + 1}}) {
    detailsbook::writeFile(dest + name, detailsbook::kPngHead);
    fs::resize_file(dest + name, std::uintmax_t(size));
  }
  details::ImagePathMap m({{"\\\\servidor\\escaneos", dest}});
  struct Case {
    const char* stored;
    const char* shown;  // the file under dest, nullptr when not shown
  } cases[] = {
      {"\\\\servidor\\escaneos\\ok.png", "ok.png"},
      {"\\\\servidor\\escaneos\\SUB\\B.BMP", "sub/b.bmp"},
      {"\\\\servidor\\escaneos\\sub\\..\\ok.png", "ok.png"},  // ".." that stays inside
      {"\\\\servidor\\escaneos\\link_in.png", "ok.png"},         // a link that stays inside
      {"\\\\servidor\\escaneos\\max.png", "max.png"},
      {"\\\\servidor\\escaneos\\..\\OUTSIDE.PNG", nullptr},
      {"\\\\servidor\\escaneos\\sub\\..\\..\\outside.png", nullptr},
      {"\\\\servidor\\escaneos\\link_out.png", nullptr},
      {"\\\\servidor\\escaneos\\up\\OUTSIDE.PNG", nullptr},
      {"\\\\servidor\\escaneos\\sub\\abs\\OUTSIDE.PNG", nullptr},
      {"\\\\servidor\\escaneos\\text.png", nullptr},
      {"\\\\servidor\\escaneos\\html.jpg", nullptr},
      {"\\\\servidor\\escaneos\\empty.gif", nullptr},
      {"\\\\servidor\\escaneos\\pipe.png", nullptr},
      {"\\\\servidor\\escaneos\\dir.png", nullptr},
      {"\\\\servidor\\escaneos\\huge.png", nullptr},
  };
  const std::string real = fs::canonical(dest).string() + "/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto file = m.resolve(c.stored);
    if (c.shown) {
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(*file, real + c.shown);
    } else {
      EXPECT_FALSE(file.has_value()) << *file;
    }
  }
  // A destination written in another letter case is still the folder.
  details::ImagePathMap upper({{"C:\\X", d + "DEST"}});
  EXPECT_EQ(upper.resolve("c:\\x\\OK.PNG"), real + "ok.png");
  EXPECT_EQ(upper.resolve("c:\\x\\..\\outside.png"), std::nullopt);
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
