/*
 * Loads the six-level account code layout from the "DATOS" configuration and answers level
 * questions about code lengths. cargaDigitos fills the per-level digit counts and their checked
 * 16-bit total; cargaPosiciones builds cumulative end positions, adding each level's raw value to
 * the previous position. The program's loaders read key by key through Cfg. RecargaNiveles fetches
 * all twelve keys in one CfgValores call and serves both loaders from that map. The public level
 * functions reload on every call before asking gNiveles.
 */
#include "startup/level_layout.h"

#include <iterator>
#include <limits>
#include <map>
#include <vector>

#include "platform/vb.h"
#include "startup/config.h"

namespace startup {

LevelLayout gNiveles;

namespace {

// Keys as each loader spells them; sent as spelled (the key column ignores case).
constexpr const char* kClavesDigitos[kNiveles] = {
    "Digitos_Capitulo", "Digitos_SubCapitulo", "Digitos_Rubro",
    "Digitos_SubRubro", "Digitos_Cuenta",      "Digitos_SubCuenta"};
constexpr const char* kClavesPosiciones[kNiveles] = {
    "DIGITOS_CAPITULO", "DIGITOS_SUBCAPITULO", "DIGITOS_RUBRO",
    "DIGITOS_SUBRUBRO", "DIGITOS_CUENTA",      "DIGITOS_SUBCUENTA"};

// Summing in int lets the 16-bit bound be checked; when it raises, the caller's total is left
// unassigned.
int16_t addChecked(int16_t a, int16_t b) {
  int sum = int(a) + int(b);
  if (sum > std::numeric_limits<int16_t>::max() || sum < std::numeric_limits<int16_t>::min())
    vb::raise(vb::err::Overflow, vb::errorText(vb::err::Overflow));
  return int16_t(sum);
}

CfgReader cfgDatos() {
  return [](const std::string& clave) { return Cfg(clave); };
}

}  // namespace

int LevelLayout::nivel(size_t n) const {
  const int64_t len = int64_t(n);
  // With positions 2,4,6,8,10,12: length 0 or 2 is level 1, length 1 or 3 is level 2 (the loop
  // starts at the second level), 5 is level 3 and 13 is kNivelMasAlla.
  if (len == 0 || len == posiciones[0]) return 1;
  for (int i = 1; i < kNiveles; ++i)
    if (len <= posiciones[size_t(i)]) return i + 1;
  return kNivelMasAlla;
}

int16_t LevelLayout::largoHijos(size_t n) const {
  if (n == 0) return posiciones[0];
  int lvl = nivel(n);
  // Level 6 and beyond have no next level, so their children length is the last position.
  if (lvl >= kNiveles) return posiciones[5];
  return posiciones[size_t(lvl)];  // end of the next level
}

int16_t LevelLayout::largoPadre(size_t n) const {
  int lvl = nivel(n);
  if (lvl == 1) return 0;
  // A code beyond the last level takes the whole last level as its parent; otherwise level 2 gives
  // posiciones[0], level 3 posiciones[1], and so on.
  if (lvl == kNivelMasAlla) return posiciones[5];
  return posiciones[size_t(lvl - 2)];
}

void cargaDigitos(LevelLayout& l, const CfgReader& cfg) {
  for (int i = 0; i < kNiveles; ++i)
    l.digitos[size_t(i)] = vb::CInt(vb::Val(cfg(kClavesDigitos[i])));
  // Summed in table order in 16 bits; an overflow leaves the total as it was.
  int16_t total = 0;
  for (int16_t d : l.digitos) total = addChecked(total, d);
  l.digitosTotal = total;
}

void cargaPosiciones(LevelLayout& l, const CfgReader& cfg) {
  l.posiciones[0] = vb::CInt(vb::Val(cfg(kClavesPosiciones[0])));
  for (int i = 1; i < kNiveles; ++i) {
    // The raw number (halves included) is added before rounding: "1.5","1.5"
    // gives positions 2 and 4, not 2 and 2+2.
    double v = vb::Val(cfg(kClavesPosiciones[i])) + double(l.posiciones[size_t(i - 1)]);
    l.posiciones[size_t(i)] = vb::CInt(v);
  }
}

void CargaDigitosNiveles() { cargaDigitos(gNiveles, cfgDatos()); }
void CargaPosicionesNiveles() { cargaPosiciones(gNiveles, cfgDatos()); }

const LevelLayout& RecargaNiveles() {
  // Both loaders over one read of the twelve keys.
  std::vector<std::string> claves(std::begin(kClavesDigitos), std::end(kClavesDigitos));
  claves.insert(claves.end(), std::begin(kClavesPosiciones), std::end(kClavesPosiciones));
  const std::map<std::string, std::string> valores = CfgValores(claves);
  const CfgReader leidas = [&valores](const std::string& clave) {
    auto it = valores.find(clave);
    // A key missing from the map reads as empty text, which Val turns into 0.
    return it == valores.end() ? std::string() : it->second;
  };
  cargaDigitos(gNiveles, leidas);
  cargaPosiciones(gNiveles, leidas);
  return gNiveles;
}

int ObtenerNivel(const std::string& codigo) { return RecargaNiveles().nivel(vb::Len(codigo)); }
int16_t LargoHijos(const std::string& codigo) { return RecargaNiveles().largoHijos(vb::Len(codigo)); }
int16_t LargoPadre(const std::string& codigo) { return RecargaNiveles().largoPadre(vb::Len(codigo)); }

}  // namespace startup
