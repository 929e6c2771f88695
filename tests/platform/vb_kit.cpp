// The value rules: conversions, exact money, text and dates.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "kit/vb_error.h"
#include "platform/vb.h"

using namespace vb;

namespace {

// Shared by every test in this file; LocalesAndErrors checks that AR writes "," for decimals and
// "." for groups.
const Locale AR = Locale::esAR();
const Locale US = Locale::enUS();

// Reads the dot-decimal form that plain() prints and dereferences the result unchecked, so callers
// must pass well-formed literals only.
Currency cur(const char* plain) { return *Currency::parsePlain(plain); }

}  // namespace

// Each case pairs a value and a locale with its expected text. Doubles keep up to 15 significant
// digits (1/3 gives 0,333333333333333) and switch to E notation from 1e15 up and for 0.00001, but
// not for 0.0001. Amounts are never grouped. Currency drops trailing zeros, booleans read
// True/False, and Empty gives "". A date at midnight prints without its time part.
TEST(VbKit, CStrFollowsTheRuntime) {
  struct Case { Variant v; const Locale* loc; const char* want; };
  const Case cases[] = {
      {Variant(0.1), &AR, "0,1"},
      {Variant(1.0 / 3), &AR, "0,333333333333333"},
      {Variant(1234.5), &AR, "1234,5"},           // no grouping
      {Variant(1234.5), &US, "1234.5"},
      {Variant(-2.5), &AR, "-2,5"},
      {Variant(123456789012345.0), &AR, "123456789012345"},
      {Variant(1e15), &AR, "1E+15"},
      {Variant(0.00001), &AR, "1E-05"},
      {Variant(0.0001), &AR, "0,0001"},
      {Variant(int64_t(-42)), &AR, "-42"},
      {Variant(cur("1234.5")), &AR, "1234,5"},   // trailing zeros dropped
      {Variant(cur("-0.25")), &AR, "-0,25"},
      {Variant(cur("7")), &US, "7"},
      {Variant(true), &AR, "True"},
      {Variant(false), &US, "False"},
      {Variant(), &AR, ""},
      {Variant("texto"), &AR, "texto"},
      {Variant(Date{2024, 3, 5, 0, 0, 0}), &AR, "05/03/2024"},
      {Variant(Date{2024, 3, 5, 14, 7, 9}), &AR, "05/03/2024 14:07:09"},
  };
  // Streaming the expected text makes a failing row name itself.
  for (const auto& c : cases) EXPECT_EQ(CStr(c.v, *c.loc), c.want) << c.want;
  // Null is not converted to text; CStr raises InvalidUseOfNull instead.
  EXPECT_EQ(errorOf([] { CStr(Variant(Null{})); }), err::InvalidUseOfNull);
}

// Val skips leading blanks, tabs and newlines and drops blanks between digits (" 1 2 3" gives
// 123). It never takes "," as a decimal point, so "1,5" stops at 1 under any locale. A second "."
// or an "e" without digits ends the number. The &H and &O prefixes read hex and octal, and &HFFFF
// comes out as -1, not 65535.
TEST(VbKit, ValIgnoresLocaleAndStopsAtTheFirstStranger) {
  struct Case { const char* in; double want; };
  const Case cases[] = {
      {"12abc", 12},  {"1,5", 1},        {"", 0},          {"abc", 0},
      {" 1 2 3", 123}, {"\t-3.5e2x", -350}, {"\n42", 42},   {".5", 0.5},
      {"1.2.3", 1.2}, {"1e", 1},         {"&H1F", 31},     {"&HFFFF", -1},
      {"&O17", 15},   {"+7", 7},
  };
  // DOUBLE_EQ allows a few ulps, so decimal cases such as 1.2 and 0.5 compare despite binary
  // rounding.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.in), c.want) << c.in;
}

// An empty optional means the text must be rejected. The locale's group separator is dropped, so
// "1234.5" is 12345 under AR. Beyond four decimals the amount rounds half to even at the fourth
// place: 0,00025 goes to 0.0002 (2 is even), 0,00035 to 0.0004, and 0,000251, being above the
// half, to 0.0003. Trailing letters, a second decimal separator, or a lone "," or "-" are
// rejected.
TEST(VbKit, ParseCurrencyIsLocaleAwareExactAndHalfEven) {
  struct Case { const char* in; const Locale* loc; std::optional<const char*> want; };
  const Case cases[] = {
      {"1.234,5", &AR, "1234.5"},
      {"1234.5", &AR, "12345"},      // "." is a group separator in es-AR
      {"0,00025", &AR, "0.0002"},    // half-even at the fourth place
      {"0,00035", &AR, "0.0004"},
      {"0,000251", &AR, "0.0003"},
      {"-0,00025", &AR, "-0.0002"},
      {" 7 ", &AR, "7"},
      {"-0,5", &AR, "-0.5"},
      {"1e3", &AR, "1000"},
      {"1,234.5", &US, "1234.5"},
      {"0.00025", &US, "0.0002"},
      {"922337203685477,5807", &AR, "922337203685477.5807"},
      {"", &AR, std::nullopt},
      {"abc", &AR, std::nullopt},
      {"12abc", &AR, std::nullopt},
      {"1,2,3", &AR, std::nullopt},
      {",", &AR, std::nullopt},
      {"-", &AR, std::nullopt},
  };
  for (const auto& c : cases) {
    // The same row drives parseCurrency here and IsNumeric below.
    auto got = parseCurrency(c.in, *c.loc);
    if (c.want) {
      ASSERT_TRUE(got) << c.in;
      EXPECT_EQ(got->plain(), *c.want) << c.in;
    } else {
      EXPECT_FALSE(got) << c.in;
    }
    // IsNumeric must accept exactly the texts that parseCurrency accepts.
    EXPECT_EQ(IsNumeric(Variant(c.in), *c.loc), c.want.has_value()) << c.in;
  }
  // One past the largest integer part raises Overflow instead of being treated as non-numeric.
  EXPECT_EQ(errorOf([] { parseCurrency("922337203685478", AR); }), err::Overflow);
  // CCur keeps two failures apart: text that is not a number is a TypeMismatch, and Null is
  // InvalidUseOfNull.
  EXPECT_EQ(errorOf([] { CCur(Variant("abc"), AR); }), err::TypeMismatch);
  EXPECT_EQ(errorOf([] { CCur(Variant(Null{}), AR); }), err::InvalidUseOfNull);
  EXPECT_FALSE(IsNumeric(Variant(Null{}), AR));
  EXPECT_TRUE(IsNumeric(Variant(), AR));  // Empty is numeric, as in the runtime
  EXPECT_DOUBLE_EQ(CDbl(Variant("0,00025"), AR), 0.00025);  // CDbl keeps every digit
}

TEST(VbKit, CurrencyArithmeticIsExact) {
  EXPECT_EQ(cur("0.1") + cur("0.2"), cur("0.3"));
  EXPECT_EQ(Currency::fromDouble(0.1) * Currency::fromInt(3), cur("0.3"));
  EXPECT_EQ(cur("1.5") * cur("1.5"), cur("2.25"));
  EXPECT_EQ(cur("0.0001") * cur("0.5"), cur("0"));       // 0.00005 -> even
  EXPECT_EQ(cur("0.0003") * cur("0.5"), cur("0.0002"));  // 0.00015 -> even
  EXPECT_EQ(cur("2.345").rounded(2), cur("2.34"));
  EXPECT_EQ(cur("2.355").rounded(2), cur("2.36"));
  EXPECT_EQ(cur("-2.5").rounded(0), cur("-2"));
  // fromDouble keeps four places, so 2.00005 comes back as 2, and plain() prints no point when the
  // fraction is zero.
  EXPECT_EQ(Currency::fromDouble(2.00005).plain(), "2");
  // Plain text at the edges: the most negative amount, decimals led by zeros, zero.
  EXPECT_EQ(Currency::fromRaw(INT64_MIN).plain(), "-922337203685477.5808");
  // fromRaw takes ten-thousandths: -50 is -0.0050, printed as -0.005. The fraction's leading zeros
  // stay and its trailing zeros go, so 100010 prints as 10.001.
  EXPECT_EQ(Currency::fromRaw(-50).plain(), "-0.005");
  EXPECT_EQ(Currency::fromRaw(100010).plain(), "10.001");
  EXPECT_EQ(Currency::fromRaw(0).plain(), "0");
  // Raw addition past INT64_MAX raises Overflow instead of wrapping around.
  EXPECT_EQ(errorOf([] { Currency::fromRaw(INT64_MAX) + Currency::fromRaw(1); }), err::Overflow);
  // 1e16 lies above the largest amount, about 9.22e14.
  EXPECT_EQ(errorOf([] { Currency::fromDouble(1e16); }), err::Overflow);
}

// Rounding to even happens before the range check. 2.5 gives 2, 3.5 gives 4 and -32768.5 still
// fits as -32768. But 32767.5 rounds to 32768 and overflows CInt, and 2147483647.5 likewise
// overflows CLng.
TEST(VbKit, CIntAndCLngRoundHalfEvenAndOverflow) {
  struct Case { double in; int32_t want; };
  const Case ints[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {32767.4, 32767},
                       {-32768.5, -32768}};
  for (const auto& c : ints) EXPECT_EQ(CInt(c.in), c.want) << c.in;
  EXPECT_EQ(CLng(2147483646.5), 2147483646);
  EXPECT_EQ(errorOf([] { CInt(32767.5); }), err::Overflow);
  EXPECT_EQ(errorOf([] { CLng(2147483647.5); }), err::Overflow);
  // Text goes through the locale: "2,5" under AR is 2.5, which rounds to 2. Currency 7.5 rounds to
  // 8.
  EXPECT_EQ(CInt(Variant("2,5"), AR), 2);
  EXPECT_EQ(CLng(Variant(cur("7.5")), AR), 8);
  EXPECT_EQ(errorOf([] { CLng(Variant("x"), AR); }), err::TypeMismatch);
}

// "true" and "false" are matched in any case, and numeric text is true when it is nonzero ("0,5"
// under AR). Unrecognised text and Null give an empty optional instead of raising.
TEST(VbKit, CBoolOfText) {
  EXPECT_EQ(CBool(Variant("true"), AR), true);
  EXPECT_EQ(CBool(Variant("FALSE"), AR), false);
  EXPECT_EQ(CBool(Variant("0"), AR), false);
  EXPECT_EQ(CBool(Variant("-1"), AR), true);
  EXPECT_EQ(CBool(Variant("0,5"), AR), true);
  EXPECT_EQ(CBool(Variant("si"), AR), std::nullopt);
  EXPECT_EQ(CBool(Variant(Null{}), AR), std::nullopt);
}

// Trim removes spaces only, so the tabs survive. Case mapping, Len, Left, Right and Mid count
// Unicode characters, not bytes ("ñandú" has 5). Mid starts at 1 and gives "" past the end. A
// start of 0 or a negative length raises InvalidProcCall.
TEST(VbKit, TextFunctions) {
  EXPECT_EQ(Trim(" \ta\t "), "\ta\t");  // blanks only
  EXPECT_EQ(LTrim("  a "), "a ");
  EXPECT_EQ(RTrim("  a "), "  a");
  EXPECT_EQ(UCase("ñandú äbc"), "ÑANDÚ ÄBC");
  EXPECT_EQ(LCase("ÁRBOL Ñ"), "árbol ñ");
  EXPECT_EQ(Len("ñandú"), 5u);
  EXPECT_EQ(Left("ñandú", 2), "ña");
  EXPECT_EQ(Right("ñandú", 2), "dú");
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("ñandú", 2, 2), "an");
  EXPECT_EQ(Mid("abc", 5), "");
  EXPECT_EQ(Mid("abc", 2), "bc");
  EXPECT_EQ(errorOf([] { Mid("abc", 0); }), err::InvalidProcCall);
  EXPECT_EQ(errorOf([] { Mid("abc", 1, -1); }), err::InvalidProcCall);
}

// Positions are 1-based characters, and 0 means not found. A start argument begins the search
// there: from 6, the "o" of World at 8 is found. An empty needle gives 1. InStr without CI is
// case-sensitive, so "h" is not found in "Hello".
TEST(VbKit, InStrCIAndReplaceCI) {
  EXPECT_EQ(InStrCI("Hello World", "WORLD"), 7u);
  EXPECT_EQ(InStrCI("Hello World", "o", 6), 8u);
  EXPECT_EQ(InStrCI("Hello World", "WORLD", 8), 0u);
  EXPECT_EQ(InStrCI("ñaB", "b"), 3u);  // positions count characters
  EXPECT_EQ(InStr("Hello", "h"), 0u);
  EXPECT_EQ(InStrCI("abc", ""), 1u);
  struct Case { const char* s; const char* find; const char* repl; const char* want; };
  const Case cases[] = {
      {"from ma_cuentas, MA_Cuentas", "MA_CUENTAS", "SS_MA_CUENTAS", "from SS_MA_CUENTAS, SS_MA_CUENTAS"},
      {"aaa", "aa", "b", "ba"},     // left to right, no overlap
      {"a", "a", "aa", "aa"},       // inserted text is not scanned again
      {"abc", "", "x", "abc"},      // empty needle: nothing
      {"Ñu ñu", "ñu", "x", "Ñu x"}, // ASCII fold only
  };
  // ReplaceCI matches ASCII letters in any case but leaves other letters as they are, scanning
  // left to right without rescanning the inserted text.
  for (const auto& c : cases) EXPECT_EQ(ReplaceCI(c.s, c.find, c.repl), c.want) << c.s;
  // Replace is case-sensitive: only the lowercase "a"s change.
  EXPECT_EQ(Replace("aAa", "a", "x"), "xAx");
}

// "mm" is the month unless it follows an hour token, where it means minutes; "nn" is always
// minutes. Single "d" and "m" drop the leading zero, "yy" keeps two digits, and the tokens are
// matched in any case.
TEST(VbKit, FormatDateMasks) {
  const Date d{2024, 3, 5, 14, 7, 9};
  struct Case { const char* mask; const char* want; };
  const Case cases[] = {
      {"dd/mm/yyyy hh:mm:ss", "05/03/2024 14:07:09"},  // mm after hh: minutes
      {"mm-dd-yyyy hh:mm:ss", "03-05-2024 14:07:09"},
      {"dd/mm/yy hh:mm", "05/03/24 14:07"},
      {"hh:mm", "14:07"},
      {"hh:nn", "14:07"},
      {"dd-mm-yyyy", "05-03-2024"},
      {"d/m/yyyy", "5/3/2024"},
      {"yyyymmdd", "20240305"},
      {"DD/MM/YYYY", "05/03/2024"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDate(d, c.mask), c.want) << c.mask;
}

// The day comes first and the year must have four digits, with "/" or "-" used throughout. A time
// is taken only when allowTime is set, and its hour is range-checked. Impossible days such as
// 29/02/2023 and 31/04/2024 are rejected, as is year-first order.
TEST(VbKit, ParseDayFirstTakesRealDatesOnly) {
  struct Case { const char* in; bool allowTime; std::optional<Date> want; };
  const Case cases[] = {
      {"5/3/2024", false, Date{2024, 3, 5, 0, 0, 0}},
      {"05-03-2024", false, Date{2024, 3, 5, 0, 0, 0}},
      {"29/02/2024", false, Date{2024, 2, 29, 0, 0, 0}},
      {"05/03/2024 14:07", true, Date{2024, 3, 5, 14, 7, 0}},
      {"05/03/2024 14:07:09", true, Date{2024, 3, 5, 14, 7, 9}},
      {"05/03/2024 14:07", false, std::nullopt},
      {"05/03/2024 25:00", true, std::nullopt},
      {"29/02/2023", false, std::nullopt},
      {"31/04/2024", false, std::nullopt},
      {"5/3/24", false, std::nullopt},
      {"5/3-2024", false, std::nullopt},
      {"2024-03-05", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDayFirst(c.in, c.allowTime), c.want) << c.in;
}

// Serials count days from 30 Dec 1899, with the time as a fraction: noon on 1 Jan 1900 is 2 days
// plus half a day, 2.5.
TEST(VbKit, DatesSerialsAndLocaleText) {
  const Date epoch{1899, 12, 30, 0, 0, 0}, noonJan1{1900, 1, 1, 12, 0, 0}, before{1899, 12, 29, 6, 0, 0};
  EXPECT_DOUBLE_EQ(epoch.serial(), 0);
  EXPECT_DOUBLE_EQ(noonJan1.serial(), 2.5);
  EXPECT_DOUBLE_EQ(before.serial(), -1.25);  // the time part stays positive
  // A round trip across the supported span, years 100 to 9999, including a value before the epoch.
  for (const Date& d : {Date{2024, 3, 5, 14, 7, 9}, before, Date{100, 1, 1, 23, 59, 59}, Date{9999, 12, 31, 23, 59, 59}}) {
    EXPECT_EQ(Date::fromSerial(d.serial()), d) << d.iso();
  }
  // Serials outside years 100..9999 (and NaN) overflow, from CDate too.
  for (double bad : {6.26e30, -6.26e30, 3e6, 2958466.0, -657435.5, 2958465.999999999, std::nan("")}) {
    // Each value must raise Overflow both from fromSerial and through CDate of a double.
    // ADD_FAILURE records a missing throw and lets the loop go on to the next value.
    SCOPED_TRACE(bad);
    try {
      Date::fromSerial(bad);
      ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number, vb::err::Overflow);
    }
    try {
      vb::CDate(vb::Variant(bad));
      ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number, vb::err::Overflow);
    }
  }
  // Fractional seconds are dropped, not rounded into the seconds.
  EXPECT_EQ(Date::parseIso("2024-03-05 14:07:09.123"), (Date{2024, 3, 5, 14, 7, 9}));
  const Date d{2024, 3, 5, 14, 7, 9};
  EXPECT_EQ(d.iso(), "2024-03-05 14:07:09");
  // The locale's date order decides the fields: day first under AR, month first under US. Under
  // US, "31/3" asks for month 31 and gives nothing.
  EXPECT_EQ(parseLocaleDate("5/3/2024", AR), (Date{2024, 3, 5, 0, 0, 0}));
  EXPECT_EQ(parseLocaleDate("3/5/2024", US), (Date{2024, 3, 5, 0, 0, 0}));
  EXPECT_EQ(parseLocaleDate("31/3/2024", US), std::nullopt);
}

TEST(VbKit, LocalesAndErrors) {
  EXPECT_EQ(AR.decimal, U',');
  EXPECT_EQ(AR.group, U'.');
  EXPECT_EQ(US.dateOrder, Locale::DateOrder::MDY);
  // Without a locale argument CStr uses the current locale. The test ends with AR current.
  Locale::setCurrent(US);
  EXPECT_EQ(CStr(Variant(1.5)), "1.5");
  Locale::setCurrent(AR);
  EXPECT_EQ(CStr(Variant(1.5)), "1,5");
  try {
    // An empty description is filled from the error number's own text, while the given source is
    // kept. FAIL runs only if raise returns.
    raise(err::Overflow, "", "DB_Dll");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.description, "Overflow");
    EXPECT_EQ(e.source, "DB_Dll");
  }
  // An answer with no word gives empty text instead of raising.
  EXPECT_EQ(answerWord(6), "Sí");
  EXPECT_EQ(answerWord(1), "");
}
