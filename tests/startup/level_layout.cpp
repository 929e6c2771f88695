// Level layout: loaders over a scripted configuration and the row table.
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "platform/vb.h"
#include "startup/level_layout.h"

using startup::LevelLayout;

namespace {

// Configuration where a key without a row reads as one blank, like Cfg; the
// lookup ignores case as the key column does.
startup::CfgReader reader(const std::vector<std::string>& valores, std::vector<std::string>* claves = nullptr) {
  static const char* nombres[] = {"CAPITULO", "SUBCAPITULO", "RUBRO", "SUBRUBRO", "CUENTA", "SUBCUENTA"};
  return [valores, claves](const std::string& clave) -> std::string {
    if (claves) claves->push_back(clave);
    for (size_t i = 0; i < 6; ++i)
      if (vb::EqualsCI(clave, std::string("DIGITOS_") + nombres[i]))
        return i < valores.size() ? valores[i] : " ";
    return " ";
  };
}

struct LoadCase {
  const char* name;
  std::vector<std::string> valores;  // one per level; " " = missing key
  std::array<int16_t, 6> digitos;
  int16_t total;
  std::array<int16_t, 6> posiciones;
  std::optional<int> error;          // of the first loader that fails
};

}  // namespace

TEST(LevelLayout, LoadTable) {
  const std::vector<LoadCase> cases = {
      {"chart 1,1,1,2,2,3", {"1", "1", "1", "2", "2", "3"}, {1, 1, 1, 2, 2, 3}, 10, {1, 2, 3, 5, 7, 10}, {}},
      {"missing key", {"1", "1", " ", "2", "2", "3"}, {1, 1, 0, 2, 2, 3}, 9, {1, 2, 2, 4, 6, 9}, {}},
      {"leading blank, halves to even", {" 3", "2.5", "3.5", "1", "1", "1"}, {3, 2, 4, 1, 1, 1}, 12, {3, 6, 10, 11, 12, 13}, {}},
      {"positions add raw values", {"1.5", "1.5", "0", "0", "0", "0"}, {2, 2, 0, 0, 0, 0}, 4, {2, 4, 4, 4, 4, 4}, {}},
      {"not a number", {"abc", "2", "2", "2", "2", "2"}, {0, 2, 2, 2, 2, 2}, 10, {0, 2, 4, 6, 8, 10}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelLayout l;
    startup::cargaDigitos(l, reader(c.valores));
    startup::cargaPosiciones(l, reader(c.valores));
    EXPECT_EQ(l.digitos, c.digitos);
    EXPECT_EQ(l.digitosTotal, c.total);
    EXPECT_EQ(l.posiciones, c.posiciones);
  }
}

TEST(LevelLayout, OverflowKeepsEarlierValuesAndTotal) {
  LevelLayout l;
  l.digitosTotal = 77;
  const std::vector<std::string> v = {"20000", "20000", "1", "1", "1", "1"};
  try {
    startup::cargaDigitos(l, reader(v));
    FAIL() << "no overflow";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, 6);
    EXPECT_EQ(e.description, "Overflow");
  }
  // Every count was read before the sum failed; the old total stays.
  EXPECT_EQ(l.digitos[0], 20000);
  EXPECT_EQ(l.digitos[5], 1);
  EXPECT_EQ(l.digitosTotal, 77);

  try {
    startup::cargaPosiciones(l, reader(v));
    FAIL() << "no overflow";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, 6);
  }
  EXPECT_EQ(l.posiciones[0], 20000);
  EXPECT_EQ(l.posiciones[1], 0);  // the failing step sets nothing
}

TEST(LevelLayout, KeysAreSpelledAsEachLoaderSpellsThem) {
  std::vector<std::string> claves;
  LevelLayout l;
  startup::cargaDigitos(l, reader({}, &claves));
  startup::cargaPosiciones(l, reader({}, &claves));
  ASSERT_EQ(claves.size(), 12u);
  EXPECT_EQ(claves[0], "Digitos_Capitulo");
  EXPECT_EQ(claves[5], "Digitos_SubCuenta");
  EXPECT_EQ(claves[6], "DIGITOS_CAPITULO");
  EXPECT_EQ(claves[11], "DIGITOS_SUBCUENTA");
}

TEST(LevelLayout, RowTable) {
  LevelLayout l;
  l.posiciones = {1, 2, 3, 5, 7, 10};
  struct Row { size_t n; int nivel; int16_t hijos, padre; };
  const std::vector<Row> rows = {
      {0, 1, 1, 0},    // empty code
      {1, 1, 2, 0},    // = level 1
      {2, 2, 3, 1},
      {3, 3, 5, 2},
      {4, 4, 7, 3},
      {5, 4, 7, 3},    // exactly as long as level 4
      {7, 5, 10, 5},
      {10, 6, 10, 7},
      {11, 7, 10, 10}, // beyond the last level
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    EXPECT_EQ(l.nivel(r.n), r.nivel);
    EXPECT_EQ(l.largoHijos(r.n), r.hijos);
    EXPECT_EQ(l.largoPadre(r.n), r.padre);
  }

  // Shorter than level 1 but not empty falls into the level-2 row.
  LevelLayout ancho;
  ancho.posiciones = {2, 4, 6, 8, 10, 12};
  EXPECT_EQ(ancho.nivel(1), 2);
  EXPECT_EQ(ancho.largoHijos(1), 6);
  EXPECT_EQ(ancho.largoPadre(1), 2);

  // A level with zero digits: a code as long as both matches the upper row.
  LevelLayout hueco;
  hueco.posiciones = {1, 2, 2, 4, 6, 9};
  EXPECT_EQ(hueco.nivel(2), 2);
  EXPECT_EQ(hueco.largoHijos(2), 2);
}
