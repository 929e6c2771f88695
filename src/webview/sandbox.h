#pragma once
// The browser engine will not start its sandbox for the root user (it exits
// at once). Run as root, the program turns the sandbox off itself, before
// the engine starts, and says so on standard error.

#include <string>

namespace webview {

// The line to print when the sandbox must be turned off ("" otherwise):
// `isRoot`, and the QTWEBENGINE_DISABLE_SANDBOX value now (nullptr: unset).
std::string rootSandboxNotice(bool isRoot, const char* disableSandbox);

// Applies it to this process (environment and standard error); call before
// the application object exists.
void turnSandboxOffForRoot();

}  // namespace webview
