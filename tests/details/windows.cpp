// The document windows offscreen, with a fake browser and the fixture book:
// default instances, links that open further windows, Cancel and close, and
// a second page of a kind asked for while the first is being written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QUrl>

#include "details/detail_window.h"
#include "details/details_book.h"
#include "kit/fake_browser.h"
#include "kit/offscreen_app.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "report/link_parser.h"

namespace {

using details::DetailKind;
using details::DetailWindow;

using kit::FakeBrowser;
using kit::settle;

FakeBrowser* fake(DetailWindow* w) { return static_cast<FakeBrowser*>(w->browser()); }

class DetailWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit::ensureApp(); }
  void SetUp() override {
    vb::Locale::setCurrent(vb::Locale::esAR());
    platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
    platform::setDoEventsHook([] { QCoreApplication::processEvents(); });
    detailsbook::openBook();
    platform::setUi(&ui_);
    details::DetailDeps deps;
    deps.makeBrowser = [](QWidget* p) { return std::make_unique<FakeBrowser>(p); };
    deps.iniciarAplicacion = [this] {
      if (startupFails_) throw vb::Error(3704, "Operation is not allowed when the object is closed.");
      ++startups_;
    };
    deps.abrirArticulo = [this](const std::string& c) { articulos_.push_back(c); };
    deps.images = [] { return details::ImagePathMap(); };
    windows_ = std::make_unique<details::DetailWindows>(deps);
  }
  void TearDown() override {
    windows_.reset();
    EXPECT_TRUE(ui_.ok()) << ui_.failures();
    platform::setUi(nullptr);
    platform::setDoEventsHook(nullptr);
    platform::setClock(nullptr);
    data::releaseGlobals();
  }

  std::unique_ptr<details::DetailWindows> windows_;
  platform::ScriptedUi ui_;
  int startups_ = 0;
  bool startupFails_ = false;
  std::vector<std::string> articulos_;
};

// A voucher link of an account page, cut as the account windows cut it,
// opens the default voucher window on that key; a related-voucher link of
// that page opens a second, new window.
TEST_F(DetailWindowsTest, AccountLinkThenRelatedVoucherLink) {
  report::LinkParser account("file:///p/", report::LinkParser::Window::Account);
  report::Link l = account.parse("file:///p/_TC_FC_SUCURSAL_0001_NUMERO_00000045_LETRA_A_CUENTACAB_1120101_"
                                 "CUENTAFILTRO_1120101_CONCEPTODET_x");
  windows_->showVoucher(l.tc, l.sucursal, l.numero, l.letra, true, "", {});
  DetailWindow* v = windows_->currentDefault(DetailKind::Voucher);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->isVisible());
  EXPECT_EQ(v->windowTitle().toStdString(), "Detalle del Comprobante FC 000100000045A");
  EXPECT_EQ(v->pagePath(), platform::pageFolder() + "DSH60CBTEdetalles.htm");
  EXPECT_EQ(fake(v)->shown, std::vector<std::string>{v->pagePath()});
  EXPECT_EQ(fake(v)->accepted, std::vector<bool>{true});  // its own page loads
  EXPECT_NE(detailsbook::readFile(platform::pageFolder() + "Style.css").find(".TableCABpIE"), std::string::npos);
  const std::string page = detailsbook::readFile(v->pagePath());
  EXPECT_NE(page.find("<A HREF=_TC_CB_SUCURSAL_0001_NUMERO_00000012_LETRA_X%20%20%20>"), std::string::npos);
  EXPECT_EQ(startups_, 1);

  // The same default window is reused for the next document.
  windows_->showVoucher("FC", "0001", "00000046", "A", true, "", {});
  EXPECT_EQ(windows_->currentDefault(DetailKind::Voucher), v);
  EXPECT_EQ(startups_, 1);

  EXPECT_FALSE(fake(v)->click("_TC_NC_SUCURSAL_0001_NUMERO_00000003_LETRA_A%20%20%20"));
  settle();
  QWidget* second = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != v && w->isVisible() && w->objectName() == "FrmDSH60CBTEDetalle") second = w;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->windowTitle().toStdString(), "Detalle del Comprobante NC 000100000003A   ");
  EXPECT_EQ(windows_->currentDefault(DetailKind::Voucher), v);  // the link made a new one
  EXPECT_EQ(startups_, 2);  // each window's first load runs the start-up

  // Closing the new window also forgets the default one.
  second->close();
  settle();
  EXPECT_EQ(windows_->currentDefault(DetailKind::Voucher), nullptr);
  EXPECT_TRUE(v->isVisible());
  windows_->showVoucher("FC", "0001", "00000045", "A", true, "", {});
  EXPECT_NE(windows_->currentDefault(DetailKind::Voucher), v);
}

// A default window already open behind another comes forward active when
// the next document is shown in it, so the keyboard acts on it.
TEST_F(DetailWindowsTest, ReusedWindowComesForwardActive) {
  windows_->showVoucher("FC", "0001", "00000045", "A", true, "", {});
  DetailWindow* v = windows_->currentDefault(DetailKind::Voucher);
  ASSERT_TRUE(QTest::qWaitForWindowActive(v));
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  windows_->showVoucher("FC", "0001", "00000046", "A", true, "", {});
  EXPECT_EQ(windows_->currentDefault(DetailKind::Voucher), v);
  EXPECT_TRUE(QTest::qWaitForWindowActive(v));
}

TEST_F(DetailWindowsTest, EntryAndArticleLinks) {
  windows_->showVoucher("FCC", "0001", "00000045", "A", false, "2110101", {});
  DetailWindow* v = windows_->currentDefault(DetailKind::Voucher);
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(fake(v)->click("_VER_ASIENTOTC_FCC_SUCURSAL_0001_NUMERO_00000045_LETRA_A_CUENTACAB_2110101"));
  EXPECT_FALSE(fake(v)->click("ARTICULO_ART0010"));
  EXPECT_FALSE(fake(v)->click("otra_pagina.htm"));
  settle();
  DetailWindow* e = windows_->currentDefault(DetailKind::Entry);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->windowTitle().toStdString(), "Detalle del Comprobante Contable FCC 000100000045A");
  EXPECT_EQ(e->cuenta(), "2110101");
  EXPECT_NE(detailsbook::readFile(e->pagePath()).find("03-00000007"), std::string::npos);
  EXPECT_EQ(articulos_, std::vector<std::string>{"ART0010"});

  // A purchase voucher linked from the entry page keeps the page's account.
  EXPECT_FALSE(fake(e)->click("_TC_FCC_SUCURSAL_0001_NUMERO_00000045_LETRA_A"));
  settle();
  bool found = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<DetailWindow*>(w); d && d != v && d->kind() == DetailKind::Voucher) {
      found = true;
      EXPECT_EQ(d->cuenta(), "2110101");
      EXPECT_NE(detailsbook::readFile(d->pagePath()).find("Papelera Central"), std::string::npos);
    }
  EXPECT_TRUE(found);
}

TEST_F(DetailWindowsTest, EachWindowOfAKindWritesItsOwnPageFile) {
  windows_->showVoucher("FC", "0001", "00000045", "A", true, "", {});
  DetailWindow* v = windows_->currentDefault(DetailKind::Voucher);
  ASSERT_NE(v, nullptr);
  QPointer<DetailWindow> second = windows_->newInstance(DetailKind::Voucher);
  second->Mostrar({"NC", "0001", "00000003", "A   "}, true, "");
  EXPECT_EQ(v->pagePath(), platform::pageFolder() + "DSH60CBTEdetalles.htm");
  EXPECT_EQ(second->pagePath(), platform::pageFolder() + "DSH60CBTEdetalles-2.htm");
  // The first window's page is still its own document.
  const std::string first = detailsbook::readFile(v->pagePath());
  EXPECT_NE(first.find("00000045"), std::string::npos);
  EXPECT_NE(first, detailsbook::readFile(second->pagePath()));
  EXPECT_EQ(windows_->liveWindows(), 2u);
  // A closed window leaves the list, and its number is free again.
  second->close();
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(second);
  EXPECT_EQ(windows_->liveWindows(), 1u);
  EXPECT_EQ(windows_->newInstance(DetailKind::Voucher)->serial(), 2);
}

TEST_F(DetailWindowsTest, CancelKeyHidesAndForgets) {
  windows_->showReceipt("CB", "0001", "00000012", "X", true, {});
  QPointer<DetailWindow> r = windows_->currentDefault(DetailKind::Receipt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->windowTitle().toStdString(), "Detalle de CB 000100000012X");
  EXPECT_EQ(r->size(), QSize(586, 444));
  ASSERT_TRUE(QTest::qWaitForWindowActive(r));  // keys reach the active window
  QTest::keyClick(r->browser()->widget(), Qt::Key_Pause, Qt::ControlModifier | Qt::ShiftModifier);
  settle();
  ASSERT_TRUE(r);  // hidden, still alive
  EXPECT_FALSE(r->isVisible());
  EXPECT_EQ(windows_->currentDefault(DetailKind::Receipt), nullptr);
  // The settled voucher of the receipt opens as a sale.
  EXPECT_FALSE(fake(r)->click("_TC_FC_SUCURSAL_0001_NUMERO_00000045_LETRA_A%20%20%20"));
  settle();
}

// The data layer lets events run while it opens a recordset: a second page
// of the same kind asked for then waits until the first is written.
TEST_F(DetailWindowsTest, SecondPageOfAKindWaits) {
  bool asked = false;
  platform::setDoEventsHook([&] {
    if (!asked) {
      asked = true;
      windows_->showVoucher("FC", "0001", "00000046", "A", true, "", {});
    }
    QCoreApplication::processEvents();
  });
  windows_->showVoucher("FC", "0001", "00000045", "A", true, "", {});
  DetailWindow* v = windows_->currentDefault(DetailKind::Voucher);
  ASSERT_NE(v, nullptr);
  // The first page is whole; the second has not started yet.
  EXPECT_EQ(v->windowTitle().toStdString(), "Detalle del Comprobante FC 000100000045A");
  EXPECT_NE(detailsbook::readFile(v->pagePath()).find("000100000045 A"), std::string::npos);
  platform::setDoEventsHook([] { QCoreApplication::processEvents(); });
  settle();
  EXPECT_EQ(v->windowTitle().toStdString(), "Detalle del Comprobante FC 000100000046A");
  EXPECT_EQ(fake(v)->shown.size(), 2u);
  const std::string page = detailsbook::readFile(v->pagePath());
  EXPECT_NE(page.find("000100000046 A"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
}

// The line's entry goes from the account window's call to both pages: the
// voucher's or receipt's [VER ASIENTO] names it and the entry page shows it
// alone, also for requests that waited for another page of their kind. FC 45
// has two entries, and so has CB 12 here; the second is the one asked for.
TEST_F(DetailWindowsTest, TheLinesEntryReachesBothPages) {
  detailsbook::openBook(
      "INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, FECHA, TC, "
      "SUCURSAL, NUMERO, LETRA, CUENTA, DETALLE, [DEBE-HABER], IMPORTE) VALUES "
      "(2024, 4, 13, 'CJ', 1, '2024-04-03 00:00:00', 'CB', '0001', '00000012', 'X', '1120101', 'Ajuste', 'H', 10), "
      "(2024, 4, 13, 'CJ', 2, '2024-04-03 00:00:00', 'CB', '0001', '00000012', 'X', '1110101', 'Ajuste', 'D', 10)");
  const report::EntryKey cost{"2024", "3", "46"};
  const std::string costShown = "03-00000046 5301010 1110101 1110101 1110101";
  bool asked = false;
  platform::setDoEventsHook([&] {
    if (!asked) {
      asked = true;
      windows_->showVoucher("FC", "0001", "00000045", "A", true, "", cost);
    }
    QCoreApplication::processEvents();
  });
  windows_->showVoucher("FC", "0001", "00000046", "A", true, "", {});
  platform::setDoEventsHook([] { QCoreApplication::processEvents(); });
  settle();
  DetailWindow* v = windows_->currentDefault(DetailKind::Voucher);
  ASSERT_NE(v, nullptr);
  const std::string page = detailsbook::readFile(v->pagePath());
  const size_t at = page.find("<A HREF=_VER_ASIENTOTC_");
  ASSERT_NE(at, std::string::npos);
  EXPECT_FALSE(fake(v)->click(page.substr(at + 8, page.find('>', at) - at - 8)));
  settle();
  DetailWindow* e = windows_->currentDefault(DetailKind::Entry);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(detailsbook::entryShown(detailsbook::readFile(e->pagePath())), costShown);

  // An entry asked for while another entry page is written.
  asked = false;
  platform::setDoEventsHook([&] {
    if (!asked) {
      asked = true;
      windows_->showEntry("FC", "0001", "00000045", "A", "", cost);
    }
    QCoreApplication::processEvents();
  });
  windows_->showEntry("CB", "0001", "00000012", "X", "", {});
  platform::setDoEventsHook([] { QCoreApplication::processEvents(); });
  settle();
  EXPECT_EQ(detailsbook::entryShown(detailsbook::readFile(e->pagePath())), costShown);

  // A receipt asked for while another receipt page is written.
  asked = false;
  platform::setDoEventsHook([&] {
    if (!asked) {
      asked = true;
      windows_->showReceipt("CB", "0001", "00000012", "X", true, {"2024", "4", "13"});
    }
    QCoreApplication::processEvents();
  });
  windows_->showReceipt("OPG", "0001", "00000007", "X", true, {});
  platform::setDoEventsHook([] { QCoreApplication::processEvents(); });
  settle();
  DetailWindow* r = windows_->currentDefault(DetailKind::Receipt);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->windowTitle().toStdString(), "Detalle de CB 000100000012X");
  const std::string receipt = detailsbook::readFile(r->pagePath());
  const size_t link = receipt.find("<A HREF=_VER_ASIENTOTC_");
  ASSERT_NE(link, std::string::npos);
  EXPECT_FALSE(fake(r)->click(receipt.substr(link + 8, receipt.find('>', link) - link - 8)));
  settle();
  ASSERT_EQ(windows_->currentDefault(DetailKind::Entry), e);
  EXPECT_EQ(detailsbook::entryShown(detailsbook::readFile(e->pagePath())), "04-00000013 1120101 1110101");
}

// The main window's close command: the default voucher window is unloaded,
// the receipt and entry windows and a voucher opened by a link stay; with no
// voucher window nothing is made.
TEST_F(DetailWindowsTest, CloseVoucherUnloadsOnlyTheDefaultVoucher) {
  windows_->closeVoucher();
  EXPECT_EQ(windows_->currentDefault(DetailKind::Voucher), nullptr);
  EXPECT_EQ(startups_, 0);

  windows_->showVoucher("FC", "0001", "00000045", "A", true, "", {});
  windows_->showReceipt("CB", "0001", "00000012", "X", true, {});
  windows_->showEntry("FC", "0001", "00000045", "A", "", {});
  QPointer<DetailWindow> v = windows_->currentDefault(DetailKind::Voucher);
  QPointer<DetailWindow> r = windows_->currentDefault(DetailKind::Receipt);
  QPointer<DetailWindow> e = windows_->currentDefault(DetailKind::Entry);
  ASSERT_TRUE(v && r && e);
  QPointer<DetailWindow> linked = windows_->newInstance(DetailKind::Voucher);
  linked->show();

  windows_->closeVoucher();
  EXPECT_FALSE(v && v->isVisible());
  EXPECT_EQ(windows_->currentDefault(DetailKind::Voucher), nullptr);
  EXPECT_EQ(windows_->currentDefault(DetailKind::Receipt), r);
  EXPECT_EQ(windows_->currentDefault(DetailKind::Entry), e);
  EXPECT_TRUE(r->isVisible());
  EXPECT_TRUE(e->isVisible());
  EXPECT_TRUE(linked->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(v);
  EXPECT_TRUE(r && e && linked);
}

// Closed while its page is being written: hidden at once, deleted after.
TEST_F(DetailWindowsTest, CloseDuringThePage) {
  QPointer<DetailWindow> v = windows_->defaultInstance(DetailKind::Entry);
  bool closed = false;
  platform::setDoEventsHook([&] {
    if (!closed && v) {
      closed = true;
      v->close();
      EXPECT_FALSE(v->isVisible());
    }
    QCoreApplication::processEvents();
  });
  v->show();
  v->Mostrar({"FC", "0001", "00000045", "A"}, false, "");
  ASSERT_TRUE(closed);
  ASSERT_TRUE(v);  // alive until the page is finished
  const std::string page = detailsbook::readFile(v->pagePath());
  EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
  EXPECT_EQ(windows_->currentDefault(DetailKind::Entry), nullptr);
  platform::setDoEventsHook([] { QCoreApplication::processEvents(); });
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(v);
}

// Closed while its page is written by a show call: the call does not bring
// it back once the page is done; it stays hidden until deleted.
TEST_F(DetailWindowsTest, ClosedDuringThePageIsNotShownAgain) {
  QPointer<DetailWindow> v;
  platform::setDoEventsHook([&] {
    if (!v && (v = windows_->currentDefault(DetailKind::Voucher))) v->close();
    QCoreApplication::processEvents();
  });
  windows_->showVoucher("FC", "0001", "00000045", "A", true, "", {});
  platform::setDoEventsHook([] { QCoreApplication::processEvents(); });
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->isVisible());
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(v);
}

// A link's window that fails before its page is written: reported from the
// event loop, the page it stands on is untouched.
TEST_F(DetailWindowsTest, FailureOfALinkedWindowIsReported) {
  windows_->showVoucher("FC", "0001", "00000045", "A", true, "", {});
  DetailWindow* v = windows_->currentDefault(DetailKind::Voucher);
  ASSERT_NE(v, nullptr);
  const std::string before = detailsbook::readFile(v->pagePath());
  startupFails_ = true;
  ui_.expect({platform::ScriptedUi::Kind::MsgBox, std::nullopt, std::string("(3704)"), std::nullopt, std::nullopt,
              3});
  EXPECT_FALSE(fake(v)->click("_TC_NC_SUCURSAL_0001_NUMERO_00000003_LETRA_A"));
  settle();
  EXPECT_EQ(detailsbook::readFile(v->pagePath()), before);
  EXPECT_TRUE(v->isVisible());
}

}  // namespace
