// Clicks on the links of the main window and of the account pop-up,
// offscreen: what page is written, which document window opens, what is
// dropped while a page is busy, and closing in the middle of a page.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dashboard/frm_dsh60_popup.h"
#include "dashboard/layout_calc.h"
#include "dashboard/progress_box.h"
#include "report/link_parser.h"
#include "startup/error_report.h"
#include "kit/sqlite_fixture.h"
#include "window_fixture.h"

namespace {

long statements() { return data::gBase().gCnn().statementCount(); }

class Drilldown : public Window {
 protected:
  bool click(const std::string& address) {
    bool accepted = browser->click(win->tempFolder(), address);
    settle();
    return accepted;
  }
  bool clickInPopUp(const std::string& address) {
    bool accepted = popupBrowser->click(win->tempFolder(), address);
    settle();
    return accepted;
  }
};

}  // namespace

TEST_F(Drilldown, AccountLinksRedrawTheMainPageInPlace) {
  started();
  win->lstUnidadNegocio->item(0)->setSelected(false);  // filters are gathered at the click
  struct Case {
    std::string address;
    const char* cuenta;  // nullptr: no page
    const char* titulo;
    bool esHoja;
  };
  const Case cases[] = {
      {"CUENTA_11", "11", "11 - Activo corriente", false},
      {"cuenta_1110101001", "1110101001", "1110101001 - Caja central", true},
      {"CUENTA_", "", "Plan General de Cuentas", false},
      {"CUENTA_1110102", "1110102", "1110102 - Bancos ñandú <&>'", true},
      {"CUENTA_999", nullptr, nullptr, false},
      {"CUENTA_" + report::linkField("1' OR '1'='1"), nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    writer->requests.clear();
    browser->shown.clear();
    EXPECT_FALSE(click(c.address)) << c.address;  // never loaded by the browser
    EXPECT_EQ(win->statusPanel->text().toStdString(), " Listo ...") << c.address;
    if (!c.cuenta) {
      EXPECT_TRUE(writer->requests.empty()) << c.address;
      EXPECT_TRUE(browser->shown.empty()) << c.address;
      continue;
    }
    ASSERT_EQ(writer->requests.size(), 1u) << c.address;
    const report::PageRequest& r = writer->requests[0];
    EXPECT_EQ(r.Cuenta, c.cuenta);
    EXPECT_EQ(r.Titulo, c.titulo);
    EXPECT_EQ(r.EsHoja, c.esHoja) << c.address;
    EXPECT_EQ(r.strNombreArchivo, win->pagePath());
    EXPECT_TRUE(r.eNormal);
    EXPECT_EQ(r.eUnidadesNegocio, (std::vector<std::string>{"0002", "AB  "}));
    EXPECT_EQ(r.pTc + r.pSuc + r.pNro + r.pLetra + r.pImpDesde + r.pImpHasta, "");
    EXPECT_EQ(browser->shown, std::vector<std::string>{win->pagePath()});
  }
}

TEST_F(Drilldown, VoucherLinksOpenTheWindowOfTheirGroup) {
  started();
  report::VoucherLinkFields f;
  f.sucursal = "0001";
  f.numero = "00000003";
  f.letra = "A";
  f.cuentaCab = "21";
  f.cuentaFiltro = "2110101";
  f.concepto = "Pago <&> \"prov\" O'Brien";
  auto link = [&](const std::string& tc, const std::string& filtro = "2110101", const char* concepto = nullptr) {
    report::VoucherLinkFields g = f;
    g.tc = tc;
    g.cuentaFiltro = filtro;
    if (concepto) g.concepto = concepto;
    return report::voucherLinkLong(g, false);
  };
  struct Case {
    std::string address;
    std::string call;  // "" when nothing opens
    long statements;
  };
  const Case cases[] = {
      {link("FC"), "voucher FC|0001|00000003|A|1|", 0},
      {link("fc"), "voucher fc|0001|00000003|A|1|", 0},
      // Purchases: the account of the voucher's first line whose detail holds the concept.
      {link("FCC"), "voucher FCC|0001|00000003|A|0|1110101001", 1},
      {link("FCC", "211010155"), "voucher FCC|0001|00000003|A|0|211010155", 0},
      // A page by cost centre's row that names no entry: the one supplier with that number.
      {report::voucherLinkAccount({"FCC", "0001", "00000003", "A", "", "2110101", ""}),
       "voucher FCC|0001|00000003|A|0|1110101001", 1},
      // A concept no line holds (a VAT row): the voucher's supplier line, one more statement.
      {link("FCC", "2110101", "IVA cr\xc3\xa9" "dito fiscal"), "voucher FCC|0001|00000003|A|0|1110101001", 2},
      // % and _ of a concept are its own characters, not wildcards: no line holds them.
      {link("FCC", "2110101", "Pago _&> %"), "voucher FCC|0001|00000003|A|0|1110101001", 2},
      {link("FCC", "2110101", "%"), "voucher FCC|0001|00000003|A|0|1110101001", 2},
      {link("NCC"), "voucher NCC|0001|00000003|A|0|2110101", 2},  // no such voucher: the row account
      {link("CB"), "receipt CB|0001|00000003|A|1|-", 0},
      {link("OPG"), "receipt OPG|0001|00000003|A|1|-", 0},
      {link("VJ"), "", 0},
      {link("FC "), "entry FC |0001|00000003|A|-|", 0},
      {link(""), "entry |0001|00000003|A|-|", 0},
      {link("AS"), "entry AS|0001|00000003|A|-|", 0},
  };
  for (const Case& c : cases) {
    details->calls.clear();
    const long before = statements();
    EXPECT_FALSE(click(c.address)) << c.address;
    EXPECT_EQ(statements() - before, c.statements) << c.address;
    EXPECT_EQ(details->calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
        << c.address;
    EXPECT_EQ(win->statusPanel->text().toStdString(), " Listo ...");
  }
  EXPECT_TRUE(writer->requests.empty());  // the main page stays
}

TEST_F(Drilldown, WithoutDocumentWindowsAVoucherLinkDoesNothing) {
  details = nullptr;
  win = std::make_unique<dashboard::frmDSH60>(fakeDeps());
  started();
  EXPECT_FALSE(click("_TC_FC_SUCURSAL_0001_NUMERO_1_LETRA_A"));
  EXPECT_TRUE(writer->requests.empty());
}

// Where two suppliers have a voucher of the same number, a row whose concept
// names neither (a VAT row) cannot tell which it was: the row account goes
// on and the voucher window says it found no voucher, rather than show the
// other supplier's.
TEST_F(Drilldown, AVatRowOfANumberTwoSuppliersShareOpensNeitherSupplier) {
  started();
  const std::string copy =
      "INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, FECHA, TC, SUCURSAL, "
      "NUMERO, LETRA, CUENTA, DETALLE, [DEBE-HABER], IMPORTE) VALUES (2024, 12, 99999, 'A', 1, '2024-12-01 "
      "00:00:00', 'FCC', '0001', '00000003', 'A', '2110102', 'Otro proveedor', 'H', 10)";
  kit::runSql("DASHWIN", copy);
  report::VoucherLinkFields f{"FCC", "0001", "00000003", "A", "21", "2110101", "IVA cr\xc3\xa9" "dito fiscal"};
  details->calls.clear();
  EXPECT_FALSE(click(report::voucherLinkLong(f, false)));
  kit::runSql("DASHWIN", "DELETE FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = 99999");
  EXPECT_EQ(details->calls, std::vector<std::string>{"voucher FCC|0001|00000003|A|0|2110101"});
}

TEST_F(Drilldown, LinksWhileAPageIsBusyAreDropped) {
  started();
  // During the main page's writing.
  std::vector<bool> accepted;
  writer->duringWrite = [&] {
    accepted.push_back(browser->click(win->tempFolder(), "CUENTA_1"));
    accepted.push_back(browser->click(win->tempFolder(), "_TC_FC_SUCURSAL_1_NUMERO_2_LETRA_A"));
  };
  click("CUENTA_11");
  writer->duringWrite = nullptr;
  EXPECT_EQ(accepted, (std::vector<bool>{false, false}));
  ASSERT_EQ(writer->requests.size(), 1u);
  EXPECT_EQ(writer->requests[0].Cuenta, "11");
  EXPECT_TRUE(details->calls.empty());

  // During a document window's page (any query or page of an action lets events run).
  details->duringShow = [&] { browser->click(win->tempFolder(), "CUENTA_2"); };
  click("_TC_FC_SUCURSAL_1_NUMERO_2_LETRA_A");
  EXPECT_EQ(details->calls.size(), 1u);
  EXPECT_EQ(writer->requests.size(), 1u);

  // A link decided while free but run after another action started waits for nothing: dropped.
  details->duringShow = nullptr;
  browser->click(win->tempFolder(), "CUENTA_2");  // queued
  win->TreeV_NodeClick(item("11"));               // runs first, synchronously
  settle();
  ASSERT_EQ(writer->requests.size(), 2u);
  EXPECT_EQ(writer->requests[1].Cuenta, "11");
}

TEST_F(Drilldown, PopUpKeepsItsFiltersAndFollowsTheCaption) {
  started();
  EXPECT_EQ(startups, 1);
  EXPECT_FALSE(click("CUENTAPOPUP_11"));
  dashboard::FrmDSH60PopUp* p = win->popUp();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->windowTitle().toStdString(), "Detalle de cuenta");
  EXPECT_EQ(startups, 2);  // the pop-up's own load
  EXPECT_TRUE(writer->requests.empty());  // the main page is not rewritten
  ASSERT_NE(popupWriter, nullptr);
  ASSERT_EQ(popupWriter->requests.size(), 1u);
  const report::PageRequest first = popupWriter->requests[0];
  EXPECT_EQ(first.strNombreArchivo, win->tempFolder() + "DSH60PopUp.htm");
  EXPECT_EQ(first.Titulo, "11 - Activo corriente");
  EXPECT_TRUE(first.eNormal);
  EXPECT_EQ(first.FechaDesde, "01/01/2024");
  EXPECT_EQ(popupWriter->styleFolders, std::vector<std::string>{win->tempFolder()});
  EXPECT_EQ(popupBrowser->shown, std::vector<std::string>{first.strNombreArchivo});
  EXPECT_TRUE(win->TreeV->isEnabled());  // the main tree is released after the pop-up's page
  EXPECT_TRUE(win->Pic->isHidden());
  EXPECT_EQ(win->FCuenta, "11");  // recorded on the main window, for Refresh

  // The main window's filters change; a link inside the pop-up keeps the stored ones.
  win->field("fechadesde")->setText("01/06/2024");
  win->OptTipoListado[1]->setChecked(true);
  win->chkResumido->setChecked(true);
  EXPECT_FALSE(clickInPopUp("CUENTA_111"));
  ASSERT_EQ(popupWriter->requests.size(), 2u);
  const report::PageRequest& second = popupWriter->requests[1];
  EXPECT_EQ(second.Cuenta, "111");
  EXPECT_EQ(second.Titulo, "111 - Disponibilidades");
  EXPECT_EQ(second.FechaDesde, "01/01/2024");
  EXPECT_EQ(second.eTipoListado, report::ListingType::Consolidated);
  EXPECT_EQ(second.eNiveles, 6);
  EXPECT_EQ(second.TituloListado, "Abierto por Unidad de Negocio");
  EXPECT_EQ(p->FhInicio, "01/01/2024");
  EXPECT_EQ(p->Cuenta, "11");  // stored members unchanged
  EXPECT_TRUE(win->TreeV->isEnabled());
  EXPECT_TRUE(writer->requests.empty());

  // Unknown accounts and the pop-up form do nothing there.
  EXPECT_FALSE(clickInPopUp("CUENTA_999"));
  EXPECT_FALSE(clickInPopUp("CUENTAPOPUP_11"));
  EXPECT_EQ(popupWriter->requests.size(), 2u);

  // Vouchers: payments as purchases, the header account for purchases, no
  // lookup but for a row of a page by cost centre that names no entry (no
  // supplier has that number: the row account).
  const long before = statements();
  clickInPopUp("_TC_OPG_SUCURSAL_0001_NUMERO_9_LETRA_A_CUENTACAB_21_CUENTAFILTRO_2_CONCEPTODET_x");
  clickInPopUp("_TC_FCC_SUCURSAL_0001_NUMERO_00000003_LETRA_A_CUENTACAB_211010_CUENTAFILTRO_2110101_CONCEPTODET_"
               "Pago");
  clickInPopUp("_TC_FCC_SUCURSAL_0001_NUMERO_3_LETRA_A_CUENTAFILTRO_2110101");
  EXPECT_EQ(statements(), before + 1);
  EXPECT_EQ(details->calls, (std::vector<std::string>{"receipt OPG|0001|9|A|0|-",
                                                       "voucher FCC|0001|00000003|A|0|211010",
                                                       "voucher FCC|0001|3|A|0|2110101"}));

  // A second pop-up link redraws the same window with the main filters of now.
  EXPECT_FALSE(click("CUENTAPOPUP_1"));
  EXPECT_EQ(win->popUp(), p);
  EXPECT_EQ(startups, 2);
  EXPECT_EQ(popupWriter->requests.back().FechaDesde, "01/06/2024");
  EXPECT_EQ(popupWriter->requests.back().eNiveles, 4);
}

// A second pop-up link from the main window brings the open pop-up forward
// active, not left behind the main window.
TEST_F(Drilldown, PopUpComesForwardActiveOnTheNextLink) {
  started();
  win->show();
  click("CUENTAPOPUP_11");
  QPointer<dashboard::FrmDSH60PopUp> p = win->popUp();
  ASSERT_TRUE(p);
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == win.get(); }));
  click("CUENTAPOPUP_1");
  EXPECT_EQ(win->popUp(), p);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == p.data(); }));
}

TEST_F(Drilldown, ClosedPopUpIsLoadedAfreshByTheNextLink) {
  started();
  click("CUENTAPOPUP_11");
  QPointer<dashboard::FrmDSH60PopUp> first = win->popUp();
  ASSERT_TRUE(first);
  first->close();
  EXPECT_EQ(win->popUp(), nullptr);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);

  click("CUENTAPOPUP_11");
  QPointer<dashboard::FrmDSH60PopUp> second = win->popUp();
  ASSERT_TRUE(second);
  EXPECT_EQ(startups, 3);  // main window, first pop-up, second pop-up
  // Key code 3 (Ctrl+Break) unloads it as well.
  second->activateWindow();
  QApplication::setActiveWindow(second);
  QTest::sendKeyEvent(QTest::Click, second.data(), Qt::Key_Cancel, QString(), Qt::NoModifier);
  EXPECT_EQ(win->popUp(), nullptr);
}

TEST_F(Drilldown, ClosingDuringAPageWaitsForIt) {
  started();
  click("CUENTAPOPUP_11");
  QPointer<dashboard::FrmDSH60PopUp> p = win->popUp();
  // The pop-up closed under its own page: it stays until the page is done.
  bool aliveInside = false;
  popupWriter->duringWrite = [&] {
    p->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    aliveInside = p && p->isVisible();
    EXPECT_TRUE(win->Cancelado);
  };
  click("CUENTAPOPUP_1");
  EXPECT_TRUE(aliveInside);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(p);

  // The main window closed under a pop-up's page: one shutdown, afterwards.
  click("CUENTAPOPUP_11");
  win->show();
  int shutdownsInside = -1;
  popupWriter->duringWrite = [&] {
    win->cmdClose_Click();
    shutdownsInside = shutdowns;
  };
  clickInPopUp("CUENTA_1");
  EXPECT_EQ(shutdownsInside, 0);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_FALSE(win->isVisible());
}

// The pop-up closed while the main window writes a page of its own: the
// close waits for that page but does not cut it.
TEST_F(Drilldown, ClosingThePopUpDuringAMainPageLeavesThatPageWhole) {
  started();
  click("CUENTAPOPUP_11");
  QPointer<dashboard::FrmDSH60PopUp> p = win->popUp();
  ASSERT_TRUE(p);
  bool cancelled = true;
  writer->duringWrite = [&] {
    p->close();
    cancelled = win->cancelled();
  };
  win->TreeV_NodeClick(item("11"));
  EXPECT_FALSE(cancelled);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(p);
}

// A click and a Refresh queued behind a close during a page find the window
// shut: no query and no page after the shutdown.
TEST_F(Drilldown, CommandsQueuedBehindTheCloseDoNothing) {
  for (bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "refresh" : "click");
    win = std::make_unique<dashboard::frmDSH60>(fakeDeps());
    shutdowns = 0;
    started();
    win->show();
    writer->duringWrite = [&] {
      if (refresh)
        win->CmdActualizar->click();
      else
        win->TreeV_NodeClick(item("1"));
      win->close();
    };
    win->TreeV_NodeClick(item("11"));
    writer->duringWrite = nullptr;
    const long before = statements();
    settle();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(writer->requests.size(), 1u);
    EXPECT_EQ(statements(), before);
  }
}

// "Cerrar" unloads the pop-up and the voucher window before the window's own
// unload: both are gone while the program is still up.
TEST_F(Drilldown, CloseCommandUnloadsPopUpAndVoucherWindowFirst) {
  started();
  win->show();
  click("CUENTAPOPUP_11");
  QPointer<dashboard::FrmDSH60PopUp> p = win->popUp();
  ASSERT_TRUE(p);
  click(report::voucherLinkAccount({"FC", "0001", "00000003", "A", "", "1120101", ""}));
  ASSERT_EQ(details->calls.size(), 1u);
  details->calls.clear();
  int shutdownsAtClose = -1;
  bool popUpOpenAtClose = true;
  details->duringClose = [&] {
    shutdownsAtClose = shutdowns;
    popUpOpenAtClose = p && p->isVisible();
  };
  win->cmdClose_Click();
  EXPECT_EQ(details->calls, std::vector<std::string>{"closeVoucher"});
  EXPECT_EQ(shutdownsAtClose, 0);
  EXPECT_FALSE(popUpOpenAtClose);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_FALSE(win->isVisible());
}

// A document window opened from another one writes its page outside the
// main window's gate; closing the main window then waits for that page, so
// the shared connection is never released under its queries.
TEST_F(Drilldown, ClosingWhileADocumentPageIsWrittenWaitsForIt) {
  started();
  win->show();
  click(report::voucherLinkAccount({"FC", "0001", "00000003", "A", "", "1120101", ""}));
  details->busy = true;
  win->close();
  settle();
  EXPECT_EQ(shutdowns, 0);
  EXPECT_TRUE(win->isVisible());
  details->busy = false;
  QElapsedTimer t;
  t.start();
  while (shutdowns == 0 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_FALSE(win->isVisible());
}

TEST_F(Drilldown, TreeGetsTheFocusBackAfterItsPage) {
  started();
  win->show();
  QApplication::setActiveWindow(win.get());
  win->TreeV->setFocus();
  ASSERT_TRUE(win->TreeV->hasFocus());
  win->TreeV_NodeClick(item("11"));
  EXPECT_FALSE(win->TreeV->isEnabled());
  browser->finish(true);
  EXPECT_TRUE(win->TreeV->isEnabled());
  EXPECT_TRUE(win->TreeV->hasFocus());
  EXPECT_EQ(win->Pic->percent(), 100);  // the file was complete
}

// The arrow keys move through the tree and show each node's page, as a
// click does; the program moving the selection shows nothing.
TEST_F(Drilldown, ArrowKeysInTheTreeShowTheNodesPage) {
  started();
  win->show();
  QApplication::setActiveWindow(win.get());
  win->TreeV->setFocus();
  win->TreeV->setCurrentItem(item("11"));
  settle();
  EXPECT_TRUE(writer->requests.empty());
  QTest::keyClick(win->TreeV, Qt::Key_Down);
  settle();
  ASSERT_EQ(writer->requests.size(), 1u);
  const std::string shown = win->TreeV->currentItem()->text(0).toStdString();
  EXPECT_EQ(writer->requests[0].Titulo, shown);
  EXPECT_EQ(shown.rfind(writer->requests[0].Cuenta + " - ", 0), 0u) << shown;
  EXPECT_NE(writer->requests[0].Cuenta, "11");
  EXPECT_EQ(browser->shown, std::vector<std::string>{win->pagePath()});
  browser->finish(true);
  EXPECT_TRUE(win->TreeV->hasFocus());
  // A mouse click after the key shows its node once.
  writer->requests.clear();
  QTreeWidgetItem* other = item("11");
  QTest::mouseClick(win->TreeV->viewport(), Qt::LeftButton, {}, win->TreeV->visualItemRect(other).center());
  settle();
  ASSERT_EQ(writer->requests.size(), 1u);
  EXPECT_EQ(writer->requests[0].Cuenta, "11");
}

TEST_F(Drilldown, TreePanelFollowsTheLayoutArithmetic) {
  started();
  win->show();
  win->resize(792, 550);
  settle();
  const double dpi = win->logicalDpiX();
  auto px = [&](double twips) { return dashboard::twipsToPx(twips, dpi); };
  const dashboard::LayoutCalc& c = win->layoutCalc();
  EXPECT_NEAR(c.tree.width, dashboard::pxToTwips(win->width(), dpi) / 3 - 250, 1e-6);
  EXPECT_EQ(win->TreeV->width(), px(c.tree.width));
  EXPECT_EQ(win->TreeV->x(), 0);
  EXPECT_EQ(win->picNivel->x(), px(c.bar.left) - win->TreeV->parentWidget()->x());

  // Splitter: press on the bar, release 200 twips to its right.
  const double before = c.tree.width;
  QTest::mousePress(win->picNivel, Qt::LeftButton, {}, QPoint(2, 5));
  QTest::mouseRelease(win->picNivel, Qt::LeftButton, {}, QPoint(px(200), 5));
  EXPECT_NEAR(c.tree.width, before + dashboard::pxToTwips(px(200), dpi), 1e-6);
  EXPECT_EQ(win->TreeV->width(), px(c.tree.width));

  // "Ampliar" hides and shows the tree, and always reads down.
  win->ChkRama[1]->click();
  EXPECT_TRUE(win->TreeV->isHidden());
  EXPECT_TRUE(win->ChkRama[1]->isChecked());
  win->ChkRama[1]->click();
  EXPECT_FALSE(win->TreeV->isHidden());
  EXPECT_EQ(win->TreeV->width(), px(3585));
  EXPECT_TRUE(win->ChkRama[1]->isChecked());

  // "Contraer/Expander": every node, the root included.
  win->ChkRama[0]->click();
  EXPECT_FALSE(win->TreeV->topLevelItem(0)->isExpanded());
  win->ChkRama[0]->click();
  EXPECT_TRUE(item("1110101")->isExpanded());

  // Asked narrower than the design: the window stops at its own minimum and
  // the widgets still take the calculator's exact widths (the calculator's
  // hold at 0 on narrower widths is tested on its own).
  win->resize(300, 200);
  settle();
  EXPECT_NEAR(c.tree.width, dashboard::pxToTwips(win->width(), dpi) / 3 - 250, 1e-6);
  EXPECT_EQ(win->TreeV->width(), px(c.tree.width));
  EXPECT_EQ(win->browser()->widget()->width(), px(c.browser.width));
  win->ChkRama[1]->click();
  win->ChkRama[1]->click();
  EXPECT_EQ(win->TreeV->width(), px(3585));
  EXPECT_EQ(c.browser.left, 3645);
  EXPECT_NEAR(c.browser.width, dashboard::pxToTwips(win->frameGeometry().width(), dpi) - 3585 - 150, 1e-6);
  EXPECT_EQ(win->browser()->widget()->width(), px(c.browser.width));
}

TEST_F(Drilldown, PopUpReportsAFailingDocumentWindow) {
  started();
  click("CUENTAPOPUP_11");
  details->duringShow = [] { throw vb::Error(3021, "Either BOF or EOF is True"); };
  ui.expectMsgBox(platform::mb::Abort);
  EXPECT_FALSE(clickInPopUp("_TC_FC_SUCURSAL_1_NUMERO_2_LETRA_A"));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].prompt.find("(3021)"), std::string::npos) << ui.shown[0].prompt;
  EXPECT_NE(testpages::readFile(startup::kverrPath()).find("wbExplorer_BeforeNavigate2"), std::string::npos);
  // The main window's handler stays silent: the windows report their own errors.
  EXPECT_FALSE(click("_TC_FC_SUCURSAL_1_NUMERO_2_LETRA_A"));
  EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(Drilldown, TreeClickDuringAnActionRunsAfterIt) {
  started();
  size_t inside = 99;
  details->duringShow = [&] {
    win->TreeV_NodeClick(item("11"));
    inside = writer->requests.size();
  };
  click("_TC_FC_SUCURSAL_1_NUMERO_2_LETRA_A");
  EXPECT_EQ(inside, 0u);
  ASSERT_EQ(writer->requests.size(), 1u);
  EXPECT_EQ(writer->requests[0].Cuenta, "11");
}

TEST_F(Drilldown, ClosingUnderTheRealWriterCutsThePageThenShutsDownOnce) {
  dashboard::DashboardDeps deps = fakeDeps();
  deps.makeWriter = nullptr;  // the production page writer
  win = std::make_unique<dashboard::frmDSH60>(deps);
  win->start();
  browser->finish(true);
  win->show();
  win->TreeV_NodeClick(item("1110101001"));
  const std::string full = testpages::readFile(win->pagePath());

  // The close arrives at the writer's first yield.
  QTimer::singleShot(0, win.get(), [this] { win->close(); });
  win->TreeV_NodeClick(item("1110101001"));
  const std::string cut = testpages::readFile(win->pagePath());
  EXPECT_EQ(shutdowns, 0);  // nothing released under the writer
  EXPECT_TRUE(win->isVisible());
  EXPECT_LT(cut.size(), full.size());
  EXPECT_EQ(full.compare(0, cut.size(), cut), 0) << cut;
  settle();
  EXPECT_EQ(shutdowns, 1);
  EXPECT_FALSE(win->isVisible());
  win->close();  // a second close shuts nothing down again
  EXPECT_EQ(shutdowns, 1);
}
