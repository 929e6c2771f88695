/*
 * Turns the engine's sandbox off for a root process by setting QTWEBENGINE_DISABLE_SANDBOX to 1
 * and printing a notice, unless the variable already holds a value other than empty or "0".
 */
#include "webview/sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace webview {

std::string rootSandboxNotice(bool isRoot, const char* disableSandbox) {
  if (!isRoot) return "";
  if (disableSandbox && *disableSandbox && std::string(disableSandbox) != "0") return "";
  return "dsh60: running as root: the browser's sandbox is turned off (QTWEBENGINE_DISABLE_SANDBOX=1)";
}

void turnSandboxOffForRoot() {
  const std::string notice = rootSandboxNotice(::geteuid() == 0, std::getenv("QTWEBENGINE_DISABLE_SANDBOX"));
  if (notice.empty()) return;
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  std::fprintf(stderr, "%s\n", notice.c_str());
}

}  // namespace webview
