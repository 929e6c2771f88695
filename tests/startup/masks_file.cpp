// Default masks file consultas.kvr: byte-exact against the golden file, the
// append rule of an existing file, failure without a left-over file, and the
// record codec the lookup reads back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "platform/vb.h"
#include "startup/lookup_state.h"
#include "startup/masks_file.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeAll(const std::string& p, const std::string& b) {
  std::ofstream(p, std::ios::binary) << b;
}
// Built outside the program from the table of defaults (each field
// blank-padded to its width, CR LF), not by the writer under test.
std::string golden() { return readAll(std::string(DSH60_FIXTURES_DIR) + "/consultas_default.kvr"); }

TEST(MasksFile, FreshFileMatchesGolden) {
  const std::string path = platform::joinPath(platform::dataFolder(), "consultas.kvr");
  startup::writeDefaultMasks(path);
  const std::string bytes = readAll(path);
  ASSERT_EQ(bytes.size(), 13222u);
  EXPECT_EQ(bytes, golden());
  EXPECT_EQ(bytes.substr(8514, 100), "MA_CUENTAS" + std::string(90, ' '));
  for (size_t r = 0; r < 11; ++r) EXPECT_EQ(bytes.substr(r * 1202 + 1200, 2), "\r\n") << r;
}

TEST(MasksFile, ExistingFileGetsElevenMore) {
  struct Case {
    size_t before;
    size_t after;
  };
  for (Case c : {Case{1202, 14424}, Case{1000, 13222}, Case{0, 13222}}) {
    SCOPED_TRACE(c.before);
    const std::string path = platform::joinPath(platform::dataFolder(), "m.kvr");
    writeAll(path, std::string(c.before, 'x'));
    startup::writeDefaultMasks(path);
    const std::string bytes = readAll(path);
    EXPECT_EQ(bytes.size(), c.after);
    // A whole record before stays; a trailing partial one is overwritten.
    EXPECT_EQ(bytes.substr(bytes.size() - 13222), golden());
  }
}

TEST(MasksFile, PathUnderRegularFileFailsWithoutFile) {
  const std::string blocker = platform::joinPath(platform::dataFolder(), "plain");
  writeAll(blocker, "x");
  const std::string path = blocker + "/consultas.kvr";
  EXPECT_THROW(startup::writeDefaultMasks(path), vb::Error);
  EXPECT_FALSE(fs::exists(path));
}

TEST(MasksFile, LookupReadsDefaultsBack) {
  const std::string path = platform::joinPath(platform::dataFolder(), "consultas.kvr");
  startup::writeDefaultMasks(path);
  auto m = startup::findMask(path, "v_ta_tareas");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->campos, "Descripcion,IdTarea");
  EXPECT_EQ(m->where, "");
  EXPECT_FALSE(startup::findMask(path, "NOPE"));
  EXPECT_FALSE(startup::findMask(path + ".missing", "MA_CUENTAS"));
}

TEST(MasksRecord, CodecRules) {
  // Accented text stays one byte per character and the record 1202 bytes.
  startup::MaskRecord r{"Artículos ñ", "V_ÑANDÚ", "|Descripción|Código|", "Activo = 'SÍ'"};
  const std::string b = startup::encodeMaskRecord(r);
  ASSERT_EQ(b.size(), 1202u);
  startup::MaskRecord back = startup::decodeMaskRecord(b);
  EXPECT_EQ(vb::Trim(back.titulo), r.titulo);
  EXPECT_EQ(vb::Trim(back.tabla), r.tabla);
  EXPECT_EQ(startup::maskFieldList(back.campos), "Descripción,Código");
  // Too long: cut at the width in bytes.
  EXPECT_EQ(startup::encodeMaskRecord({std::string(150, 'T'), "", "", ""}).substr(0, 101),
            std::string(100, 'T') + " ");

  EXPECT_EQ(startup::maskFieldList("|A|B|"), "A,B");
  EXPECT_EQ(startup::maskFieldList("  A|B  "), "A,B");
  EXPECT_EQ(startup::maskFieldList("||A||"), ",A,");
  EXPECT_EQ(startup::maskName(std::string("MA_X\0\xFF  ", 8)), "MA_X");

  // A stored name with NUL/0xFF padding is still found.
  const std::string path = platform::joinPath(platform::dataFolder(), "nul.kvr");
  std::string rec = startup::encodeMaskRecord({"T", "", "|C1|C2|", ""});
  rec.replace(100, 6, std::string("MA_X\0\xFF", 6));
  writeAll(path, rec);
  auto m = startup::findMask(path, " ma_x ");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->campos, "C1,C2");
}

}  // namespace
