#include "details/detail_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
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
  return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

// Work a link triggers runs from the event loop; what escapes it is reported.
template <class F>
void reported(const char* rutina, F&& f) {
  try {
    f();
  } catch (const platform::ProgramEnded&) {
    throw;
  } catch (const vb::Error& e) {
    startup::MuestraError(e, std::nullopt, rutina);
  } catch (const std::exception& e) {
    startup::MuestraError(vb::Error(51, std::string("Internal error: ") + e.what()), std::nullopt, rutina);
  }
}

// Shown modeless, on top and active: a window
// already open behind another comes forward with the keyboard. One closed
// during the page it was asked to show stays closed.
void present(DetailWindow* w) {
  if (w->closed()) return;
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

DetailDeps productionDetailDeps() {
  DetailDeps d;
  d.makeBrowser = [](QWidget* parent) { return webview::makeWebBrowser(parent); };
  d.iniciarAplicacion = [] { startup::IniciarAplicacion(); };
  d.abrirArticulo = [](const std::string& codigo) {
    if (!platform::findFile(platform::appFolder(), "v_ma_articulos")) return;  // not installed: nothing
    std::string extra;
    int32_t tarea = 0;
    startup::MenuExes("shell:v_ma_articulos @idarticulo=" + startup::gUtilidades().RellenarCeros(codigo, 25), extra,
                      tarea);
  };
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

DetailWindow::DetailWindow(DetailKind kind, DetailWindows& owner)
    : QWidget(nullptr, Qt::Window), kind_(kind), owner_(owner) {
  static const char* names[] = {"FrmDSH60CBTEDetalle", "FrmDSH60RECIBODetalle", "FrmDSH60CBTECTABLE"};
  static const char* captions[] = {"Detalle del Comprobante", "Detalle del Recibo", "Detalle del Comprobante Contable"};
  setObjectName(names[int(kind)]);
  setWindowTitle(captions[int(kind)]);
  // A kind shares one file: Reload would show another window's page.
  setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = owner_.deps().makeBrowser ? owner_.deps().makeBrowser(this) : webview::makeWebBrowser(this);
  browser_->onNavigate = [this](const QUrl& u, bool) { return onNavigate(u); };
  layout->addWidget(browser_->widget());
  if (kind == DetailKind::Receipt)
    setGeometry(74, 23, 586, 444);
  else
    setGeometry(74, 23, 593, 450);
  // The Cancel key works wherever the focus is inside the window.
  qApp->installEventFilter(this);
}

DetailWindow::~DetailWindow() = default;

void DetailWindow::Mostrar(const DetailKey& k, bool esVenta, const std::string& cuenta) {
  QPointer<DetailWindow> self(this);
  if (!owner_.beginPage(kind_, [self, k, esVenta, cuenta] {
        if (self) reported("Mostrar", [&] { self->Mostrar(k, esVenta, cuenta); });
      }))
    return;
  struct End {
    DetailWindow* w;
    ~End() {
      w->writing_ = false;
      w->owner_.endPage(w->kind_);
      if (w->deleteAfterPage_) w->deleteLater();
    }
  } end{this};
  writing_ = true;
  mostrarNow(k, esVenta, cuenta);
}

void DetailWindow::mostrarNow(const DetailKey& k, bool esVenta, const std::string& cuenta) {
  rutaTemporal_ = platform::normalizeFolder(platform::pageFolder());
  rutaPagina_ = rutaTemporal_ + pageFileName(kind_);
  const std::string key = k.tc + " " + k.sucursal + k.numero + k.letra;
  switch (kind_) {
    case DetailKind::Voucher: setWindowTitle(QString::fromStdString("Detalle del Comprobante " + key)); break;
    case DetailKind::Receipt: setWindowTitle(QString::fromStdString("Detalle de " + key)); break;
    case DetailKind::Entry: setWindowTitle(QString::fromStdString("Detalle del Comprobante Contable " + key)); break;
  }
  if (!loaded_) {
    loaded_ = true;
    if (owner_.deps().iniciarAplicacion) owner_.deps().iniciarAplicacion();
    startup::gUtilidades().ConfigurarFormulario(this);
  }
  if (!paginaHTML_) paginaHTML_ = std::make_unique<report::ClassHTML>();
  paginaHTML_->writeStyleCSS(rutaTemporal_);
  iCuenta_ = kind_ == DetailKind::Receipt ? std::string() : cuenta;
  DetailContext c(*paginaHTML_);
  switch (kind_) {
    case DetailKind::Voucher: {
      ImagePathMap images = owner_.deps().images ? owner_.deps().images() : ImagePathMap();
      GenerarComprobante(c, rutaPagina_, k, esVenta, cuenta, images);
      break;
    }
    case DetailKind::Receipt: cuentaCab_ = GenerarRecibo(c, rutaPagina_, k, esVenta); break;
    case DetailKind::Entry: GenerarAsiento(c, rutaPagina_, k, cuenta); break;
  }
  sent_ = std::move(c.sent);
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] { browser_->show(rutaPagina_); });
}

bool DetailWindow::onNavigate(const QUrl& url) {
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
            DetailWindow* w = owner->defaultInstance(DetailKind::Entry);
            w->Mostrar(a.key, false, a.cuenta);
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
  e->ignore();
  if (writing_)
    deleteAfterPage_ = true;  // deleted once the page is finished
  else
    deleteLater();
}

bool DetailWindow::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress || !isVisible()) return false;
  auto* w = qobject_cast<QWidget*>(o);
  if (!w || w->window() != this) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  bool cancel = k->key() == Qt::Key_Cancel || (k->key() == Qt::Key_Pause && (k->modifiers() & Qt::ControlModifier));
  if (!cancel) return false;
  unloadSteps();  // hidden, not destroyed
  return true;
}

// ---------------------------------------------------------------- windows

DetailWindows::DetailWindows(DetailDeps deps) : deps_(std::move(deps)) {}

DetailWindows::~DetailWindows() {
  for (auto& w : all_)
    if (w) delete w.data();
}

DetailWindow* DetailWindows::newInstance(DetailKind k) {
  auto* w = new DetailWindow(k, *this);
  all_.emplace_back(w);
  return w;
}

DetailWindow* DetailWindows::defaultInstance(DetailKind k) {
  auto& d = defaults_[size_t(k)];
  if (!d) d = newInstance(k);
  return d;
}

bool DetailWindows::beginPage(DetailKind k, std::function<void()> later) {
  if (busy_[size_t(k)]) {
    waiting_[size_t(k)].push_back(std::move(later));
    return false;
  }
  busy_[size_t(k)] = true;
  return true;
}

void DetailWindows::endPage(DetailKind k) {
  busy_[size_t(k)] = false;
  auto& q = waiting_[size_t(k)];
  if (q.empty()) return;
  auto next = std::move(q.front());
  q.pop_front();
  QTimer::singleShot(0, &queueContext_, std::move(next));
}

void DetailWindows::show(DetailKind k, const DetailKey& key, bool esVenta, const std::string& cuenta) {
  DetailWindow* w = newInstance(k);
  w->Mostrar(key, esVenta, cuenta);
  present(w);
}

void DetailWindows::showVoucher(std::string tc, std::string sucursal, std::string numero, std::string letra,
                                bool esVenta, std::string cuenta) {
  DetailWindow* w = defaultInstance(DetailKind::Voucher);
  w->Mostrar({tc, sucursal, numero, letra}, esVenta, cuenta);
  present(w);
}

void DetailWindows::showReceipt(std::string tc, std::string sucursal, std::string numero, std::string letra,
                                bool esVenta) {
  DetailWindow* w = defaultInstance(DetailKind::Receipt);
  w->Mostrar({tc, sucursal, numero, letra}, esVenta, "");
  present(w);
}

void DetailWindows::showEntry(std::string tc, std::string sucursal, std::string numero, std::string letra,
                              std::string cuenta) {
  DetailWindow* w = defaultInstance(DetailKind::Entry);
  w->Mostrar({tc, sucursal, numero, letra}, false, cuenta);
  present(w);
}

void DetailWindows::closeVoucher() {
  // As its close box: hidden and forgotten now, deleted once a page in
  // progress is finished.
  if (DetailWindow* w = defaults_[size_t(DetailKind::Voucher)]) w->close();
}

bool DetailWindows::writing() const {
  for (bool b : busy_)
    if (b) return true;
  return false;
}

std::unique_ptr<IDetailWindows> makeDetailWindows(DetailDeps deps) {
  return std::make_unique<DetailWindows>(std::move(deps));
}

}  // namespace details
