#pragma once
// The main window offscreen, shared by the window tests: a fake browser, a
// recording page writer, fake document windows, a scripted lookup service
// and the fixture book.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QTreeWidget>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/frm_dsh60.h"
#include "data/db_dll.h"
#include "details/detail_windows.h"
#include "kit/fake_browser.h"
#include "kit/offscreen_app.h"
#include "lookup/lookup_service.h"
#include "platform/scripted_ui.h"
#include "platform/terminator.h"
#include "platform/ui.h"
#include "report/dashboard_book.h"
#include "startup/params.h"

namespace testwin {

using kit::FakeBrowser;

// Records every request; behaves toward the host as the real writer does.
class RecordingWriter : public report::ClassHTML {
 public:
  using ClassHTML::ClassHTML;
  bool writeHTML(const report::PageRequest& r) override {
    if (!host()->beginPage()) return false;
    requests.push_back(r);
    if (duringWrite) duringWrite();
    host()->recordPage(r.Cuenta, r.Titulo, r.EsHoja);
    host()->endPage();
    return true;
  }
  void writeStyleCSS(const std::string& folder) override { styleFolders.push_back(folder); }
  std::vector<report::PageRequest> requests;
  std::vector<std::string> styleFolders;
  std::function<void()> duringWrite;
};

// Every document window opened, as "kind tc|suc|nro|letra|esVenta|cuenta".
class FakeDetailWindows : public details::IDetailWindows {
 public:
  void showVoucher(std::string tc, std::string suc, std::string nro, std::string letra, bool esVenta,
                   std::string cuenta, report::EntryKey asiento) override {
    record("voucher", tc, suc, nro, letra, esVenta ? "1" : "0", cuenta);
    entries.push_back(asiento);
  }
  void showReceipt(std::string tc, std::string suc, std::string nro, std::string letra, bool esVenta,
                   report::EntryKey asiento) override {
    record("receipt", tc, suc, nro, letra, esVenta ? "1" : "0", "-");
    entries.push_back(asiento);
  }
  void showEntry(std::string tc, std::string suc, std::string nro, std::string letra, std::string cuenta,
                 report::EntryKey asiento) override {
    record("entry", tc, suc, nro, letra, "-", cuenta);
    entries.push_back(asiento);
  }
  void closeVoucher() override {
    calls.push_back("closeVoucher");
    if (duringClose) duringClose();
  }
  bool writing() const override { return busy; }
  bool busy = false;
  std::vector<std::string> calls;
  std::vector<report::EntryKey> entries;  // the entry key of each voucher and entry window opened
  std::function<void()> duringShow;
  std::function<void()> duringClose;

 private:
  void record(const char* kind, const std::string& tc, const std::string& suc, const std::string& nro,
              const std::string& letra, const std::string& venta, const std::string& cuenta) {
    calls.push_back(std::string(kind) + " " + tc + "|" + suc + "|" + nro + "|" + letra + "|" + venta + "|" + cuenta);
    if (duringShow) duringShow();
  }
};

// Answers the pickers from a script and records what was asked.
class ScriptedLookup : public lookup::ILookupService {
 public:
  std::string search(const std::string& source, const std::string& campo) override {
    calls.push_back("search " + source + " " + campo);
    if (throwNext) throw vb::Error(5, "picker failed");
    if (duringSearch) duringSearch();
    return searchAnswer;
  }
  std::optional<std::string> resolve(const std::string& tabla) override {
    calls.push_back("resolve " + tabla);
    return resolveAnswer;
  }
  std::optional<Voucher> pickVoucher() override {
    calls.push_back("pickVoucher");
    return voucherAnswer;
  }
  std::vector<std::string> calls;
  std::string searchAnswer;
  std::optional<std::string> resolveAnswer;
  std::optional<Voucher> voucherAnswer;
  bool throwNext = false;
  std::function<void()> duringSearch;  // the picker's queries and dialog let events run
};

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kit::ensureApp();
    platform::Terminator::setThrowing(true);
    vb::Locale::setCurrent(vb::Locale::esAR());
    testpages::openDashboardBook("DASHWIN");
  }

  void SetUp() override {
    startup::gParametros.Periodo = 2024;
    platform::setUi(&ui);
    ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
    win = std::make_unique<dashboard::frmDSH60>(fakeDeps());
  }

  // Fake browsers and recording writers (the main window's first, the
  // pop-up's after), fake document windows, a scripted lookup service and a
  // start-up that only counts (the book is already open).
  dashboard::DashboardDeps fakeDeps() {
    dashboard::DashboardDeps deps;
    deps.makeBrowser = [this](QWidget* p) {
      auto b = std::make_unique<FakeBrowser>(p);
      (p && p->objectName() == "FrmDSH60PopUp" ? popupBrowser : browser) = b.get();
      return b;
    };
    deps.makeWriter = [this](report::IPageHost* h) {
      auto w = std::make_unique<RecordingWriter>(h);
      (win && win->popUp() ? popupWriter : writer) = w.get();
      return w;
    };
    deps.iniciarAplicacion = [this] { ++startups; };
    deps.finalizarAplicacion = [this] { ++shutdowns; };
    deps.detailWindows = [this] { return details; };
    deps.lookupService = [this] { return lookup; };
    return deps;
  }
  // A fake browser and the production page writer; the start-up does nothing.
  dashboard::DashboardDeps realWriterDeps() {
    dashboard::DashboardDeps deps;
    deps.makeBrowser = [this](QWidget* p) {
      auto b = std::make_unique<FakeBrowser>(p);
      browser = b.get();
      return b;
    };
    deps.iniciarAplicacion = [] {};
    return deps;
  }
  void TearDown() override {
    win.reset();
    EXPECT_TRUE(ui.ok()) << ui.failures();
    platform::setUi(nullptr);
  }

  QTreeWidgetItem* item(const std::string& code) {
    auto found = win->TreeV->findItems(QString::fromStdString(code + " - "),
                                       Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  // Started, its first page loaded, requests and shown pages forgotten.
  void started() {
    win->start();
    browser->finish(true);
    writer->requests.clear();
    browser->shown.clear();
  }

  platform::ScriptedUi ui;
  FakeBrowser* browser = nullptr;
  FakeBrowser* popupBrowser = nullptr;
  RecordingWriter* writer = nullptr;
  RecordingWriter* popupWriter = nullptr;
  std::shared_ptr<FakeDetailWindows> details = std::make_shared<FakeDetailWindows>();
  std::shared_ptr<ScriptedLookup> lookup = std::make_shared<ScriptedLookup>();
  int startups = 0, shutdowns = 0;
  std::unique_ptr<dashboard::frmDSH60> win;
};

}  // namespace testwin

using kit::settle;
using testwin::FakeBrowser;
using testwin::RecordingWriter;
using testwin::Window;
