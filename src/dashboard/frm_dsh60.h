#pragma once
// frmDSH60, the main window: filters, accounts tree, embedded browser. The
// page writer (report::ClassHTML) writes every page into one file in the
// page folder; the window is its IPageHost (progress box, Cancel button,
// cancel flag) and shows the file in the browser. Links in the pages are
// decided by LinkRules and carried out from the event loop; one PageAction,
// which the account pop-up shares, holds the life of every page request.

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webview/browser.h"
#include "dashboard/dashboard_deps.h"
#include "dashboard/frm_dsh60_popup.h"
#include "dashboard/layout_calc.h"
#include "dashboard/link_rules.h"
#include "dashboard/page_failure.h"
#include "report/page_action.h"
#include "data/connection.h"
#include "report/class_html.h"
#include "report/page_host.h"
#include "report/page_request.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dashboard {

using report::PageAction;
using report::PageEvent;
using report::PageState;
namespace effect = report::effect;
using webview::IBrowser;
using webview::makeWebBrowser;

class ProgressBox;

// The production dependencies: the WebEngine browser, the real writer and
// the real start-up routine.
DashboardDeps productionDeps();

class frmDSH60 : public QMainWindow, public report::IPageHost, public PopUpOwner {
  Q_OBJECT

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
  std::string ObtenerTituloListado() const override;
  report::ListingType tipoListado() const;
  void ChkIVA_Click();
  void ConsultaCampo();
  void CmdActualizar_Click();
  void ChkRama_Click(int index);
  void cmdClose_Click();
  // The check of a confirmed box (pads branch and number, redraws for a
  // valid account); the key-down handler of box `index` with a Windows key code.
  void CampoValida(QLineEdit* texto);
  void txtFields_KeyDown(int index, int keyCode, int shift);
  void txtFields_GotFocus(int index);
  void txtFields_LostFocus(int index);

  // The request of the whole-chart page written at start-up.
  report::PageRequest wholeChartRequest();

  // ---- IPageHost
  bool beginPage() override;
  void recordPage(const std::string& cuenta, const std::string& titulo, bool esHoja) override;
  // Read off the tree: the node of the account ("" the root) has children.
  bool accountsBelow(const std::string& cuenta) override;
  bool cancelled() override;
  void progress(double percent) override;
  void yield() override;
  void endPage() override;

  // ---- PopUpOwner (and the main window's own end of a page display)
  report::IPageHost& pageHost() override { return *this; }
  PageAction& action() override { return action_; }
  void downloadComplete() override;
  // The Cancel button: stops the page being written, or the browser's load
  // of the page written.
  void cancelPage() override;
  details::IDetailWindows* detailWindows() override;
  void popUpUnloaded(QWidget* popUp) override;

  // ---- for tests and the application
  FrmDSH60PopUp* popUp() const { return popUp_; }
  const LayoutCalc& layoutCalc() const { return layout_; }
  int currentField() const { return currentField_; }
  bool invalidField() const { return invalid_; }
  const std::string& pagePath() const { return pagePath_; }
  const std::string& tempFolder() const { return tempFolder_; }
  bool writing() const { return action_.state() == PageState::Writing; }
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
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // The window's controls, part by part, in the order the window stacks them.
  void buildControls();
  QLayout* buildCommandsAndFilters(QWidget* central);
  QWidget* buildCommandStrip(QWidget* central);
  QWidget* buildFilterFields(QWidget* central);
  void buildTreeAndBrowser(QWidget* central);
  void buildProgress(QWidget* central);
  void buildBottomFrame(QWidget* central);
  void buildStatusBar();
  void connectCommands();
  void MostrarPagina(const std::string& path);
  bool onNavigate(const QUrl& url, bool userClick);
  void onLoadFinished(bool ok);
  void gatherSelections(std::vector<std::string>& units, std::vector<std::string>& centres);
  report::PageRequest requestFor(const std::string& titulo, const std::string& cuenta, bool esHoja);
  void runWrite(const report::PageRequest& r);
  // The progress box, Cancel and the tree as the page action's state has them.
  void showActionState();
  // False, after one notice, when a date box holds text that is no date
  // (it would reach SQL as typed and give a near-empty page).
  bool datesAreValid();
  void placeProgress();
  std::string fieldText(const std::string& dataField) const;
  // The box's text by field name; a missing box is error 9 (subscript out of range).
  std::string requiredFieldText(const std::string& dataField) const;
  // A link's action, queued by onNavigate.
  void runLink(const LinkDecision& d);
  void accountLink(const std::string& code);
  void popUpLink(const std::string& code);
  void voucherLink(const report::Link& l);
  lookup::ILookupService* lookupService();
  // Horizontal layout of tree, splitter bar and browser.
  LayoutInput layoutInput() const;
  void applyLayout();
  // The dates a page request takes from the boxes.
  void putDates(report::PageRequest& r) const;

  DashboardDeps deps_;
  std::unique_ptr<IBrowser> browser_;
  std::unique_ptr<report::ClassHTML> writer_;
  data::Recordset windowRs_;
  std::string tempFolder_;
  std::string pagePath_;
  // The request being written by this window's runWrite (the pop-up's pages
  // are recorded here too), and what the page in pagePath_ is, for the
  // message of a page the browser cannot show.
  const report::PageRequest* writing_ = nullptr;
  report::PageShape pageShown_;
  PageAnnouncer announcePage_;
  bool shutDown_ = false;
  std::vector<std::string> unidades_, centros_;  // selection arrays of the last gathering
  PageAction action_;
  bool progressShown_ = false;  // as last drawn by showActionState
  QPointer<FrmDSH60PopUp> popUp_;
  std::shared_ptr<details::IDetailWindows> detailWindows_;
  std::shared_ptr<lookup::ILookupService> lookup_;
  LayoutCalc layout_;
  QWidget* midPanel_ = nullptr;
  int currentField_ = 0;      // the box F5 works on
  bool invalid_ = false;      // the last check found no such account
  std::string mensaje_;       // the check's pending notice
  bool treeHadFocus_ = false;  // the tree had the focus when the page began
  bool treeKeyDown_ = false;   // the tree is handling a key press
};

}  // namespace dashboard
