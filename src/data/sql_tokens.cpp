#include "data/sql_tokens.h"

#include "platform/vb.h"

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

// The end of a token, and whether its closing mark was found.
struct Scan {
  size_t end;
  bool closed = true;
};

// "-- ..." up to the line end, or "/* ... */" nested as SQL Server nests
// them: each "/*" inside needs its own "*/", and quotes inside mean nothing.
Scan scanComment(std::string_view s, size_t i) {
  if (s[i] == '-') {
    while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    return {i};
  }
  int depth = 1;
  for (i += 2; i + 1 < s.size(); ++i) {
    if (s[i] == '/' && s[i + 1] == '*') {
      ++depth;
      ++i;
    } else if (s[i] == '*' && s[i + 1] == '/') {
      ++i;
      if (--depth == 0) return {i + 1};
    }
  }
  return {s.size(), false};
}

// 'text', [name], "name" or `name`; a doubled closing character stands for one.
Scan scanQuoted(std::string_view s, size_t i) {
  const char close = s[i] == '[' ? ']' : s[i];
  for (++i; i < s.size(); ++i) {
    if (s[i] != close) continue;
    if (charIs(s, i + 1, close)) {
      ++i;
      continue;
    }
    return {i + 1};
  }
  return {s.size(), false};
}

// Oracle's q'<d>...<d>' (also nq'...'): at s[i] a word q or nq right before
// a quote and a delimiter, which is any character but a blank or a quote;
// [ { ( < close with ] } ) >. The length of the prefix and quote, or 0 when
// the text there is no such literal.
size_t qLiteralHead(std::string_view s, size_t i, size_t wordEnd) {
  const size_t n = wordEnd - i;
  const bool q = (n == 1 && asciiLower(s[i]) == 'q') ||
                 (n == 2 && asciiLower(s[i]) == 'n' && asciiLower(s[i + 1]) == 'q');
  if (!q || !charIs(s, wordEnd, '\'') || wordEnd + 1 >= s.size()) return 0;
  const auto d = static_cast<unsigned char>(s[wordEnd + 1]);
  return isBlank(d) || d == '\'' ? 0 : n + 1;
}

Scan scanQLiteral(std::string_view s, size_t i, size_t head) {
  size_t d = i + head;  // the opening delimiter: one character, UTF-8 bytes included
  size_t dEnd = d + 1;
  if (static_cast<unsigned char>(s[d]) >= 0xC0)
    while (dEnd < s.size() && (static_cast<unsigned char>(s[dEnd]) & 0xC0) == 0x80) ++dEnd;
  std::string close(s.substr(d, dEnd - d));
  static const std::string_view open = "[{(<", shut = "]})>";
  if (size_t k = open.find(close); close.size() == 1 && k != std::string_view::npos) close = shut[k];
  close += '\'';
  const size_t e = s.find(close, dEnd);
  if (e == std::string_view::npos) return {s.size(), false};
  return {e + close.size()};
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

SqlKind kindAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (isBlank(c)) return SqlKind::Space;
  if ((c == '-' && charIs(s, i + 1, '-')) || (c == '/' && charIs(s, i + 1, '*'))) return SqlKind::Comment;
  if (c == '\'') return SqlKind::String;
  if (c == '[' || c == '"' || c == '`') return SqlKind::Quoted;
  if (isDigit(c) || (c == '.' && digitAt(s, i + 1))) return SqlKind::Number;
  if (isWordStart(c)) return SqlKind::Word;
  return SqlKind::Punct;
}

struct Reading {
  std::vector<SqlSpan> spans;
  bool whole = true;           // every literal, name and comment is closed
  bool qCandidate = false;     // a q'...' was read as a word and a literal
  std::vector<size_t> qHeads;  // per span: a q-literal's prefix and quote, or 0
};

// The statement's tokens, with q'...' read as one literal or as SQL Server
// reads it (a word q, then a literal from the quote).
Reading read(std::string_view s, bool qLiterals) {
  Reading r;
  r.spans.reserve(s.size() / 3 + 4);
  for (size_t i = 0; i < s.size();) {
    SqlKind k = kindAt(s, i);
    Scan e{};
    size_t head = 0;
    switch (k) {
      case SqlKind::Space: e = {scanSpace(s, i)}; break;
      case SqlKind::Comment: e = scanComment(s, i); break;
      case SqlKind::String:
      case SqlKind::Quoted: e = scanQuoted(s, i); break;
      case SqlKind::Number: e = {scanNumber(s, i)}; break;
      case SqlKind::Word:
        e = {scanWord(s, i)};
        head = qLiteralHead(s, i, e.end);
        if (head && !qLiterals) r.qCandidate = true;
        if (head && qLiterals) {
          k = SqlKind::String;
          e = scanQLiteral(s, i, head);
        } else {
          head = 0;
        }
        break;
      case SqlKind::Punct: e = {scanPunct(s, i)}; break;
    }
    r.whole = r.whole && e.closed;
    r.spans.push_back({k, i, e.end - i});
    if (qLiterals) r.qHeads.push_back(head);
    i = e.end;
  }
  return r;
}

// Both readings put literals, names and comments in the same places: each
// q-literal ends where SQL Server's literal from its quote ends.
bool sameSkips(const Reading& t, const Reading& o) {
  std::vector<std::pair<size_t, size_t>> a, b;
  for (const SqlSpan& x : t.spans)
    if (!isSqlCode(x.kind)) a.emplace_back(x.pos, x.pos + x.len);
  for (size_t k = 0; k < o.spans.size(); ++k)
    if (const SqlSpan& x = o.spans[k]; !isSqlCode(x.kind))
      b.emplace_back(x.pos + (o.qHeads[k] ? o.qHeads[k] - 1 : 0), x.pos + x.len);
  return a == b;
}

}  // namespace

std::vector<SqlSpan> sqlSpans(std::string_view s) {
  Reading t = read(s, false);
  if (!t.qCandidate) return std::move(t.spans);
  // A q'...' that SQL Server would read otherwise. Where only one of the two
  // readings is a whole statement, the other server refuses the text, so
  // that reading is the one that runs; where both are, nothing here knows
  // which server will run it.
  Reading o = read(s, true);
  if (sameSkips(t, o)) return std::move(t.spans);
  if (!t.whole && o.whole) return std::move(o.spans);
  if (t.whole && o.whole)
    vb::raise(vb::err::DB_E_ERRORSINCOMMAND,
              "La sentencia SQL contiene un texto q'...' que SQL Server y Oracle leen distinto", "DB_Dll");
  return std::move(t.spans);
}

bool isQLiteral(std::string_view token) { return !token.empty() && token[0] != '\''; }

bool isNestedComment(std::string_view token) {
  return token.size() > 2 && token[0] == '/' && token.find("/*", 2) != std::string_view::npos;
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
