// Scripts may come from anywhere: Eval returns text or raises 6 or 13 only,
// leaves the depth at 0, never nests deeper than the limit allows, and a
// clean list of strings and nulls is written as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "json/json_parser.h"
#include "json/json_script.h"
#include "json_input.h"
#include "platform/ui.h"

namespace {

// Answers every box; an input box returns its default.
class AnswerAll : public platform::Ui {
 public:
  int msgBox(const std::string&, int, const std::string&) override { return platform::mb::OK; }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string& def) override {
    return def;
  }
  std::optional<std::string> openFile(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AnswerAll ui;
  platform::setUi(&ui);
  const std::u16string text = fuzzText(data, size);
  json::cJSONScript script(1 << 20);
  std::u16string out;
  bool raised = false;
  try {
    out = script.Eval(text);
  } catch (const vb::Error& e) {
    FUZZ_CHECK(e.number == 6 || e.number == 13);
    raised = true;
  }
  FUZZ_CHECK(script.depth() == 0);
  FUZZ_CHECK(script.deepestFrames() <= 42);

  json::JSON p;
  const auto root = p.ParseJson(text);
  if (!root || !p.ParseErrorText().empty()) return 0;
  const auto* list = root->get_if<json::Collection>();
  if (!list) return 0;
  std::u16string plain;
  for (const json::Value& v : *list) {
    if (v.isNull()) plain += u"null";
    else if (const auto* s = v.get_if<std::u16string>()) plain += *s;
    else return 0;
  }
  FUZZ_CHECK(!raised && out == plain);
  return 0;
}
