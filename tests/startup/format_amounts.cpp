// Amount and date formatting with the locale pinned.
#include <gtest/gtest.h>

#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "startup/formatting.h"
#include "startup/params.h"

namespace {

// Checks FmtMoneda and the date masks with the locale pinned by an RAII guard that restores the
// previous one. Each table case sets the locale with two currency digits and the decimal setting,
// then compares the formatted text. The table's cases cover rounding halves to even, grouping,
// signs, bad input, the decimal setting and empty input. Further tests cover width padding, the
// error dialog on a bad amount, and date masks that come out the same in both locales.
struct LocaleGuard {
  vb::Locale previo = vb::Locale::current();
  explicit LocaleGuard(const vb::Locale& l) { vb::Locale::setCurrent(l); }
  ~LocaleGuard() { vb::Locale::setCurrent(previo); }
};

// The locale is taken by value, so only the copy gets the new digit count.
vb::Locale conDigitos(vb::Locale l, int d) {
  l.currencyDigits = d;
  return l;
}

struct Caso {
  const char* locale;       // "es" or "en"
  const char* valor;
  // In the table, 0 takes the locale's currency digits, -1 takes the setting, and -2 gives no
  // decimals: "1234,5" becomes "1.234" and "1235,5" becomes "1.236".
  int decimales;
  bool miles;
  const char* setting;  // gParametros.CantidadDecimales
  const char* esperado;
};

}  // namespace

TEST(FmtMoneda, Table) {
  const std::vector<Caso> casos = {
      {"es", "abc", -3, true, "2", "abc"},
      {"es", "1234,567", 0, true, "2", "1.234,57"},
      {"es", "1234,5", -2, true, "2", "1.234"},
      {"es", "1235,5", -2, true, "2", "1.236"},
      {"es", "2,675", 2, true, "2", "2,68"},
      {"es", "0,125", 2, true, "2", "0,12"},
      {"es", "999,995", 2, true, "2", "1.000,00"},
      {"es", "-1234,5", 2, true, "2", "-1.234,50"},
      {"es", "-1234,567", 2, true, "2", "-1.234,57"},
      {"es", "-0,4", -2, true, "2", "0"},
      {"es", "0,5", 2, false, "2", "0,50"},
      {"es", "1234567,5", 2, false, "2", "1234567,50"},
      {"es", "1234567890123,45", 2, true, "2", "1.234.567.890.123,45"},
      {"es", "1234,5", -1, true, " ", "1.234,50"},
      {"es", "1234,5", -1, true, "0", "1.234,50"},
      {"es", "1234,5", -1, true, "3", "1.234,500"},
      {"es", "1234,5", -1, true, "-2", "1.234"},
      {"es", "", 2, true, "2", "0,00"},
      {"en", "1234.5", 2, true, "2", "1,234.50"},
      {"en", "1234.5", -2, true, "2", "1,234"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.valor + " " + std::to_string(c.decimales) + " [" + c.setting + "]");
    // Two currency digits make decimales 0 give "1.234,57". They also make a blank or "0" setting
    // fall back to two places.
    LocaleGuard g(conDigitos(std::string(c.locale) == "es" ? vb::Locale::esAR() : vb::Locale::enUS(), 2));
    // This global is read only when decimales is -1, where "3" gives three places and "-2" gives
    // none.
    startup::gParametros.CantidadDecimales = c.setting;
    bool miles = c.miles;
    // A width of 0 adds no padding.
    int16_t ancho = 0;
    EXPECT_EQ(startup::FmtMoneda(c.valor, c.decimales, miles, ancho), c.esperado);
  }
}

TEST(FmtMoneda, LocaleWithoutCurrencyDigitsGivesNone) {
  LocaleGuard g(conDigitos(vb::Locale::esAR(), 0));
  // With no currency digits, "1234,5" rounds half to even and gives "1.234".
  EXPECT_EQ(startup::FmtMoneda("1234,5", 0), "1.234");
}

TEST(FmtMoneda, WidthIsCappedAt25AndWrittenBack) {
  LocaleGuard g(conDigitos(vb::Locale::esAR(), 2));
  bool miles = true;
  int16_t ancho = 40;
  // A width of 40 is capped to 25 and written back. The 8-character result "1.234,50" is then
  // padded on the left with 17 spaces.
  std::string r = startup::FmtMoneda("1234,5", 2, miles, ancho);
  EXPECT_EQ(ancho, 25);
  EXPECT_EQ(r, std::string(17, ' ') + "1.234,50");
  // A negative width gives the text with no padding.
  ancho = -1;
  EXPECT_EQ(startup::FmtMoneda("1234,5", 2, miles, ancho), "1.234,50");
}

TEST(FmtMoneda, BadAmountReportsOnceAndAbortGivesEmpty) {
  LocaleGuard g(conDigitos(vb::Locale::esAR(), 2));
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  // Abort makes the bad amount return "". Ignore, answered below, formats a zero amount.
  ui.expectMsgBox(platform::mb::Abort);
  EXPECT_EQ(startup::FmtMoneda("abc", 2), "");
  EXPECT_TRUE(ui.ok()) << ui.failures();

  // Ignore goes on with a zero amount.
  ui.expectMsgBox(platform::mb::Ignore);
  EXPECT_EQ(startup::FmtMoneda("abc", 2), "0,00");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// In both locales the masks give a day/month/two-digit-year date and 24-hour time. The "07" after
// the hour is the minutes, not the month.
TEST(DateMasks, MinutesAfterHoursInBothLocales) {
  const vb::Date d{2024, 3, 5, 14, 7, 9};
  for (const auto& loc : {vb::Locale::esAR(), vb::Locale::enUS()}) {
    LocaleGuard g(loc);
    EXPECT_EQ(vb::formatDate(d, startup::FormatoFechaHora()), "05/03/24 14:07");
    EXPECT_EQ(vb::formatDate(d, startup::FormatoFecha() + " " + startup::FormatoHora()), "05/03/24 14:07");
    EXPECT_EQ(vb::formatDate(d, startup::FormatoFecha()), "05/03/24");
    EXPECT_EQ(vb::formatDate(d, startup::FormatoHora()), "14:07");
  }
}
