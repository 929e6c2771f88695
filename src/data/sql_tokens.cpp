#include "data/sql_tokens.h"

namespace data {
namespace {

// Character classes of SQL text, the same under every regional setting.
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isWordStart(unsigned char c) { return isLetter(c) || c == '_' || c == '@' || c == '#' || c >= 0x80; }
bool isWordChar(unsigned char c) { return isWordStart(c) || isDigit(c) || c == '$'; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool charIs(std::string_view s, size_t i, char c) { return i < s.size() && s[i] == c; }
bool digitAt(std::string_view s, size_t i) { return i < s.size() && isDigit(static_cast<unsigned char>(s[i])); }

// Each scanner takes the start of its kind of token and gives its end.

size_t scanSpace(std::string_view s, size_t i) {
  while (i < s.size() && isBlank(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// "-- ..." up to the line end, or "/* ... */".
size_t scanComment(std::string_view s, size_t i) {
  if (s[i] == '-') {
    while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    return i;
  }
  const size_t e = s.find("*/", i + 2);
  return e == std::string_view::npos ? s.size() : e + 2;
}

// 'text', [name], "name" or `name`; a doubled closing character stands for one.
size_t scanQuoted(std::string_view s, size_t i) {
  const char close = s[i] == '[' ? ']' : s[i];
  for (++i; i < s.size(); ++i) {
    if (s[i] != close) continue;
    if (charIs(s, i + 1, close)) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
}

size_t skipDigits(std::string_view s, size_t i) {
  while (digitAt(s, i)) ++i;
  return i;
}

// 0x1F, 12, 1.5, .5, 1e-3.
size_t scanNumber(std::string_view s, size_t i) {
  if (s[i] == '0' && (charIs(s, i + 1, 'x') || charIs(s, i + 1, 'X')) && i + 2 < s.size() &&
      isHexDigit(static_cast<unsigned char>(s[i + 2]))) {
    i += 2;
    while (i < s.size() && isHexDigit(static_cast<unsigned char>(s[i]))) ++i;
    return i;
  }
  i = skipDigits(s, i);
  if (charIs(s, i, '.')) i = skipDigits(s, i + 1);
  // An exponent only when digits follow: "5and" stays 5 + and.
  if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (charIs(s, j, '+') || charIs(s, j, '-')) ++j;
    if (digitAt(s, j)) i = skipDigits(s, j);
  }
  return i;
}

size_t scanWord(std::string_view s, size_t i) {
  while (i < s.size() && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// An operator of two characters, or any one character.
size_t scanPunct(std::string_view s, size_t i) {
  static const char* two[] = {"<>", "!=", "<=", ">=", "||", "!<", "!>", "=="};
  for (const char* t : two)
    if (s.substr(i, 2) == t) return i + 2;
  return i + 1;
}

bool matchesAt(std::string_view s, size_t i, std::string_view needle) {
  if (i + needle.size() > s.size()) return false;
  for (size_t k = 0; k < needle.size(); ++k)
    if (asciiLower(s[i + k]) != asciiLower(needle[k])) return false;
  return true;
}

// For each byte: whether a match may start or end there (not strictly inside
// a literal, quoted name or comment).
std::vector<bool> codeBoundaries(std::string_view s) {
  std::vector<bool> ok(s.size() + 1, true);
  for (const SqlSpan& t : sqlSpans(s))
    if (!isSqlCode(t.kind))
      for (size_t k = t.pos + 1; k < t.pos + t.len; ++k) ok[k] = false;
  return ok;
}

// The spans of the code at parenthesis depth 0.
template <class F>
void topLevel(std::string_view s, F&& f) {
  int depth = 0;
  const std::vector<SqlSpan> v = sqlSpans(s);
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].kind == SqlKind::Punct && s[v[i].pos] == ')' && depth > 0) --depth;
    if (depth == 0 && f(v, i)) return;
    if (v[i].kind == SqlKind::Punct && s[v[i].pos] == '(') ++depth;
  }
}

bool isWordAt(std::string_view s, const SqlSpan& t, std::string_view w) {
  if (t.kind != SqlKind::Word || t.len != w.size()) return false;
  return matchesAt(s, t.pos, w);
}

}  // namespace

SqlKind sqlKindAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (isBlank(c)) return SqlKind::Space;
  if ((c == '-' && charIs(s, i + 1, '-')) || (c == '/' && charIs(s, i + 1, '*'))) return SqlKind::Comment;
  if (c == '\'') return SqlKind::String;
  if (c == '[' || c == '"' || c == '`') return SqlKind::Quoted;
  if (isDigit(c) || (c == '.' && digitAt(s, i + 1))) return SqlKind::Number;
  if (isWordStart(c)) return SqlKind::Word;
  return SqlKind::Punct;
}

size_t sqlTokenEnd(SqlKind k, std::string_view s, size_t i) {
  switch (k) {
    case SqlKind::Space: return scanSpace(s, i);
    case SqlKind::Comment: return scanComment(s, i);
    case SqlKind::String:
    case SqlKind::Quoted: return scanQuoted(s, i);
    case SqlKind::Number: return scanNumber(s, i);
    case SqlKind::Word: return scanWord(s, i);
    case SqlKind::Punct: break;
  }
  return scanPunct(s, i);
}

std::vector<SqlSpan> sqlSpans(std::string_view s) {
  std::vector<SqlSpan> out;
  for (size_t i = 0; i < s.size();) {
    const SqlKind k = sqlKindAt(s, i);
    const size_t end = sqlTokenEnd(k, s, i);
    out.push_back({k, i, end - i});
    i = end;
  }
  return out;
}

size_t findInCode(std::string_view s, std::string_view needle, size_t from) {
  if (needle.empty()) return std::string_view::npos;
  std::vector<bool> ok;
  for (size_t i = from; i + needle.size() <= s.size(); ++i) {
    if (!matchesAt(s, i, needle)) continue;
    if (ok.empty()) ok = codeBoundaries(s);
    if (ok[i] && ok[i + needle.size()]) return i;
  }
  return std::string_view::npos;
}

std::string replaceInCode(std::string_view s, std::string_view find, std::string_view repl) {
  if (find.empty()) return std::string(s);
  std::vector<bool> ok;
  std::string out;
  size_t done = 0;
  for (size_t i = 0; i + find.size() <= s.size();) {
    if (!matchesAt(s, i, find)) {
      ++i;
      continue;
    }
    if (ok.empty()) ok = codeBoundaries(s);
    if (!ok[i] || !ok[i + find.size()]) {
      ++i;
      continue;
    }
    out.append(s.substr(done, i - done));
    out.append(repl);
    i += find.size();
    done = i;
  }
  out.append(s.substr(done));
  return out;
}

size_t findClause(std::string_view s, std::string_view first, std::string_view second) {
  size_t at = std::string_view::npos;
  topLevel(s, [&](const std::vector<SqlSpan>& v, size_t i) {
    if (!isWordAt(s, v[i], first)) return false;
    size_t j = i + 1;
    while (j < v.size() && (v[j].kind == SqlKind::Space || v[j].kind == SqlKind::Comment)) ++j;
    if (j == i + 1 || j == v.size() || !isWordAt(s, v[j], second)) return false;
    at = v[i].pos;
    return true;
  });
  return at;
}

bool hasClauseWord(std::string_view s, std::string_view word) {
  bool found = false;
  topLevel(s, [&](const std::vector<SqlSpan>& v, size_t i) { return found = isWordAt(s, v[i], word); });
  return found;
}

bool qualifiesWith(std::string_view s, std::string_view name) {
  for (const SqlSpan& t : sqlSpans(s))
    if (isWordAt(s, t, name) && charIs(s, t.pos + t.len, '.')) return true;
  return false;
}

}  // namespace data
