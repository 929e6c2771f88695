// The filter boxes and the Refresh command offscreen: Enter and the check of
// a box, F5 through a scripted lookup service, and the page request Refresh
// sends for what is on screen.

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dashboard/filter_fields.h"
#include "dashboard/progress_box.h"
#include "platform/environment.h"
#include "report/link_parser.h"
#include "startup/params.h"
#include "window_fixture.h"

namespace {

constexpr const char* kNotice = "La cuenta ingresada es inexistente.";

class Fields : public Window {
 protected:
  void shown() {
    started();
    win->show();
    QApplication::setActiveWindow(win.get());
    settle();
  }
  QLineEdit* box(int i) { return win->txtFields[size_t(i)]; }
  void enter(int i) {
    box(i)->setFocus();
    QTest::keyClick(box(i), Qt::Key_Return);
    settle();
  }
  void f5(int i) {
    box(i)->setFocus();
    settle();
    QTest::keyClick(box(i), Qt::Key_F5);
    settle();
  }
  static void sql(std::string s) {
    long n = 0;
    ASSERT_TRUE(data::gBase().EjecutaConsultaSQL(s, n)) << s;
  }
};

}  // namespace

TEST_F(Fields, EnterChecksTheBox) {
  shown();
  sql("UPDATE MA_CUENTAS SET CodigoOpcional = 'CC1' WHERE CODIGO = '1110101001'");
  struct Case {
    int index;
    std::string typed;
    std::string box;      // afterwards
    const char* cuenta;   // page requested for it; nullptr: none
    bool notice;
    int focus;            // box holding the focus afterwards
  };
  const Case cases[] = {
      {4, "12", "0012", nullptr, false, 5},
      {5, " 345", "00000345", nullptr, false, 6},
      {4, "A1", "A1", nullptr, false, 5},
      {3, " fc ", " fc ", nullptr, false, 4},
      {0, "1/2/2024", "1/2/2024", nullptr, false, 1},
      {2, "11", "11", "11", false, 3},
      {2, " 1110101001 ", "1110101001", "1110101001", false, 3},
      {2, "cc1", "1110101001", "1110101001", false, 3},  // the alternative code gives the main one
      {2, "999", "999", nullptr, true, 2},
      {2, "1' OR '1'='1", "1' OR '1'='1", nullptr, true, 2},
      {2, std::string("1\0" "1", 3), "11", "11", false, 3},  // a NUL never stays in a box
      {2, "", "", nullptr, false, 3},
  };
  for (const Case& c : cases) {
    writer->requests.clear();
    if (c.notice) ui.expectMsgBox(platform::mb::OK, std::string(kNotice), platform::mb::Information,
                                  std::string("Aviso al operador..."));
    box(c.index)->setText(QString::fromStdString(c.typed));
    enter(c.index);
    EXPECT_EQ(box(c.index)->text().toStdString(), c.box) << c.typed;
    EXPECT_EQ(win->invalidField(), c.notice) << c.typed;
    EXPECT_EQ(QApplication::focusWidget(), box(c.focus)) << c.typed;
    if (c.cuenta) {
      ASSERT_EQ(writer->requests.size(), 1u) << c.typed;
      EXPECT_EQ(writer->requests[0].Cuenta, c.cuenta);
      EXPECT_TRUE(writer->requests[0].eNormal);
      EXPECT_EQ(writer->requests[0].pTc, "");  // no voucher filters from here
    } else {
      EXPECT_TRUE(writer->requests.empty()) << c.typed;
    }
  }
  EXPECT_EQ(ui.shown.size(), 2u);
  sql("UPDATE MA_CUENTAS SET CodigoOpcional = NULL WHERE CODIGO = '1110101001'");

  // No unit selected: every unit selected on screen, an empty array sent.
  win->lstUnidadNegocio->clearSelection();
  writer->requests.clear();
  box(2)->setText("11");
  enter(2);
  ASSERT_EQ(writer->requests.size(), 1u);
  EXPECT_TRUE(writer->requests[0].eUnidadesNegocio.empty());
  EXPECT_EQ(win->lstUnidadNegocio->selectedItems().size(), win->lstUnidadNegocio->count());
}

TEST_F(Fields, FocusColoursAndSelection) {
  startup::gParametros.CFondo = 0xFFFF00;  // BGR: cyan
  startup::gParametros.CLetra = 0x0000FF;  // BGR: red
  shown();
  box(2)->setText("  11  ");
  box(2)->setFocus();
  settle();
  EXPECT_EQ(box(2)->palette().color(QPalette::Base), QColor(0, 255, 255));
  EXPECT_EQ(box(2)->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(win->currentField(), 2);
  EXPECT_EQ(box(2)->selectionStart(), 0);
  EXPECT_EQ(box(2)->selectedText().size(), 2);  // from 0, the trimmed length
  box(3)->setFocus();
  settle();
  EXPECT_EQ(box(2)->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(box(2)->palette().color(QPalette::Text), QColor(Qt::black));
  startup::gParametros.CFondo = 0xFFFFFF;
  startup::gParametros.CLetra = 0;
}

TEST_F(Fields, F5FillsTheBoxThroughTheLookupService) {
  platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
  shown();
  struct Case {
    int index;
    std::string before;
    std::string search;                   // what the grid picker gives
    std::optional<std::string> resolve;   // what the per-table picker gives
    std::string call;                     // "" when the service is not asked
    std::string after;
    const char* cuenta;                   // page requested by the Enter that follows
  };
  const std::string types = std::string("search ") + dashboard::kVoucherTypesLookupSql + " CODIGO";
  const Case cases[] = {
      {2, "11", "", std::nullopt, "search MA_CUENTAS codigo", "11", "11"},  // cancelled: the account stays
      {2, "11", "1110101001", std::nullopt, "search MA_CUENTAS codigo", "1110101001", "1110101001"},
      {3, "NC", "FC     ", std::nullopt, types, "FC", nullptr},
      {3, "NC", "", std::nullopt, types, "", nullptr},  // cancelled: every other box is emptied
      {4, "7", "", std::nullopt, "", "7", nullptr},                         // no tag
      {8, "7", "", std::nullopt, "", "7", nullptr},
      {0, "x", "", std::nullopt, "", "06/05/2024", nullptr},
  };
  for (const Case& c : cases) {
    lookup->calls.clear();
    lookup->searchAnswer = c.search;
    lookup->resolveAnswer = c.resolve;
    writer->requests.clear();
    box(c.index)->setText(QString::fromStdString(c.before));
    f5(c.index);
    EXPECT_EQ(lookup->calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
        << c.index << " " << c.before;
    EXPECT_EQ(box(c.index)->text().toStdString(), c.after) << c.index << " " << c.before;
    EXPECT_EQ(writer->requests.size(), c.cuenta ? 1u : 0u) << c.index << " " << c.before;
    if (c.cuenta && !writer->requests.empty()) {
      EXPECT_EQ(writer->requests[0].Cuenta, c.cuenta);
    }
  }

  // The voucher picker, from the number or the letter box: the chosen row
  // fills type, branch, number and letter; Cancel leaves every box as it was.
  for (int from : {5, 6}) {
    for (bool chosen : {true, false}) {
      const std::vector<std::string> before = {"NC", "0002", "12", "B"};
      for (int i = 0; i < 4; ++i) box(3 + i)->setText(QString::fromStdString(before[size_t(i)]));
      lookup->calls.clear();
      lookup->voucherAnswer = chosen ? std::optional(lookup::ILookupService::Voucher{"FC", "0001", "45", "A"})
                                     : std::nullopt;
      f5(from);
      EXPECT_EQ(lookup->calls, std::vector<std::string>{"pickVoucher"});
      const std::vector<std::string> after =
          chosen ? std::vector<std::string>{"FC", "0001", "00000045", "A"} : before;
      for (int i = 0; i < 4; ++i) EXPECT_EQ(box(3 + i)->text().toStdString(), after[size_t(i)]) << from << " " << i;
    }
  }

  // A failing picker is reported under the routine's name; the box stays.
  lookup->throwNext = true;
  ui.expectMsgBox(platform::mb::OK);
  box(3)->setText("NC");
  f5(3);
  lookup->throwNext = false;
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].prompt.find("picker failed"), std::string::npos) << ui.shown[0].prompt;
  EXPECT_EQ(box(3)->text().toStdString(), "NC");

  // While a page is written F5 does nothing (the pickers are modal).
  lookup->calls.clear();
  writer->duringWrite = [&] { QTest::keyClick(box(3), Qt::Key_F5); };
  win->TreeV_NodeClick(item("11"));
  EXPECT_TRUE(lookup->calls.empty());
  // Nor while a document window writes its page (opened from another one,
  // outside this window's pages): the picker would stand over it half written.
  writer->duringWrite = nullptr;
  browser->click(win->tempFolder(), "_TC_FC_SUCURSAL_1_NUMERO_2_LETRA_A");
  settle();
  details->busy = true;
  f5(2);
  EXPECT_TRUE(lookup->calls.empty());
  details->busy = false;
  platform::setClock(nullptr);
}

TEST_F(Fields, F5BeforeAnyFocusWorksOnTheFirstDate) {
  platform::setClock([] { return vb::Date{2024, 5, 6, 0, 0, 0}; });
  started();
  win->show();
  QApplication::setActiveWindow(win.get());
  settle();
  ASSERT_EQ(win->currentField(), 0);
  QTest::keyClick(win.get(), Qt::Key_F5);
  EXPECT_EQ(box(0)->text().toStdString(), "06/05/2024");
  platform::setClock(nullptr);

  // Over the browser: the box F5 works on is the last one focused, and the
  // focus goes on from it.
  box(3)->setFocus();
  QWidget* page = win->browser()->widget();
  page->setFocusPolicy(Qt::StrongFocus);
  page->setFocus();
  settle();
  lookup->searchAnswer = "FC  ";
  QTest::keyClick(page, Qt::Key_F5);
  settle();
  EXPECT_EQ(box(3)->text().toStdString(), "FC");
  EXPECT_EQ(QApplication::focusWidget(), box(4));

  // Without a lookup service the pickers are simply not there.
  lookup = nullptr;
  win.reset();
  browser = nullptr;
  writer = nullptr;
  win = std::make_unique<dashboard::frmDSH60>(fakeDeps());
  shown();
  box(3)->setText("NC");
  f5(3);
  EXPECT_EQ(box(3)->text().toStdString(), "NC");
}

TEST_F(Fields, RefreshSendsTheScreenAsItIs) {
  started();
  struct Case {
    std::function<void()> screen;
    report::PageRequest expected;  // strNombreArchivo and the arrays filled below
  };
  auto base = [&] {
    report::PageRequest r;
    r.TituloListado = "Consolidado";
    r.Titulo = "Plan General de Cuentas";
    r.FechaDesde = "01/01/2024";
    r.FechaHasta = "31/12/2024";
    r.eNiveles = 6;
    return r;
  };
  std::vector<Case> cases;
  cases.push_back({[] {}, base()});  // start-up: the whole chart, "Normal / Abierto" up
  {
    report::PageRequest r = base();
    r.eNormal = true;
    r.eNiveles = 4;
    r.eTipoListado = report::ListingType::ByUnitAndCentre;
    r.TituloListado = "Abierto por Unidad de Negocio y Centro de Costo";
    r.pTc = " FC ";
    r.pSuc = "12";
    r.pNro = "x' OR '1'='1";
    r.pLetra = "A";
    r.pImpDesde = "1.000,50";
    r.pImpHasta = " ";
    r.FechaDesde = "15/03/2024";
    cases.push_back({[&] {
                       win->ChkRama[2]->setChecked(true);
                       win->chkResumido->setChecked(true);
                       win->OptTipoListado[3]->setChecked(true);
                       for (auto [name, text] : std::vector<std::pair<const char*, const char*>>{
                                {"TC", " FC "}, {"SUCURSAL", "12"}, {"NUMERO", "x' OR '1'='1"}, {"LETRA", "A"},
                                {"IMPDESDE", "1.000,50"}, {"IMPHASTA", " "}, {"FECHADESDE", "15/3/2024"}})
                         win->field(name)->setText(text);
                     },
                     r});
  }
  {
    // Two-digit years: 30 is the window's first year, 29 its last.
    report::PageRequest r = base();
    r.FechaDesde = "01/01/1930";
    r.FechaHasta = "31/12/2029";
    cases.push_back({[&] {
                       win->field("FECHADESDE")->setText("1/1/30");
                       win->field("FECHAHASTA")->setText("31/12/29");
                     },
                     r});
  }
  {
    report::PageRequest r = base();
    r.TituloListado = "";
    r.eTipoListado = report::ListingType::ByUnitAndCentre;
    cases.push_back({[&] {
                       win->tipoListadoGroup->setExclusive(false);
                       for (auto* o : win->OptTipoListado) o->setChecked(false);
                     },
                     r});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SetUp();
    started();
    cases[i].screen();
    writer->requests.clear();
    browser->shown.clear();
    win->CmdActualizar->click();
    ASSERT_EQ(writer->requests.size(), 1u) << i;
    report::PageRequest expected = cases[i].expected;
    expected.strNombreArchivo = win->pagePath();
    expected.eUnidadesNegocio = writer->requests[0].eUnidadesNegocio;
    expected.eCentrosCostos = writer->requests[0].eCentrosCostos;
    EXPECT_EQ(writer->requests[0], expected) << i;
    EXPECT_EQ(writer->requests[0].eUnidadesNegocio.size(), 3u);
    EXPECT_EQ(browser->shown, std::vector<std::string>{win->pagePath()}) << i;
  }
}

TEST_F(Fields, RefreshWritesTheAccountThePopUpShowedLast) {
  started();
  browser->click(win->tempFolder(), "CUENTAPOPUP_111");
  settle();
  win->CmdActualizar->click();
  ASSERT_EQ(writer->requests.size(), 1u);
  EXPECT_EQ(writer->requests[0].Cuenta, "111");
  EXPECT_EQ(writer->requests[0].Titulo, "111 - Disponibilidades");
  EXPECT_FALSE(writer->requests[0].EsHoja);
  EXPECT_EQ(writer->requests[0].strNombreArchivo, win->pagePath());
}

TEST_F(Fields, RefreshDuringAPageRunsOnceAfterIt) {
  started();
  size_t inside = 0;
  writer->duringWrite = [&] {
    writer->duringWrite = nullptr;
    win->CmdActualizar->click();
    win->CmdActualizar->click();
    inside = writer->requests.size();
  };
  win->TreeV_NodeClick(item("11"));
  EXPECT_EQ(inside, 1u);  // nothing nested
  settle();
  ASSERT_EQ(writer->requests.size(), 2u);
  EXPECT_EQ(writer->requests[1].Cuenta, "11");  // reads the screen when it runs
  EXPECT_TRUE(win->CmdActualizar->isEnabled());
}

TEST_F(Fields, RefreshWithoutABoxReportsAndWritesNothing) {
  started();
  win->field("LETRA")->setProperty("DataField", "OTRA");
  ui.expectMsgBox(platform::mb::OK);
  win->CmdActualizar->click();
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].prompt.find("(9)"), std::string::npos) << ui.shown[0].prompt;
  EXPECT_TRUE(writer->requests.empty());
  EXPECT_TRUE(browser->shown.empty());
}

TEST_F(Fields, VoucherTypeLookupPadsEachCodeThroughTheDataLayer) {
  sql("INSERT INTO TA_COMPROBANTES (CODIGO, DESCRIPCION) VALUES ('FC', 'Factura'), ('NC', 'Nota de crédito')");
  std::string text = dashboard::kVoucherTypesLookupSql;
  data::Recordset rs;
  data::gBase().AbrirRecordset(text, rs);
  ASSERT_FALSE(rs.EOF());
  EXPECT_EQ(vb::CStr(rs["CODIGO"]), "FC     ");  // "+" beside a literal joins text
  rs.MoveNext();
  EXPECT_EQ(vb::CStr(rs["codigo"]), "NC     ");
  sql("DELETE FROM TA_COMPROBANTES");
}

// A date box holding text that is no date would reach SQL as typed and give a
// near-empty page without a word: one notice, no page, the page shown stays.
TEST_F(Fields, ADateBoxHoldingNoDateGivesANoticeAndNoPage) {
  shown();
  for (const char* text : {"hola", "31/02/2024"}) {
    box(0)->setText(text);
    ui.expectMsgBox(platform::mb::OK, std::string("La fecha ingresada no es valida: ") + text);
    writer->requests.clear();
    win->TreeV_NodeClick(item("11"));
    settle();
    EXPECT_TRUE(writer->requests.empty()) << text;
  }
  // An empty box means no bound; a date in the locale's form writes the page.
  for (const char* text : {"", "01/01/2024"}) {
    box(0)->setText(text);
    writer->requests.clear();
    win->TreeV_NodeClick(item("11"));
    settle();
    EXPECT_EQ(writer->requests.size(), 1u) << text;
  }
}

// The account check (Enter) and F5's picker query the book outside any page,
// and the data layer lets events run. A close arriving then waits until they
// are done: the shared connection is not released under their queries, and
// the window (deleted on close, as the application sets it) is not deleted
// while its own code is still running.
TEST_F(Fields, ClosingDuringTheCheckOrThePickerWaitsForThem) {
  for (bool picker : {false, true}) {
    SCOPED_TRACE(picker ? "picker" : "check");
    win = std::make_unique<dashboard::frmDSH60>(fakeDeps());
    shutdowns = 0;
    shown();
    win->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<dashboard::frmDSH60> alive(win.release());
    // The close comes in as an event while the first query lets events run.
    bool asked = false;
    auto closeNow = [&] {
      if (asked) return;
      asked = true;
      QTimer::singleShot(0, alive.data(), [&alive] { alive->close(); });
    };
    platform::setDoEventsHook([&] {
      if (!picker) closeNow();
      QCoreApplication::processEvents();
    });
    lookup->searchAnswer = "11";
    lookup->duringSearch = [&] {
      closeNow();
      QCoreApplication::processEvents();  // a query of the picker
      EXPECT_EQ(shutdowns, 0);
    };
    int shutdownsAtPage = -1;
    bool aliveAtPage = false;
    writer->duringWrite = [&] {
      shutdownsAtPage = shutdowns;
      aliveAtPage = bool(alive);
    };
    QLineEdit* cuenta = alive->txtFields[2];
    cuenta->setText("11");
    cuenta->setFocus();
    QTest::keyClick(cuenta, picker ? Qt::Key_F5 : Qt::Key_Return);
    EXPECT_TRUE(asked);
    EXPECT_EQ(shutdownsAtPage, 0);
    EXPECT_TRUE(aliveAtPage);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shutdowns, 1);
    EXPECT_FALSE(alive);
    platform::setDoEventsHook(nullptr);
    lookup->duringSearch = nullptr;
  }
}

// The load of the page shown last can finish while the check of a box runs
// its queries; a check that shows no page of its own still ends that load
// (progress hidden, tree back).
TEST_F(Fields, APageLoadEndingDuringTheCheckIsNotLost) {
  shown();
  win->TreeV_NodeClick(item("11"));
  ASSERT_FALSE(win->TreeV->isEnabled());
  bool finished = false;
  platform::setDoEventsHook([&] {
    if (!finished) {
      finished = true;
      browser->finish(true);
    }
    QCoreApplication::processEvents();
  });
  ui.expectMsgBox(platform::mb::OK, std::string(kNotice), platform::mb::Information,
                  std::string("Aviso al operador..."));
  box(2)->setText("999");
  enter(2);
  platform::setDoEventsHook(nullptr);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(win->TreeV->isEnabled());
  EXPECT_TRUE(win->Pic->isHidden());
}
