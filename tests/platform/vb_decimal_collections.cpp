// The exact Decimal (C-locale text only), Collection and Dictionary,
// and the per-unit case mapping and UTF-16 edge conversions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/vb_error.h"
#include "platform/vb.h"
#include "platform/vb_collections.h"
#include "platform/vb_decimal.h"
#include "platform/vb_text16.h"

using vb::Decimal;

TEST(VbDecimal, ParseTable) {
  struct Row {
    std::string text;
    const char* want;  // text of the value, or nullptr with an error
    int error;
  };
  // Rows that overflow the 96-bit magnitude expect error 6 and malformed text expects 13. Rounding
  // is half-even: "…333.5" rounds up to the even …334, and "…334.5" stays at …334. "…033.55" would
  // round to …033.6, whose 29 digits exceed the maximum …335, so it falls back to a whole number.
  const Row rows[] = {
      {"0", "0", 0},
      {"-0", "0", 0},
      {"-0.000", "0", 0},
      {"1.50", "1.5", 0},
      {"+.5", "0.5", 0},
      {"1.", "1", 0},
      {"1.5e3", "1500", 0},
      {"-25E-3", "-0.025", 0},
      {"1e+2", "100", 0},
      {"79228162514264337593543950335", "79228162514264337593543950335", 0},
      {"79228162514264337593543950336", nullptr, 6},
      {"79228162514264337593543950333.5", "79228162514264337593543950334", 0},  // half-even, up
      {"79228162514264337593543950334.5", "79228162514264337593543950334", 0},  // half-even, stays
      {"79228162514264337593543950335.5", nullptr, 6},
      {"7922816251426433759354395033.45", "7922816251426433759354395033.4", 0},
      {"7922816251426433759354395033.55", "7922816251426433759354395034", 0},  // .6 would not fit
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002", 0},
      {"0.00000000000000000000000000025", "0.0000000000000000000000000002", 0},
      {"0.000000000000000000000000000251", "0.0000000000000000000000000003", 0},
      {"1.2345678901234567890123456789012", "1.2345678901234567890123456789", 0},
      {"9.99999999999999999999999999999", "10", 0},  // 29 places do not fit in 96 bits
      {"0e999999999", "0", 0},
      {"1e-40", "0", 0},
      {"1e-999999999999999999999", "0", 0},
      {"1e28", "10000000000000000000000000000", 0},
      {"1e29", nullptr, 6},
      {"0.1e30", nullptr, 6},
      {"1e99999999999999999999", nullptr, 6},
      {"000000000000000000000000000000000001", "1", 0},
      {"1" + std::string(40, '0') + "e-40", "1", 0},
      {"", nullptr, 13},
      {".", nullptr, 13},
      {"-", nullptr, 13},
      {"1.2.3", nullptr, 13},
      {"1e", nullptr, 13},
      {"1e+", nullptr, 13},
      {"e5", nullptr, 13},
      {"1,5", nullptr, 13},
      {"--1", nullptr, 13},
      {"1-", nullptr, 13},
      {" 1", nullptr, 13},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::string got;
    // Decimal::parse throws on bad input, so errorOf returns 0 on success and `got` stays empty on
    // failure; that is why `got` is compared only when a value is expected.
    const int err = errorOf([&] { got = Decimal::parse(r.text).text(); });
    EXPECT_EQ(err, r.error);
    if (r.want) {
      EXPECT_EQ(got, r.want);
    }
  }
}

TEST(VbDecimal, EqualityIsByValue) {
  EXPECT_EQ(Decimal::parse("1.50"), Decimal::parse("1.5"));
  EXPECT_EQ(Decimal::parse("-0"), Decimal::parse("0"));
  // fromParts takes the sign, magnitude and scale, so 15 at scale 1 is 1.5, the same value as
  // "15e-1".
  EXPECT_EQ(Decimal::parse("15e-1"), Decimal::fromParts(false, 15, 1));
  EXPECT_FALSE(Decimal::parse("-1") == Decimal::parse("1"));
  // INT64_MIN is the only int64 whose magnitude has no int64 counterpart, so its exact text shows
  // the conversion loses nothing.
  EXPECT_EQ(Decimal::fromInt(INT64_MIN).text(), "-9223372036854775808");
  // A magnitude one above MaxMagnitude, or a scale of 29 (past the 28 places seen in ParseTable),
  // fails with overflow error 6.
  EXPECT_EQ(errorOf([] { Decimal::fromParts(false, Decimal::MaxMagnitude + 1, 0); }), 6);
  EXPECT_EQ(errorOf([] { Decimal::fromParts(false, 1, 29); }), 6);
}

TEST(VbCollections, CollectionIsOneBased) {
  vb::Collection<std::string> c;
  c.Add("a");
  c.Add("b");
  c.Add("c");
  EXPECT_EQ(c.Item(1), "a");
  c.Remove(1);  // later items shift down
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(1), "b");
  // After the removal the count is 2, so index 3 is past the end, just as 0 and -1 are below 1;
  // each raises error 9.
  for (int32_t bad : {0, 3, -1}) EXPECT_EQ(errorOf([&] { c.Item(bad); }), 9) << bad;
  EXPECT_EQ(errorOf([&] { c.Remove(3); }), 9);
  while (c.Count() > 0) c.Remove(1);
  // An emptied collection rejects even index 1.
  EXPECT_EQ(errorOf([&] { c.Remove(1); }), 9);
}

TEST(VbCollections, DictionaryKeepsOrderAndExactKeys) {
  // Above and below the size where lookups switch to a hash index.
  for (const int n : {3, 40}) {
    SCOPED_TRACE(n);
    vb::Dictionary<std::string, int> d;
    for (int k = 0; k < n; ++k) d.Add("k" + std::to_string(k), k);
    d.Add("a", 1);
    EXPECT_EQ(errorOf([&] { d.Add("a", 2); }), 457);
    EXPECT_EQ(vb::errorText(457), "This key is already associated with an element of this collection");
    // "A" is stored as a separate key, because "a" already exists and keys are compared exactly.
    d.Add("A", 3);  // exact comparison
    EXPECT_EQ(*d.find("a"), 1);
    EXPECT_EQ(d.find("b"), nullptr);  // reading never inserts
    EXPECT_EQ(d.Count(), n + 2);
    d.Set("a", 5);  // replaced in place
    // Set keeps the key's first position, so "a" stays just before the later-added "A" rather than
    // moving to the end.
    EXPECT_EQ(std::prev(d.end(), 2)->first, "a");
    EXPECT_EQ(std::prev(d.end(), 2)->second, 5);
    d.Remove("k0");
    EXPECT_EQ(d.begin()->first, n > 1 ? "k1" : "a");
    EXPECT_EQ(*d.find("A"), 3);
    EXPECT_EQ(*d.find("k" + std::to_string(n - 1)), n - 1);
    // Removing a missing key raises 32811, which differs from the 457 raised for a duplicate Add.
    EXPECT_EQ(errorOf([&] { d.Remove("k0"); }), 32811);
    EXPECT_EQ(vb::errorText(32811), "Element not found");
    // With n = 40 the copy must carry a working index as well, so lookups are checked on the copy
    // too.
    const auto copy = d;
    EXPECT_TRUE(copy == d);
    EXPECT_EQ(*copy.find("A"), 3);
  }
  EXPECT_EQ(vb::errorText(28), "Out of stack space");
}

TEST(VbText16, CaseAndEdgeConversions) {
  struct Row { std::u16string in, upper, lower; };
  const Row rows[] = {
      {u"abcXYZ", u"ABCXYZ", u"abcxyz"},
      {u"ñÁÿ", u"ÑÁŸ", u"ñáÿ"},          // beyond Latin-1: ÿ -> U+0178
      {u"σΣ", u"ΣΣ", u"σσ"},
      {u"ß", u"ß", u"ß"},                // simple mapping: no expansion
      {std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xD800)),
       std::u16string(1, char16_t(0xD800))},
  };
  // Case is mapped one UTF-16 unit at a time, so a lone surrogate such as 0xD800 passes through
  // both mappings unchanged.
  for (const Row& r : rows) {
    EXPECT_EQ(vb::UCase16(r.in), r.upper);
    EXPECT_EQ(vb::LCase16(r.in), r.lower);
  }
  EXPECT_EQ(vb::toUtf16("é😀"), u"é😀");
  EXPECT_EQ(vb::fromUtf16(u"é😀"), "é😀");
  // A lone surrogate becomes EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(vb::fromUtf16(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  // The stray byte 0xFF and the truncated lead byte 0xC3 each become one U+FFFD.
  EXPECT_EQ(vb::toUtf16("a\xFF" "b\xC3"), u"a\uFFFDb\uFFFD");
}
