// SQL literals and object-name helpers.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/db_dll.h"
#include "data/sql_values.h"

namespace {
using data::DB_Dll;

// Restores the locale that was current when the test began once the test ends, including on an
// early exit, so the locales set below do not leak into later tests.
struct LocaleGuard {
  vb::Locale saved = vb::Locale::current();
  ~LocaleGuard() { vb::Locale::setCurrent(saved); }
};

TEST(SqlValues, Literals) {
  LocaleGuard g;
  // Numbers, money and dates must come out the same under both locales, with '.' as the decimal
  // mark and no grouping.
  for (const vb::Locale& loc : {vb::Locale::esAR(), vb::Locale::enUS()}) {
    vb::Locale::setCurrent(loc);
    EXPECT_EQ(DB_Dll::SQLValue(1234.5, "@"), "1234.5");
    EXPECT_EQ(DB_Dll::SQLValue(vb::Currency::fromInt(1500), "@"), "1500");
    // With "@" a Null gives 0, while with "'" or "x" below it gives NULL.
    EXPECT_EQ(DB_Dll::SQLValue(vb::Null{}, "@"), "0");
    // Raw units are ten-thousandths: -2500 / 10000 = -0.25.
    EXPECT_EQ(DB_Dll::SQLValue2(vb::Currency::fromRaw(-2500), "@"), "-0.25");
    // Dates go day-first in every locale.
    EXPECT_EQ(DB_Dll::SQLValue(vb::Date{2024, 3, 5, 14, 7, 9}, "'"), "'05/03/2024 14:07:09'");
    // At midnight the time part is left out.
    EXPECT_EQ(DB_Dll::SQLValue(vb::Date{2024, 12, 31, 0, 0, 0}, "'"), "'31/12/2024'");
  }
  // Text is parsed in the current locale, so "1.234,5" reads as 1234.5 only because es-AR is set
  // here.
  vb::Locale::setCurrent(vb::Locale::esAR());
  EXPECT_EQ(DB_Dll::SQLValue("1.234,5", "@"), "1234.5");
  EXPECT_EQ(DB_Dll::SQLValue("O'Brien", "'"), "'O''Brien'");
  EXPECT_EQ(DB_Dll::SQLValue(vb::Null{}, "'"), "NULL");
  EXPECT_EQ(DB_Dll::SQLValue("ABC", ""), "ABC");
  EXPECT_EQ(DB_Dll::SQLValue(vb::Null{}, "x"), "NULL");
  // Text that is no number under "@" raises vb::Error 13 instead of giving a literal.
  try {
    DB_Dll::SQLValue("abc", "@");
    ADD_FAILURE() << "no error";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, 13);
  }
}

TEST(SqlValues, TypeClassifiers) {
  const int quoted[] = {7, 64, 133, 134, 135, 137, 8, 129, 130, 200, 201, 202, 203};
  int count = 0;
  // Every type number from 0 to 299 is checked: the quote appears only for the listed ones, and
  // each classifier adds 1 for each type it accepts.
  for (int t = 0; t < 300; ++t) {
    bool q = std::find(std::begin(quoted), std::end(quoted), t) != std::end(quoted);
    EXPECT_EQ(DB_Dll::ADOComilla(t), q ? "'" : "") << t;
    count += DB_Dll::adodate(t) + DB_Dll::ADOText(t) + DB_Dll::ADONumeric(t) +
             DB_Dll::ADOCurrency(t) + DB_Dll::ADOBoolean(t);
  }
  EXPECT_EQ(count, 6 + 7 + 12 + 1 + 1);  // no type in two classes
  EXPECT_TRUE(DB_Dll::ADONumeric(131));
  EXPECT_FALSE(DB_Dll::ADONumeric(6));
  EXPECT_TRUE(DB_Dll::ADOCurrency(6));
  EXPECT_TRUE(DB_Dll::ADOBoolean(11));
}

TEST(SqlValues, ObjectNames) {
  // stSTF takes n by reference: a two-part name stays as it is, but a three-part one loses its
  // first part in n too.
  std::string n = "dbo.MA_CUENTAS";
  EXPECT_EQ(DB_Dll::stSTF(n, true), "MA_CUENTAS");
  EXPECT_EQ(DB_Dll::stSTF(n, false), "dbo");
  EXPECT_EQ(n, "dbo.MA_CUENTAS");
  n = "srv.dbo.MA_CUENTAS";
  EXPECT_EQ(DB_Dll::stSTF(n, false), "dbo.MA_CUENTAS");
  EXPECT_EQ(n, "dbo.MA_CUENTAS");
  n = "MA_CUENTAS";
  EXPECT_EQ(DB_Dll::stSTF(n, false), "MA_CUENTAS");

  EXPECT_EQ(DB_Dll::AddBrackets("Plan de Cuentas"), "[Plan de Cuentas]");
  EXPECT_EQ(DB_Dll::AddBrackets("[Plan de Cuentas]"), "[Plan de Cuentas]");
  EXPECT_EQ(DB_Dll::AddBrackets("PlanDeCuentas"), "PlanDeCuentas");
  EXPECT_EQ(DB_Dll::StripConnect("CUENTAS -> ORIGEN"), "CUENTAS");
  EXPECT_EQ(DB_Dll::StripConnect("CUENTAS->ORIGEN"), "CUENTA");
  EXPECT_EQ(DB_Dll::StripConnect("CUENTAS"), "CUENTAS");
  EXPECT_EQ(DB_Dll::StripBrackets("[Plan de Cuentas]"), "Plan de Cuentas");
  EXPECT_EQ(DB_Dll::StripBrackets("Plan"), "Plan");
  EXPECT_EQ(DB_Dll::StripFileName("C:\\Datos\\base.mdb"), "C:\\Datos");
  EXPECT_EQ(DB_Dll::StripFileName("base.mdb"), "");
  EXPECT_EQ(DB_Dll::StripFileName(""), "");
  // Unary + makes each capture-less lambda a function pointer so both share one list; each
  // malformed input must raise vb::Error 5.
  for (auto f : {+[] { DB_Dll::StripConnect("->X"); }, +[] { DB_Dll::StripBrackets("["); }}) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number, 5);
    }
  }
}

}  // namespace
