#pragma once
// Chart-of-accounts level layout: six levels, each adding a configured number
// of digits to the code of the level above. The report pages reload it on
// every level question (a configuration change takes effect at once), so
// nothing here caches.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace startup {

// Level 1..6 are Capitulo, SubCapitulo, Rubro, SubRubro, Cuenta, SubCuenta.
constexpr int kNiveles = 6;
// Level number of a code longer than the last level.
constexpr int kNivelMasAlla = 7;

struct LevelLayout {
  // Digit count of each level (gDigitosCapitulo ... gDigitosSubCuenta).
  std::array<int16_t, kNiveles> digitos{};
  // Their sum (gDigitosTotal).
  int16_t digitosTotal = 0;
  // Code length at the end of each level (gPosCapitulo ... gPosSubCuenta).
  std::array<int16_t, kNiveles> posiciones{};

  int16_t posCapitulo() const { return posiciones[0]; }
  int16_t posSubCuenta() const { return posiciones[5]; }

  // Level of a code of length n: 1..6, or kNivelMasAlla beyond the last one.
  // Empty codes and codes exactly as long as level 1 are level 1; any other
  // length up to level 2's end is level 2 (even shorter than level 1).
  int nivel(size_t n) const;
  // Length of the codes of the children of a code of length n.
  int16_t largoHijos(size_t n) const;
  // Length of the parent's code of a code of length n (0 at level 1).
  int16_t largoPadre(size_t n) const;
};

// The module-wide layout, zero until loaded; overwritten by every load.
extern LevelLayout gNiveles;

// Reads one configuration value of group "DATOS" by key (as spelled).
using CfgReader = std::function<std::string(const std::string& clave)>;

// Loaders over any reader. Untrapped: a total or position beyond 32767 raises
// vb::Error 6 "Overflow"; the values set before the failing step stay.
void cargaDigitos(LevelLayout& l, const CfgReader& cfg);
void cargaPosiciones(LevelLayout& l, const CfgReader& cfg);

// The loaders of the program: read through Cfg into gNiveles.
void CargaDigitosNiveles();
void CargaPosicionesNiveles();

// Level functions of the report pages: each reloads both loaders (twelve
// queries) and answers from the fresh layout.
int ObtenerNivel(const std::string& codigo);
int16_t LargoHijos(const std::string& codigo);
int16_t LargoPadre(const std::string& codigo);
// Reloads both loaders into gNiveles and returns it.
const LevelLayout& RecargaNiveles();

}  // namespace startup
