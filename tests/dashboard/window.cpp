// The main window offscreen: a fake browser, a recording page writer and
// the fixture book. Start-up, the tree, the filter lists, the node click and
// the end of the progress display.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "webview/browser.h"
#include "dashboard/frm_dsh60.h"
#include "dashboard/progress_box.h"
#include "data/db_dll.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/terminator.h"
#include "report/dashboard_book.h"
#include "report/page_size.h"
#include "report/whole_chart_request.h"
#include "platform/ui.h"
#include "startup/error_report.h"
#include "startup/params.h"
#include "window_fixture.h"

TEST_F(Window, StartWritesTheWholeChartAndShowsItOnce) {
  win->start();
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(writer->requests.size(), 1u);
  EXPECT_EQ(writer->requests[0], testpages::startupWholeChartRequest(win->pagePath()));
  EXPECT_EQ(writer->styleFolders, std::vector<std::string>{win->tempFolder()});
  EXPECT_EQ(win->pagePath(), win->tempFolder() + "DSH60.htm");
  ASSERT_EQ(browser->shown.size(), 1u);  // the root click shows the file, writes nothing
  EXPECT_EQ(browser->shown[0], win->pagePath());
  EXPECT_EQ(win->FCuenta, "");
  EXPECT_EQ(win->FTitulo, "Plan General de Cuentas");
}

TEST_F(Window, TreeListsAndDatesFromTheBook) {
  win->load();
  // Active accounts only; customer and supplier accounts hidden (option NO).
  std::map<std::string, std::string> parent;
  for (QTreeWidgetItemIterator it(win->TreeV); *it; ++it) {
    std::string t = (*it)->text(0).toStdString();
    parent[t.substr(0, t.find(' '))] = (*it)->parent() ? (*it)->parent()->text(0).toStdString() : "";
  }
  EXPECT_EQ(parent.count("9"), 0u);
  EXPECT_EQ(parent.count("1110102"), 0u);
  EXPECT_EQ(parent.count("2110101"), 0u);
  EXPECT_EQ(parent["11"], "1 - ACTIVO");
  EXPECT_EQ(parent["1110101001"], "1110101 - Caja");
  EXPECT_EQ(parent["1"], "Plan General de Cuentas");
  EXPECT_EQ(win->TreeV->currentItem()->text(0).toStdString(), "Plan General de Cuentas");

  ASSERT_EQ(win->lstUnidadNegocio->count(), 3);
  EXPECT_EQ(win->lstUnidadNegocio->item(0)->text().toStdString(),
            "0001 - Casa Central" + std::string(100, ' ') + "0001");
  EXPECT_EQ(win->lstUnidadNegocio->item(2)->text().toStdString(),
            "AB   - Depósito <&>" + std::string(100, ' ') + "AB  ");
  EXPECT_EQ(win->lstUnidadNegocio->selectedItems().size(), 3);
  EXPECT_EQ(win->lstCentroCostos->selectedItems().size(), win->lstCentroCostos->count());
  EXPECT_EQ(win->field("fechadesde")->text().toStdString(), "01/01/2024");
  EXPECT_EQ(win->field("FECHAHASTA")->text().toStdString(), "31/12/2024");
}

TEST_F(Window, NodeClickWritesLeafAsMovementsAndTitleAsNextLevel) {
  win->start();
  browser->finish(true);
  writer->requests.clear();
  win->lstUnidadNegocio->item(0)->setSelected(false);  // the window's filters are read afresh

  win->TreeV_NodeClick(item("1110101001"));
  win->TreeV_NodeClick(item("11"));
  win->TreeV_NodeClick(win->TreeV->topLevelItem(0));  // the root: no page, shown again
  win->TreeV_NodeClick(nullptr);
  ASSERT_EQ(writer->requests.size(), 2u);
  const auto& leaf = writer->requests[0];
  EXPECT_EQ(leaf.Cuenta, "1110101001");
  EXPECT_EQ(leaf.Titulo, "1110101001 - Caja central");
  EXPECT_TRUE(leaf.EsHoja);
  EXPECT_TRUE(leaf.eNormal);
  EXPECT_EQ(leaf.eUnidadesNegocio, (std::vector<std::string>{"0002", "AB  "}));
  EXPECT_EQ(leaf.FechaDesde, "01/01/2024");
  EXPECT_FALSE(writer->requests[1].EsHoja);
  EXPECT_EQ(writer->requests[1].Cuenta, "11");
  EXPECT_EQ(browser->shown.size(), 5u);  // one show per click, plus start-up's
}

TEST_F(Window, NothingSelectedSelectsAllButSendsNoCodes) {
  win->start();
  browser->finish(true);
  writer->requests.clear();
  win->lstCentroCostos->clearSelection();
  win->TreeV_NodeClick(item("11"));
  ASSERT_EQ(writer->requests.size(), 1u);
  EXPECT_TRUE(writer->requests[0].eCentrosCostos.empty());
  EXPECT_EQ(win->lstCentroCostos->selectedItems().size(), win->lstCentroCostos->count());
}

TEST_F(Window, ProgressStaysUntilThePageHasLoaded) {
  win->start();
  EXPECT_FALSE(win->TreeV->isEnabled());
  EXPECT_FALSE(win->Pic->isHidden());
  EXPECT_EQ(browser->accepted, std::vector<bool>{true});  // our own page is no link
  EXPECT_EQ(win->statusPanel->text().toStdString(), " Listo ...");
  browser->finish(false);  // finished, halted or failed: all end the display
  EXPECT_TRUE(win->TreeV->isEnabled());
  EXPECT_TRUE(win->Pic->isHidden());
  EXPECT_TRUE(win->CmdCancelar->isHidden());

  // A stale load arriving while a page is being written changes nothing.
  writer->duringWrite = [this] { browser->finish(false); };
  win->TreeV_NodeClick(item("11"));
  EXPECT_FALSE(win->TreeV->isEnabled());
}

TEST_F(Window, CancelWhileThePageLoadsStopsTheBrowserAndFreesTheWindow) {
  win->start();
  ASSERT_FALSE(win->CmdCancelar->isHidden());  // the file is written; the browser is loading it
  win->CmdCancelar->click();
  EXPECT_EQ(browser->stops, 1);
  EXPECT_TRUE(win->TreeV->isEnabled());
  EXPECT_TRUE(win->Pic->isHidden());
  EXPECT_TRUE(win->CmdCancelar->isHidden());
  browser->finish(false);  // the stopped load ends
  EXPECT_TRUE(win->TreeV->isEnabled());
  // The next page is written uncancelled and waits for its own load.
  win->TreeV_NodeClick(item("11"));
  EXPECT_FALSE(win->Cancelado);
  EXPECT_FALSE(win->Pic->isHidden());
  EXPECT_EQ(browser->stops, 1);
  browser->finish(true);
  EXPECT_TRUE(win->Pic->isHidden());
}

TEST_F(Window, OwnPagesAreAcceptedAndLinksRefused) {
  win->start();
  ASSERT_TRUE(browser->onNavigate);
  QUrl page = QUrl::fromLocalFile(QString::fromStdString(win->pagePath()));
  QUrl link = QUrl::fromLocalFile(QString::fromStdString(win->tempFolder() + "CUENTA_11"));
  EXPECT_TRUE(browser->onNavigate(page, false));
  EXPECT_FALSE(browser->onNavigate(link, true));
}

TEST_F(Window, PeriodWithoutRowReportsTwiceAndKeepsTheBoxes) {
  startup::gParametros.Periodo = 2030;
  ui.expectMsgBox(platform::mb::Ignore);
  ui.expectMsgBox(platform::mb::Ignore);
  win->load();
  ASSERT_EQ(ui.shown.size(), 2u);
  for (const auto& s : ui.shown) EXPECT_NE(s.prompt.find("AsignarDatos"), std::string::npos) << s.prompt;
  EXPECT_EQ(win->field("fechadesde")->text().toStdString(), "");
  EXPECT_EQ(writer->requests.size(), 1u);  // the load goes on to the first page
}

TEST_F(Window, StartWritesTheGoldenWholeChartWithTheRealWriter) {
  platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
  startup::gParametros.CantidadDecimales = "2";
  auto real = std::make_unique<dashboard::frmDSH60>(realWriterDeps());
  real->start();
  platform::setClock(nullptr);
  EXPECT_EQ(testpages::readFile(real->pagePath()), testpages::readFile(std::string(DSH60_FIXTURES_DIR) + "/report/dsh60_whole_chart.htm"));
  EXPECT_EQ(testpages::readFile(real->tempFolder() + "Style.css"), testpages::readFile(std::string(DSH60_FIXTURES_DIR) + "/report/Style.css"));
}

// An account typed in the Cuenta box whose page is not written (answered
// No, or over the refusal bound) leaves the page on screen, and the box
// names that page's account again; a page written keeps what was typed.
TEST_F(Window, CuentaBoxNamesThePageOnScreen) {
  startup::gParametros.CantidadDecimales = "2";
  auto real = std::make_unique<dashboard::frmDSH60>(realWriterDeps());
  real->start();
  QLineEdit* box = real->field("cuenta");
  struct Case {
    double asked, refused;
    std::optional<int> answer;  // the size question; nullopt: the refusal notice
    const char* box;
  } cases[] = {
      {1, report::kPageBytesRefusedAbove, platform::mb::No, ""},
      {1, 1, std::nullopt, ""},
      {report::kPageBytesAskedAbove, report::kPageBytesRefusedAbove, std::nullopt, "1110101001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    real->writer().MaxPageBytes = c.asked;
    real->writer().RefusedPageBytes = c.refused;
    if (c.answer)
      ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
                 .promptContains = "puede tardar mucho",
                 .answer = *c.answer});
    else if (c.refused == 1)
      ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox, .promptContains = "no se generar"});
    box->setText("1110101001");
    real->CampoValida(box);
    EXPECT_EQ(box->text().toStdString(), c.box);
    EXPECT_EQ(real->FCuenta, c.box);  // what the refresh rewrites
    EXPECT_TRUE(ui.ok()) << ui.failures();
  }
}

TEST_F(Window, CustomerAndSupplierAccountsFollowTheOption) {
  struct Case {
    const char* valor;  // nullptr: no row
    bool shown;
  };
  const std::vector<Case> cases = {{"NO", false}, {"no", false}, {"", false}, {" ", false},
                                   {nullptr, false}, {" NO ", true}, {"SI", true}};
  for (const auto& c : cases) {
    std::string sql = "DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PlanCuentas_ClyPr'";
    long n = 0;
    data::gBase().EjecutaConsultaSQL(sql, n);
    if (c.valor) {
      sql = std::string("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'PlanCuentas_ClyPr', '") +
            c.valor + "')";
      data::gBase().EjecutaConsultaSQL(sql, n);
    }
    win->ArmarTreeVAutomatico();
    EXPECT_EQ(item("1110102") != nullptr, c.shown) << (c.valor ? c.valor : "(no row)");
    EXPECT_EQ(item("2110101") != nullptr, c.shown) << (c.valor ? c.valor : "(no row)");
    EXPECT_NE(item("1110101001"), nullptr);
  }
  std::string sql = "UPDATE TA_CONFIGURACION SET VALOR = 'NO' WHERE CLAVE = 'PlanCuentas_ClyPr'";
  long n = 0;
  data::gBase().EjecutaConsultaSQL(sql, n);
}

TEST_F(Window, StatusAndTempFolderHoldingAMarker) {
  platform::setTempFolder(platform::joinPath(platform::dataFolder(), "x_cuenta_y/_tc_/"));
  win->start();
  platform::setTempFolder("");
  ASSERT_EQ(browser->shown.size(), 1u);
  QUrl page = QUrl::fromLocalFile(QString::fromStdString(win->pagePath()));
  EXPECT_TRUE(browser->onNavigate(page, false));  // our own page is not a link
  EXPECT_FALSE(browser->onNavigate(QUrl::fromLocalFile(QString::fromStdString(win->tempFolder() + "CUENTA_1")), true));
  EXPECT_EQ(win->statusPanel->text().toStdString(), " Listo ...");
}

TEST_F(Window, ClosingDuringAPageClosesAfterIt) {
  win->start();
  browser->finish(true);
  win->show();
  bool closedDuring = true;
  writer->duringWrite = [&] {
    win->close();
    closedDuring = !win->isVisible();
    EXPECT_TRUE(win->Cancelado);
  };
  win->TreeV_NodeClick(item("11"));
  EXPECT_FALSE(closedDuring);
  QCoreApplication::processEvents();
  EXPECT_FALSE(win->isVisible());
}

TEST_F(Window, EmptyUnitViewReportedOnce) {
  std::string sql = "DELETE FROM V_TA_UNIDADNEGOCIO";
  long n = 0;
  ASSERT_TRUE(data::gBase().EjecutaConsultaSQL(sql, n));
  struct Case {
    int answer;
    int centres;       // cost centres loaded after it
    const char* desde;  // date box after it
  };
  // Ignore goes on with the cost centres and dates; Abort leaves the routine.
  for (const Case& c : {Case{platform::mb::Ignore, 2, "01/01/2024"}, Case{platform::mb::Abort, 0, ""}}) {
    SetUp();
    ui.expectMsgBox(c.answer);
    win->load();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].prompt.find("(380)"), std::string::npos) << ui.shown[0].prompt;
    EXPECT_NE(ui.shown[0].prompt.find("AsignarDatos"), std::string::npos) << ui.shown[0].prompt;
    EXPECT_EQ(win->lstCentroCostos->count(), c.centres) << c.answer;
    EXPECT_EQ(win->field("fechadesde")->text().toStdString(), c.desde) << c.answer;
    EXPECT_EQ(writer->requests.size(), 1u) << c.answer;  // the load goes on to the first page
    ui.shown.clear();
  }
  sql = "INSERT INTO V_TA_UNIDADNEGOCIO (CODIGO, DESCRIPCION) VALUES ('0001', 'Casa Central'), ('0002', "
        "'Sucursal Norte'), ('AB', 'Depósito <&>')";
  ASSERT_TRUE(data::gBase().EjecutaConsultaSQL(sql, n));
}

TEST_F(Window, AnUnexpectedFailureInASlotIsReportedNotThrown) {
  dashboard::DashboardDeps deps;
  deps.makeBrowser = [](QWidget* p) { return std::make_unique<FakeBrowser>(p); };
  deps.makeWriter = [](report::IPageHost*) -> std::unique_ptr<report::ClassHTML> {
    throw std::runtime_error("no writer");
  };
  dashboard::frmDSH60 w(deps);
  ui.expectMsgBox(platform::mb::OK);
  w.ChkIVA->click();  // the first use of the page writer fails outside any trap
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].prompt.find("(51)"), std::string::npos) << ui.shown[0].prompt;
  EXPECT_NE(ui.shown[0].prompt.find("no writer"), std::string::npos) << ui.shown[0].prompt;
  EXPECT_NE(testpages::readFile(startup::kverrPath()).find("ChkIVA_Click"), std::string::npos);
}

TEST_F(Window, LoadFailureNamesTheFilesThenAsksWhatToDo) {
  struct Case {
    int answer;       // to the error dialog
    size_t requests;  // whole-chart pages written afterwards
  };
  // Ignore runs the next step; Abort stops the load, yet the window opens
  // and the root click still shows the page file.
  for (const Case& c : {Case{platform::mb::Ignore, 1}, Case{platform::mb::Abort, 0}}) {
    dashboard::DashboardDeps deps = fakeDeps();
    deps.iniciarAplicacion = [] { throw vb::Error(3704, "Operation is not allowed when the object is closed."); };
    writer = nullptr;
    win = std::make_unique<dashboard::frmDSH60>(deps);
    const std::string folder = platform::normalizeFolder(platform::pageFolder());
    ui.expectMsgBox(platform::mb::OK, "Archivo temporal: " + folder + "DSH60.htm Dir Temp: " + folder, 0);
    ui.expectMsgBox(c.answer);
    win->start();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_NE(ui.shown[1].prompt.find("(3704)"), std::string::npos) << ui.shown[1].prompt;
    EXPECT_EQ(writer ? writer->requests.size() : 0u, c.requests) << c.answer;
    EXPECT_EQ(browser->shown, std::vector<std::string>{folder + "DSH60.htm"}) << c.answer;
    EXPECT_TRUE(win->isVisible());
    ui.shown.clear();
  }
  // The end of the program (a failed login) is no load error.
  dashboard::DashboardDeps deps;
  deps.makeBrowser = [](QWidget* p) { return std::make_unique<FakeBrowser>(p); };
  deps.iniciarAplicacion = [] { platform::Terminator::endNow(platform::EndReason::LoginCancelled); };
  dashboard::frmDSH60 w(deps);
  EXPECT_THROW(w.start(), platform::ProgramEnded);
}

TEST_F(Window, FilterFieldsFoundByNameAndLimitedOnlyWhenTyped) {
  struct Case {
    const char* name;  // asked for in another case than bound
    const char* tag;
    int max;
  };
  const Case cases[] = {{"fechadesde", "FECHA", 10}, {"fechaHasta", "FECHA", 10}, {"cuenta", "Ma_cuentas", 15},
                        {"tc", "VT_TA_CPTE", 4},     {"Sucursal", "", 4},         {"numero", "VT_V_TA_CPTE", 8},
                        {"letra", "VT_V_TA_CPTE", 1}, {"IMPDESDE", "", 12},       {"IMPHASTA", "", 12}};
  for (const Case& c : cases) {
    QLineEdit* e = win->field(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->property("Tag").toString().toStdString(), c.tag) << c.name;
    const QString longer(c.max + 3, QChar('7'));
    e->setText(longer);  // the program may set more than can be typed
    EXPECT_EQ(e->text(), longer) << c.name;
    e->clear();
    for (int i = 0; i < c.max + 2; ++i) {
      QKeyEvent k(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
      QCoreApplication::sendEvent(e, &k);
    }
    EXPECT_EQ(e->text().size(), c.max) << c.name;
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
    QCoreApplication::sendEvent(e, &back);  // editing keys still work at the limit
    EXPECT_EQ(e->text().size(), c.max - 1) << c.name;
    e->insert(longer);  // as a paste does
    EXPECT_EQ(e->text().size(), c.max) << c.name;
  }
}
