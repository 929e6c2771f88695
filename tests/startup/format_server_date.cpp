// The server's clock, and its fallbacks.
#include "services_support.h"
#include "startup/formatting.h"
#include "startup/params.h"

namespace {
class ServerDate : public svc::ServicesTest {
 protected:
  void TearDown() override {
    startup::gUtilizarFechaDia = false;
    ServicesTest::TearDown();
  }
};
}  // namespace

TEST_F(ServerDate, ServerClockInWholeSecondsInAMonthFirstLocale) {
  vb::Locale::setCurrent(vb::Locale::enUS());
  svc::openFixture("fsv", svc::cfgTable({}));
  EXPECT_EQ(startup::FechaServidor(), (vb::Date{2024, 3, 5, 14, 7, 9}));
}

TEST_F(ServerDate, FailedQueryGivesNowNotTheZeroDate) {
  // Nothing open: the query fails in the data layer, which reports it.
  ui.expectMsgBox(platform::mb::Abort);
  vb::Date d = startup::FechaServidor();
  EXPECT_EQ(d, (vb::Date{2024, 3, 5, 14, 7, 9}));
  EXPECT_EQ(ui.shown.size(), 1u);
}
