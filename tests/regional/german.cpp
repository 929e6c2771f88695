// Runs the test program it is linked into under German regional settings of
// the C library, whose numbers write and read "," for decimals: a number the
// program reads or writes through the C library's locale would change.
// Without localedef, or when the locale cannot be built, every test is
// skipped and says why.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "regional/system_locale.h"

namespace {

class GermanLocale : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const std::string why = regional::useSystemLocale("de_DE"); !why.empty())
      GTEST_SKIP() << why << ": these tests are not run under de_DE";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the German numbers are not in effect";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

[[maybe_unused]] ::testing::Environment* const gGerman = ::testing::AddGlobalTestEnvironment(new GermanLocale);

}  // namespace
