/*
 * Creates, shows and retires the three kinds of document window, and acts on the links clicked on
 * their pages. DetailWindows owns every window. It gives each live window of a kind its own
 * serial, and so its own page file, and it keeps one default window per kind. It also lets only
 * one page of a kind be written at a time and queues the requests that come meanwhile. A window's
 * Mostrar takes that kind's slot, writes the page through the Generar writers and loads the page
 * into its browser. A link the page cannot handle itself is decided at once by routeDetailLink and
 * carried out later from the event loop. Closing only hides a window; deletion waits until any
 * page in progress is finished.
 */
#include "details/detail_window.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "details/detail_pages.h"
#include "platform/folders.h"
#include "platform/terminator.h"
#include "platform/trap.h"
#include "startup/error_report.h"
#include "startup/globals.h"
#include "startup/launch.h"
#include "startup/startup.h"

namespace details {

namespace {

std::string fileUrl(const std::string& path) {
  // Fully encoded, the same form onNavigate gives the browser's addresses, so the own-page
  // comparisons are made on like strings.
  return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

// Work a link triggers runs from the event loop; what escapes it is reported.
template <class F>
void reported(const char* rutina, F&& f) {
  try {
    f();
  } catch (const platform::ProgramEnded&) {
    // Ending the program is not an error to show, so it passes on up.
    throw;
  } catch (const vb::Error& e) {
    startup::MuestraError(e, std::nullopt, rutina);
  } catch (const std::exception& e) {
    // Any other standard exception is shown as error 51 with its message, so it does not reach the
    // event loop.
    startup::MuestraError(vb::Error(51, std::string("Internal error: ") + e.what()), std::nullopt, rutina);
  }
}

// Shown modeless, on top and active: a window
// already open behind another comes forward with the keyboard. One closed
// during the page it was asked to show stays closed.
void present(DetailWindow* w) {
  // A window closed while its page was being written stays hidden instead of coming back.
  if (w->closed()) return;
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

DetailDeps productionDetailDeps() {
  // Where a dependency is left empty, its use falls back: makeBrowser to the real browser and
  // images to an empty map, while iniciarAplicacion and abrirArticulo are skipped.
  DetailDeps d;
  d.makeBrowser = [](QWidget* parent) { return webview::makeWebBrowser(parent); };
  d.iniciarAplicacion = [] { startup::IniciarAplicacion(); };
  d.abrirArticulo = [](const std::string& codigo) { startup::AbrirArticulo(codigo); };
  d.images = [] { return ImagePathMap::fromIni(); };
  return d;
}

// ---------------------------------------------------------------- window

const char* DetailWindow::pageFileName(DetailKind k) {
  switch (k) {
    case DetailKind::Voucher: return "DSH60CBTEdetalles.htm";
    case DetailKind::Receipt: return "DSH60RECIBOdetalles.htm";
    case DetailKind::Entry: return "DSH60CBTEctable.htm";
  }
  return "";
}

std::string DetailWindow::pageFileName(DetailKind k, int serial) {
  const std::string base = pageFileName(k);
  // Serial 1, or anything lower, keeps the plain name. Otherwise the four characters ".htm" are
  // cut off and put back after the number, so voucher serial 3 gives "DSH60CBTEdetalles-3.htm".
  if (serial <= 1) return base;
  return base.substr(0, base.size() - 4) + "-" + std::to_string(serial) + ".htm";
}

DetailWindow::DetailWindow(DetailKind kind, DetailWindows& owner, int serial)
    : QWidget(nullptr, Qt::Window),
      kind_(kind),
      owner_(owner),
      serial_(serial),
      // Its close, put off by a page in progress, runs as that page ends.
      action_([](report::PageAction::Action a) { a(); }) {
  // Both arrays are indexed by int(kind), so their order must stay Voucher, Receipt, Entry, as in
  // DetailKind.
  static const char* names[] = {"FrmDSH60CBTEDetalle", "FrmDSH60RECIBODetalle", "FrmDSH60CBTECTABLE"};
  static const char* captions[] = {"Detalle del Comprobante", "Detalle del Recibo", "Detalle del Comprobante Contable"};
  setObjectName(names[int(kind)]);
  setWindowTitle(captions[int(kind)]);
  setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = owner_.deps().makeBrowser ? owner_.deps().makeBrowser(this) : webview::makeWebBrowser(this);
  // Every navigation the page attempts is decided by onNavigate; the second argument is not used.
  browser_->onNavigate = [this](const QUrl& u, bool) { return onNavigate(u); };
  browser_->onLoadFinished = [this](bool ok) {
    // The load's outcome is passed to the page action, which tracks the page from the write to the
    // load.
    action_.handle(ok ? report::PageEvent::Loaded : report::PageEvent::LoadFailed);
  };
  layout->addWidget(browser_->widget());
  if (kind == DetailKind::Receipt)
    setGeometry(74, 23, 586, 444);
  else
    setGeometry(74, 23, 593, 450);
  // The Cancel key (and Ctrl+Break) works wherever the focus is inside the
  // window: hidden and forgotten, not destroyed.
  for (QKeySequence k : {QKeySequence(Qt::Key_Cancel), QKeySequence(Qt::CTRL | Qt::Key_Pause),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Pause)}) {
    auto* s = new QShortcut(k, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, [this] { unloadSteps(); });
  }
}

DetailWindow::~DetailWindow() = default;

void DetailWindow::Mostrar(const DetailKey& k, bool esVenta, const std::string& cuenta,
                           const report::EntryKey& asiento) {
  // Held weakly: a request queued behind another page may run after this window was deleted, and
  // it then does nothing.
  QPointer<DetailWindow> self(this);
  // Only one page per kind is written at a time, across every window of that kind. A busy kind
  // queues this same call and returns at once.
  if (!owner_.beginPage(kind_, [self, k, esVenta, cuenta, asiento] {
        if (self) reported("Mostrar", [&] { self->Mostrar(k, esVenta, cuenta, asiento); });
      }))
    return;
  // endPage runs however this call ends, exceptions included. That frees the kind and posts the
  // next queued request.
  struct End {
    DetailWindow* w;
    ~End() { w->owner_.endPage(w->kind_); }
  } end{this};
  report::PageAction::Scope scope(action_);
  // Write is sent now and Written when `written` is destroyed. Locals go in reverse order, so that
  // happens before the Scope ends and before endPage.
  action_.handle(report::PageEvent::Write);
  struct Written {
    report::PageAction& a;
    ~Written() { a.handle(report::PageEvent::Written); }
  } written{action_};
  mostrarNow(k, esVenta, cuenta, asiento);
}

void DetailWindow::mostrarNow(const DetailKey& k, bool esVenta, const std::string& cuenta,
                              const report::EntryKey& asiento) {
  rutaTemporal_ = platform::normalizeFolder(platform::pageFolder());
  rutaPagina_ = rutaTemporal_ + pageFileName(kind_, serial_);
  const std::string key = k.tc + " " + k.sucursal + k.numero + k.letra;
  switch (kind_) {
    case DetailKind::Voucher: setWindowTitle(QString::fromStdString("Detalle del Comprobante " + key)); break;
    case DetailKind::Receipt: setWindowTitle(QString::fromStdString("Detalle de " + key)); break;
    case DetailKind::Entry: setWindowTitle(QString::fromStdString("Detalle del Comprobante Contable " + key)); break;
  }
  // First page only: start-up and form setup happen once per window.
  if (!loaded_) {
    loaded_ = true;
    if (owner_.deps().iniciarAplicacion) owner_.deps().iniciarAplicacion();
    startup::gUtilidades().ConfigurarFormulario(this);
  }
  // The HTML writer is made once and then reused, but its style sheet is written into the page
  // folder before every page.
  if (!paginaHTML_) paginaHTML_ = std::make_unique<report::ClassHTML>();
  paginaHTML_->writeStyleCSS(rutaTemporal_);
  // A receipt keeps no account here; onNavigate uses the header account GenerarRecibo returns
  // (cuentaCab_) instead.
  iCuenta_ = kind_ == DetailKind::Receipt ? std::string() : cuenta;
  DetailContext c(*paginaHTML_);
  switch (kind_) {
    case DetailKind::Voucher: {
      ImagePathMap images = owner_.deps().images ? owner_.deps().images() : ImagePathMap();
      GenerarComprobante(c, rutaPagina_, k, esVenta, cuenta, images, asiento);
      break;
    }
    case DetailKind::Receipt: cuentaCab_ = GenerarRecibo(c, rutaPagina_, k, esVenta, asiento); break;
    case DetailKind::Entry: GenerarAsiento(c, rutaPagina_, k, cuenta, asiento); break;
  }
  sent_ = std::move(c.sent);
  // Failures in starting the load are ignored; how the load turned out comes back through
  // onLoadFinished.
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    action_.handle(report::PageEvent::Load);
    browser_->show(rutaPagina_);
  });
}

bool DetailWindow::onNavigate(const QUrl& url) {
  // The page's own file, whatever display counter the browser put on it.
  if (url.hasQuery() && fileUrl(rutaPagina_) == url.adjusted(QUrl::RemoveQuery).toString(QUrl::FullyEncoded).toStdString())
    return true;
  // Only an address carrying a query is matched above. The bare page address goes on to
  // routeDetailLink, which accepts it as pageUrl.
  DetailLinkContext ctx;
  ctx.window = kind_;
  ctx.folderUrl = fileUrl(rutaTemporal_);
  ctx.pageUrl = fileUrl(rutaPagina_);
  ctx.pageCuenta = kind_ == DetailKind::Receipt ? cuentaCab_ : iCuenta_;
  DetailAction a = routeDetailLink(ctx, url.toString(QUrl::FullyEncoded).toStdString());
  if (a.type == DetailAction::Accept) return true;
  if (a.type != DetailAction::Refuse) {
    // Decided now, done from the event loop.
    DetailWindows* owner = &owner_;
    // Captures the owner rather than this window, because the queued work may run after this
    // window has been closed and deleted.
    QTimer::singleShot(0, owner->queue(), [owner, a] {
      reported("wbExplorer_BeforeNavigate2", [&] {
        switch (a.type) {
          case DetailAction::OpenVoucher:
            owner->show(DetailKind::Voucher, a.key, a.esVenta, a.cuenta);
            break;
          case DetailAction::OpenReceipt:
            owner->show(DetailKind::Receipt, a.key, a.esVenta, "");
            break;
          case DetailAction::OpenEntry: {
            // An entry link reuses the default entry window. Voucher and receipt links each get a
            // new window through show.
            DetailWindow* w = owner->defaultInstance(DetailKind::Entry);
            w->Mostrar(a.key, false, a.cuenta, a.asiento);
            present(w);
            break;
          }
          case DetailAction::Articulo:
            if (owner->deps().abrirArticulo) owner->deps().abrirArticulo(a.articulo);
            break;
          default:
            break;
        }
      });
    });
  }
  // The browser is stopped for every address but the page itself. Whatever a link asked for runs
  // in the queued call.
  return false;
}

void DetailWindow::unloadSteps() {
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] { hide(); });
  // Whichever window of the kind closes, the next default use makes a new one.
  ignored([&] { owner_.forgetDefault(kind_); });
}

void DetailWindow::closeEvent(QCloseEvent* e) {
  unloadSteps();
  // The close event is always refused. The window is hidden at once and deleted later, never
  // closed by Qt itself.
  e->ignore();
  // A second close, while the first one's delete is still put off, adds nothing.
  if (action_.closing()) return;
  if (action_.busy())
    action_.deferClose([this] { deleteLater(); }, true);  // deleted once the page is finished
  else
    deleteLater();
}

// ---------------------------------------------------------------- windows

DetailWindows::DetailWindows(DetailDeps deps) : deps_(std::move(deps)) {}

DetailWindows::~DetailWindows() {
  // Only windows still alive are deleted; windows already deleted have left null pointers.
  for (auto& w : all_)
    if (w) delete w.data();
}

void DetailWindows::prune() {
  // Drops the pointers that deleteLater emptied, so counts and serials cover only live windows.
  std::erase_if(all_, [](const QPointer<DetailWindow>& w) { return w.isNull(); });
}

size_t DetailWindows::liveWindows() {
  prune();
  return all_.size();
}

DetailWindow* DetailWindows::newInstance(DetailKind k) {
  prune();
  // The lowest number no live window of the kind holds: its own page file.
  auto taken = [&](int n) {
    // After prune every pointer is live. With voucher windows 1 and 3 alive, serial 2 is the first
    // free one, so the new window writes "DSH60CBTEdetalles-2.htm".
    return std::any_of(all_.begin(), all_.end(),
                       [&](const QPointer<DetailWindow>& w) { return w->kind() == k && w->serial() == n; });
  };
  int serial = 1;
  while (taken(serial)) ++serial;
  auto* w = new DetailWindow(k, *this, serial);
  all_.emplace_back(w);
  return w;
}

DetailWindow* DetailWindows::defaultInstance(DetailKind k) {
  auto& d = defaults_[size_t(k)];
  // A new default is made when none is held, including after forgetDefault cleared it when its
  // window was hidden.
  if (!d) d = newInstance(k);
  return d;
}

bool DetailWindows::beginPage(DetailKind k, std::function<void()> later) {
  // Busy flags and queues are kept per kind, so a voucher page never waits for a receipt page.
  if (busy_[size_t(k)]) {
    waiting_[size_t(k)].push_back(std::move(later));
    return false;
  }
  busy_[size_t(k)] = true;
  return true;
}

void DetailWindows::endPage(DetailKind k) {
  // The kind is freed before the next request runs. That queued call goes through Mostrar and
  // beginPage again from the event loop, so each finished page starts one waiting request.
  busy_[size_t(k)] = false;
  auto& q = waiting_[size_t(k)];
  if (q.empty()) return;
  auto next = std::move(q.front());
  q.pop_front();
  QTimer::singleShot(0, &queueContext_, std::move(next));
}

void DetailWindows::show(DetailKind k, const DetailKey& key, bool esVenta, const std::string& cuenta) {
  // Always a new window, so each link opens its own; the show* entry points reuse the kind's
  // default window instead.
  DetailWindow* w = newInstance(k);
  w->Mostrar(key, esVenta, cuenta);
  present(w);
}

void DetailWindows::showVoucher(std::string tc, std::string sucursal, std::string numero, std::string letra,
                                bool esVenta, std::string cuenta, report::EntryKey asiento) {
  DetailWindow* w = defaultInstance(DetailKind::Voucher);
  w->Mostrar({tc, sucursal, numero, letra}, esVenta, cuenta, asiento);
  present(w);
}

void DetailWindows::showReceipt(std::string tc, std::string sucursal, std::string numero, std::string letra,
                                bool esVenta, report::EntryKey asiento) {
  DetailWindow* w = defaultInstance(DetailKind::Receipt);
  w->Mostrar({tc, sucursal, numero, letra}, esVenta, "", asiento);
  present(w);
}

void DetailWindows::showEntry(std::string tc, std::string sucursal, std::string numero, std::string letra,
                              std::string cuenta, report::EntryKey asiento) {
  DetailWindow* w = defaultInstance(DetailKind::Entry);
  w->Mostrar({tc, sucursal, numero, letra}, false, cuenta, asiento);
  present(w);
}

void DetailWindows::closeVoucher() {
  // As its close box: hidden and forgotten now, deleted once a page in
  // progress is finished.
  if (DetailWindow* w = defaults_[size_t(DetailKind::Voucher)]) w->close();
}

bool DetailWindows::writing() const {
  // True while a page of any kind is being written.
  for (bool b : busy_)
    if (b) return true;
  return false;
}

std::unique_ptr<IDetailWindows> makeDetailWindows(DetailDeps deps) {
  return std::make_unique<DetailWindows>(std::move(deps));
}

}  // namespace details
