// The lenient JSON reader: grammar, exact messages, and the guards against
// hostile text (nesting, invalid literals, message flood, locale numbers).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "json/json_parser.h"
#include "json_kit.h"
#include "platform/vb.h"
#include "platform/vb_text16.h"

using json::JSON;
using jsontest::show;

namespace {

const char* const kNone = "(none)";

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(DSH60_FIXTURES_DIR) + "/fuzz/json_parse/" + name + ".json",
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Case {
  const char* file;
  const char* tree;
  const char* errors;
};

const Case kCases[] = {
    {"keys_mixed", R"({"a":1,"b":2,"c":3})", ""},
    {"key_blanks", R"({"ab":1,"cde":2})", ""},
    {"key_invalid", R"({"a":1})", "Invalid Key at position 6 : a\r\n"},
    {"key_quote_flags", R"({"its:1}":~})", "Missing '}': {\"it's\":1}\r\n"},
    {"trailing_comma_array", "[1]", "Type mismatch: ]\r\n"},
    {"trailing_comma_object", R"({"a":1,"}":~})", "Missing '}': {a:1,}\r\n"},
    {"empty_containers", "[[],{}]", ""},
    {"repeated_key", R"({"a":1})",
     "This key is already associated with an element of this collection: a\r\n"},
    {"comments", "[1,2]", ""},
    {"comment_line_ends_at_slash", "[1,2]", ""},
    {"comment_star_slash_outside", "[1,3]", ""},
    {"comment_lone_slash_star", "[1,2,3]", ""},
    {"comment_double_star", "[1,3]", ""},
    {"comment_block_not_closed", "[1,3]", ""},
    {"comment_block_star_then_slash", "[1,2]", ""},
    {"parentheses", R"({"a":1})", ""},
    {"escape_u_e9", R"(["\u00e9"])", ""},
    {"escape_lone_surrogate", R"(["\ud800"])", ""},
    {"escapes", R"(["q\"\\/'\u0008\u000c\u000a\u000d\u0009"])", ""},
    {"escape_u_bad", "[]", "Type mismatch: 12G4\",1]\r\n"},
    {"escape_u_short", "[]", "Type mismatch: 12\r\n"},
    {"invalid_json", kNone, "Invalid JSON"},
    {"invalid_json_comment", kNone, "Invalid JSON"},
    {"number_before_brace", R"({"a":12})", ""},
    {"numbers", "[1500,-0.025,0.5,0,1]", ""},
    {"number_limits", "[79228162514264337593543950335,0,0]", "Overflow: ]\r\n"},
    {"number_too_big", "[]", "Overflow: ]\r\n"},
    {"number_bad", "[]", "Type mismatch: ]\r\n"},
    {"number_at_end", "[~]", "Missing ']': [1\r\n"},
    {"unterminated_string", R"(["abc"])", "Missing ']': [\"abc\r\n"},
    {"invalid_boolean", "[false]", "Invalid Boolean at position 2 : tru,1]\r\n"},
    {"invalid_null", "[~]", "Invalid null value at position 2 : nul]\r\n"},
    {"literals", "[true,false,null]", ""},
    {"quotes_own_kind", R"(["a\"b","c'd"])", ""},
    {"text_after_root", "[1]", ""},
    {"nested", R"({"list":[1,{"x":"y"},[]],"obj":{"n":null}})", ""},
    {"locale_numbers", "[1.5,1000]", ""},
};

}  // namespace

// Every fixture, under three regional settings: numbers never follow the
// desktop (es-AR would read "1.5" as 15). A clean tree written back out and
// read again gives the same tree.
TEST(JsonParser, FixtureTable) {
  jsontest::LocaleScope keep;
  for (const vb::Locale& loc : jsontest::locales()) {
    vb::Locale::setCurrent(loc);
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.file);
      JSON p;
      const auto root = p.ParseJson(std::string_view(fixture(c.file)));
      EXPECT_EQ(root ? show(*root) : kNone, c.tree);
      EXPECT_EQ(vb::fromUtf16(p.ParseErrorText()), c.errors);
      if (root && p.ParseErrorText().empty()) {
        JSON again;
        const auto back = again.ParseJson(jsontest::write(*root));
        EXPECT_EQ(again.ParseErrorText(), u"");
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == *root) << show(*back);
      }
    }
  }
}

// Units that are ordinary in the format stay ordinary: NUL and U+FFFF
// inside strings and keys; form feed, vertical tab and NBSP are not blanks.
TEST(JsonParser, OrdinaryUnits) {
  struct Row {
    std::u16string text;
    const char* tree;
    const char* errors;
  };
  const Row rows[] = {
      {std::u16string(u"[\"a\0b\uFFFF\"]", 8), R"(["a\u0000b\uffff"])", ""},
      {std::u16string(u"{k\0:1}", 6), R"({"k\u0000":1})", ""},
      {u"[\f1]", "[]", "Type mismatch: \f1]\r\n"},
      {u"[\v1]", "[]", "Type mismatch: \v1]\r\n"},
      {u"[\u00a01]", "[]", "Type mismatch: \u00a01]\r\n"},
      {u"", kNone, "Invalid JSON"},
      {u"[1,", "[1,~]", "Missing ']': [1,\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tree);
    JSON p;
    const auto root = p.ParseJson(r.text);
    EXPECT_EQ(root ? show(*root) : kNone, r.tree);
    EXPECT_EQ(vb::fromUtf16(p.ParseErrorText()), r.errors);
  }
}

// 1000 nested containers are read; the 1001st fails in its parent with
// error 28's text, and the reading ends there: every open container closes
// at once, with no further message, whatever follows.
TEST(JsonParser, NestingLimit) {
  for (const int n : {1000, 1001}) {
    SCOPED_TRACE(n);
    const std::u16string text = std::u16string(size_t(n), u'[') + std::u16string(size_t(n), u']');
    JSON p;
    const auto root = p.ParseJson(text);
    ASSERT_TRUE(root);
    if (n == 1000) {
      EXPECT_EQ(p.ParseErrorText(), u"");
      EXPECT_EQ(jsontest::write(*root), text);
    } else {
      EXPECT_EQ(p.ParseErrorText(), u"Out of stack space: [" + std::u16string(19, u']') + u"\r\n");
      EXPECT_EQ(jsontest::write(*root), std::u16string(1000, u'[') + std::u16string(1000, u']'));
    }
  }
  // 1 MB of "[": one message.
  {
    JSON p;
    const auto root = p.ParseJson(std::string(1'000'000, '['));
    ASSERT_TRUE(root);
    EXPECT_EQ(p.ParseErrorText(), u"Out of stack space: " + std::u16string(20, u'[') + u"\r\n");
  }
  // Objects count too.
  std::u16string deep;
  for (int k = 0; k < 1001; ++k) deep += u"{a:";
  JSON p;
  ASSERT_TRUE(p.ParseJson(deep));
  EXPECT_EQ(p.ParseErrorText().substr(0, 23), u"Out of stack space: a\r\n");
}

// "{a:tb:tc:t..." asks for a message holding the rest of the text every few
// units. Messages stop once the text holds 65,536 units; those kept are exact.
TEST(JsonParser, MessageFloodIsBounded) {
  std::u16string text = u"{";
  for (int k = 0; k < 3000; ++k) text += u"k" + vb::widenAscii(std::to_string(k)) + u":t";
  JSON p;
  ASSERT_TRUE(p.ParseJson(text));
  std::u16string want;
  for (size_t at = text.find(u":t"); at != std::u16string::npos && want.size() < JSON::kMaxErrorText;
       at = text.find(u":t", at + 1))
    want += u"Invalid Boolean at position " + vb::widenAscii(std::to_string(at + 2)) + u" : " +
            text.substr(at + 1) + u"\r\n";
  EXPECT_GT(want.size(), JSON::kMaxErrorText);
  EXPECT_EQ(p.ParseErrorText(), want);
}

// A parser object keeps its own last error text; the next parse clears it.
TEST(JsonParser, ErrorTextBelongsToTheObject) {
  JSON a, b;
  a.ParseJson(u"[1,]");
  b.ParseJson(u"[1]");
  EXPECT_EQ(a.ParseErrorText(), u"Type mismatch: ]\r\n");
  EXPECT_EQ(b.ParseErrorText(), u"");
  a.ParseJson(u"{}");
  EXPECT_EQ(a.ParseErrorText(), u"");
}
