#pragma once
// Lenient JSON reader: bare or single-quoted keys, optional commas, single-
// quoted strings, parentheses as blanks, line and block comments. Problems
// never stop the reading: each is appended to an error text that the caller
// reads with ParseErrorText after the parse.
//
// Text is 16-bit code units (message positions and lengths count units).
// Guards against hostile text: containers nest at most 1000 deep (error 28
// for the next one, noted by its parent; the reading ends there: the rest of
// the text is left and every open container closes at once, with no message
// of its own), an array element that consumes nothing ends the array, and
// the error text stops taking messages once it holds 65,536 units. Numbers are read in the C locale, never the user's.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.h"

namespace json {

class JSON {
 public:
  static constexpr int kMaxDepth = 1000;
  static constexpr size_t kMaxErrorText = 65536;

  // The root object or array; nullopt (and the error text "Invalid JSON")
  // when the text starts with neither. Never throws vb::Error.
  std::optional<Value> ParseJson(std::u16string_view text);
  // UTF-8 text, converted first (an invalid byte becomes U+FFFD).
  std::optional<Value> ParseJson(std::string_view utf8);
  // Empty when the last parse met no problem; each message ends in CR LF.
  const std::u16string& ParseErrorText() const { return mErrorText; }

 private:
  Dictionary ReadObject();
  Collection ReadArray();
  Value ReadValue();
  std::u16string ReadString();
  Value ReadNumber();
  bool ReadBoolean();
  Value ReadNull();
  std::u16string ReadKey();
  void SkipFiller();
  void stopAtNestingLimit(const vb::Error& e);

  int32_t at(size_t pos) const;  // the unit at a 1-based position; -1 past the end
  std::u16string_view rest() const;
  std::u16string_view next20() const;
  std::u16string_view last20() const;
  void note(std::initializer_list<std::u16string_view> parts);

  std::u16string_view text_;
  size_t Pos = 1;  // 1-based cursor
  int32_t depth_ = 0;
  bool tooDeep_ = false;  // the nesting limit was met: the rest is not read
  std::u16string mErrorText;
};

}  // namespace json
