#pragma once
// The embedded browser behind a small interface, so the windows can be
// tested with a fake that never starts Chromium.

#include <functional>
#include <memory>
#include <string>

class QWidget;
class QUrl;

namespace webview {

class IBrowser {
 public:
  virtual ~IBrowser() = default;
  virtual QWidget* widget() = 0;
  // Shows a page file (always loaded from the file, never as HTML text).
  // Every call is a new navigation: the page opens at its top, never at the
  // scroll position of the page shown before.
  virtual void show(const std::string& path) = 0;
  // Stops the load in progress (it ends in onLoadFinished(false)); the
  // part already shown stays.
  virtual void stop() = 0;
  // Text of the page shown (tests and smoke checks).
  virtual void plainText(std::function<void(const std::string&)> cb) = 0;
  virtual std::string currentUrl() const = 0;

  // Asked at once for every navigation the page is about to make; returning
  // false refuses it. Work a link triggers must be queued, not done here.
  std::function<bool(const QUrl& url, bool userClick)> onNavigate;
  // Every load ends here, whether finished, halted or failed.
  std::function<void(bool ok)> onLoadFinished;
  // The page's renderer process ended (crashed, killed, out of memory): the
  // view shows nothing until the next show(), which starts a new one.
  std::function<void()> onRendererTerminated;
  // A page file failed to load (not a load stopped or replaced by another,
  // nor a refused navigation, which end in onLoadFinished(false) only).
  std::function<void()> onLoadFailed;
};

// The real browser: a QWebEngineView whose page decides navigations through
// onNavigate, with windows-1252 as the default text encoding and no context
// menu (Back, Save or open-link would bypass the link dispatcher). JavaScript
// is off, only files of the page folder are ever shown (what onNavigate lets
// through must be one of them), and the standard font is a sans-serif face.
std::unique_ptr<IBrowser> makeWebBrowser(QWidget* parent);

}  // namespace webview
