#pragma once
// frmDSH60, the main window: filters, accounts tree, embedded browser. The
// page writer (report::ClassHTML) writes every page into one file in the
// private temporary folder; the window is its IPageHost (progress box,
// Cancel button, cancel flag) and shows the file in the browser.

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webview/browser.h"
#include "data/connection.h"
#include "report/class_html.h"
#include "report/page_host.h"
#include "report/page_request.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dashboard {

using webview::IBrowser;
using webview::makeWebBrowser;

class ProgressBox;

struct DashboardDeps {
  // The embedded browser; tests pass a fake that never starts Chromium.
  std::function<std::unique_ptr<IBrowser>(QWidget* parent)> makeBrowser;
  // The window's page writer.
  std::function<std::unique_ptr<report::ClassHTML>(report::IPageHost* host)> makeWriter;
  // Start-up and login of every window (opens the shared connection).
  std::function<void()> iniciarAplicacion;
  // Shutdown when the window closes (closes the access row, releases globals).
  std::function<void()> finalizarAplicacion;
};

// The production dependencies: the WebEngine browser, the real writer and
// the real start-up routine.
DashboardDeps productionDeps();

class frmDSH60 : public QMainWindow, public report::IPageHost {
 public:
  explicit frmDSH60(DashboardDeps deps, QWidget* parent = nullptr);
  ~frmDSH60() override;

  // load() (every step of the window's load), then the node click on the
  // tree's current item (which shows the first page), then show().
  void start();
  void load();
  void initialise();

  // ---- public members the page writer sets and polls
  std::string FCuenta;
  std::string FTitulo;
  bool FEsHoja = false;
  bool Cancelado = false;

  void ArmarTreeVAutomatico();
  void TreeV_NodeClick(QTreeWidgetItem* node);
  void AsignarDatos();
  void Generar(const std::string& tabla);
  std::string ObtenerTituloListado() const;
  int tipoListado() const;
  void ChkIVA_Click();
  void ConsultaCampo();

  // The request of the whole-chart page written at start-up.
  report::PageRequest wholeChartRequest();

  // ---- IPageHost
  bool beginPage() override;
  void recordPage(const std::string& cuenta, const std::string& titulo, bool esHoja) override;
  bool cancelled() override;
  void progress(double percent) override;
  void yield() override;
  void endPage() override;

  // ---- for tests and the application
  const std::string& pagePath() const { return pagePath_; }
  const std::string& tempFolder() const { return tempFolder_; }
  bool writing() const { return writing_; }
  IBrowser* browser() { return browser_.get(); }
  report::ClassHTML& writer();
  QLineEdit* field(const std::string& dataField) const;  // by bound field name, ignoring case

  // Controls, named as the window's design names them (also their object names).
  QFrame* Frmbotones = nullptr;
  std::array<QToolButton*, 3> ChkRama{};
  QToolButton* CmdActualizar = nullptr;
  QToolButton* cmdClose = nullptr;
  QFrame* Frame1 = nullptr;
  std::array<QLineEdit*, 9> txtFields{};
  QCheckBox* ChkIVA = nullptr;
  QCheckBox* chkResumido = nullptr;
  QTreeWidget* TreeV = nullptr;
  QFrame* picNivel = nullptr;
  ProgressBox* Pic = nullptr;
  QPushButton* CmdCancelar = nullptr;
  QGroupBox* FrmPie = nullptr;
  QGroupBox* frmUnidadDeNegocio = nullptr;
  QListWidget* lstUnidadNegocio = nullptr;
  QGroupBox* frmCentroCostos = nullptr;
  QListWidget* lstCentroCostos = nullptr;
  QGroupBox* frmOption = nullptr;
  std::array<QRadioButton*, 4> OptTipoListado{};
  QButtonGroup* tipoListadoGroup = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* statusPanel = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildControls();
  void MostrarPagina(const std::string& path);
  bool onNavigate(const QUrl& url, bool userClick);
  void onLoadFinished(bool ok);
  void gatherSelections(std::vector<std::string>& units, std::vector<std::string>& centres);
  report::PageRequest requestFor(const std::string& titulo, const std::string& cuenta, bool esHoja);
  void runWrite(const report::PageRequest& r);
  void placeProgress();
  std::string fieldText(const std::string& dataField) const;

  DashboardDeps deps_;
  std::unique_ptr<IBrowser> browser_;
  std::unique_ptr<report::ClassHTML> writer_;
  data::Recordset windowRs_;
  std::string tempFolder_;
  std::string pagePath_;
  bool writing_ = false;
  bool closeAfterPage_ = false;
  bool shutDown_ = false;
  std::optional<report::PageRequest> queued_;
  std::vector<std::string> unidades_, centros_;  // selection arrays of the last gathering
};

}  // namespace dashboard
