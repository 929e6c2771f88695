/*
 * Scripted dialogs for tests: expectations queued by the expect methods are consumed in order by
 * msgBox, inputBox and openFile through take. take records each shown dialog and checks its kind,
 * then any prompt, prompt part, style and title the expectation names. Each mismatch is logged by
 * fail, and also passed to onFailure when one is set. An empty queue or a wrong kind yields no
 * expectation, so the dialog answers Cancel or nullopt. failures() reports logged failures plus
 * expectations never reached, and clear empties the queue, the failures and the shown list.
 */
#include "platform/scripted_ui.h"

namespace platform {

namespace {
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

const char* kindName(ScriptedUi::Kind k) {
  switch (k) {
    case ScriptedUi::Kind::MsgBox: return "msgBox";
    case ScriptedUi::Kind::InputBox: return "inputBox";
    case ScriptedUi::Kind::OpenFile: return "openFile";
  }
  // This is reached only for a value outside the three enumerators.
  return "?";
}

ScriptedUi& ScriptedUi::expect(Expect e) {
  queue_.push_back(std::move(e));
  return *this;
}

ScriptedUi& ScriptedUi::expectMsgBox(int answer, std::optional<std::string> prompt,
                                     std::optional<int> style, std::optional<std::string> title) {
  Expect e;
  e.kind = Kind::MsgBox;
  e.answer = answer;
  e.prompt = std::move(prompt);
  e.style = style;
  e.title = std::move(title);
  return expect(std::move(e));
}

ScriptedUi& ScriptedUi::expectInputBox(std::optional<std::string> answer,
                                       std::optional<std::string> prompt,
                                       std::optional<std::string> title) {
  Expect e;
  e.kind = Kind::InputBox;
  e.text = std::move(answer);
  e.prompt = std::move(prompt);
  e.title = std::move(title);
  return expect(std::move(e));
}

ScriptedUi& ScriptedUi::expectOpenFile(std::optional<std::string> answer,
                                       std::optional<std::string> title) {
  Expect e;
  e.kind = Kind::OpenFile;
  e.text = std::move(answer);
  // The title goes into prompt because an OpenFile's Shown carries its title in prompt, so take
  // compares the two fields.
  e.prompt = std::move(title);
  return expect(std::move(e));
}

void ScriptedUi::fail(const std::string& f) {
  failures_.push_back(f);
  if (onFailure) onFailure(f);
}

// The number in each message is the dialog's position in shown, unexpected ones included. For
// example, the third dialog reports "#3".
std::optional<ScriptedUi::Expect> ScriptedUi::take(Kind kind, const Shown& s) {
  shown.push_back(s);
  const std::string what = std::string(kindName(kind)) + " #" + std::to_string(shown.size()) +
                           " " + quoted(s.prompt) + " (title " + quoted(s.title) + ", style " +
                           std::to_string(s.style) + ")";
  if (queue_.empty()) {
    fail("unexpected " + what);
    return std::nullopt;
  }
  // A wrong kind leaves the front expectation queued, so a later dialog of the right kind can
  // still use it.
  if (queue_.front().kind != kind) {
    fail("unexpected " + what + ": expected a " + kindName(queue_.front().kind));
    return std::nullopt;
  }
  Expect e = std::move(queue_.front());
  queue_.pop_front();
  // Mismatches are logged, but the expectation is still returned, so its scripted answer is used.
  if (e.prompt && *e.prompt != s.prompt) fail(what + ": expected prompt " + quoted(*e.prompt));
  if (e.promptContains && s.prompt.find(*e.promptContains) == std::string::npos)
    fail(what + ": prompt lacks " + quoted(*e.promptContains));
  if (e.style && *e.style != s.style) fail(what + ": expected style " + std::to_string(*e.style));
  if (e.title && *e.title != s.title) fail(what + ": expected title " + quoted(*e.title));
  return e;
}

int ScriptedUi::msgBox(const std::string& prompt, int style, const std::string& title) {
  auto e = take(Kind::MsgBox, Shown{Kind::MsgBox, prompt, style, title, {}, {}});
  // Without a matching expectation, the message box answers Cancel.
  return e ? e->answer : mb::Cancel;
}

std::optional<std::string> ScriptedUi::inputBox(const std::string& prompt,
                                                 const std::string& title,
                                                 const std::string& def) {
  auto e = take(Kind::InputBox, Shown{Kind::InputBox, prompt, 0, title, def, {}});
  return e ? e->text : std::nullopt;
}

std::optional<std::string> ScriptedUi::openFile(const std::string& title,
                                                const std::string& filter,
                                                const std::string& folder) {
  // The title fills both the prompt and the title, and the filter goes into extra.
  auto e = take(Kind::OpenFile, Shown{Kind::OpenFile, title, 0, title, filter, folder});
  return e ? e->text : std::nullopt;
}

std::string ScriptedUi::failures() const {
  std::string out;
  for (const auto& f : failures_) out += f + "\n";
  // Each expectation still queued adds a "never shown" line.
  for (const auto& e : queue_)
    out += std::string("never shown: ") + kindName(e.kind) +
           (e.prompt ? " " + quoted(*e.prompt) : std::string()) + "\n";
  return out;
}

void ScriptedUi::clear() {
  queue_.clear();
  failures_.clear();
  // onFailure is kept, so a handler set once survives clear.
  shown.clear();
}

}  // namespace platform
