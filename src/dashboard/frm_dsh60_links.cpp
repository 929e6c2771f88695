// The main window's links: each decided at once by LinkRules in onNavigate,
// carried out here from the event loop under the page action.

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "dashboard/account_title.h"
#include "dashboard/frm_dsh60.h"
#include "dashboard/progress_box.h"
#include "data/db_dll.h"
#include "details/detail_windows.h"
#include "lookup/lookup_service.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "startup/globals.h"

namespace dashboard {

void frmDSH60::runLink(const LinkDecision& d) {
  if (action_.busy() || shutDown_) return;  // another action started meanwhile
  PageAction::Scope scope(action_);
  statusPanel->setText(" Generando ...");
  // The handler ignores errors: a failing step ends the action silently
  // (queries and windows report their own errors).
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] { gatherSelections(unidades_, centros_); });
  ignored([&] {
    switch (d.action) {
      case LinkAction::Account: accountLink(d.link.cuenta); break;
      case LinkAction::PopUp: popUpLink(d.link.cuenta); break;
      case LinkAction::Voucher: voucherLink(d.link); break;
      default: break;
    }
  });
  statusPanel->setText(" Listo ...");
}

void frmDSH60::accountLink(const std::string& code) {
  if (code.empty()) {
    runWrite(wholeChartRequest());
    MostrarPagina(pagePath_);
    return;
  }
  std::optional<AccountTitle> t = lookUpTitle(linkTitleQuery(code), code, windowRs_);
  if (!t) return;  // no such account: the page stays, no message
  runWrite(requestFor(t->titulo, code, t->esHoja));
  MostrarPagina(pagePath_);
}

void frmDSH60::popUpLink(const std::string& code) {
  if (!datesAreValid()) return;
  std::optional<AccountTitle> t = lookUpTitle(linkTitleQuery(code), code, windowRs_);
  if (!t) return;
  if (!popUp_) {
    popUp_ = new FrmDSH60PopUp(*this, deps_, this);
    popUp_->load();
  }
  report::PageRequest r = requestFor(t->titulo, code, t->esHoja);
  // A failing page still shows the window.
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    popUp_->Mostrar(pagePath_, r.Titulo, r.Cuenta, r.EsHoja, r.FechaDesde, r.FechaHasta, r.eTipoListado,
                    r.eUnidadesNegocio, r.eCentrosCostos, r.eNormal, r.eNiveles);
  });
  if (popUp_) {
    popUp_->show();
    popUp_->raise();
    popUp_->activateWindow();  // a pop-up already open comes forward active
  }
  // The pop-up's page locked the main tree; nothing in the main view will
  // load to release it.
  downloadComplete();
}

void frmDSH60::voucherLink(const report::Link& l) {
  VoucherRoute route = routeVoucher(l.tc, Origin::Main);
  if (route.window == DetailKind::None) return;
  details::IDetailWindows* w = detailWindows();
  if (!w) return;
  std::string cuenta;
  if (route.account == AccountSource::RowAccountLookup) {
    cuenta = LinkRules::linkAccount(l, Origin::Main);
    if (LinkRules::wantsPurchaseLookup(l)) {
      // A link without the line's entry does not say whose voucher it was:
      // a supplier is taken only where one alone fits (the concept, else the
      // number), never the first of several.
      std::vector<std::string> found = voucherSuppliers(l, true);
      if (found.size() != 1) found = voucherSuppliers(l, false);
      if (found.size() == 1) cuenta = found.front();
    } else if (isAccountOnlyWithoutEntry(l)) {
      const std::optional<std::string> chosen = accountOnlyPurchase(l);
      if (!chosen) return;
      cuenta = *chosen;
    }
  }
  openDocument(*w, route, l, cuenta);
}

details::IDetailWindows* frmDSH60::detailWindows() {
  if (!detailWindows_ && deps_.detailWindows) detailWindows_ = deps_.detailWindows();
  return detailWindows_.get();
}

lookup::ILookupService* frmDSH60::lookupService() {
  if (!lookup_ && deps_.lookupService) lookup_ = deps_.lookupService();
  return lookup_.get();
}

void frmDSH60::popUpUnloaded(QWidget* p) {
  if (popUp_ == p) popUp_ = nullptr;
}

}  // namespace dashboard
