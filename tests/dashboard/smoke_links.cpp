// The real browser on the fixture book: a mouse click on an account link of
// the generated page shows the sub-account's page, and a click on a
// purchase voucher link whose concept holds a blank, "ñ", "/" and "#"
// reaches the document windows with the concept decoded (the voucher's
// account is found through it) while the main page stays.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdlib>

#include "dashboard/frm_dsh60.h"
#include "report/dashboard_book.h"
#include "startup/params.h"
#include "kit/smoke.h"
#include "window_fixture.h"

using smoke::pageText;
using smoke::waitFor;

namespace {

// Clicks, with the mouse, the centre of the first link whose address starts
// with `prefix` (the page's own scripts may be off; this one runs apart).
bool clickLink(QWebEngineView* view, const QString& prefix) {
  const QVariant result = smoke::evaluate(
      view, "(function(){var a=Array.from(document.links).find(function(l){return "
            "l.getAttribute('href').indexOf('" + prefix + "')===0;});if(!a)return null;a.scrollIntoView();"
            "var r=a.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()");
  if (!result.isValid() || result.isNull()) return false;
  const QVariantList xy = result.toList();
  const QPoint at(int(xy[0].toDouble()), int(xy[1].toDouble()));
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseClick(target, Qt::LeftButton, {}, at);
  return true;
}

// A click that reaches the view before it takes input is lost without a
// trace (seen on a loaded machine): it is sent again, only while the page
// has asked for no navigation since the first one.
bool clickUntilNavigated(QWebEngineView* view, const QString& prefix, const int& clicks) {
  const int before = clicks;
  for (int tries = 0; tries < 6; ++tries) {
    if (!clickLink(view, prefix)) return false;
    if (waitFor([&] { return clicks > before; }, 10000)) return true;
  }
  return false;
}

}  // namespace

TEST(SmokeLinks, ClicksOnAccountAndVoucherLinks) {
  std::unique_ptr<QApplication> app = smoke::makeApp();
  startup::gParametros.Periodo = 2024;
  testpages::openDashboardBook("SMOKE");
  // A purchase whose concept the browser must encode and the window decode;
  // its link names the supplier of its entry.
  std::string sql =
      "INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, FECHA, TC, SUCURSAL, "
      "NUMERO, LETRA, CUENTA, CABCUENTA, DETALLE, UNEGOCIO, [DEBE-HABER], IMPORTE, ESRESUMEN) VALUES "
      "(2024, 4, 9, 'CO', 1, '2024-04-01 00:00:00', 'FCC', '0009', '00000009', 'A', '1110101001', '1110101001', "
      "'Pago ñ a/b #9', '0001', 'H', 40, 0), "
      "(2024, 4, 9, 'CO', 2, '2024-04-01 00:00:00', 'FCC', '0009', '00000009', 'A', '2110101', '1110101001', "
      "'Pago ñ a/b #9', '0001', 'D', 40, 0)";
  long n = 0;
  ASSERT_TRUE(data::gBase().EjecutaConsultaSQL(sql, n));

  platform::ScriptedUi ui;  // any dialog is a failure
  ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  platform::ScopedUi scoped(ui);

  auto details = std::make_shared<testwin::FakeDetailWindows>();
  dashboard::DashboardDeps deps = dashboard::productionDeps();
  deps.iniciarAplicacion = [] {};
  deps.finalizarAplicacion = nullptr;
  deps.detailWindows = [&] { return details; };
  dashboard::frmDSH60 w(deps);
  auto* b = w.browser();
  int loads = 0, refused = 0, clicks = 0;
  auto chained = b->onLoadFinished;
  b->onLoadFinished = [&](bool ok) {
    chained(ok);
    ++(ok ? loads : refused);
  };
  auto chainedNavigate = b->onNavigate;
  b->onNavigate = [&](const QUrl& url, bool userClick) {
    if (userClick) ++clicks;
    return chainedNavigate(url, userClick);
  };
  auto* view = qobject_cast<QWebEngineView*>(b->widget());
  ASSERT_NE(view, nullptr);
  // The pages' own scripts are off in the program; the test's run apart.
  view->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  w.start();
  ASSERT_TRUE(waitFor([&] { return loads >= 1; })) << "the first page never loaded";
  ASSERT_NE(pageText(b).find("Plan General de Cuentas"), std::string::npos);

  // An account link: the sub-account's page, in place.
  ASSERT_TRUE(clickUntilNavigated(view, "CUENTA_1", clicks));
  ASSERT_TRUE(waitFor([&] { return loads >= 2; })) << "the account page never loaded";
  std::string text = pageText(b);
  EXPECT_EQ(w.FCuenta, "1");
  EXPECT_NE(text.find("1 - ACTIVO"), std::string::npos) << text;
  EXPECT_NE(text.find("Activo corriente"), std::string::npos) << text;
  EXPECT_TRUE(w.TreeV->isEnabled());

  // The supplier account's movements, through the account box.
  w.field("cuenta")->setText("2110101");
  w.CampoValida(w.field("cuenta"));
  ASSERT_TRUE(waitFor([&] { return loads >= 3; })) << "the movements page never loaded";
  text = pageText(b);
  ASSERT_NE(text.find("Pago ñ a/b #9"), std::string::npos) << text;

  const int refusedBefore = refused;
  ASSERT_TRUE(clickUntilNavigated(view, "_TC_FCC_SUCURSAL_0009", clicks));
  ASSERT_TRUE(waitFor([&] { return !details->calls.empty(); })) << "no document window opened";
  EXPECT_EQ(details->calls, std::vector<std::string>{"voucher FCC|0009|00000009|A|0|1110101001"});
  // The click's navigation ends refused; nothing else loads in its place.
  ASSERT_TRUE(waitFor([&] { return refused > refusedBefore; })) << "the voucher link's navigation never ended";
  EXPECT_EQ(loads, 3);  // the main page stays
  EXPECT_EQ(pageText(b), text);
  w.hide();
}
