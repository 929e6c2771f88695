#pragma once
// Runs scripts written as JSON: a script is an array whose strings (and
// nulls) are copied to the output and whose objects are commands ("alert",
// "input", "switch", "set", "get", "if", "return"); any other command name is
// written as a call marker "<%NAME(args)%>" for a later stage to fill.
// Boxes go through platform::Ui. Variables live as long as the object.
//
// Only vb::Error leaves Eval: 13 for a value of the wrong kind, 6 when the
// output would pass the limit (by default the builder's own size limit).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_parser.h"
#include "json/json_value.h"

namespace json {

class cStringBuilder;

class cJSONScript {
 public:
  static constexpr int32_t kMaxDepth = 40;

  // outputLimit: most code units any one result may hold (error 6 beyond).
  explicit cJSONScript(std::optional<int32_t> outputLimit = std::nullopt) : limit_(outputLimit) {}

  std::u16string Eval(std::u16string_view sJSON);
  // UTF-8 in and out; a lone surrogate in the output becomes U+FFFD.
  std::string Eval(std::string_view utf8);
  // The text of one value, running it when it is a command or a list.
  std::u16string ExecCommand(const Value& Obj);

  int32_t depth() const { return mDepth; }
  // Deepest nesting of ExecCommand calls seen so far (frames, not levels).
  int32_t deepestFrames() const { return deepestFrames_; }

 private:
  std::u16string runCommands(const Dictionary& commands);
  void add(cStringBuilder& out, std::u16string_view s) const;

  vb::Dictionary<std::u16string, std::u16string> mVariables;
  int32_t mDepth = 0;
  int32_t frames_ = 0;
  int32_t deepestFrames_ = 0;
  std::optional<int32_t> limit_;
  JSON parser_;
};

// The one text of a scalar: Null "null", a string itself, "true"/"false",
// a Decimal in plain digits with ".", Empty "". A list or object raises 13.
std::u16string scalarText(const Value& v);

}  // namespace json
