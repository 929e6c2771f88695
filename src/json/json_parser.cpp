#include "json/json_parser.h"

#include <cstdlib>

#include "json/nesting_level.h"
#include "json/string_builder.h"
#include "platform/vb_text16.h"

namespace json {

namespace {

constexpr int32_t kEnd = -1;

std::u16string number(size_t n) { return vb::widenAscii(std::to_string(n)); }

bool isNumberUnit(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

int hexDigit(int32_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The cursor only ever moves forward; a routine that moved it back could
// loop forever on some text, so that is stopped at once.
class CursorWatch {
 public:
  explicit CursorWatch(const size_t& pos) : pos_(pos), start_(pos) {}
  ~CursorWatch() {
    if (pos_ < start_) std::abort();
  }

 private:
  const size_t& pos_;
  size_t start_;
};

// Opening the container past the limit raises 28 before anything is consumed.
void checkDepth(int32_t depth) {
  if (depth >= JSON::kMaxDepth) vb::raise(vb::err::OutOfStackSpace);
}

}  // namespace

std::optional<Value> JSON::ParseJson(std::string_view utf8) { return ParseJson(vb::toUtf16(utf8)); }

std::optional<Value> JSON::ParseJson(std::u16string_view text) {
  mErrorText.clear();
  text_ = text;
  Pos = 1;
  depth_ = 0;
  tooDeep_ = false;
  std::optional<Value> root;
  SkipFiller();
  if (at(Pos) == u'{') root = Value(ReadObject());
  else if (at(Pos) == u'[') root = Value(ReadArray());
  else mErrorText = u"Invalid JSON";
  text_ = {};
  return root;
}

int32_t JSON::at(size_t pos) const { return pos >= 1 && pos <= text_.size() ? text_[pos - 1] : kEnd; }

std::u16string_view JSON::rest() const { return Pos > text_.size() ? std::u16string_view() : text_.substr(Pos - 1); }

std::u16string_view JSON::next20() const { return rest().substr(0, 20); }

std::u16string_view JSON::last20() const {
  return text_.size() <= 20 ? text_ : text_.substr(text_.size() - 20);
}

void JSON::note(std::initializer_list<std::u16string_view> parts) {
  // Checked before anything is copied: hostile text can ask for a message
  // holding the rest of the text every few units.
  if (mErrorText.size() >= kMaxErrorText) return;
  for (auto p : parts) mErrorText += p;
}

void JSON::SkipFiller() {
  // Three flags; their odd cases ("// a/b" ends at "b", "/* a **/" stays
  // open) are part of the format the suite's files are written in.
  bool startSeen = false, inComment = false, inBlock = false;
  while (Pos <= text_.size()) {
    switch (text_[Pos - 1]) {
      case u'\r':
      case u'\n':
        if (!inBlock) inComment = startSeen = false;
        break;
      case u'\t':
      case u' ':
      case u'(':
      case u')':
        break;
      case u'/':
        if (inBlock) {
          if (startSeen) startSeen = inComment = inBlock = false;
        } else if (startSeen) {
          inComment = true;
          startSeen = false;
        } else {
          startSeen = true;
          inComment = inBlock = false;
        }
        break;
      case u'*':
        if (startSeen) {
          inComment = inBlock = true;
          startSeen = false;
        } else {
          startSeen = true;
        }
        break;
      default:
        if (!inComment) return;
    }
    ++Pos;
  }
}

Dictionary JSON::ReadObject() {
  const CursorWatch watch(Pos);
  Dictionary dict;
  SkipFiller();
  if (at(Pos) != u'{') {
    note({u"Invalid Object at position ", number(Pos), u" : ", rest(), u"\r\n"});
    return dict;
  }
  checkDepth(depth_);
  const NestingLevel level(depth_);
  ++Pos;
  for (;;) {
    SkipFiller();
    const int32_t c = at(Pos);
    if (c == u'}') {
      ++Pos;
      return dict;
    }
    if (c == u',') {
      ++Pos;
      SkipFiller();
    } else if (c == kEnd) {
      if (!tooDeep_) note({u"Missing '}': ", last20(), u"\r\n"});
      return dict;
    }
    // ReadKey consumes at least one unit unless the text has ended.
    std::u16string key = ReadKey();
    try {
      Value v = ReadValue();
      dict.Add(key, std::move(v));
    } catch (const vb::Error& e) {
      note({vb::toUtf16(e.description), u": ", key, u"\r\n"});
      stopAtNestingLimit(e);
      return dict;
    }
  }
}

Collection JSON::ReadArray() {
  const CursorWatch watch(Pos);
  Collection list;
  SkipFiller();
  if (at(Pos) != u'[') {
    note({u"Invalid Array at position ", number(Pos), u" : ", next20(), u"\r\n"});
    return list;
  }
  checkDepth(depth_);
  const NestingLevel level(depth_);
  ++Pos;
  for (;;) {
    SkipFiller();
    const int32_t c = at(Pos);
    if (c == u']') {
      ++Pos;
      return list;
    }
    if (c == u',') {
      ++Pos;
      SkipFiller();
    } else if (c == kEnd) {
      if (!tooDeep_) note({u"Missing ']': ", last20(), u"\r\n"});
      return list;
    }
    const size_t before = Pos;
    try {
      list.Add(ReadValue());
    } catch (const vb::Error& e) {
      note({vb::toUtf16(e.description), u": ", next20(), u"\r\n"});
      stopAtNestingLimit(e);
      return list;
    }
    // An invalid literal leaves the cursor where it was: reading on would
    // meet it again forever, so the array ends here (its message is noted).
    // At the end of the text the loop reports the missing bracket instead.
    if (Pos == before && Pos <= text_.size()) return list;
  }
}

void JSON::stopAtNestingLimit(const vb::Error& e) {
  // Reading on would meet the next too-deep container and fail again, once
  // per unit of the rest: the rest of the text is left unread instead, and
  // every container still open closes there, the limit's message the only one.
  if (e.number != vb::err::OutOfStackSpace) return;
  tooDeep_ = true;
  Pos = text_.size() + 1;
}

Value JSON::ReadValue() {
  const CursorWatch watch(Pos);
  SkipFiller();
  switch (at(Pos)) {
    case u'{': return Value(ReadObject());
    case u'[': return Value(ReadArray());
    case u'"':
    case u'\'': return Value(ReadString());
    case u't':
    case u'f': return Value(ReadBoolean());
    case u'n': return ReadNull();
    default: return ReadNumber();
  }
}

std::u16string JSON::ReadString() {
  const CursorWatch watch(Pos);
  SkipFiller();
  const int32_t quote = at(Pos);
  ++Pos;
  cStringBuilder sb;
  while (Pos <= text_.size()) {
    const char16_t c = text_[Pos - 1];
    if (c == u'\\') {
      ++Pos;
      const int32_t e = at(Pos);
      switch (e) {
        case u'"': case u'\\': case u'/': case u'\'':
          sb.Append(std::u16string(1, char16_t(e)));
          ++Pos;
          break;
        case u'b': sb.Append(u"\b"); ++Pos; break;
        case u'f': sb.Append(u"\f"); ++Pos; break;
        case u'n': sb.Append(u"\n"); ++Pos; break;
        case u'r': sb.Append(u"\r"); ++Pos; break;
        case u't': sb.Append(u"\t"); ++Pos; break;
        case u'u': {
          ++Pos;
          char16_t unit = 0;
          for (size_t k = 0; k < 4; ++k) {
            const int d = hexDigit(at(Pos + k));
            if (d < 0) vb::raise(vb::err::TypeMismatch);  // exactly four hex digits
            unit = char16_t(unit * 16 + d);
          }
          sb.Append(std::u16string_view(&unit, 1));
          Pos += 4;
          break;
        }
        default:
          break;  // the backslash is dropped; the unit is read as an ordinary one
      }
    } else if (c == quote) {
      ++Pos;
      break;
    } else {
      // A run of ordinary units in one append.
      size_t end = Pos;
      while (end < text_.size() && text_[end] != u'\\' && text_[end] != char16_t(quote)) ++end;
      sb.Append(text_.substr(Pos - 1, end - Pos + 1));
      Pos = end + 1;
    }
  }
  return sb.toString();
}

Value JSON::ReadNumber() {
  const CursorWatch watch(Pos);
  SkipFiller();
  const size_t start = Pos;
  while (Pos <= text_.size() && isNumberUnit(text_[Pos - 1])) ++Pos;
  if (Pos > text_.size()) return Value();  // a number running to the end is no value
  std::string gathered;
  for (size_t k = start; k < Pos; ++k) gathered += char(text_[k - 1]);
  return Value(vb::Decimal::parse(gathered));
}

bool JSON::ReadBoolean() {
  const CursorWatch watch(Pos);
  SkipFiller();
  if (rest().substr(0, 4) == u"true") {
    Pos += 4;
    return true;
  }
  if (rest().substr(0, 5) == u"false") {
    Pos += 5;
    return false;
  }
  note({u"Invalid Boolean at position ", number(Pos), u" : ", rest(), u"\r\n"});
  return false;
}

Value JSON::ReadNull() {
  const CursorWatch watch(Pos);
  SkipFiller();
  if (rest().substr(0, 4) == u"null") {
    Pos += 4;
    return Value(vb::Null{});
  }
  note({u"Invalid null value at position ", number(Pos), u" : ", rest(), u"\r\n"});
  return Value();
}

std::u16string JSON::ReadKey() {
  const CursorWatch watch(Pos);
  SkipFiller();
  std::u16string key;
  bool inDouble = false, inSingle = false;
  while (Pos <= text_.size()) {
    const char16_t c = text_[Pos - 1];
    if (c == u'"' || c == u'\'') {
      // Each quote kind toggles its own flag; quotes are never stored.
      bool& flag = c == u'"' ? inDouble : inSingle;
      flag = !flag;
      ++Pos;
      if (!flag) {
        SkipFiller();
        if (at(Pos) != u':') {
          note({u"Invalid Key at position ", number(Pos), u" : ", key, u"\r\n"});
          return key;
        }
      }
    } else if (c == u':') {
      ++Pos;
      if (!inDouble && !inSingle) return key;
      key += c;
    } else {
      if (c != u'\r' && c != u'\n' && c != u'\t' && c != u' ') key += c;
      ++Pos;
    }
  }
  return key;
}

}  // namespace json
