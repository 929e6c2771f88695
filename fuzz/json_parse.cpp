// JSON text may come from anywhere: the reader must end quickly on any text,
// never throw, keep its messages in the shapes json_parser.h gives and bounded, and
// read back what it read cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/json/json_kit.h"
#include "json/json_parser.h"
#include "json_input.h"

namespace {

bool startsWith(const std::u16string& s, std::u16string_view p) { return s.compare(0, p.size(), p) == 0; }

bool knownStart(const std::u16string& e) {
  for (std::u16string_view p :
       {u"Invalid Object at position ", u"Missing '}': ", u"Invalid Array at position ", u"Missing ']': ",
        u"Invalid Boolean at position ", u"Invalid null value at position ", u"Invalid Key at position ",
        u"Type mismatch: ", u"Overflow: ", u"Out of stack space: ",
        u"This key is already associated with an element of this collection: "})
    if (startsWith(e, p)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzzText(data, size);
  json::JSON p;
  const auto root = p.ParseJson(text);
  const std::u16string& errors = p.ParseErrorText();
  FUZZ_CHECK(!root == (errors == u"Invalid JSON"));
  if (!root) return 0;
  if (!errors.empty()) {
    FUZZ_CHECK(knownStart(errors));
    FUZZ_CHECK(errors.size() >= 2 && errors.compare(errors.size() - 2, 2, u"\r\n") == 0);
    // One message holds at most the whole text and its fixed words.
    FUZZ_CHECK(errors.size() <= json::JSON::kMaxErrorText + text.size() + 100);
    return 0;
  }
  json::JSON again;
  const auto back = again.ParseJson(jsontest::write(*root));
  FUZZ_CHECK(back && again.ParseErrorText().empty());
  FUZZ_CHECK(*back == *root);
  return 0;
}
