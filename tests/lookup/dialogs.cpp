// The pickers' windows offscreen, driven by real key and mouse events:
// typing is debounced and flushed by Enter (which never accepts), F5 filters
// on the server, a header click sorts, Space flips a check, F12 reaches the
// window from a search box; the tree window's search, filter and cascade.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "lookup/frm_cons3.h"
#include "platform/environment.h"
#include "lookup_kit.h"

namespace {

using lookup::GridPicker;

int argc = 1;
char arg0[] = "dialogs";
char* argv[] = {arg0, nullptr};
// Kept for the whole run: destroying it among the static objects at exit crashes.
QApplication& app() {
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

class Dialogs : public kit::LookupDb {
 protected:
  void SetUp() override {
    app();
    kit::LookupDb::SetUp();
  }
  // The account lookup as F5 in the account box asks for it, loaded and shown.
  static void loadAccounts(GridPicker& g) {
    g.SQL = "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY DESCRIPCION";
    g.CampoDevuelto = "CODIGO";
    g.Load();
    g.visible = true;
  }
};

TEST_F(Dialogs, GridTypingFilterSortAndAccept) {
  GridPicker g;
  loadAccounts(g);
  lookup::Lib_FrmCons3 dlg(g);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QLineEdit* desc = dlg.box(0);
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->toolTip(), "F5 realiza nueva busqueda");
  desc->setFocus();
  QTest::keyClicks(desc, "ventas de");
  EXPECT_EQ(g.selected, -1);  // still waiting for a pause
  QTest::keyClick(desc, Qt::Key_Return);
  EXPECT_EQ(g.cell(g.selected, 2), "4101");
  EXPECT_TRUE(dlg.isVisible());  // Enter in a box searched; it did not accept
  EXPECT_TRUE(g.visible);
  // Typing alone settles after the pause.
  desc->clear();
  QTest::keyClicks(desc, "caj");
  EXPECT_EQ(g.cell(g.selected, 2), "4101");  // not yet: the pause has not come
  EXPECT_TRUE(QTest::qWaitFor([&] { return g.cell(g.selected, 2) == "1101"; })) << g.cell(g.selected, 2);
  // Leaving the box searches at once.
  desc->clear();
  QTest::keyClicks(desc, "bancos");
  dlg.list()->setFocus();
  EXPECT_EQ(g.cell(g.selected, 2), "1102");
  // F5 in the code box narrows on the server.
  QLineEdit* code = dlg.box(1);
  code->setFocus();
  QTest::keyClicks(code, "2");
  QTest::keyClick(code, Qt::Key_F5);
  EXPECT_EQ(dlg.list()->model()->rowCount(), 3);  // 2, 21, 2101
  EXPECT_EQ(code->text(), "");
  // A header click sorts by that column.
  QHeaderView* h = dlg.list()->horizontalHeader();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
  EXPECT_EQ(dlg.list()->model()->index(0, 1).data().toString(), "2");
  // Enter on the list accepts the selected row.
  dlg.list()->setFocus();
  dlg.list()->setCurrentIndex(dlg.list()->model()->index(1, 0));
  QTest::keyClick(dlg.list(), Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(g.ValorDevuelto, vb::Variant(std::string("21")));
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// As the user meets it: the picker opens with the first search box focused,
// so typing searches at once; Down goes to the list, where Enter picks.
TEST_F(Dialogs, GridOpensReadyForTheKeyboard) {
  GridPicker g;
  loadAccounts(g);
  lookup::Lib_FrmCons3 dlg(g);
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  EXPECT_EQ(QApplication::focusWidget(), dlg.box(0));
  QTest::keyClicks(QApplication::focusWidget(), "caj");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(g.cell(g.selected, 2), "1101");
  // Up, Page Up and Page Down go to the list as Down does, and move nothing.
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Down}) {
    dlg.box(0)->setFocus();
    QTest::keyClick(dlg.box(0), key);
    EXPECT_EQ(QApplication::focusWidget(), dlg.list()) << key;
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(g.ValorDevuelto, vb::Variant(std::string("1101")));
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Dialogs, GridChecksF12AndHostileText) {
  sql("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, SUSPENDIDO) VALUES ('<b>X', '<i>''a''&amp;', 0)");
  GridPicker g;
  g.SQL = "SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS ORDER BY IDARTICULO";
  g.CheckBoxes = true;
  g.Load();
  lookup::Lib_FrmCons3 dlg(g);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // Database text is shown as it is, never as markup.
  EXPECT_EQ(dlg.list()->model()->index(0, 1).data().toString(), "<i>'a'&amp;");
  dlg.list()->setFocus();
  dlg.list()->setCurrentIndex(dlg.list()->model()->index(1, 0));
  QTest::keyClick(dlg.list(), Qt::Key_Space);
  EXPECT_TRUE(g.rows[1].checked);
  EXPECT_FALSE(g.rows[0].checked);
  // Typing on the list goes to the search box (keypad 1 types "a").
  QTest::keyClick(dlg.list(), Qt::Key_1, Qt::KeypadModifier);
  EXPECT_EQ(dlg.box(0)->text(), "a");
  EXPECT_EQ(QApplication::focusWidget(), dlg.box(0));
  // A key without a Windows key code does nothing: the view does not search by itself.
  dlg.list()->setCurrentIndex(dlg.list()->model()->index(0, 0));
  QTest::sendKeyEvent(QTest::Click, dlg.list(), Qt::Key_unknown, QString("A"), Qt::NoModifier);
  EXPECT_EQ(dlg.list()->currentIndex().row(), 0);
  EXPECT_EQ(dlg.box(0)->text(), "a");
  // F12 from a search box reaches the window.
  ui.expectMsgBox(platform::mb::No, std::nullopt, platform::mb::YesNo + platform::mb::Question, "Atención!");
  QTest::keyClick(dlg.box(0), Qt::Key_F12);
  EXPECT_EQ(dlg.box(0)->text(), "a");
  // Escape cancels.
  QTest::keyClick(dlg.box(0), Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(g.Valores);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Dialogs, TreeSearchFilterAndCascade) {
  sql("INSERT INTO MA_CODIGOS VALUES ('9', '<b>x</b> & ''y''')");
  lookup::TreePicker t;
  t.SQL = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS ORDER BY CODIGO";
  t.CheckBoxes = true;
  t.Load();
  lookup::Lib_FrmCons3Tree dlg(t);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const auto hostile = dlg.tree()->findItems("9 - ", Qt::MatchStartsWith | Qt::MatchRecursive);
  ASSERT_EQ(hostile.size(), 1);
  EXPECT_EQ(hostile[0]->text(0), "9 - <b>x</b> & 'y'");
  QTest::keyClicks(dlg.box(), "ONCE");
  EXPECT_EQ(dlg.tree()->currentItem()->text(0), "11 - Once");
  QTreeWidgetItem* root = dlg.tree()->topLevelItem(0);
  root->setCheckState(0, Qt::Checked);
  for (auto& n : t.nodes) EXPECT_TRUE(n.checked);
  EXPECT_EQ(root->child(0)->child(0)->checkState(0), Qt::Checked);
  dlg.box()->setText("tras");
  QTest::keyClick(dlg.box(), Qt::Key_F5);
  EXPECT_EQ(dlg.tree()->topLevelItem(0)->childCount(), 1);  // AB1, with ab12 under it
  EXPECT_EQ(dlg.box()->text(), "");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// F5 and "Nueva Busqueda" reload the tree through a query that lets events
// run. Clicks that arrive meanwhile (a node of the old tree, Aceptar, a
// second reload) are ignored: the dialog stays, and the new tree is built
// once, whole, with a valid selection.
TEST_F(Dialogs, TreeIgnoresClicksWhileItReloads) {
  lookup::TreePicker t;
  t.SQL = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS ORDER BY CODIGO";
  t.Load();
  t.visible = true;
  lookup::Lib_FrmCons3Tree dlg(t);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  for (const char* during : {"CmdAceptar", "CmdNueva"}) {
    SCOPED_TRACE(during);
    bool clicked = false;
    platform::setDoEventsHook([&] {
      if (!clicked) {
        clicked = true;
        const auto old = dlg.tree()->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive);
        dlg.tree()->setCurrentItem(old.back());
        dlg.findChild<QPushButton*>(during)->click();
      }
      QCoreApplication::processEvents();
    });
    dlg.box()->setText("tras");
    QTest::keyClick(dlg.box(), Qt::Key_F5);
    platform::setDoEventsHook(nullptr);
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(t.visible);
    EXPECT_EQ(t.nodes.size(), 3u);  // the root, AB1 and ab12 under it
    EXPECT_EQ(dlg.tree()->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size(), 3);
    ASSERT_GE(t.selected, 0);
    ASSERT_LT(size_t(t.selected), t.nodes.size());
    EXPECT_EQ(dlg.tree()->currentItem()->text(0).toStdString(), t.nodes[size_t(t.selected)].text);
    // Back to the whole tree for the next round.
    dlg.findChild<QPushButton*>("CmdNueva")->click();
  }
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace
