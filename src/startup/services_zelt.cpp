/*
 * Forwards each text helper to one shared clsUtilidades object, built on the first call and reused
 * by every later one. The two padding helpers first wrap their text in a vb::Variant.
 */
#include "startup/services_zelt.h"

#include "platform/zeltnet.h"

namespace startup::zelt {

namespace {
// This is a function-local static. The language builds it once, on the first helper call, and that
// first build is thread-safe.
const zeltnet::clsUtilidades& util() {
  static const zeltnet::clsUtilidades u;
  return u;
}
}  // namespace

vb::Currency TextoAMoneda(const std::string& texto) { return util().TextoAMoneda(texto); }
std::string AlinearTexto(const std::string& texto, int ancho) { return util().AlinearTexto(texto, ancho); }
std::string RellenarTexto(const std::string& valor, int ancho) {
  return util().RellenarTexto(vb::Variant(valor), ancho);
}
std::string RellenarCeros(const std::string& valor, int ancho) {
  return util().RellenarCeros(vb::Variant(valor), ancho);
}
std::string ValorATexto(const vb::Variant& v) { return util().ValorATexto(v); }
int ContarPalabras(const std::string& texto) { return util().ContarPalabras(texto); }
std::string LimpiarTexto(const std::string& texto, const std::string& quitar) {
  return util().LimpiarTexto(texto, quitar);
}

}  // namespace startup::zelt
