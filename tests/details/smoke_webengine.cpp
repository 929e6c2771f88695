// The real browser on the demo database: a purchase voucher window shows its
// page and its scans load from the data folder through [Escaneos]; a
// related-voucher link of that page opens a second window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cstdlib>

#include "data/db_dll.h"
#include "details/detail_window.h"
#include "kit/smoke.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"

using smoke::evaluate;
using smoke::waitFor;

TEST(SmokeWebEngine, VoucherPageWithScansAndARelatedVoucher) {
  std::unique_ptr<QApplication> app = smoke::makeApp();
  smoke::buildDemoBook();

  platform::ScriptedUi ui;  // any dialog is a failure
  ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  platform::ScopedUi scoped(ui);

  details::DetailDeps deps = details::productionDetailDeps();
  deps.iniciarAplicacion = smoke::startDemo;
  deps.images = [] { return details::ImagePathMap::fromIni(platform::dataFolder() + "QX000MN.INI"); };
  auto windows = std::make_unique<details::DetailWindows>(deps);

  deps.iniciarAplicacion();
  auto rs = data::gBase().gCnn().query("SELECT CUENTA FROM C_MV_CPTE WHERE TC = 'FCC' AND "
                                       "IDCOMPROBANTE = '000100000045A' AND NOMBRE = 'Papelera Central'");
  ASSERT_EQ(rs.rows.size(), 1u);
  const std::string cuenta = vb::CStr(rs.rows[0][0]);

  windows->showVoucher("FCC", "0001", "00000045", "A", false, cuenta, {});
  details::DetailWindow* v = windows->currentDefault(details::DetailKind::Voucher);
  ASSERT_NE(v, nullptr);
  bool loaded = false;
  v->browser()->onLoadFinished = [&](bool ok) { loaded = loaded || ok; };
  auto* view = static_cast<QWebEngineView*>(v->browser()->widget());
  ASSERT_TRUE(waitFor([&] { return loaded || v->browser()->currentUrl().find("DSH60CBTEdetalles.htm") != std::string::npos; }));
  // The page and its images: the PNG and the JPEG with a blank and "&" load,
  // the missing file shows its note.
  ASSERT_TRUE(waitFor([&] {
    return evaluate(view, "document.readyState === 'complete' && document.body.innerText.indexOf('VER ASIENTO') >= 0")
        .toBool();
  }));
  const QString text = evaluate(view, "document.body.innerText").toString();
  EXPECT_TRUE(text.contains("Papelera Central")) << text.toStdString();
  EXPECT_TRUE(text.contains("Imagen no disponible: \\\\servidor\\escaneos\\fcc_000100000045A_falta.png"))
      << text.toStdString();
  EXPECT_EQ(evaluate(view, "document.images.length").toInt(), 2);
  EXPECT_TRUE(waitFor([&] {
    return evaluate(view, "Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)").toBool();
  }, 20000)) << "a scan did not load";

  // A related-voucher link of the page: refused there, opens the payment.
  std::string folder = QUrl::fromLocalFile(QString::fromStdString(platform::pageFolder()))
                           .toString(QUrl::FullyEncoded)
                           .toStdString();
  view->load(QUrl(QString::fromStdString(folder + "_TC_OPG_SUCURSAL_0001_NUMERO_00000007_LETRA_X")));
  QWidget* receipt = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "FrmDSH60RECIBODetalle" && w->isVisible()) receipt = w;
    return receipt != nullptr;
  }));
  EXPECT_EQ(receipt->windowTitle().toStdString(), "Detalle de OPG 000100000007X");
  EXPECT_EQ(v->browser()->currentUrl().find("_TC_"), std::string::npos);
  windows.reset();
}
