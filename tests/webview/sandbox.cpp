// Run as root, the program turns the browser's sandbox off and says so;
// otherwise it leaves the setting alone and prints nothing.

#include <gtest/gtest.h>

#include "webview/sandbox.h"

TEST(RootSandbox, TurnedOffOnlyForRootWhenNotAlreadyOff) {
  const std::string line = "dsh60: running as root: the browser's sandbox is turned off (QTWEBENGINE_DISABLE_SANDBOX=1)";
  struct Case {
    bool root;
    const char* value;
    bool said;
  };
  const Case cases[] = {{true, nullptr, true}, {true, "", true},       {true, "0", true},
                        {true, "1", false},    {false, nullptr, false}, {false, "0", false}};
  for (const Case& c : cases)
    EXPECT_EQ(webview::rootSandboxNotice(c.root, c.value), c.said ? line : "")
        << c.root << " " << (c.value ? c.value : "(unset)");
}
