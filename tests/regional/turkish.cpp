// Runs the test program it is linked into under Turkish regional settings,
// whose case mapping has no "I" for "i" ("Provider" in capitals would read
// "PROViDER"). The locale is compiled into the test's own temporary folder
// and found through LOCPATH; nothing is installed. Without localedef, or
// when the locale cannot be built, every test is skipped and says why.

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

#include "regional/system_locale.h"

namespace {

class TurkishLocale : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const std::string why = regional::useSystemLocale("tr_TR"); !why.empty())
      GTEST_SKIP() << why << ": these tables are not run under tr_TR";
    // Called through a pointer: the compiler assumes the C locale's toupper
    // and would decide the comparison itself.
    int (*volatile toUpper)(int) = std::toupper;
    ASSERT_EQ(toUpper('i'), int('i')) << "the Turkish case mapping is not in effect";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

[[maybe_unused]] ::testing::Environment* const gTurkish = ::testing::AddGlobalTestEnvironment(new TurkishLocale);

}  // namespace
