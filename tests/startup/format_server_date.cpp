// The server's clock, and its fallbacks.
#include "services_support.h"
#include "startup/formatting.h"
#include "startup/params.h"

namespace {
class ServerDate : public svc::ServicesTest {
 protected:
  void TearDown() override {
    startup::gParametros.UtilizarFechaDia = false;
    ServicesTest::TearDown();
  }
};
}  // namespace

TEST_F(ServerDate, ServerClockInWholeSecondsInAMonthFirstLocale) {
  vb::Locale::setCurrent(vb::Locale::enUS());
  svc::openFixture("fsv", svc::cfgTable({}));
  // The desktop's clock reads 14:07:09 until a statement reaches the server,
  // whose clock is a day and some hours ahead: only the server's may come back.
  data::Connection& cn = data::gBase().gCnn();
  const long antes = cn.statementCount();
  platform::setClock([&cn, antes] {
    return cn.statementCount() > antes ? vb::Date{2024, 3, 6, 9, 30, 41} : vb::Date{2024, 3, 5, 14, 7, 9};
  });
  EXPECT_EQ(startup::FechaServidor(), (vb::Date{2024, 3, 6, 9, 30, 41}));
}

TEST_F(ServerDate, FailedQueryGivesNowNotTheZeroDate) {
  // Nothing open: the query fails in the data layer, which reports it.
  ui.expectMsgBox(platform::mb::Abort);
  vb::Date d = startup::FechaServidor();
  EXPECT_EQ(d, (vb::Date{2024, 3, 5, 14, 7, 9}));
  EXPECT_EQ(ui.shown.size(), 1u);
}

TEST(ServerDateValue, CutToWholeSecondsOnTheValue) {
  const vb::Date esperado{2024, 3, 5, 14, 7, 9};
  const double serial = esperado.serial();
  // A month-first locale must not swap day and month on the way.
  vb::Locale previo = vb::Locale::current();
  vb::Locale::setCurrent(vb::Locale::enUS());
  for (const vb::Variant& v : {vb::Variant(esperado), vb::Variant("2024-03-05 14:07:09.873"),
                               vb::Variant("2024-03-05 14:07:09"), vb::Variant(serial),
                               vb::Variant(serial + 0.873 / 86400.0), vb::Variant(serial + 0.999 / 86400.0)}) {
    SCOPED_TRACE(vb::CStr(v, vb::Locale::enUS()));
    EXPECT_EQ(startup::fechaEnSegundos(v), esperado);
  }
  vb::Locale::setCurrent(previo);
}
