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

// Selects every item and makes item 0 current; an empty list raises 380
// (invalid property value: there is no item 0).
void selectAll(QListWidget* list);

}  // namespace dashboard
