#include "dashboard/frm_dsh60_popup.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "dashboard/account_title.h"
#include "report/page_action.h"
#include "details/detail_windows.h"
#include "platform/folders.h"
#include "platform/trap.h"
#include "report/class_html.h"
#include "startup/error_report.h"
#include "startup/globals.h"
#include "startup/slot_guard.h"
#include "startup/utilities.h"

namespace dashboard {

FrmDSH60PopUp::FrmDSH60PopUp(PopUpOwner& owner, const DashboardDeps& deps, QWidget* parent)
    : QWidget(parent, Qt::Window), owner_(owner), deps_(deps) {
  setObjectName("FrmDSH60PopUp");
  setWindowTitle("Detalle de cuenta");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  browser_ = deps_.makeBrowser ? deps_.makeBrowser(this) : webview::makeWebBrowser(this);
  browser_->onNavigate = [this](const QUrl& u, bool) { return onNavigate(u); };
  l->addWidget(browser_->widget());
  // Key code 3 (Ctrl+Break) unloads the window, as its close does.
  for (QKeySequence k : {QKeySequence(Qt::Key_Cancel), QKeySequence(Qt::CTRL | Qt::Key_Pause)}) {
    auto* s = new QShortcut(k, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, [this] { close(); });
  }
  folder_ = platform::normalizeFolder(platform::pageFolder());
  pagePath_ = folder_ + "DSH60PopUp.htm";
  resize(760, 520);
}

FrmDSH60PopUp::~FrmDSH60PopUp() = default;

void FrmDSH60PopUp::load() {
  if (deps_.iniciarAplicacion) deps_.iniciarAplicacion();
  startup::gUtilidades().ConfigurarFormulario(this);
}

report::ClassHTML& FrmDSH60PopUp::writer() {
  if (!writer_)
    writer_ = deps_.makeWriter ? deps_.makeWriter(&owner_.pageHost())
                               : std::make_unique<report::ClassHTML>(&owner_.pageHost());
  return *writer_;
}

void FrmDSH60PopUp::Mostrar(const std::string&, const std::string& titulo, const std::string& cuenta, bool esHoja,
                            const std::string& fhInicio, const std::string& fhTope, report::ListingType tipo,
                            const std::vector<std::string>& unidades, const std::vector<std::string>& centros,
                            bool, int niveles) {
  Titulo = titulo;
  Cuenta = cuenta;
  EsHoja = esHoja;
  FhInicio = fhInicio;
  FhTope = fhTope;
  eTipoListado = tipo;
  eUnidadesNegocio = unidades;
  eCentrosCostos = centros;
  eCantidadNiveles = niveles;
  writer().writeStyleCSS(folder_);
  writePage(request(Titulo, Cuenta, EsHoja));
  MostrarPagina(pagePath_);
}

void FrmDSH60PopUp::writePage(const report::PageRequest& r) {
  if (closing_) return;  // the page would be cut at once
  writing_ = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{writing_};
  writer().writeHTML(r);
}

report::PageRequest FrmDSH60PopUp::request(const std::string& titulo, const std::string& cuenta, bool esHoja) const {
  report::PageRequest r;
  r.TituloListado = owner_.ObtenerTituloListado();  // the main window's option now
  r.strNombreArchivo = pagePath_;
  r.Titulo = titulo;
  r.Cuenta = cuenta;
  r.EsHoja = esHoja;
  // The filters the pop-up was opened with, not the main window's now.
  r.FechaDesde = FhInicio;
  r.FechaHasta = FhTope;
  r.eTipoListado = eTipoListado;
  r.eUnidadesNegocio = eUnidadesNegocio;
  r.eCentrosCostos = eCentrosCostos;
  r.eNormal = true;
  r.eNiveles = eCantidadNiveles;
  return r;
}

void FrmDSH60PopUp::MostrarPagina(const std::string& path) {
  if (!path.empty()) browser_->show(path);
}

bool FrmDSH60PopUp::onNavigate(const QUrl& url) {
  LinkRules rules(QUrl::fromLocalFile(QString::fromStdString(folder_)).toString(QUrl::FullyEncoded).toStdString(),
                  Origin::PopUp);
  LinkDecision d = rules.decide(url.toString(QUrl::FullyEncoded).toStdString());
  if (d.action == LinkAction::Load) return true;
  if (d.action == LinkAction::Refuse || owner_.action().busy()) return false;  // busy: the link is dropped
  QTimer::singleShot(0, this, [this, d] { startup::guardSlot("wbExplorer_BeforeNavigate2", [&] { runLink(d); }); });
  return false;
}

void FrmDSH60PopUp::runLink(const LinkDecision& d) {
  if (owner_.action().busy() || unloaded_) return;  // a page started meanwhile: dropped
  PageAction::Scope scope(owner_.action());
  // Anything that fails is reported here, under the navigation handler's name.
  platform::Trap trap([](const vb::Error& e) {
    return platform::actionFromAnswer(startup::MuestraError(e, std::nullopt, "wbExplorer_BeforeNavigate2"));
  });
  if (d.action == LinkAction::Account)
    trap([&] { accountLink(d.link.cuenta); });
  else if (d.action == LinkAction::Voucher)
    trap([&] { voucherLink(d.link); });
}

void FrmDSH60PopUp::accountLink(const std::string& code) {
  // No whole-chart case here: an empty code is looked up like any other.
  std::optional<AccountTitle> t = lookUpTitle(linkTitleQuery(code), code, rs_);
  if (!t) return;
  writePage(request(t->titulo, code, t->esHoja));
  MostrarPagina(pagePath_);
  owner_.downloadComplete();
}

void FrmDSH60PopUp::voucherLink(const report::Link& l) {
  VoucherRoute route = routeVoucher(l.tc, Origin::PopUp);
  details::IDetailWindows* w = owner_.detailWindows();
  if (!w || route.window == DetailKind::None) return;
  std::string cuenta;
  if (route.account == AccountSource::HeaderAccount) {
    cuenta = LinkRules::linkAccount(l, Origin::PopUp);
    // A page by cost centre names no page account: a line whose entry it
    // cannot name opens the voucher of its supplier only where that is sure.
    if (isAccountOnlyWithoutEntry(l)) {
      const std::optional<std::string> chosen = accountOnlyPurchase(l);
      if (!chosen) return;
      cuenta = *chosen;
    }
  }
  openDocument(*w, route, l, cuenta);
}

void FrmDSH60PopUp::closeEvent(QCloseEvent* e) {
  if (owner_.action().busy()) {
    // Never unloaded under its own writer: its page is cancelled (a page of
    // the main window is left alone) and the close comes back once the
    // outermost action has returned.
    closing_ = true;
    if (writing_) owner_.cancelPage();
    QPointer<FrmDSH60PopUp> self(this);
    owner_.action().deferClose([self] {
      if (self) self->close();
    });
    e->ignore();
    return;
  }
  if (!unloaded_) {
    unloaded_ = true;
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      if (rs_.isOpen()) rs_.Close();
    });
    owner_.popUpUnloaded(this);
    deleteLater();
  }
  e->accept();
}

}  // namespace dashboard
