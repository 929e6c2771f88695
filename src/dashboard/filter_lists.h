#pragma once
// The business-unit and cost-centre lists of the main window: the item
// texts (each ends with the code text the selection arrays are cut from)
// and the gathering of the selected codes.

#include <string>
#include <vector>

#include "platform/vb.h"

class QListWidget;

namespace dashboard {

// RellenarCeros(Trim(codigo),4) & " - " & descripcion & 100 blanks & tail,
// tail = RellenarCeros(codigo,4) for a numeric code, else RellenarTexto(codigo,4).
std::string unitItem(const vb::Variant& codigo, const vb::Variant& descripcion);
// Trim(codigo) & " - " & descripcion & 100 blanks & codigo.
std::string costCentreItem(const vb::Variant& codigo, const vb::Variant& descripcion);

// The last `n` characters of each selected item, in list order (trimmed when
// asked; n = -1 takes the whole item, trimmed). Returns how many; with none
// selected the array is left as it was.
int ListaSeleccionados(QListWidget* list, std::vector<std::string>& out, int n, bool trim);
// Selects (or clears) every item, then the current row becomes `row`, or
// stays where it was for -1, without changing the selection.
void MarcaLista(QListWidget* list, bool select, int row);
// Selects every item and makes item 0 current; an empty list raises 380 as
// the old list control did.
void selectAll(QListWidget* list);

}  // namespace dashboard
