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

std::string pageFailureMessage(uintmax_t bytes, const report::PageShape& page) {
  const bool mega = bytes >= 1024 * 1024;
  const double size = std::round(double(bytes) / (mega ? 1048576.0 : 1024.0) * 10) / 10;
  // Thousands grouped as the regional settings do; a whole size has no decimals.
  const std::string text =
      startup::formatAmount(vb::Currency::fromDouble(size), size == std::floor(size) ? 0 : 1, true);
  return "El visor no pudo mostrar la página (" + text + (mega ? " MB" : " KB") + ").\rSi es muy grande, " +
         report::smallerPageAdvice(page) + " y vuelva a intentarlo.";
}

namespace {

struct Watch {
  std::string path;        // the page file being shown, "" when none
  bool loading = false;    // its load has not ended yet
  bool reported = false;   // its message was shown
  report::PageShape page;  // what it is, as announced
};

// The page shown, and the window's last word on what its page file holds.
struct Watcher {
  Watch shown;
  std::string announcedPath;
  report::PageShape announced;
};

void report(Watch& w) {
  if (w.path.empty() || w.reported) return;
  w.reported = true;
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(w.path, ec);
  platform::ui().msgBox(pageFailureMessage(ec ? 0 : bytes, w.page), platform::mb::Exclamation, "Aviso al operador...");
}

}  // namespace

PageAnnouncer watchPageFailures(webview::IBrowser& browser) {
  auto state = std::make_shared<Watcher>();
  auto navigate = browser.onNavigate;
  auto loaded = browser.onLoadFinished;
  browser.onNavigate = [state, navigate](const QUrl& url, bool userClick) {
    const bool accepted = navigate ? navigate(url, userClick) : true;
    if (!accepted) return false;  // a refused link leaves the page shown as it was
    const std::string path = url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
    state->shown = Watch{path, true, false, path == state->announcedPath ? state->announced : report::PageShape{}};
    return true;
  };
  // A failed load is also what a stopped or replaced load gives: only the
  // browser's own failure reports say the page itself could not be shown.
  browser.onLoadFinished = [state, loaded](bool ok) {
    state->shown.loading = false;
    if (loaded) loaded(ok);
  };
  auto lost = [state, loaded] {
    Watch& w = state->shown;
    const bool wasLoading = w.loading;
    report(w);
    w.loading = false;
    if (wasLoading && loaded) loaded(false);
  };
  browser.onRendererTerminated = lost;
  browser.onLoadFailed = lost;
  return [state](const std::string& path, const report::PageShape& page) {
    state->announcedPath = path;
    state->announced = page;
  };
}

}  // namespace dashboard
