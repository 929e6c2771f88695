// Runs the test program it is linked into under Turkish regional settings,
// whose case mapping has no "I" for "i" ("Provider" in capitals would read
// "PROViDER"). The locale is compiled into the test's own temporary folder
// and found through LOCPATH; nothing is installed. Without localedef, or
// when the locale cannot be built, every test is skipped and says why.

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "platform/text.h"

namespace {

class TurkishLocale : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::system("command -v localedef >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "localedef is missing: these tables are not run under tr_TR";
    const std::string dir = platform::joinPath(platform::tempFolder(), "locales");
    const std::string build = "mkdir -p '" + dir + "' && localedef -c -i tr_TR -f UTF-8 '" + dir +
                              "/tr_TR.UTF-8' >/dev/null 2>&1";
    const int rc = std::system(build.c_str());
    setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8"))
      GTEST_SKIP() << "localedef could not build tr_TR.UTF-8 (exit " << rc << "): these tables are not run under tr_TR";
    // Called through a pointer: the compiler assumes the C locale's toupper
    // and would decide the comparison itself.
    int (*volatile toUpper)(int) = std::toupper;
    ASSERT_EQ(toUpper('i'), int('i')) << "the Turkish case mapping is not in effect";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

[[maybe_unused]] ::testing::Environment* const gTurkish = ::testing::AddGlobalTestEnvironment(new TurkishLocale);

}  // namespace
