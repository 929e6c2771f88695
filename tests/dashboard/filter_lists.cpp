// Items of the business-unit and cost-centre lists: each ends with the code
// text the selection arrays are cut from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include "dashboard/filter_lists.h"
#include "startup/utilities.h"

TEST(FilterLists, ItemsEndWithTheCodeText) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  const std::string blanks(100, ' ');
  struct Case {
    vb::Variant code;
    const char* desc;
    std::string unit, centre;
  };
  const std::vector<Case> cases = {
      {"   1", "Casa", "0001 - Casa" + blanks + "0001", "1 - Casa" + blanks + "   1"},
      {"0002", "Norte", "0002 - Norte" + blanks + "0002", "0002 - Norte" + blanks + "0002"},
      {"AB", "Dep", "AB   - Dep" + blanks + "AB  ", "AB - Dep" + blanks + "AB"},
      {"12345", "Largo", "1234 - Largo" + blanks + "1234", "12345 - Largo" + blanks + "12345"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dashboard::unitItem(c.code, vb::Variant(c.desc)), c.unit);
    EXPECT_EQ(dashboard::costCentreItem(c.code, vb::Variant(c.desc)), c.centre);
  }
}

TEST(FilterLists, SelectionArraysAreCutFromTheEnd) {
  int argc = 1;
  char name[] = "t";
  char* argv[] = {name};
  QApplication app(argc, argv);
  const std::string blanks(100, ' ');
  QListWidget units, centres;
  units.setSelectionMode(QAbstractItemView::MultiSelection);
  centres.setSelectionMode(QAbstractItemView::MultiSelection);
  for (const char* c : {"0001", "AB", "0003"}) units.addItem(QString::fromStdString(dashboard::unitItem(c, "x")));
  for (const char* c : {"ADM", "12345"}) centres.addItem(QString::fromStdString(dashboard::costCentreItem(c, "x")));
  units.item(1)->setSelected(true);
  units.item(2)->setSelected(true);
  centres.item(0)->setSelected(true);
  centres.item(1)->setSelected(true);
  std::vector<std::string> u, c;
  EXPECT_EQ(startup::ListaSeleccionados(units, u, 4, false), 2);
  EXPECT_EQ(u, (std::vector<std::string>{"AB  ", "0003"}));  // units untrimmed
  EXPECT_EQ(startup::ListaSeleccionados(centres, c, 4, true), 2);
  EXPECT_EQ(c, (std::vector<std::string>{"ADM", "2345"}));  // a longer code gives its last four

  // Selecting all of an empty list fails: there is no item to make current.
  QListWidget empty;
  EXPECT_THROW(dashboard::selectAll(&empty), vb::Error);
}
