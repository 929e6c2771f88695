#pragma once
// Every message box, input box and file dialog goes through Ui. Production
// shows Qt dialogs (plain text only); tests install a ScriptedUi that expects
// each dialog in order, answers it, and fails on anything unexpected.
// Answers are numbers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.

#include <optional>
#include <string>

namespace platform {

namespace mb {
// Button sets (low bits) and icons of a message box style number.
constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4,
              RetryCancel = 5;
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace mb

class Ui {
 public:
  virtual ~Ui() = default;
  // Returns the answer code of the button pressed.
  virtual int msgBox(const std::string& prompt, int style, const std::string& title) = 0;
  // nullopt when cancelled.
  virtual std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                              const std::string& def) = 0;
  // File-open dialog; nullopt when cancelled.
  virtual std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                              const std::string& folder) = 0;
};

// The Ui in use: a QtUi unless one was installed.
Ui& ui();
void setUi(Ui* u);  // nullptr restores the default
Ui* installedUi();  // the one set with setUi, nullptr when the default is in use

// Qt dialogs; CR, LF and CR LF all show as one line break.
class QtUi : public Ui {
 public:
  int msgBox(const std::string& prompt, int style, const std::string& title) override;
  std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                      const std::string& def) override;
  std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                      const std::string& folder) override;
};

// The application title of message boxes; the executable name by default.
std::string appTitle();
void setAppTitle(const std::string& t);

}  // namespace platform
