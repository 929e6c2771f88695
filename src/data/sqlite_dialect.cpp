#include "data/sqlite_dialect.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "data/sql_tokens.h"
#include "data/sqlite_collation.h"
#include "platform/vb.h"

namespace data {
namespace {

using Kind = SqlKind;

struct Token {
  Kind kind;
  std::string text;
  bool fromPlus = false;  // a "||" that was a "+"
  bool date = false;      // a date literal already in ISO form
};

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digitAt(std::string_view s, size_t i) { return i < s.size() && isDigit(static_cast<unsigned char>(s[i])); }

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  out.reserve(s.size() / 3 + 4);
  for (const SqlSpan& t : sqlSpans(s)) out.push_back({t.kind, std::string(s.substr(t.pos, t.len))});
  return out;
}

// SQLite ends a block comment at its first "*/" and knows no q'...'
// literal: what the reader took for a comment stays one, and a q-literal is
// refused rather than read otherwise.
void sqliteReadable(std::vector<Token>& v) {
  for (Token& t : v) {
    if (t.kind == Kind::Comment && isNestedComment(t.text)) t.text = " ";
    if (t.kind == Kind::String && isQLiteral(t.text))
      vb::raise(vb::err::DB_E_ERRORSINCOMMAND, "SQLite no admite literales q'...' de Oracle", "DB_Dll");
  }
}

bool isWord(const Token& t, std::string_view w) { return t.kind == Kind::Word && vb::EqualsCI(t.text, w); }
bool isName(const Token& t) { return t.kind == Kind::Word || t.kind == Kind::Quoted; }
bool isPunct(const Token& t, std::string_view p) { return t.kind == Kind::Punct && t.text == p; }
bool significant(const Token& t) { return t.kind != Kind::Space && t.kind != Kind::Comment && !t.text.empty(); }

// Index of the next / previous significant token, or npos / -1.
size_t nextSig(const std::vector<Token>& v, size_t i) {
  for (size_t j = i + 1; j < v.size(); ++j)
    if (significant(v[j])) return j;
  return std::string::npos;
}
long prevSig(const std::vector<Token>& v, long i) {
  for (long j = i - 1; j >= 0; --j)
    if (significant(v[size_t(j)])) return j;
  return -1;
}

std::string join(const std::vector<Token>& v) {
  std::string out;
  const Token* last = nullptr;
  for (const Token& t : v) {
    if (t.text.empty()) continue;
    // "5and" was glued; SQLite refuses it, SQL Server reads "5 and".
    if (last && last->kind == Kind::Number && t.kind == Kind::Word) out += ' ';
    out += t.text;
    last = &t;
  }
  return out;
}

void clear(std::vector<Token>& v, size_t from, size_t to) {  // inclusive
  for (size_t j = from; j <= to && j < v.size(); ++j) v[j].text.clear();
}

bool isComparison(const Token& t) {
  if (t.kind != Kind::Punct) return false;
  static const std::set<std::string> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "==", "!<", "!>"};
  return ops.count(t.text) > 0;
}

bool isStringLiteral(const Token& t) { return t.kind == Kind::String && !t.text.empty(); }

// Each rule below looks at the token at `i`; true when it took it (and
// moved `i` past what it consumed), so no later rule looks at it.

// "with(nolock)" and "(nolock)" go.
bool dropNolock(std::vector<Token>& v, size_t& i) {
  if (!isPunct(v[i], "(")) return false;
  const size_t a = nextSig(v, i);
  if (a == std::string::npos || !isWord(v[a], "nolock")) return false;
  const size_t b = nextSig(v, a);
  if (b == std::string::npos || !isPunct(v[b], ")")) return false;
  const long w = prevSig(v, long(i));
  clear(v, (w >= 0 && isWord(v[size_t(w)], "with")) ? size_t(w) : i, b);
  i = b;
  return true;
}

// "dbo." goes.
bool dropDbo(std::vector<Token>& v, size_t i) {
  Token& t = v[i];
  if (!isWord(t, "dbo") && !(t.kind == Kind::Quoted && vb::EqualsCI(t.text, "[dbo]"))) return false;
  const size_t d = i + 1;
  if (d >= v.size() || !isPunct(v[d], ".")) return false;
  t.text.clear();
  v[d].text.clear();
  return true;
}

// N'text': SQLite text is Unicode already.
bool dropUnicodePrefix(std::vector<Token>& v, size_t i) {
  Token& t = v[i];
  if ((t.text != "N" && t.text != "n") || t.kind != Kind::Word || i + 1 >= v.size() || v[i + 1].kind != Kind::String)
    return false;
  t.text.clear();
  return true;
}

bool isnullToIfnull(std::vector<Token>& v, size_t i) {
  if (!isWord(v[i], "isnull")) return false;
  const size_t p = nextSig(v, i);
  if (p != std::string::npos && isPunct(v[p], "(")) v[i].text = "IFNULL";
  return true;
}

// "SET NOCOUNT [ON|OFF] [;]" goes.
bool dropSetNocount(std::vector<Token>& v, size_t& i) {
  if (!isWord(v[i], "set")) return false;
  const size_t a = nextSig(v, i);
  if (a == std::string::npos || !isWord(v[a], "nocount")) return false;
  const size_t b = nextSig(v, a);
  size_t last = a;
  if (b != std::string::npos && (isWord(v[b], "on") || isWord(v[b], "off"))) last = b;
  const size_t c = nextSig(v, last);
  if (c != std::string::npos && isPunct(v[c], ";")) last = c;
  clear(v, i, last);
  i = last;
  return true;
}

bool tranToTransaction(std::vector<Token>& v, size_t i) {
  if (!isWord(v[i], "begin") && !isWord(v[i], "commit") && !isWord(v[i], "rollback")) return false;
  const size_t a = nextSig(v, i);
  if (a != std::string::npos && isWord(v[a], "tran")) v[a].text = "TRANSACTION";
  return true;
}

// A day-first date literal becomes ISO, compared as a date, never collated.
void dayFirstLiteral(Token& t) {
  if (t.kind != Kind::String) return;
  const std::string inner = t.text.size() >= 2 ? t.text.substr(1, t.text.size() - 2) : std::string();
  const std::string iso = dayFirstToIso(inner);
  if (iso.empty()) return;
  t.text = "'" + iso + "'";
  t.date = true;
}

// Drops with(nolock), (nolock), dbo., SET NOCOUNT; ISNULL -> IFNULL; TRAN -> TRANSACTION.
// Without a schema every day-first literal is taken for a date.
void simpleRules(std::vector<Token>& v, bool everyDate = true) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (!significant(v[i])) continue;
    if (dropNolock(v, i) || dropDbo(v, i) || dropUnicodePrefix(v, i) || isnullToIfnull(v, i) ||
        dropSetNocount(v, i) || tranToTransaction(v, i))
      continue;
    if (everyDate) dayFirstLiteral(v[i]);
  }
}

// The TOP clause of a SELECT: its first and last token and its count.
struct Top {
  size_t first = 0, last = 0;
  std::string count;
  bool percent = false;
};

// The TOP clause right after the SELECT at `i` (and its DISTINCT or ALL).
std::optional<Top> topAfter(const std::vector<Token>& v, size_t i) {
  size_t t = nextSig(v, i);
  if (t != std::string::npos && (isWord(v[t], "distinct") || isWord(v[t], "all"))) t = nextSig(v, t);
  if (t == std::string::npos || !isWord(v[t], "top")) return std::nullopt;
  const size_t n = nextSig(v, t);
  if (n == std::string::npos) return std::nullopt;
  Top top;
  top.first = t;
  if (v[n].kind == Kind::Number) {
    top.count = v[n].text;
    top.last = n;
  } else if (isPunct(v[n], "(")) {
    const size_t num = nextSig(v, n);
    const size_t close = num == std::string::npos ? num : nextSig(v, num);
    if (close == std::string::npos || !isPunct(v[close], ")")) return std::nullopt;
    top.count = v[num].text;
    top.last = close;
  } else {
    return std::nullopt;
  }
  if (size_t p = nextSig(v, top.last); p != std::string::npos && isWord(v[p], "percent")) {
    top.percent = true;
    top.last = p;
  }
  return top;
}

// Where the LIMIT of a SELECT whose TOP ends at `from` goes: before its
// closing parenthesis, ";", set operator or the end, and before the blanks
// that precede it.
size_t limitPlace(const std::vector<Token>& v, size_t from) {
  size_t end = v.size();
  int depth = 0;
  for (size_t j = from + 1; j < v.size(); ++j) {
    if (isPunct(v[j], "(")) ++depth;
    else if (isPunct(v[j], ")")) {
      if (depth == 0) { end = j; break; }
      --depth;
    } else if (depth == 0 && (isPunct(v[j], ";") || isWord(v[j], "union") || isWord(v[j], "except") ||
                              isWord(v[j], "intersect"))) {
      end = j;
      break;
    }
  }
  size_t at = end;
  while (at > from + 1 && !significant(v[at - 1])) --at;
  return at;
}

// TOP n PERCENT as a count of this SELECT's own rows (the tokens after the
// SELECT at `i` up to `at`), rounded up as the server does.
std::string percentCount(const std::vector<Token>& v, size_t i, size_t at, const std::string& share) {
  std::string body = "SELECT";
  for (size_t j = i + 1; j < at; ++j) body += v[j].text;
  // The body's dates are rewritten already; reading every day-first
  // literal as a date again would count other rows than it returns.
  return "(SELECT CAST((COUNT(*) * " + share + " + 99.9999) / 100 AS INTEGER) FROM (" +
         rewriteForSqlite(body, DateColumns{}) + "))";
}

// SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n
void topToLimit(std::vector<Token>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (!isWord(v[i], "select")) continue;
    const std::optional<Top> top = topAfter(v, i);
    if (!top) continue;
    clear(v, top->first, top->last);
    const size_t at = limitPlace(v, top->last);
    // TOP 100 PERCENT is every row.
    if (top->percent && vb::Val(top->count) >= 100) continue;
    const std::string count = top->percent ? percentCount(v, i, at, top->count) : top->count;
    std::vector<Token> ins = {{Kind::Space, " "}, {Kind::Word, "LIMIT"}, {Kind::Space, " "},
                              {Kind::Number, count}};
    v.insert(v.begin() + long(at), ins.begin(), ins.end());
  }
}

// First token of the operand that ends at `i`, walking over calls, groups and a.b names.
long operandStart(const std::vector<Token>& v, long i) {
  if (i < 0) return -1;
  long j = i;
  if (isPunct(v[size_t(j)], ")")) {
    int depth = 0;
    for (; j >= 0; --j) {
      if (isPunct(v[size_t(j)], ")")) ++depth;
      else if (isPunct(v[size_t(j)], "(") && --depth == 0) break;
    }
    long f = prevSig(v, j);
    if (f >= 0 && v[size_t(f)].kind == Kind::Word) j = f;
    return j;
  }
  while (true) {
    long d = prevSig(v, j);
    if (d >= 0 && isPunct(v[size_t(d)], ".")) {
      long w = prevSig(v, d);
      if (w >= 0 && (v[size_t(w)].kind == Kind::Word || v[size_t(w)].kind == Kind::Quoted)) { j = w; continue; }
    }
    break;
  }
  return j;
}

size_t operandEnd(const std::vector<Token>& v, size_t i) {
  if (i == std::string::npos) return i;
  size_t j = i;
  if (v[j].kind == Kind::Word) {
    size_t p = nextSig(v, j);
    if (p != std::string::npos && isPunct(v[p], "(")) j = p;
  }
  if (isPunct(v[j], "(")) {
    int depth = 0;
    for (; j < v.size(); ++j) {
      if (isPunct(v[j], "(")) ++depth;
      else if (isPunct(v[j], ")") && --depth == 0) break;
    }
    return j;
  }
  while (true) {
    size_t d = nextSig(v, j);
    if (d != std::string::npos && isPunct(v[d], ".")) {
      size_t w = nextSig(v, d);
      if (w != std::string::npos && (v[w].kind == Kind::Word || v[w].kind == Kind::Quoted)) { j = w; continue; }
    }
    break;
  }
  return j;
}

// "+" beside a string literal is concatenation; so is every "+" chained to one.
void plusToConcat(std::vector<Token>& v) {
  auto toConcat = [](Token& t) { t.text = "||"; t.fromPlus = true; };
  for (size_t i = 0; i < v.size(); ++i) {
    if (!isPunct(v[i], "+")) continue;
    long p = prevSig(v, long(i));
    size_t n = nextSig(v, i);
    bool leftStr = p >= 0 && isStringLiteral(v[size_t(p)]);
    bool rightStr = n != std::string::npos && isStringLiteral(v[n]);
    if (leftStr || rightStr) toConcat(v[i]);
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!isPunct(v[i], "+")) continue;
      long ls = operandStart(v, prevSig(v, long(i)));
      long before = ls >= 0 ? prevSig(v, ls) : -1;
      size_t re = operandEnd(v, nextSig(v, i));
      size_t after = re == std::string::npos ? re : nextSig(v, re);
      bool chained = (before >= 0 && v[size_t(before)].fromPlus && isPunct(v[size_t(before)], "||")) ||
                     (after != std::string::npos && v[after].fromPlus && isPunct(v[after], "||"));
      if (chained) {
        toConcat(v[i]);
        changed = true;
      }
    }
  }
}

const Token kCollate[] = {{Kind::Space, " "}, {Kind::Word, "COLLATE"}, {Kind::Space, " "},
                          {Kind::Word, "TSQL_CI"}};

// Returns the number of tokens inserted.
size_t insertCollate(std::vector<Token>& v, size_t after) {
  size_t n = std::size(kCollate);
  // A keyword glued to the literal ("'X'and") must not glue to TSQL_CI.
  if (after + 1 < v.size() && v[after + 1].kind == Kind::Word) {
    v.insert(v.begin() + long(after) + 1, Token{Kind::Space, " "});
    ++n;
  }
  v.insert(v.begin() + long(after) + 1, std::begin(kCollate), std::end(kCollate));
  return n;
}

bool followedByCollate(const std::vector<Token>& v, size_t i) {
  size_t n = nextSig(v, i);
  return n != std::string::npos && isWord(v[n], "collate");
}

// Text literals compared with an expression keep the server's
// case- and trailing-blank-insensitive comparison.
void collateLiterals(std::vector<Token>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    Token& t = v[i];
    if (t.kind == Kind::String && !t.text.empty() && !t.date) {
      long p = prevSig(v, long(i));
      if (p < 0 || !isComparison(v[size_t(p)])) continue;
      size_t n = nextSig(v, i);
      if (n != std::string::npos && (isPunct(v[n], "||") || isPunct(v[n], "+") || isWord(v[n], "collate")))
        continue;
      i += insertCollate(v, i);
    } else if (isWord(t, "in")) {
      size_t p = nextSig(v, i);
      if (p == std::string::npos || !isPunct(v[p], "(")) continue;
      size_t first = nextSig(v, p);
      if (first == std::string::npos || !isStringLiteral(v[first]) || v[first].date) continue;
      long left = prevSig(v, long(i));
      if (left >= 0 && isWord(v[size_t(left)], "not")) left = prevSig(v, left);
      if (left < 0) continue;
      long before = prevSig(v, operandStart(v, left));
      if (before >= 0 && isWord(v[size_t(before)], "collate")) continue;
      i += insertCollate(v, size_t(left));
    }
  }
}

// The TABLE of a "CREATE [TEMP] TABLE" or "ALTER TABLE" statement, npos for
// any other; `create` tells which.
size_t tableKeyword(const std::vector<Token>& v, bool& create) {
  const size_t first = nextSig(v, size_t(-1));
  if (first == std::string::npos) return first;
  create = isWord(v[first], "create");
  if (!create && !isWord(v[first], "alter")) return std::string::npos;
  size_t second = nextSig(v, first);
  if (create && second != std::string::npos && (isWord(v[second], "temp") || isWord(v[second], "temporary")))
    second = nextSig(v, second);
  if (second == std::string::npos || !isWord(v[second], "table")) return std::string::npos;
  return second;
}

// The text type at `i` follows a column's name where a column is defined:
// in a CREATE's column list, or after ALTER's ADD [COLUMN].
bool definesColumn(const std::vector<Token>& v, size_t i, bool create, int depth) {
  static const std::set<std::string> textTypes = {"char", "varchar", "nchar", "nvarchar", "text", "ntext",
                                                  "character", "clob"};
  if (v[i].kind != Kind::Word || !textTypes.count(vb::LCase(v[i].text))) return false;
  const long name = prevSig(v, long(i));
  if (name < 0 || !isName(v[size_t(name)])) return false;
  const long lead = prevSig(v, name);
  if (lead < 0) return false;
  const Token& L = v[size_t(lead)];
  return create ? (depth == 1 && (isPunct(L, "(") || isPunct(L, ","))) : (isWord(L, "add") || isWord(L, "column"));
}

// The last token of the text type at `i`, over its "(n)"; "(max)" goes,
// as SQLite wants a number or nothing.
size_t typeEnd(std::vector<Token>& v, size_t i) {
  const size_t p = nextSig(v, i);
  if (p == std::string::npos || !isPunct(v[p], "(")) return i;
  const size_t q = nextSig(v, p);
  const size_t c = q == std::string::npos ? q : nextSig(v, q);
  if (c == std::string::npos || !isPunct(v[c], ")")) return i;
  if (isWord(v[q], "max")) clear(v, p, c);
  return c;
}

// Text columns of CREATE TABLE / ALTER TABLE ... ADD get the server collation.
void collateColumns(std::vector<Token>& v) {
  bool create = false;
  const size_t table = tableKeyword(v, create);
  if (table == std::string::npos) return;
  int depth = 0;
  for (size_t i = table + 1; i < v.size(); ++i) {
    const Token& t = v[i];
    if (isPunct(t, "(")) { ++depth; continue; }
    if (isPunct(t, ")")) { --depth; continue; }
    if (isPunct(t, ";") && depth == 0) return;
    if (!definesColumn(v, i, create, depth)) continue;
    const size_t end = typeEnd(v, i);
    if (!followedByCollate(v, end)) insertCollate(v, end);
  }
}

// The column a name token stands for ("" when it is no plain column name).
std::string columnName(const Token& t) {
  if (t.kind == Kind::Word) return t.text;
  if (t.kind == Kind::Quoted && t.text.size() >= 2) return t.text.substr(1, t.text.size() - 2);
  return {};
}

// The last token of a name that starts at `first` ("a.b.c" gives the "c");
// npos when there is no name or a "." ends the text.
size_t dottedNameEnd(const std::vector<Token>& v, size_t first) {
  if (first == std::string::npos) return first;
  size_t last = first;
  for (size_t d = nextSig(v, last); d != std::string::npos && isPunct(v[d], ".");) {
    const size_t w = nextSig(v, d);
    if (w == std::string::npos) return w;
    last = w;
    d = nextSig(v, last);
  }
  return last;
}

// The column name at the far end of an operand that starts at `i` ("a.b.c"
// gives "c"); "" when the operand is a call or no name.
std::string columnAfter(const std::vector<Token>& v, size_t i) {
  const size_t j = dottedNameEnd(v, i);
  if (j == std::string::npos) return {};
  size_t after = nextSig(v, j);
  if (after != std::string::npos && isPunct(v[after], "(")) return {};
  return columnName(v[j]);
}

// The column an operand ending at `i` names; "" for calls and expressions.
std::string columnBefore(const std::vector<Token>& v, long i) {
  if (i < 0) return {};
  return columnName(v[size_t(i)]);
}

// The column a literal at `i` meets: compared with it, assigned to it,
// tested with BETWEEN or IN against it. "" when none.
std::string columnMet(const std::vector<Token>& v, size_t i) {
  long p = prevSig(v, long(i));
  size_t n = nextSig(v, i);
  if (p >= 0 && isComparison(v[size_t(p)])) {
    std::string c = columnBefore(v, prevSig(v, p));
    if (!c.empty()) return c;
  }
  if (n != std::string::npos && isComparison(v[n])) {
    std::string c = columnAfter(v, nextSig(v, n));
    if (!c.empty()) return c;
  }
  auto beforeWord = [&](long w) {  // the column left of BETWEEN / IN, over a NOT
    long c = prevSig(v, w);
    if (c >= 0 && isWord(v[size_t(c)], "not")) c = prevSig(v, c);
    return columnBefore(v, c);
  };
  if (p >= 0 && isWord(v[size_t(p)], "between")) return beforeWord(p);
  if (p >= 0 && isWord(v[size_t(p)], "and")) {
    long lo = prevSig(v, p);
    long b = lo >= 0 ? prevSig(v, lo) : -1;
    if (lo >= 0 && isStringLiteral(v[size_t(lo)]) && b >= 0 && isWord(v[size_t(b)], "between"))
      return beforeWord(b);
  }
  // IN ( 'a', 'b', ... )
  long k = p;
  while (k >= 0 && isPunct(v[size_t(k)], ",")) {
    long prevLit = prevSig(v, k);
    if (prevLit < 0 || !isStringLiteral(v[size_t(prevLit)])) return {};
    k = prevSig(v, prevLit);
  }
  if (k >= 0 && isPunct(v[size_t(k)], "(")) {
    long in = prevSig(v, k);
    if (in >= 0 && isWord(v[size_t(in)], "in")) return beforeWord(in);
  }
  return {};
}

// One row of VALUES, the "(" at `j`: a literal that is a whole value of a
// date column in `cols` (by position; depth 1 separates values) is marked.
// Returns the row's ")", or the end.
size_t markValueRow(const std::vector<Token>& v, size_t j, const std::vector<std::string>& cols,
                    const DateColumns& dates, std::vector<bool>& isDate) {
  int depth = 0;
  size_t pos = 0;
  size_t sinceComma = 0;  // significant tokens in the current value
  size_t lit = std::string::npos;
  auto markValue = [&] {
    if (sinceComma == 1 && lit != std::string::npos && pos < cols.size() && dates.isDate(cols[pos]))
      isDate[lit] = true;
  };
  for (; j < v.size(); ++j) {
    if (!significant(v[j])) continue;
    if (isPunct(v[j], "(")) {
      if (++depth == 1) continue;
    } else if (isPunct(v[j], ")")) {
      if (--depth == 0) break;
    } else if (depth == 1 && isPunct(v[j], ",")) {
      markValue();
      ++pos;
      sinceComma = 0;
      lit = std::string::npos;
      continue;
    }
    ++sinceComma;
    if (depth == 1 && isStringLiteral(v[j])) lit = j;
  }
  if (j < v.size()) markValue();
  return j;
}

// The rows of VALUES from `j` on, each marked. Returns where they end.
size_t markValueRows(const std::vector<Token>& v, size_t j, const std::vector<std::string>& cols,
                     const DateColumns& dates, std::vector<bool>& isDate) {
  while (j != std::string::npos && isPunct(v[j], "(")) {
    j = markValueRow(v, j, cols, dates, isDate);
    j = j < v.size() ? nextSig(v, j) : std::string::npos;
    if (j != std::string::npos && isPunct(v[j], ",")) j = nextSig(v, j);
  }
  return j;
}

// The columns an INSERT names in parentheses from `k` on, or those of its
// table `name` from the catalog. Returns the token after the list, or
// `unclosed` when the list runs to the end.
size_t insertColumns(const std::vector<Token>& v, size_t k, const std::string& name, const DateColumns& dates,
                     std::vector<std::string>& cols, bool& unclosed) {
  if (k == std::string::npos || !isPunct(v[k], "(")) {
    if (dates.columnsOf) cols = dates.columnsOf(name);
    return k;
  }
  for (k = nextSig(v, k); k != std::string::npos && !isPunct(v[k], ")"); k = nextSig(v, k))
    if (!isPunct(v[k], ",")) cols.push_back(columnName(v[k]));
  unclosed = k == std::string::npos;
  return unclosed ? k : nextSig(v, k);
}

// INSERT [INTO] t [(cols)] VALUES (...), (...): the column of each literal
// that is a whole value, by position.
void insertDateLiterals(std::vector<Token>& v, const DateColumns& dates, std::vector<bool>& isDate) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (!isWord(v[i], "insert")) continue;
    size_t t = nextSig(v, i);
    if (t != std::string::npos && isWord(v[t], "into")) t = nextSig(v, t);
    const size_t last = dottedNameEnd(v, t);
    if (last == std::string::npos) return;
    std::vector<std::string> cols;
    bool unclosed = false;
    const size_t k = insertColumns(v, nextSig(v, last), columnName(v[last]), dates, cols, unclosed);
    if (unclosed) return;
    if (k == std::string::npos || !isWord(v[k], "values")) continue;
    const size_t j = markValueRows(v, nextSig(v, k), cols, dates, isDate);
    i = j == std::string::npos ? v.size() : j;
  }
}

// Day-first literals become ISO where they meet a date column; any other
// literal keeps its text (a text column may hold "31/12/2024").
void dateLiterals(std::vector<Token>& v, const DateColumns& dates) {
  std::vector<bool> isDate(v.size(), false);
  for (size_t i = 0; i < v.size(); ++i) {
    if (!isStringLiteral(v[i])) continue;
    std::string c = columnMet(v, i);
    if (!c.empty() && dates.isDate && dates.isDate(c)) isDate[i] = true;
  }
  insertDateLiterals(v, dates, isDate);
  for (size_t i = 0; i < v.size(); ++i) {
    if (!isDate[i]) continue;
    Token& t = v[i];
    std::string iso = dayFirstToIso(t.text.substr(1, t.text.size() - 2));
    if (iso.empty()) continue;
    t.text = "'" + iso + "'";
    t.date = true;
  }
}

std::string unquoted(const Token& t) {
  if (t.kind == Kind::Quoted && t.text.size() >= 2) return t.text.substr(1, t.text.size() - 2);
  return t.text;
}

std::string literalText(const Token& t) {  // 'it''s' -> it's
  std::string out;
  for (size_t i = 1; i + 1 < t.text.size(); ++i) {
    out += t.text[i];
    if (t.text[i] == '\'' && t.text[i + 1] == '\'') ++i;
  }
  return out;
}

std::string literalOf(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  return out + "'";
}

// `t` is one of `words` (ASCII, any case).
template <size_t N>
bool isOneOf(const Token& t, const std::string_view (&words)[N]) {
  if (t.kind != Kind::Word) return false;
  for (std::string_view w : words)
    if (vb::EqualsCI(t.text, w)) return true;
  return false;
}

// A derived table or a WITH may give a number the name of a text column:
// the catalog cannot tell, and a number never falls inside a text range.
// Names that follow AS, or an expression with no AS, are such names.
// nullopt for a statement that starts with WITH: no name can be trusted.
std::optional<std::set<std::string>> derivedNames(const std::vector<Token>& v) {
  static constexpr std::string_view notExpr[] = {"select", "distinct", "all", "where", "and", "or", "not",
                                                 "on", "by", "when", "then", "else", "having", "set",
                                                 "join", "from", "case", "into", "update", "like", "in"};
  std::set<std::string> aliases;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!significant(v[i])) continue;
    long p = prevSig(v, long(i));
    if (isWord(v[i], "with") && p < 0) return std::nullopt;
    if (p < 0) continue;
    const Token& q = v[size_t(p)];
    if (v[i].kind == Kind::String && isWord(q, "as")) aliases.insert(vb::LCase(literalText(v[i])));  // AS 'name'
    if (!isName(v[i])) continue;
    if (isWord(q, "as") || isPunct(q, ")") || q.kind == Kind::Number || q.kind == Kind::Quoted ||
        (q.kind == Kind::Word && !isOneOf(q, notExpr)))
      aliases.insert(vb::LCase(unquoted(v[i])));
  }
  return aliases;
}

// The first token of the (possibly qualified) column that ends at `col`.
long qualifiedStart(const std::vector<Token>& v, long col) {
  long start = col;
  for (long d = prevSig(v, start); d >= 0 && isPunct(v[size_t(d)], ".");) {
    long w = prevSig(v, d);
    if (w < 0 || !isName(v[size_t(w)])) break;
    start = w;
    d = prevSig(v, start);
  }
  return start;
}

// The literal of the LIKE at `i` when the range can be added to it: a plain
// text column (no derived name) that stands as a whole condition, matched
// against a literal alone; npos otherwise. `start` and `col` are the
// column's first and last token.
size_t rangeLiteral(const std::vector<Token>& v, size_t i, const TextColumnTest& isText,
                    const std::set<std::string>& aliases, long& start, long& col) {
  static constexpr std::string_view leads[] = {"where", "and", "or", "not", "on", "when", "having"};
  col = prevSig(v, long(i));
  if (col < 0 || !isName(v[size_t(col)]) || isWord(v[size_t(col)], "not")) return std::string::npos;
  start = qualifiedStart(v, col);
  const long before = prevSig(v, start);
  if (before >= 0 && !isPunct(v[size_t(before)], "(") && !isOneOf(v[size_t(before)], leads))
    return std::string::npos;
  const size_t lit = nextSig(v, i);
  if (lit == std::string::npos || !isStringLiteral(v[lit]) || v[lit].date) return std::string::npos;
  const size_t after = nextSig(v, lit);
  if (after != std::string::npos && (isPunct(v[after], "||") || isPunct(v[after], "+") ||
                                     isWord(v[after], "escape") || isWord(v[after], "collate")))
    return std::string::npos;
  const std::string name = unquoted(v[size_t(col)]);
  if (!isText(name) || aliases.count(vb::LCase(name))) return std::string::npos;
  return lit;
}

// "col LIKE 'prefix%'" -> "(col LIKE 'prefix%' AND col >= .. AND col < ..)"
// where the operand is a plain (possibly qualified) column that stands as a
// whole condition, so the parentheses change no precedence.
void likeRanges(std::vector<Token>& v, const TextColumnTest& isText) {
  if (std::none_of(v.begin(), v.end(), [](const Token& t) { return isWord(t, "like"); })) return;
  const std::optional<std::set<std::string>> aliases = derivedNames(v);
  if (!aliases) return;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!isWord(v[i], "like")) continue;
    long start = 0, col = 0;
    const size_t lit = rangeLiteral(v, i, isText, *aliases, start, col);
    if (lit == std::string::npos) continue;
    auto range = likePrefixRange(literalText(v[lit]));
    if (!range) continue;
    std::string column;
    for (size_t j = size_t(start); j <= size_t(col); ++j) column += v[j].text;
    v[size_t(start)].text = "(" + v[size_t(start)].text;
    v[lit].text += " AND " + column + " >= " + literalOf(range->low) + " COLLATE TSQL_CI AND " + column +
                   " < " + literalOf(range->high) + " COLLATE TSQL_CI)";
    i = lit;
  }
}

// Reads `minD` to `maxD` digits at `i` into `val`.
bool readDigits(std::string_view s, size_t& i, int minD, int maxD, int& val) {
  const size_t st = i;
  val = 0;
  while (digitAt(s, i) && int(i - st) < maxD) val = val * 10 + (s[i++] - '0');
  const int len = int(i - st);
  return len >= minD && len <= maxD;
}

// "d/m/yyyy" or "d-m-yyyy" at the start; a two-digit year is 20yy.
bool readDayFirstDate(std::string_view s, size_t& i, int& d, int& m, int& y) {
  if (!readDigits(s, i, 1, 2, d)) return false;
  if (i >= s.size() || (s[i] != '/' && s[i] != '-')) return false;
  const char sep = s[i++];
  if (!readDigits(s, i, 1, 2, m)) return false;
  if (i >= s.size() || s[i] != sep) return false;
  ++i;
  const size_t ys = i;
  if (!readDigits(s, i, 2, 4, y)) return false;
  const size_t ylen = i - ys;
  if (ylen == 3) return false;
  if (ylen == 2) y += 2000;
  return !digitAt(s, i);
}

// What follows the date: nothing, or blanks and "h:mm[:ss]" to the end.
bool readTime(std::string_view s, size_t& i, int& hh, int& mi, int& ss) {
  const size_t n = s.size();
  if (i >= n) return true;
  if (s[i] != ' ') return false;
  while (i < n && s[i] == ' ') ++i;
  if (!readDigits(s, i, 1, 2, hh)) return false;
  if (i >= n || s[i] != ':') return false;
  ++i;
  if (!readDigits(s, i, 2, 2, mi)) return false;
  if (i < n && s[i] == ':') {
    ++i;
    if (!readDigits(s, i, 2, 2, ss)) return false;
  }
  return i == n;
}

// A day of the calendar the server stores (from 1753 on) and a time of day.
bool validDateTime(int d, int m, int y, int hh, int mi, int ss) {
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || y < 1753) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int maxDay = mdays[m - 1] + (m == 2 && leap ? 1 : 0);
  return d <= maxDay && hh <= 23 && mi <= 59 && ss <= 59;
}

}  // namespace

std::string dayFirstToIso(std::string_view s) {
  size_t i = 0;
  int d = 0, m = 0, y = 0, hh = 0, mi = 0, ss = 0;
  if (!readDayFirstDate(s, i, d, m, y) || !readTime(s, i, hh, mi, ss) || !validDateTime(d, m, y, hh, mi, ss))
    return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mi, ss);
  return buf;
}

std::string rewriteForSqlite(std::string_view sql, const TextColumnTest& isTextColumn) {
  std::vector<Token> v = tokenize(sql);
  sqliteReadable(v);
  simpleRules(v);
  topToLimit(v);
  plusToConcat(v);
  collateLiterals(v);
  collateColumns(v);
  if (isTextColumn) likeRanges(v, isTextColumn);
  return join(v);
}

std::string rewriteForSqlite(std::string_view sql, const DateColumns& dates) {
  std::vector<Token> v = tokenize(sql);
  sqliteReadable(v);
  simpleRules(v, false);
  dateLiterals(v, dates);
  topToLimit(v);
  plusToConcat(v);
  collateLiterals(v);
  collateColumns(v);
  if (dates.isText) likeRanges(v, dates.isText);
  return join(v);
}

std::vector<std::string> splitBatch(std::string_view sql) {
  static const std::set<std::string> starters = {"begin", "commit", "rollback", "insert", "update",
                                                 "delete", "create", "drop", "alter"};
  // Statements are cut only at a line break: a text without one is one
  // statement (or none, when blank).
  if (sql.find_first_of("\r\n") == std::string_view::npos) {
    for (char c : sql)
      if (!isBlank(static_cast<unsigned char>(c))) return {std::string(sql)};
    return {};
  }
  std::vector<Token> v = tokenize(sql);
  std::vector<std::string> pieces;
  std::string cur;
  int depth = 0;
  auto flush = [&] {
    bool blank = true;
    for (char c : cur)
      if (!isBlank(static_cast<unsigned char>(c))) { blank = false; break; }
    if (!blank) pieces.push_back(cur);
    cur.clear();
  };
  for (size_t i = 0; i < v.size(); ++i) {
    const Token& t = v[i];
    if (isPunct(t, "(")) ++depth;
    else if (isPunct(t, ")") && depth > 0) --depth;
    if (t.kind == Kind::Space && depth == 0 && t.text.find_first_of("\r\n") != std::string::npos &&
        i + 1 < v.size() && v[i + 1].kind == Kind::Word) {
      if (starters.count(vb::LCase(v[i + 1].text))) {
        cur += t.text;
        flush();
        continue;
      }
    }
    cur += t.text;
  }
  flush();
  return pieces;
}

std::string singleSourceTable(std::string_view sql) {
  std::vector<Token> v = tokenize(sql);
  size_t s = nextSig(v, size_t(-1));
  if (s == std::string::npos || !isWord(v[s], "select")) return {};
  int depth = 0;
  size_t from = std::string::npos;
  for (size_t i = s + 1; i < v.size(); ++i) {
    if (isPunct(v[i], "(")) ++depth;
    else if (isPunct(v[i], ")")) --depth;
    else if (depth == 0 && (isWord(v[i], "union") || isWord(v[i], "except") || isWord(v[i], "intersect")))
      return {};
    else if (depth == 0 && from == std::string::npos && isWord(v[i], "from")) from = i;
  }
  if (from == std::string::npos) return {};
  size_t nm = nextSig(v, from);
  if (nm == std::string::npos || !isName(v[nm])) return {};
  const size_t last = dottedNameEnd(v, nm);
  if (last == std::string::npos) return {};
  static const std::set<std::string> enders = {"where", "order", "group", "limit", "having", ""};
  size_t a = nextSig(v, last);
  if (a != std::string::npos && isWord(v[a], "as")) a = nextSig(v, nextSig(v, a));
  else if (a != std::string::npos && (v[a].kind == Kind::Word || v[a].kind == Kind::Quoted) &&
           !enders.count(vb::LCase(v[a].text)) && !isWord(v[a], "join") && !isWord(v[a], "inner") &&
           !isWord(v[a], "left") && !isWord(v[a], "right") && !isWord(v[a], "cross") &&
           !isWord(v[a], "full") && !isWord(v[a], "natural"))
    a = nextSig(v, a);
  if (a != std::string::npos && !isPunct(v[a], ";") &&
      !(v[a].kind == Kind::Word && enders.count(vb::LCase(v[a].text))))
    return {};
  std::string name = v[last].text;
  if (v[last].kind == Kind::Quoted && name.size() >= 2) name = name.substr(1, name.size() - 2);
  return name;
}

}  // namespace data
