#pragma once
// The outside library's text helpers as the shared services use them.
// Kept in one place so the services agree on blanks, widths and amounts.

#include <cstdint>
#include <string>

#include "platform/vb.h"

namespace startup::zelt {

// Amount from the locale's plain text; blank reads as 0; error 13 otherwise.
vb::Currency TextoAMoneda(const std::string& texto);
// Text right-aligned in `ancho` characters (cut to its last `ancho` when longer).
std::string AlinearTexto(const std::string& texto, int ancho);
// Fixed-width key text: blanks added on the right, cut at `ancho`.
std::string RellenarTexto(const std::string& valor, int ancho);
// Key text: an all-digit trimmed value gets zeros on the left up to `ancho`.
std::string RellenarCeros(const std::string& valor, int ancho);
// Field value as text, "" for Null.
std::string ValorATexto(const vb::Variant& v);
// Number of blank-separated words.
int ContarPalabras(const std::string& texto);
// The text without the given character.
std::string LimpiarTexto(const std::string& texto, const std::string& quitar);

}  // namespace startup::zelt
