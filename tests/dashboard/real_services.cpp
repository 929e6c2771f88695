// The main window with the real lookup service and the real document
// windows behind it (pickers scripted, browsers fake): F5 in the account box
// lands the chosen code in the box, and a voucher link opens the voucher
// window on the voucher's key.

#include <QLineEdit>
#include <QTest>

#include "details/detail_window.h"
#include "lookup/grid_picker.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/folders.h"
#include "startup/masks_file.h"
#include "window_fixture.h"

namespace {

class RealServices : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    startup::gConsulta().gRutaMascaraConsultas = startup::masksPath();
    if (!platform::findFile(platform::dataFolder(), "consultas.kvr")) startup::GrabaConsultasDefault();
  }
};

TEST_F(RealServices, F5InTheAccountBoxPicksFromTheChartAndRedraws) {
  auto runner = std::make_unique<lookup::ScriptedRunner>();
  int shownRows = 0;
  runner->grid = [&](lookup::GridPicker& g) {
    shownRows = int(g.rows.size());
    const int desc = g.IndiceColumna("descripcion");
    ASSERT_GT(desc, 0);
    g.setBox(desc - 1, "caja chica");  // typing selects the first row starting so
    g.CmdAceptar();
  };
  std::shared_ptr<lookup::ILookupService> real(lookup::makeLookupService(std::move(runner)));
  auto deps = fakeDeps();
  deps.lookupService = [real] { return real; };
  win = std::make_unique<dashboard::frmDSH60>(deps);
  started();
  win->show();
  QLineEdit* cuenta = win->txtFields[2];
  cuenta->setFocus();
  QCoreApplication::processEvents();
  QTest::keyClick(cuenta, Qt::Key_F5);
  QCoreApplication::processEvents();
  EXPECT_GT(shownRows, 10);
  EXPECT_EQ(cuenta->text().toStdString(), "1110101002");
  ASSERT_EQ(writer->requests.size(), 1u);  // the Enter that follows redraws
  EXPECT_EQ(writer->requests[0].Cuenta, "1110101002");
}

TEST_F(RealServices, VoucherLinkOpensTheVoucherWindowOnItsKey) {
  details::DetailDeps dd;
  std::vector<FakeBrowser*> browsers;
  dd.makeBrowser = [&](QWidget* p) {
    auto b = std::make_unique<FakeBrowser>(p);
    browsers.push_back(b.get());
    return b;
  };
  int loads = 0;
  dd.iniciarAplicacion = [&] { ++loads; };
  std::shared_ptr<details::IDetailWindows> real(details::makeDetailWindows(dd));
  auto deps = fakeDeps();
  deps.detailWindows = [real] { return real; };
  win = std::make_unique<dashboard::frmDSH60>(deps);
  started();
  const std::string link = report::voucherLinkLong(
      {"FC", "0001", "00000012", "A", "1110101001", "1110101001", "venta <&> n\xC3\xBAm. 12"}, false);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(browser->click(win->tempFolder(), link));
    settle();
  }
  auto* dw = static_cast<details::DetailWindows*>(real.get())->currentDefault(details::DetailKind::Voucher);
  ASSERT_NE(dw, nullptr);
  EXPECT_EQ(dw->windowTitle().toStdString(), "Detalle del Comprobante FC 000100000012A");
  EXPECT_TRUE(dw->isVisible());
  EXPECT_EQ(loads, 1);  // two links, one window, one start-up
  EXPECT_EQ(browser->shown.size(), 0u);  // the account page stays
  dw->close();
}

}  // namespace
