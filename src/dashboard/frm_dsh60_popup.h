#pragma once
// FrmDSH60PopUp, "Detalle de cuenta": one account's page beside the main
// window, in its own browser and page file. Its pages are written on the
// main window as host (progress, Cancel, tree lock, the recorded account)
// and under the main window's page action.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/dashboard_deps.h"
#include "dashboard/link_rules.h"
#include "data/connection.h"
#include "report/page_request.h"

namespace report {
class ClassHTML;
class IPageHost;
class PageAction;
}  // namespace report

namespace dashboard {

using report::PageAction;

// What the pop-up needs of the main window.
class PopUpOwner {
 public:
  virtual ~PopUpOwner() = default;
  virtual report::IPageHost& pageHost() = 0;
  virtual PageAction& action() = 0;
  // The caption of the listing type set in the main window now.
  virtual std::string ObtenerTituloListado() const = 0;
  // The main window's end of a page display (progress off, tree back).
  virtual void downloadComplete() = 0;
  // Stops the page being written (a close put off until it has returned).
  virtual void cancelPage() = 0;
  virtual details::IDetailWindows* detailWindows() = 0;
  // The pop-up is going away: the next pop-up link creates a new one.
  virtual void popUpUnloaded(QWidget* popUp) = 0;
};

class FrmDSH60PopUp : public QWidget {
  Q_OBJECT

 public:
  FrmDSH60PopUp(PopUpOwner& owner, const DashboardDeps& deps, QWidget* parent = nullptr);
  ~FrmDSH60PopUp() override;

  // Form_Load: the start-up every window runs.
  void load();
  // Stores the arguments, writes the style sheet and the page with them and
  // shows it. `NombreArchivo` and `eNormal` are not used (own page, always
  // next-level). Errors reach the caller.
  void Mostrar(const std::string& NombreArchivo, const std::string& Titulo, const std::string& Cuenta, bool EsHoja,
               const std::string& FhInicio, const std::string& FhTope, report::ListingType eTipoListado,
               const std::vector<std::string>& eUnidadesNegocio, const std::vector<std::string>& eCentrosCostos,
               bool eNormal, int eCantidadNiveles);
  void MostrarPagina(const std::string& path);

  // Stored by the last Mostrar.
  std::string Titulo, Cuenta, FhInicio, FhTope;
  bool EsHoja = false;
  report::ListingType eTipoListado = report::ListingType::Consolidated;
  std::vector<std::string> eUnidadesNegocio, eCentrosCostos;
  int eCantidadNiveles = 6;

  const std::string& pagePath() const { return pagePath_; }
  webview::IBrowser* browser() { return browser_.get(); }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  bool onNavigate(const QUrl& url);
  void runLink(const LinkDecision& d);
  void accountLink(const std::string& code);
  void voucherLink(const report::Link& l);
  report::ClassHTML& writer();
  // Writes a page of the pop-up, unless its close is waiting.
  void writePage(const report::PageRequest& r);
  // A page of the pop-up: its own file, the stored filters, next-level mode.
  report::PageRequest request(const std::string& titulo, const std::string& cuenta, bool esHoja) const;

  PopUpOwner& owner_;
  DashboardDeps deps_;
  std::unique_ptr<webview::IBrowser> browser_;
  std::unique_ptr<report::ClassHTML> writer_;
  data::Recordset rs_;
  std::string folder_, pagePath_;
  bool unloaded_ = false;
  bool writing_ = false;   // its own page is being written
  bool closing_ = false;   // its close waits for the action in progress
};

}  // namespace dashboard
