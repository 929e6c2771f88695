/*
 * Builds the item texts of the business-unit and cost-centre lists, and selects a whole list.
 * Every item ends, after 100 blanks, with a code text for the selection step to cut from.
 */
#include "dashboard/filter_lists.h"

#include <QItemSelectionModel>
#include <QListWidget>

#include "startup/globals.h"

namespace dashboard {

std::string unitItem(const vb::Variant& codigo, const vb::Variant& descripcion) {
  zeltnet::clsUtilidades& u = startup::gUtilidades();
  std::string code = u.ValorATexto(codigo);
  // The tail comes from the untrimmed code, padded apart from the shown code: zeros for a number,
  // RellenarTexto otherwise.
  std::string tail = vb::IsNumeric(codigo) ? u.RellenarCeros(codigo, 4) : u.RellenarTexto(codigo, 4);
  return u.RellenarCeros(vb::Trim(code), 4) + " - " + u.ValorATexto(descripcion) + vb::Space(100) + tail;
}

std::string costCentreItem(const vb::Variant& codigo, const vb::Variant& descripcion) {
  zeltnet::clsUtilidades& u = startup::gUtilidades();
  std::string code = u.ValorATexto(codigo);
  return vb::Trim(code) + " - " + u.ValorATexto(descripcion) + vb::Space(100) + code;
}

void selectAll(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
  // The check comes after the loop, which does nothing on an empty list; NoUpdate below makes item
  // 0 current without changing the selection.
  if (list->count() == 0) throw vb::Error(380, "Invalid property value", "ListBox");
  list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

}  // namespace dashboard
