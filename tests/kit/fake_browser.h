#pragma once
// A browser that never starts Chromium, for the windows offscreen: it puts
// every page it shows to the window first, as the real view does, records
// what was shown and what the window answered, and plays loads, renderer
// ends and link clicks when a test asks.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "webview/browser.h"

namespace kit {

class FakeBrowser : public webview::IBrowser {
 public:
  explicit FakeBrowser(QWidget* parent) : w_(new QWidget(parent)) {}
  QWidget* widget() override { return w_; }
  // As the real view: the navigation is first put to the window.
  void show(const std::string& path) override {
    shown.push_back(path);
    if (onNavigate) accepted.push_back(onNavigate(QUrl::fromLocalFile(QString::fromStdString(path)), false));
  }
  void stop() override { ++stops; }
  void plainText(std::function<void(const std::string&)> cb) override { cb(""); }
  std::string currentUrl() const override { return shown.empty() ? "" : shown.back(); }
  void finish(bool ok) {
    if (onLoadFinished) onLoadFinished(ok);
  }
  void endRenderer() {
    if (onRendererTerminated) onRendererTerminated();
  }
  void failLoad() {
    if (onLoadFailed) onLoadFailed();
  }
  // A click on a link of the page: `address` as written in the page (already
  // encoded), resolved against the page folder as the browser does.
  bool click(const std::string& folder, const std::string& address) {
    QByteArray url = QUrl::fromLocalFile(QString::fromStdString(folder)).toEncoded() + QByteArray::fromStdString(address);
    return onNavigate(QUrl::fromEncoded(url), true);
  }
  // The same on a page of this process's page folder.
  bool click(const std::string& address) { return click(platform::pageFolder(), address); }

  std::vector<std::string> shown;
  std::vector<bool> accepted;
  int stops = 0;

 private:
  QWidget* w_;
};

}  // namespace kit
