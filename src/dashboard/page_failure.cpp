#include "dashboard/page_failure.h"

#include <QUrl>
#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/formatting.h"
#include "webview/browser.h"

namespace dashboard {

std::string pageFailureMessage(uintmax_t bytes) {
  const bool mega = bytes >= 1024 * 1024;
  const double size = std::round(double(bytes) / (mega ? 1048576.0 : 1024.0) * 10) / 10;
  // Thousands grouped as the regional settings do; a whole size has no decimals.
  const std::string text =
      startup::formatAmount(vb::Currency::fromDouble(size), size == std::floor(size) ? 0 : 1, true);
  return "El visor no pudo mostrar la página (" + text + (mega ? " MB" : " KB") + ").\r" +
         "Si es muy grande, acorte el período (Fecha desde / Fecha hasta) o elija una cuenta de menor nivel "
         "y vuelva a intentarlo.";
}

namespace {

struct Watch {
  std::string path;      // the page file being shown, "" when none
  bool loading = false;  // its load has not ended yet
  bool reported = false; // its message was shown
};

void report(Watch& w) {
  if (w.path.empty() || w.reported) return;
  w.reported = true;
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(w.path, ec);
  platform::ui().msgBox(pageFailureMessage(ec ? 0 : bytes), platform::mb::Exclamation, "Aviso al operador...");
}

}  // namespace

void watchPageFailures(webview::IBrowser& browser) {
  auto w = std::make_shared<Watch>();
  auto navigate = browser.onNavigate;
  auto loaded = browser.onLoadFinished;
  browser.onNavigate = [w, navigate](const QUrl& url, bool userClick) {
    const bool accepted = navigate ? navigate(url, userClick) : true;
    if (!accepted) return false;  // a refused link leaves the page shown as it was
    *w = Watch{url.isLocalFile() ? url.toLocalFile().toStdString() : std::string(), true, false};
    return true;
  };
  // A failed load is also what a stopped or replaced load gives: only the
  // browser's own failure reports say the page itself could not be shown.
  browser.onLoadFinished = [w, loaded](bool ok) {
    w->loading = false;
    if (loaded) loaded(ok);
  };
  auto lost = [w, loaded] {
    const bool wasLoading = w->loading;
    report(*w);
    w->loading = false;
    if (wasLoading && loaded) loaded(false);
  };
  browser.onRendererTerminated = lost;
  browser.onLoadFailed = lost;
}

}  // namespace dashboard
