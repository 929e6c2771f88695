// Multi-select list helpers and the progress picture, offscreen.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include "startup/utilities.h"

namespace {
// One QApplication serves the whole test program and is built on the first call. argc and argv are
// static because Qt keeps referring to them for as long as the application lives.
QApplication& app() {
  static int argc = 1;
  static char arg0[] = "test";
  static char* argv[] = {arg0, nullptr};
  static QApplication a(argc, argv);
  return a;
}

struct Lista {
  // Members are built in declaration order, so the application exists before the list widget w is
  // constructed.
  QApplication& a = app();  // before any widget
  QListWidget w;
  Lista() {
    w.setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* t : {"Casa Central   0001", "Sucursal Norte 0002", "Sucursal Sur  0003 "})
      w.addItem(t);
  }
};
}  // namespace

TEST(Lists, SelectedItems) {
  Lista l;
  std::vector<std::string> sel = {"previo"};
  // With no item selected, the call returns 0 and leaves the vector exactly as it was.
  EXPECT_EQ(startup::ListaSeleccionados(l.w, sel, 4, true), 0);
  EXPECT_EQ(sel, std::vector<std::string>{"previo"});  // nothing selected: untouched

  l.w.item(0)->setSelected(true);
  l.w.item(2)->setSelected(true);
  // The third argument takes that many characters from the right of each selected item. With 5 and
  // true, " 0001" and "0003 " come back trimmed. With 4 and false, "Sucursal Sur  0003 " gives
  // "003 " with its blank kept.
  EXPECT_EQ(startup::ListaSeleccionados(l.w, sel, 5, true), 2);
  EXPECT_EQ(sel, (std::vector<std::string>{"0001", "0003"}));
  EXPECT_EQ(startup::ListaSeleccionados(l.w, sel, 4, false), 2);
  EXPECT_EQ(sel, (std::vector<std::string>{"0001", "003 "}));
  // -1 yields the whole item text, yet the third item still loses its trailing blank.
  EXPECT_EQ(startup::ListaSeleccionados(l.w, sel, -1, false), 2);
  EXPECT_EQ(sel, (std::vector<std::string>{"Casa Central   0001", "Sucursal Sur  0003"}));
}

TEST(Lists, MarkAllKeepsCurrentRow) {
  Lista l;
  l.w.setCurrentRow(1, QItemSelectionModel::NoUpdate);
  // Selecting every item must leave the current row where it was. Clearing with a row index then
  // moves the current row to that index.
  startup::MarcaLista(l.w, true, -1);
  EXPECT_EQ(l.w.selectedItems().size(), 3);
  EXPECT_EQ(l.w.currentRow(), 1);
  startup::MarcaLista(l.w, false, 2);
  EXPECT_EQ(l.w.selectedItems().size(), 0);
  EXPECT_EQ(l.w.currentRow(), 2);
}

TEST(Progress, TextAndPixels) {
  app();
  // A zero shows no number at all, and fractions round half up: 66.67 gives 67 and 2.5 gives 3.
  EXPECT_EQ(startup::textoProgreso("", 0), " %");
  EXPECT_EQ(startup::textoProgreso("", 100), " 100%");
  EXPECT_EQ(startup::textoProgreso("", 66.67), " 67%");
  EXPECT_EQ(startup::textoProgreso("Leyendo", 2.5), "Leyendo 3%");

  QLabel picture;
  picture.resize(200, 20);
  // The colour is read in blue-green-red order, so 0xFF0000 paints blue. At 50 on a 200-pixel
  // picture the bar ends at x = 100, which pixels 98 and 102 straddle.
  startup::DibujaProgreso(picture, vb::Variant(50), 0xFF0000, "");
  QImage img = picture.pixmap().toImage();
  ASSERT_EQ(img.size(), QSize(200, 20));
  // Left half under the bar: blue on white; right half untouched. Corners hold no text.
  EXPECT_EQ(img.pixelColor(2, 1), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(197, 1), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(98, 1), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(102, 1), QColor(255, 255, 255));

  startup::DibujaProgreso(picture, vb::Variant(0), 0xFF0000, "");
  img = picture.pixmap().toImage();
  EXPECT_EQ(img.pixelColor(2, 1), QColor(255, 255, 255));  // no bar at 0
}
