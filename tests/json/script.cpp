// The JSON command interpreter: commands, boxes in order, variables, the
// nesting limit, scalar text in every regional setting, and the errors that
// leave Eval.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/json_script.h"
#include "json_kit.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"

using json::cJSONScript;
using platform::ScriptedUi;
namespace mb = platform::mb;

namespace {

ScriptedUi::Expect msg(std::string prompt, int style, std::string title) {
  ScriptedUi::Expect e;
  e.kind = ScriptedUi::Kind::MsgBox;
  e.prompt = std::move(prompt);
  e.style = style;
  e.title = std::move(title);
  return e;
}

ScriptedUi::Expect input(std::string prompt, std::string title, std::optional<std::string> answer) {
  ScriptedUi::Expect e;
  e.kind = ScriptedUi::Kind::InputBox;
  e.prompt = std::move(prompt);
  e.title = std::move(title);
  e.text = std::move(answer);
  return e;
}

struct Outcome {
  std::string out;
  int error = 0;
};

Outcome eval(cJSONScript& s, const std::string& script) {
  Outcome r;
  try {
    r.out = s.Eval(std::string_view(script));
  } catch (const vb::Error& e) {
    r.error = e.number;
  }
  return r;
}

std::string nested(int lists, const std::string& inner) {
  return "[" + std::string(size_t(lists), '[') + inner + std::string(size_t(lists), ']') + "]";
}

struct Case {
  Case(std::string s, std::string o, std::vector<ScriptedUi::Expect> b = {}, int e = 0)
      : script(std::move(s)), out(std::move(o)), boxes(std::move(b)), error(e) {}
  std::string script;
  std::string out;
  std::vector<ScriptedUi::Expect> boxes;
  int error;
};

const char* const kNest = "ERROR: Nesting level exceeded.";

std::vector<Case> cases() {
  return {
      // Plain items of the root list.
      {R"(["hello"])", "hello"},
      {R"(["a",null,"b"])", "anullb"},
      {"[]", ""},
      {R"([["x",null,true,1.5,-0]])", "xnulltrue1.50"},
      // Variables: set/get, defaults, exact names, stored text not re-read.
      {R"([{"set":{"name":"x","value":"v1"}},{"get":{"name":"x"}}])", "v1"},
      {R"([{"get":{"name":"never","default":"d"}}])", "d"},
      {R"([{"set":{"name":"x","value":""}},{"get":{"name":"x","default":"d"}}])", "d"},
      {R"([{"set":{"name":"X","value":"up"}},{"get":{"name":"x","default":"low"}}])", "low"},
      {R"([{"set":{"name":"s","value":"[\"x\"]"}},{"get":{"name":"s"}}])", R"(["x"])"},
      {R"([{"set":{"name":1.5,"value":"n"}},{"get":{"name":"1.5"}}])", "n"},
      {R"([{"set":{"name":"a","value":"1"},"GET":{"name":"a"},"return":"!"}])", "1!"},
      // Comparisons: lower-cased equality, code-unit order, unknown types false.
      {R"([{"if":{"value1":"ABC","value2":"abc","type":"eq","true":"T","false":"F"}}])", "T"},
      {R"([{"if":{"value1":"10","value2":"9","type":"gt","true":"T","false":"F"}}])", "F"},
      {R"([{"if":{"value1":"10","value2":"9","type":"LT","true":"T","false":"F"}}])", "T"},
      {R"([{"if":{"value1":"a","value2":"a","type":"gte","true":"T","false":"F"}}])", "T"},
      {R"([{"if":{"value1":"b","value2":"a","type":"lte","true":"T","false":"F"}}])", "F"},
      {R"([{"if":{"value1":"a","value2":"a","type":"ne","true":"T","false":"F"}}])", "F"},
      {R"([{"if":{"value1":"Ñ","value2":"ñ","type":"eq","true":"T","false":"F"}}])", "T"},
      // Switch: default, first match, items' cases only lower-cased.
      {R"([{"switch":{"default":"D","case":"z","items":[{"case":"a","return":"A"}]}}])", "D"},
      {R"([{"switch":{"default":"D","case":"B","items":[{"case":"a","return":"A"},{"case":"b","return":"B1"},{"case":"b","return":"B2"}]}}])", "B1"},
      {R"([{"switch":{"default":"D","case":"1.5","items":[{"case":1.5,"return":"num"}]}}])", "num"},
      {R"([{"switch":{"default":"D","case":"x"}}])", "D"},
      {R"([{"switch":{"default":"D","case":"x","items":"no"}}])", "", {}, 13},
      {R"([{"switch":{"default":"D","case":"x","items":["no"]}}])", "", {}, 13},
      {R"([{"switch":{"default":"D","case":"x","items":[{"case":["x"]}]}}])", "", {}, 13},
      // The default is evaluated even when a case matches: two boxes.
      {R"([{"switch":{"default":{"input":{"prompt":"p","title":"t","default":"d"}},"case":{"input":{"prompt":"q"}},"items":[{"case":"a","return":"A"}]}}])",
       "A", {input("p", "t", "x"), input("q", "", "A")}},
      // Boxes.
      {R"([{"alert":{"message":"m","title":"t"}},"after"])", "after", {msg("m", mb::Information, "t")}},
      {R"([{"alert":{}}])", "", {msg("", mb::Information, "")}},
      {R"([{"input":{"prompt":"Name?","title":"T"}}])", "Ana", {input("Name?", "T", "Ana")}},
      {R"([{"input":{"prompt":"Name?"}},"!"])", "!", {input("Name?", "", std::nullopt)}},
      // Call markers and return.
      {R"([{"f":{"a":1.5,"b":true}}])", "<%F(1.5,true)%>"},
      {R"([{"Fn":"x,y"}])", "<%FN(x,y)%>"},
      {R"([{"f":{}},{"g":null},{"h":2}])", "<%F()%><%G(null)%><%H(2)%>"},
      {R"([{"f":{"a":[1]}}])", "", {}, 13},
      {R"([{"f":[1]}])", "", {}, 13},
      {R"([{"return":"r"},{"RETURN":false}])", "rfalse"},
      {R"([{"return":{"a":1}}])", "", {}, 13},
      // Commands that need a parameter object.
      {R"([{"alert":"x"}])", "", {}, 13},
      {R"([{"return":"before","input":null}])", "", {}, 13},
      {R"([{"set":["x"]}])", "", {}, 13},
      {R"([{"get":1}])", "", {}, 13},
      {R"([{"if":true}])", "", {}, 13},
      {R"([{"switch":"x"}])", "", {}, 13},
      // Wrong kinds at the root; boxes shown before stay shown.
      {R"([1.5])", "", {}, 13},
      {R"([true])", "", {}, 13},
      {R"({"return":"x"})", "", {}, 13},
      {R"([{"alert":{"message":"m"}},1])", "", {msg("m", mb::Information, "")}, 13},
      // Parse problems: the error text in a warning box, nothing run.
      {R"([1,])", "", {msg("Type mismatch: ]\r\n", mb::Exclamation, "Parser Error")}},
      {R"([{"alert":{"message":"m"}},)", "", {msg("Missing ']': t\":{\"message\":\"m\"}},\r\n", mb::Exclamation, "Parser Error")}},
      {"x", "", {msg("Invalid JSON", mb::Exclamation, "Parser Error")}},
      // Nesting: 40 lists inside the root are written, 41 are not.
      {nested(40, "\"s\""), "s"},
      {nested(41, "\"s\""), kNest},
      {nested(41, "null"), kNest},
      {nested(40, "{\"return\":\"r\"}"), "r"},
      {nested(41, "{\"return\":\"r\"}"), kNest},
      // A command at the last level still runs; its parameters hit the limit.
      {nested(40, R"({"alert":{"message":"m","title":"t"}})"), "", {msg(kNest, mb::Information, kNest)}},
  };
}

}  // namespace

TEST(JsonScript, CommandTable) {
  jsontest::LocaleScope keep;
  for (const vb::Locale& loc : jsontest::locales()) {
    vb::Locale::setCurrent(loc);
    for (const Case& c : cases()) {
      SCOPED_TRACE(c.script);
      ScriptedUi ui;
      for (const auto& b : c.boxes) ui.expect(b);
      platform::ScopedUi scoped(ui);
      cJSONScript s;
      const Outcome r = eval(s, c.script);
      EXPECT_EQ(r.error, c.error);
      EXPECT_EQ(r.out, c.out);
      EXPECT_TRUE(ui.ok()) << ui.failures();
      EXPECT_EQ(s.depth(), 0);
    }
  }
}

// Variables live as long as the object; an error inside a command leaves
// the depth where it was, so a later Eval still runs 41 levels deep.
TEST(JsonScript, StateAcrossEvals) {
  ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  cJSONScript s;
  EXPECT_EQ(eval(s, R"([{"set":{"name":"v","value":"kept"}}])").out, "");
  EXPECT_EQ(eval(s, R"([{"get":{"name":"v"}}])").out, "kept");
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(eval(s, nested(39, R"({"alert":"x"})")).error, 13);
    EXPECT_EQ(s.depth(), 0);
  }
  EXPECT_EQ(eval(s, nested(40, "\"s\"")).out, "s");
  EXPECT_EQ(s.deepestFrames(), 41);
  EXPECT_EQ(eval(s, nested(41, "\"s\"")).out, kNest);
  EXPECT_EQ(s.deepestFrames(), 42);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// The input box gets the evaluated default; text keeps characters beyond
// ASCII both ways.
TEST(JsonScript, InputBoxDefaultAndText) {
  ScriptedUi ui;
  ui.expect(input("¿Año?", "Título", "ñandú"));
  platform::ScopedUi scoped(ui);
  cJSONScript s;
  const Outcome r = eval(s, R"([{"input":{"prompt":"¿Año?","title":"Título","default":{"return":"\u00e9t\u00e9"}}}])");
  EXPECT_EQ(r.out, "ñandú");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].extra, "été");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// Doubling a variable grows the output 2^n: the limit stops it with error 6,
// and the partial output is dropped.
TEST(JsonScript, OutputLimit) {
  std::string script = R"([{"set":{"name":"x","value":"0123456789"}})";
  for (int k = 0; k < 30; ++k)
    script += R"(,{"set":{"name":"x","value":[{"get":{"name":"x"}},{"get":{"name":"x"}}]}})";
  script += R"(,{"get":{"name":"x"}}])";
  cJSONScript limited(1 << 20);
  EXPECT_EQ(eval(limited, script).error, 6);
  EXPECT_EQ(limited.depth(), 0);
  cJSONScript small(5);
  EXPECT_EQ(eval(small, R"(["abc","def"])").error, 6);
  EXPECT_EQ(eval(small, R"(["abc","de"])").out, "abcde");
}
