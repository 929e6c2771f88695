#include "dashboard/filter_lists.h"

#include <QItemSelectionModel>
#include <QListWidget>

#include "platform/zeltnet.h"

namespace dashboard {

std::string unitItem(const vb::Variant& codigo, const vb::Variant& descripcion) {
  zeltnet::clsUtilidades u;
  std::string code = u.ValorATexto(codigo);
  std::string tail = vb::IsNumeric(codigo) ? u.RellenarCeros(codigo, 4) : u.RellenarTexto(codigo, 4);
  return u.RellenarCeros(vb::Trim(code), 4) + " - " + u.ValorATexto(descripcion) + vb::Space(100) + tail;
}

std::string costCentreItem(const vb::Variant& codigo, const vb::Variant& descripcion) {
  zeltnet::clsUtilidades u;
  std::string code = u.ValorATexto(codigo);
  return vb::Trim(code) + " - " + u.ValorATexto(descripcion) + vb::Space(100) + code;
}

int ListaSeleccionados(QListWidget* list, std::vector<std::string>& out, int n, bool trim) {
  std::vector<std::string> picked;
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* it = list->item(i);
    if (!it->isSelected()) continue;
    std::string text = it->text().toStdString();
    std::string v = n < 0 ? vb::Trim(text) : vb::Right(text, size_t(n));
    picked.push_back(trim ? vb::Trim(v) : v);
  }
  if (picked.empty()) return 0;
  out = std::move(picked);
  return int(out.size());
}

void MarcaLista(QListWidget* list, bool select, int row) {
  QModelIndex current = list->currentIndex();
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(select);
  QItemSelectionModel* sm = list->selectionModel();
  if (row >= 0 && row < list->count())
    sm->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::NoUpdate);
  else if (current.isValid())
    sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void selectAll(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
  if (list->count() == 0) throw vb::Error(380, "Invalid property value", "ListBox");
  list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

}  // namespace dashboard
