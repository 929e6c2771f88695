/*
 * Runs a JSON script. Eval parses the text with the owned parser, shows any parse problem in a
 * message box and returns empty text, then walks the root array: it copies strings and nulls, and
 * passes objects and arrays to ExecCommand. ExecCommand sends command objects to runCommands,
 * which dispatches each key by its lowercased name and evaluates parameters through ExecCommand
 * again, so commands nest. NestingLevel guards hold the mDepth and frames_ counters. Every piece
 * of output passes through add, which checks the optional limit separately for each builder, and
 * so for each result. Variables stay in mVariables across Eval calls.
 */
#include "json/json_script.h"

#include <algorithm>

#include "json/nesting_level.h"
#include "json/string_builder.h"
#include "platform/ui.h"
#include "platform/vb_text16.h"

namespace json {

namespace {

// One shared Empty value, so that a missing parameter can be returned by reference without a
// temporary.
const Value& missing() {
  static const Value empty;
  return empty;
}

// A parameter of a command; a missing one reads as Empty and is never added.
const Value& param(const Dictionary& p, const char16_t* name) {
  const Value* v = p.find(name);
  return v ? *v : missing();
}

}  // namespace

std::u16string scalarText(const Value& v) {
  if (v.isNull()) return u"null";
  if (v.isEmpty()) return {};
  if (const auto* s = v.get_if<std::u16string>()) return *s;
  if (const auto* b = v.get_if<bool>()) return *b ? u"true" : u"false";
  if (const auto* d = v.get_if<vb::Decimal>()) return vb::widenAscii(d->text());
  vb::raise(vb::err::TypeMismatch);
}

void cJSONScript::add(cStringBuilder& out, std::u16string_view s) const {
  // Sizes are summed in 64 bits. Example: with a limit of 10, an output of 8 units and s of 3
  // units gives 11 > 10, which raises 6. Without a limit, only the builder's own checks apply.
  if (limit_ && int64_t(out.Length()) + int64_t(s.size()) > *limit_) vb::raise(vb::err::Overflow);
  out.Append(s);
}

std::string cJSONScript::Eval(std::string_view utf8) { return vb::fromUtf16(Eval(vb::toUtf16(utf8))); }

std::u16string cJSONScript::Eval(std::u16string_view sJSON) {
  const std::optional<Value> root = parser_.ParseJson(sJSON);
  // A root that was read but came with any noted problem is rejected too; the result is empty
  // text, with no error raised.
  if (!root || !parser_.ParseErrorText().empty()) {
    platform::ui().msgBox(vb::fromUtf16(parser_.ParseErrorText()), platform::mb::Exclamation,
                          "Parser Error");
    return {};
  }
  const Collection* items = root->get_if<Collection>();
  if (!items) vb::raise(vb::err::TypeMismatch);  // a root object is not a script
  cStringBuilder out;
  // At top level, a Boolean, a number or an Empty raises 13, although scalarText would render the
  // first two inside a list.
  for (const Value& item : *items) {
    if (item.isNull() || item.is<std::u16string>()) add(out, scalarText(item));
    else if (item.is<Dictionary>() || item.is<Collection>()) add(out, ExecCommand(item));
    else vb::raise(vb::err::TypeMismatch);
  }
  return out.toString();
}

std::u16string cJSONScript::ExecCommand(const Value& Obj) {
  const NestingLevel frame(frames_);
  deepestFrames_ = std::max(deepestFrames_, frames_);
  // The check comes before the increment. mDepth values 0 to 40 run, so 41 nested levels execute.
  // The 42nd call returns this text as an ordinary result. frames_ has already counted that call.
  if (mDepth > kMaxDepth) return u"ERROR: Nesting level exceeded.";
  // Given back by the guard even when a command raises, so later Evals on
  // the same object start from their own depth.
  const NestingLevel level(mDepth);
  // A string parameter therefore evaluates to itself, and a list evaluates to its items' results
  // joined together.
  if (const auto* commands = Obj.get_if<Dictionary>()) return runCommands(*commands);
  if (const auto* list = Obj.get_if<Collection>()) {
    cStringBuilder out;
    for (const Value& item : *list) add(out, ExecCommand(item));
    return out.toString();
  }
  return scalarText(Obj);
}

std::u16string cJSONScript::runCommands(const Dictionary& commands) {
  cStringBuilder out;
  for (const auto& [key, V] : commands) {
    // Names match in any case. Two keys that differ only in case each run, in the dictionary's
    // order.
    const std::u16string name = vb::LCase16(key);
    const Dictionary* P = V.get_if<Dictionary>();
    // Commands that read parameters need an object of their own; a missing
    // one is a type mismatch, never the previous key's parameters.
    auto params = [&]() -> const Dictionary& {
      if (!P) vb::raise(vb::err::TypeMismatch);
      return *P;
    };
    if (name == u"alert") {
      const Dictionary& p = params();
      const std::u16string message = ExecCommand(param(p, u"message"));
      const std::u16string title = ExecCommand(param(p, u"title"));
      platform::ui().msgBox(vb::fromUtf16(message), platform::mb::Information, vb::fromUtf16(title));
    } else if (name == u"input") {
      const Dictionary& p = params();
      const std::u16string prompt = ExecCommand(param(p, u"prompt"));
      const std::u16string title = ExecCommand(param(p, u"title"));
      const std::u16string def = ExecCommand(param(p, u"default"));
      const auto answer =
          platform::ui().inputBox(vb::fromUtf16(prompt), vb::fromUtf16(title), vb::fromUtf16(def));
      // When the box gives no answer, nothing is added.
      if (answer) add(out, vb::toUtf16(*answer));
    } else if (name == u"switch") {
      const Dictionary& p = params();
      // The default is evaluated first, always, even when a case matches.
      std::u16string result = ExecCommand(param(p, u"default"));
      const std::u16string wanted = vb::LCase16(ExecCommand(param(p, u"case")));
      // Without items the default stands. Case values pass through scalarText and are never
      // executed, so an object as a case raises 13. The first match wins.
      if (const Value* items = p.find(u"items")) {
        const Collection* list = items->get_if<Collection>();
        if (!list) vb::raise(vb::err::TypeMismatch);
        for (const Value& item : *list) {
          const Dictionary* choice = item.get_if<Dictionary>();
          if (!choice) vb::raise(vb::err::TypeMismatch);
          if (vb::LCase16(scalarText(param(*choice, u"case"))) == wanted) {
            result = ExecCommand(param(*choice, u"return"));
            break;
          }
        }
      }
      add(out, result);
    } else if (name == u"set") {
      const Dictionary& p = params();
      std::u16string value = ExecCommand(param(p, u"value"));
      // The value is evaluated before the name is read. The name must be a scalar, and setting it
      // again overwrites the old text.
      mVariables.Set(scalarText(param(p, u"name")), std::move(value));
    } else if (name == u"get") {
      const Dictionary& p = params();
      const std::u16string* stored = mVariables.find(scalarText(param(p, u"name")));
      // Stored text is wrapped as a string, so ExecCommand returns it unchanged. An unknown name
      // gives "". An empty stored value also falls through to the default.
      std::u16string value = ExecCommand(stored ? Value(*stored) : missing());
      if (value.empty()) value = ExecCommand(param(p, u"default"));
      add(out, value);
    } else if (name == u"if") {
      const Dictionary& p = params();
      const std::u16string a = ExecCommand(param(p, u"value1"));
      const std::u16string b = ExecCommand(param(p, u"value2"));
      // An unknown type leaves holds false, so the "false" branch runs. Only "eq" ignores case:
      // "ABC" eq "abc" holds, while "10" gt "9" does not.
      const std::u16string type = vb::LCase16(scalarText(param(p, u"type")));
      // Code-unit order, never the locale's collation ("10" < "9").
      bool holds = false;
      if (type == u"eq") holds = vb::LCase16(a) == vb::LCase16(b);
      else if (type == u"gt") holds = a > b;
      else if (type == u"lt") holds = a < b;
      else if (type == u"gte") holds = a >= b;
      else if (type == u"lte") holds = a <= b;
      add(out, ExecCommand(param(p, holds ? u"true" : u"false")));
    } else if (name == u"return") {
      // The value is not executed. An object or a list here raises 13.
      add(out, scalarText(V));
    } else {
      // For an unknown command, argument values are joined with commas in the dictionary's order
      // and the keys are dropped, so {"fmt":{"a":"x","b":"y"}} gives "<%FMT(x,y)%>". A nested
      // object or list among the arguments raises 13.
      std::u16string args;
      if (P) {
        bool first = true;
        for (const auto& [k, arg] : *P) {
          if (!first) args += u',';
          args += scalarText(arg);
          first = false;
        }
      } else {
        args = scalarText(V);
      }
      add(out, u"<%" + vb::UCase16(key) + u"(" + args + u")%>");
    }
  }
  return out.toString();
}

}  // namespace json
