/*
 * Splits SQL text into spaces, comments, literals, quoted or bracketed names, words and single
 * punctuation characters, with each token's parenthesis depth. The search helpers compare plain
 * words without case; text inside literals, names and comments never matches. findClause and
 * hasClauseWord consider only depth 0, so words inside a sub-query or a function call do not
 * count. qualifiesWith looks at every depth.
 */
#include "lookup/sql_scan.h"

#include "platform/vb.h"

namespace lookup {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isWordByte(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  // Bytes from 0x80 upward are counted as word bytes, so accented letters stay inside one word.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         c == '#' || c == '$' || c >= 0x80;
}
bool isWord(std::string_view sql, const SqlToken& t, std::string_view w) {
  return t.kind == SqlToken::Word && vb::EqualsCI(sql.substr(t.pos, t.len), w);
}
}  // namespace

std::vector<SqlToken> scanSql(std::string_view s) {
  std::vector<SqlToken> out;
  const size_t n = s.size();
  size_t i = 0;
  int depth = 0;
  while (i < n) {
    const size_t start = i;
    const char c = s[i];
    SqlToken::Kind k;
    if (isSpace(c)) {
      while (i < n && isSpace(s[i])) ++i;
      k = SqlToken::Space;
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
      k = SqlToken::Comment;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const size_t e = s.find("*/", i + 2);
      // An unclosed comment runs to the end of the text, and so does an unclosed quote below.
      i = e == std::string_view::npos ? n : e + 2;
      k = SqlToken::Comment;
    } else if (c == '\'' || c == '"' || c == '[') {
      // A doubled closing character stays inside ('' "" ]]).
      const char close = c == '[' ? ']' : c;
      ++i;
      while (i < n) {
        if (s[i] == close) {
          if (i + 1 < n && s[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      k = c == '\'' ? SqlToken::Literal : SqlToken::Name;
    } else if (isWordByte(c)) {
      while (i < n && isWordByte(s[i])) ++i;
      k = SqlToken::Word;
    } else {
      ++i;
      k = SqlToken::Punct;
    }
    // A closing parenthesis is recorded at the depth of its opening one. In "f(a)", "(" and ")"
    // are both at 0 and "a" is at 1. A stray ")" at depth 0 does not make the depth negative.
    if (k == SqlToken::Punct && c == ')' && depth > 0) --depth;
    out.push_back({k, start, i - start, depth});
    if (k == SqlToken::Punct && c == '(') ++depth;
  }
  return out;
}

size_t findClause(std::string_view sql, std::string_view first, std::string_view second) {
  const std::vector<SqlToken> v = scanSql(sql);
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].depth != 0 || !isWord(sql, v[i], first)) continue;
    size_t j = i + 1;
    while (j < v.size() && (v[j].kind == SqlToken::Space || v[j].kind == SqlToken::Comment)) ++j;
    if (j > i + 1 && j < v.size() && isWord(sql, v[j], second)) return v[i].pos;
  }
  return std::string_view::npos;
}

bool hasClauseWord(std::string_view sql, std::string_view word) {
  for (const SqlToken& t : scanSql(sql))
    if (t.depth == 0 && isWord(sql, t, word)) return true;
  return false;
}

bool qualifiesWith(std::string_view sql, std::string_view name) {
  for (const SqlToken& t : scanSql(sql)) {
    const size_t end = t.pos + t.len;
    // The word must be followed directly by a dot: "T.x" counts, "T .x" does not, and neither does
    // a bracketed "[T].x".
    if (isWord(sql, t, name) && end < sql.size() && sql[end] == '.') return true;
  }
  return false;
}

}  // namespace lookup
