#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "webview/browser.h"
#include "platform/folders.h"
#include "platform/terminator.h"
#include "startup/slot_guard.h"

namespace webview {
namespace {

// A navigation must be decided at once and cannot open the error dialog
// there: what it caught is reported once control is back in the event loop.
void reportLater(const char* rutina, std::exception_ptr error) {
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [rutina, error] { startup::guardSlot(rutina, [error] { std::rethrow_exception(error); }); });
}

// Our own pages: files in this process's page folder. Anything else (the
// web, other files, data: or javascript: addresses) is never shown.
bool isOwnPage(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  const QString folder = QDir(QString::fromStdString(platform::pageFolder())).canonicalPath();
  const QString dir = QFileInfo(url.toLocalFile()).absoluteDir().canonicalPath();
  return !folder.isEmpty() && dir == folder;
}

// Pages ask for Verdana, which this machine may lack: the fallback is the
// standard face, which must then be a sans-serif one as on the desktop the
// pages were made for.
QString sansSerifFamily() {
  const QStringList have = QFontDatabase::families();
  for (const char* f : {"DejaVu Sans", "Liberation Sans", "Noto Sans", "Arial", "FreeSans"})
    if (have.contains(QString::fromLatin1(f))) return QString::fromLatin1(f);
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

class DashPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit DashPage(IBrowser* owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame) return isOwnPage(url);
    if (!owner_->onNavigate) return isOwnPage(url);
    try {
      // The window sees every navigation first (its links are taken there);
      // what it lets through must still be one of our pages.
      return owner_->onNavigate(url, type == NavigationTypeLinkClicked) && isOwnPage(url);
    } catch (const platform::ProgramEnded&) {
      throw;
    } catch (...) {
      // Decided at once: refused, and reported back in the event loop.
      reportLater("wbExplorer_BeforeNavigate2", std::current_exception());
      return false;
    }
  }

 private:
  IBrowser* owner_;
};

// A page file at least this big is "big":
// - it is shown in a fresh page object: the one that showed the page before
//   goes, and with it the memory the renderer held for that page (showing
//   a 2.5 MB page three times in one page object grew the renderer from
//   0.3 to 1 GB; five 26 MB pages in one object ran it out of memory);
// - it is laid out once, when the whole file is read, instead of again and
//   again while it streams in: the browser's layout of one long auto-width
//   table grows with the rows already read, so the repeated layouts made a
//   26 MB page take twice as long (34 s against 16 s). The page looks the
//   same once shown; while it loads, the progress box is what the user sees.
constexpr qint64 kBigPageBytes = 1024 * 1024;

// The scripts run in the application's own world (page scripts stay off).
const char* const kHoldName = "dsh60-hold-layout";
const char* const kReleaseName = "dsh60-release-layout";
const char* const kReleaseCode = "if (document.documentElement) document.documentElement.style.removeProperty('display');";

void holdLayout(QWebEnginePage* page, bool hold) {
  QWebEngineScriptCollection& scripts = page->scripts();
  for (const char* name : {kHoldName, kReleaseName})
    for (const QWebEngineScript& s : scripts.find(QString::fromLatin1(name))) scripts.remove(s);
  if (!hold) return;
  QWebEngineScript h;
  h.setName(QString::fromLatin1(kHoldName));
  h.setWorldId(QWebEngineScript::ApplicationWorld);
  h.setInjectionPoint(QWebEngineScript::DocumentCreation);
  h.setSourceCode(QString::fromLatin1(
      "new MutationObserver(function(m, o) { if (document.documentElement) {"
      " document.documentElement.style.setProperty('display', 'none'); o.disconnect(); } })"
      ".observe(document, {childList: true});"));
  scripts.insert(h);
  QWebEngineScript r;
  r.setName(QString::fromLatin1(kReleaseName));
  r.setWorldId(QWebEngineScript::ApplicationWorld);
  r.setInjectionPoint(QWebEngineScript::DocumentReady);
  r.setSourceCode(QString::fromLatin1(kReleaseCode));
  scripts.insert(r);
}

// The view belongs to the browser object: its callbacks reach this object,
// so the view goes with it (a window that is destroyed during a load never
// hears of that load again).
class WebBrowser : public IBrowser {
 public:
  explicit WebBrowser(QWidget* parent) : view_(new QWebEngineView(parent)) {
    view_->setObjectName("wbExplorer");
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->setPage(newPage());
  }
  ~WebBrowser() override {
    if (!view_) return;
    QObject::disconnect(view_, nullptr, nullptr, nullptr);
    if (view_->page()) QObject::disconnect(view_->page(), nullptr, nullptr, nullptr);
    delete view_.data();
  }
  QWidget* widget() override { return view_; }
  void show(const std::string& path) override {
    const QString file = QString::fromStdString(path);
    // A big page shown before is dropped first, so two never share the
    // renderer's memory.
    if (lastBytes_ >= kBigPageBytes) freshPage();
    lastBytes_ = QFileInfo(file).size();
    held_ = lastBytes_ >= kBigPageBytes;
    holdLayout(view_->page(), held_);
    file_ = QUrl::fromLocalFile(file);
    addresses_.clear();
    stopped_ = rendererLost_ = false;
    load();
  }
  void stop() override {
    stopped_ = true;
    view_->stop();
    if (held_) release();
  }
  void plainText(std::function<void(const std::string&)> cb) override {
    view_->page()->toPlainText([cb](const QString& t) { cb(t.toStdString()); });
  }
  // The page's address, without the display counter.
  std::string currentUrl() const override {
    return view_->url().adjusted(QUrl::RemoveQuery).toString().toStdString();
  }

 private:
  // Each load is a new address (a counter in the query), so the browser
  // never treats it as a reload that restores the old scroll.
  void load() {
    QUrl url = file_;
    url.setQuery(QString::number(++loads_));
    addresses_.append(url);
    view_->load(url);
  }

  // Gives the view a new, empty page object and deletes the one it had,
  // disconnected first, so that nothing that page reports later is heard.
  void freshPage() {
    QWebEnginePage* old = view_->page();
    view_->setPage(newPage());
    if (old) {
      QObject::disconnect(old, nullptr, nullptr, nullptr);
      old->deleteLater();
    }
  }

  QWebEnginePage* newPage() {
    auto* page = new DashPage(this, view_);
    page->settings()->setDefaultTextEncoding("windows-1252");
    // Pages are data, never programs: a script in a description must not run.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    const QString sans = sansSerifFamily();
    page->settings()->setFontFamily(QWebEngineSettings::StandardFont, sans);
    page->settings()->setFontFamily(QWebEngineSettings::SansSerifFont, sans);
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view_,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                       if (status == QWebEnginePage::NormalTerminationStatus) return;
                       rendererLost_ = true;
                       if (!onRendererTerminated) return;
                       startup::guardSlot("wbExplorer_RendererTerminated", [&] { onRendererTerminated(); });
                     });
    QObject::connect(page, &QWebEnginePage::loadingChanged, view_,
                     [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
    return page;
  }

  // The browser reports the end of a run of loads, not of each load, with
  // the run's last address and the outcome of whatever ended last in it.
  // A page that starts loading while a refused link's navigation is still
  // ending (the window's work for the link runs from the event loop, which
  // a busy machine can reach first) is so reported failed with no error,
  // or stopped, or never reported at all, whether it shows or not. An end
  // without success of the page being shown, which nobody stopped and whose
  // renderer lives, loads it again in a new page object, a few times at
  // most, before that end is reported.
  void loadingChanged(const QWebEngineLoadingInfo& info) {
    const QWebEngineLoadingInfo::LoadStatus status = info.status();
    if (status == QWebEngineLoadingInfo::LoadStartedStatus) return;
    const bool ok = status == QWebEngineLoadingInfo::LoadSucceededStatus;
    const bool ours = addresses_.contains(info.url());
    if (ours && !ok && !stopped_ && !rendererLost_ && addresses_.size() <= kReloads) {
      freshPage();
      holdLayout(view_->page(), held_);
      load();
      return;
    }
    // A load stopped before the file was read shows what it has.
    if (held_) release();
    if (onLoadFinished) startup::guardSlot("wbExplorer_DownloadComplete", [&] { onLoadFinished(ok); });
    // Only the page being shown failing is a failure to show it (not a
    // refused link, nor a load stopped or replaced by another).
    constexpr int kAborted = -3;
    if (ours && status == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != kAborted && onLoadFailed)
      startup::guardSlot("wbExplorer_LoadFailed", [&] { onLoadFailed(); });
  }

  void release() { view_->page()->runJavaScript(QString::fromLatin1(kReleaseCode), QWebEngineScript::ApplicationWorld); }

  QPointer<QWebEngineView> view_;
  qint64 lastBytes_ = 0;
  bool held_ = false;  // the page being shown is laid out once read
  unsigned loads_ = 0;
  // How many times a page whose load ended without success is loaded again
  // (its first load and these make up `addresses_`).
  static constexpr int kReloads = 3;
  QUrl file_;                  // the page file being shown
  QList<QUrl> addresses_;      // its addresses loaded so far
  bool stopped_ = false;       // stop() since it was shown
  bool rendererLost_ = false;  // its renderer ended since it was shown
};

}  // namespace

std::unique_ptr<IBrowser> makeWebBrowser(QWidget* parent) { return std::make_unique<WebBrowser>(parent); }

}  // namespace webview

#include "web_browser.moc"
