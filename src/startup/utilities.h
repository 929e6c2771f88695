#pragma once
// Small shared services of the windows and the page writer: account lookup
// by code or optional code, file check, multi-select list helpers and the
// percentage bar.

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

#include "data/connection.h"
#include "platform/vb.h"

class QAbstractItemView;
class QFont;
class QLabel;

namespace startup {

// Looks the code up by Codigo (or by CodigoOpcional when `opcional`), then by
// the other column. A hit by the first lookup, or by CodigoOpcional second,
// replaces `codigo` by the row's Codigo; the latter also sets `opcional`. A
// passed recordset comes back open on the found row. Trapped: an error answer
// other than Retry/Ignore returns false unless the account was already found.
bool ExisteCuenta(std::string& codigo, data::Recordset* rs, bool soloLectura, bool& opcional);

// True only for a regular file that opens for reading (double quotes removed;
// the name matched without regard to case).
bool ExisteArchivo(const std::string& ruta);

// Fills `seleccion` with the selected items in list order: their last
// `derecha` characters (trimmed when `recortar`), or the whole trimmed item
// for -1. Returns the count; with nothing selected the vector is untouched.
int16_t ListaSeleccionados(const QAbstractItemView& lista, std::vector<std::string>& seleccion,
                           int16_t derecha, bool recortar);

// Sets every item's selection to `estado`, then makes `actual` the current
// row (-1: the row that was current) without touching the selection.
void MarcaLista(QAbstractItemView& lista, bool estado, int16_t actual);

// caption & " " & Format(pct, "###") & "%": " %" at 0, halves away from zero.
std::string textoProgreso(const std::string& caption, double porcentaje);

// The picture: the text centred in black on white, then a box of the BGR
// colour from the left edge to `porcentaje` of the width drawn in not-xor
// mode (the text under the bar shows inverted).
QImage imagenProgreso(QSize tamano, const QFont& fuente, double porcentaje, int32_t colorBGR,
                      const std::string& caption);

// Draws the bar into the label's picture and repaints it at once.
void DibujaProgreso(QLabel& picture, const vb::Variant& porcentaje, int32_t colorBGR,
                    const std::string& caption);

}  // namespace startup
