#pragma once
// The three document windows (voucher, receipt, accounting entry) share one
// frame: a browser filling the window, Mostrar (write the page, show it),
// the Cancel key and the close box (both hide the window and forget it as
// its kind's default instance), and the links of the page, routed by
// routeDetailLink. Each window writes its own page file. DetailWindows keeps
// the default instance of each kind and is what the account windows open
// documents through.

#include <QPointer>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/page_action.h"
#include "details/detail_link_router.h"
#include "details/detail_page.h"
#include "details/detail_windows.h"
#include "details/image_path_map.h"
#include "report/class_html.h"
#include "webview/browser.h"

namespace details {

struct DetailDeps {
  // The embedded browser; tests pass a fake that never starts Chromium.
  std::function<std::unique_ptr<webview::IBrowser>(QWidget* parent)> makeBrowser;
  // Start-up of each window's first load (connection, login, access row).
  std::function<void()> iniciarAplicacion;
  // Starts the article program for a code, when it is installed.
  std::function<void(const std::string& codigo)> abrirArticulo;
  // Where the stored scan paths lie on this machine.
  std::function<ImagePathMap()> images;
};

// The WebEngine browser, the real start-up, the article program through
// MenuExes and [Escaneos] of QX000MN.INI.
DetailDeps productionDetailDeps();

class DetailWindows;

class DetailWindow : public QWidget {
  Q_OBJECT

 public:
  // `serial`: the window's number among the live ones of its kind (1, 2,
  // ...), which names its page file.
  DetailWindow(DetailKind kind, DetailWindows& owner, int serial = 1);
  ~DetailWindow() override;

  // Writes the document's page and points the browser at it; the caller
  // shows the window. While a page of this kind is being written the call
  // waits its turn. Failures before the page is written reach the caller.
  void Mostrar(const DetailKey& k, bool esVenta, const std::string& cuenta,
               const report::EntryKey& asiento = {});

  DetailKind kind() const { return kind_; }
  webview::IBrowser* browser() { return browser_.get(); }
  const std::string& pagePath() const { return rutaPagina_; }
  const std::string& cuenta() const { return iCuenta_; }
  // Closed while its page was written: hidden, to be deleted, never shown again.
  bool closed() const { return action_.closing(); }
  int serial() const { return serial_; }
  // Statements of the last page, as written (tests).
  const std::vector<std::string>& lastStatements() const { return sent_; }
  static const char* pageFileName(DetailKind k);
  // The page file of the window numbered `serial`: the kind's own name for
  // the first, a numbered one for the others.
  static std::string pageFileName(DetailKind k, int serial);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void mostrarNow(const DetailKey& k, bool esVenta, const std::string& cuenta, const report::EntryKey& asiento);
  bool onNavigate(const QUrl& url);
  void act(const DetailAction& a);
  void unloadSteps();

  DetailKind kind_;
  DetailWindows& owner_;
  int serial_;
  report::PageAction action_;
  std::unique_ptr<webview::IBrowser> browser_;
  std::unique_ptr<report::ClassHTML> paginaHTML_;
  std::string rutaTemporal_, rutaPagina_;
  std::string iCuenta_;      // account of the page shown (voucher and entry)
  std::string cuentaCab_;    // header account of the receipt shown
  std::vector<std::string> sent_;
  bool loaded_ = false;
};

class DetailWindows : public IDetailWindows {
 public:
  explicit DetailWindows(DetailDeps deps);
  ~DetailWindows() override;

  void showVoucher(std::string tc, std::string sucursal, std::string numero, std::string letra, bool esVenta,
                   std::string cuenta, report::EntryKey asiento) override;
  void showReceipt(std::string tc, std::string sucursal, std::string numero, std::string letra, bool esVenta,
                   report::EntryKey asiento) override;
  void showEntry(std::string tc, std::string sucursal, std::string numero, std::string letra,
                 std::string cuenta, report::EntryKey asiento) override;
  void closeVoucher() override;
  bool writing() const override;

  // The kind's default instance, created on first use.
  DetailWindow* defaultInstance(DetailKind k);
  // The default instance if there is one (no creation).
  DetailWindow* currentDefault(DetailKind k) const { return defaults_[size_t(k)]; }
  // A window held only by itself (links on a page open these).
  DetailWindow* newInstance(DetailKind k);
  // Live windows (tests).
  size_t liveWindows();
  const DetailDeps& deps() const { return deps_; }
  QObject* queue() { return &queueContext_; }

 private:
  friend class DetailWindow;
  void forgetDefault(DetailKind k) { defaults_[size_t(k)] = nullptr; }
  // Drops the entries of windows already deleted.
  void prune();
  // Per kind: a page is being written; later calls wait in the queue.
  bool beginPage(DetailKind k, std::function<void()> later);
  void endPage(DetailKind k);
  void show(DetailKind k, const DetailKey& key, bool esVenta, const std::string& cuenta);

  DetailDeps deps_;
  std::array<QPointer<DetailWindow>, 3> defaults_;
  std::array<bool, 3> busy_{};
  std::array<std::deque<std::function<void()>>, 3> waiting_;
  std::vector<QPointer<DetailWindow>> all_;
  QObject queueContext_;
};

std::unique_ptr<IDetailWindows> makeDetailWindows(DetailDeps deps = productionDetailDeps());

}  // namespace details
