#pragma once
// A Ui for tests: each dialog the code shows must have been expected, in
// order. Every dialog shown is recorded; an unexpected one (or one whose
// prompt, style or title differ from the expectation) is a failure that the
// test reads with ok()/failures(). Unexpected message boxes answer Cancel,
// unexpected input boxes and file dialogs are cancelled.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace platform {

class ScriptedUi : public Ui {
 public:
  enum class Kind { MsgBox, InputBox, OpenFile };

  struct Expect {
    Kind kind = Kind::MsgBox;
    std::optional<std::string> prompt{};          // exact prompt (title for OpenFile)
    std::optional<std::string> promptContains{};  // a part of the prompt
    std::optional<int> style{};                   // MsgBox only
    std::optional<std::string> title{};
    int answer = mb::OK;                          // MsgBox answer
    std::optional<std::string> text{};            // InputBox/OpenFile answer; nullopt cancels
  };

  struct Shown {
    Kind kind;
    std::string prompt;  // the title for OpenFile
    int style = 0;
    std::string title;
    std::string extra;   // InputBox default, OpenFile filter
    std::string folder;  // OpenFile folder
  };

  ScriptedUi& expect(Expect e);
  ScriptedUi& expectMsgBox(int answer, std::optional<std::string> prompt = std::nullopt,
                           std::optional<int> style = std::nullopt,
                           std::optional<std::string> title = std::nullopt);
  ScriptedUi& expectInputBox(std::optional<std::string> answer,
                             std::optional<std::string> prompt = std::nullopt,
                             std::optional<std::string> title = std::nullopt);
  ScriptedUi& expectOpenFile(std::optional<std::string> answer,
                             std::optional<std::string> title = std::nullopt);

  int msgBox(const std::string& prompt, int style, const std::string& title) override;
  std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                      const std::string& def) override;
  std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                      const std::string& folder) override;

  // No failure and every expectation used.
  bool ok() const { return failures_.empty() && queue_.empty(); }
  // One line per failure, plus one per expectation never used.
  std::string failures() const;
  size_t pending() const { return queue_.size(); }
  void clear();

  // Every dialog shown, in order.
  std::vector<Shown> shown;
  // Called on each failure as it happens (a test may turn it into ADD_FAILURE).
  std::function<void(const std::string&)> onFailure;

 private:
  std::optional<Expect> take(Kind kind, const Shown& s);
  void fail(const std::string& f);
  std::deque<Expect> queue_;
  std::vector<std::string> failures_;
};

const char* kindName(ScriptedUi::Kind k);

// Installs a Ui for the life of the object and puts the previous one back.
class ScopedUi {
 public:
  explicit ScopedUi(Ui& u) : previous_(installedUi()) { setUi(&u); }
  ~ScopedUi() { setUi(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Ui* previous_;
};

}  // namespace platform
