#include "data/oracle_dialect.h"

#include <algorithm>

#include "data/sql_tokens.h"
#include "platform/vb.h"
#include "platform/zeltnet.h"

namespace data {
namespace {

[[noreturn]] void invalidArgument() {
  vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall), "DB_Dll");
}

// Row limit: TOP n becomes a ROWNUM condition. The condition lands before any
// ORDER BY, so Oracle limits before sorting; callers have lived with that.
std::string rowLimit(const std::string& text) {
  size_t p = findInCode(text, "top ");
  if (p == std::string::npos) return text;
  std::string head = text.substr(0, p);
  std::string rest = vb::Trim(std::string_view(text).substr(p + 3));
  size_t blank = rest.find(' ');
  if (blank == std::string::npos) invalidArgument();
  std::string count = rest.substr(0, blank);
  std::string body = rest.substr(blank + 1);

  std::string groupTail, orderTail;
  if (size_t g = findInCode(text, " GROUP BY "); g != std::string::npos)
    groupTail = text.substr(g);
  else if (size_t o = findInCode(text, "ORDER BY "); o != std::string::npos)
    orderTail = text.substr(o);

  std::string limit = (findInCode(text, " WHERE ") != std::string::npos ? " AND ROWNUM <= "
                                                                      : " WHERE ROWNUM <= ") +
                      count;
  body = replaceInCode(body, vb::Trim(groupTail), " ");
  body = replaceInCode(body, vb::Trim(orderTail), " ");
  return head + " " + body + " " + limit + " " + groupTail + " " + orderTail;
}

// Bracketed names become double-quoted ones; literals and comments keep
// their brackets.
std::string quotedNames(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const SqlSpan& t : sqlSpans(text)) {
    std::string piece = text.substr(t.pos, t.len);
    if (t.kind != SqlKind::String && t.kind != SqlKind::Comment)
      for (char& c : piece)
        if (c == '[' || c == ']') c = '"';
    out += piece;
  }
  return out;
}

// Oracle ends a block comment at its first "*/": a comment that holds
// another becomes a blank, so Oracle reads as comment what the rules (and
// the security views before them) read as one.
std::string flatComments(const std::string& text) {
  if (text.find("/*") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (const SqlSpan& t : sqlSpans(text)) {
    const std::string_view piece = std::string_view(text).substr(t.pos, t.len);
    if (t.kind == SqlKind::Comment && isNestedComment(piece))
      out += ' ';
    else
      out += piece;
  }
  return out;
}

// Quoted day-first dates become TO_DATE(...), each literal on its own.
std::string dateLiterals(const std::string& text) {
  std::string copy;
  copy.reserve(text.size());
  for (const SqlSpan& t : sqlSpans(text)) {
    const std::string_view piece = std::string_view(text).substr(t.pos, t.len);
    if (t.kind != SqlKind::String || isQLiteral(piece)) {
      copy += piece;
      continue;
    }
    // An opening quote, doubled ones and a closing one: an even count.
    if (std::count(piece.begin(), piece.end(), '\'') % 2 != 0) invalidArgument();
    if (auto d = vb::parseDayFirst(piece.substr(1, piece.size() - 2), false))
      copy += "TO_DATE('" + vb::formatDate(*d, "dd/mm/yyyy") + "','DD/MM/YYYY')";
    else
      copy += piece;
  }
  while (findInCode(copy, "TO_DATE(TO_DATE(") != std::string::npos) {
    copy = replaceInCode(copy, "TO_DATE(TO_DATE(", "TO_DATE(");
    copy = replaceInCode(copy, "'DD/MM/YYYY'),'DD/MM/YYYY')", "'DD/MM/YYYY')");
  }
  return copy;
}

// Comparisons with '' from the first "WHERE " on; ">= ''" keeps its ">".
std::string emptyComparisons(std::string text) {
  size_t w = findInCode(text, "WHERE ");
  if (w == std::string::npos) return text;
  text = text.substr(0, w) + replaceInCode(text.substr(w), "= ''", " IS NULL ");
  w = findInCode(text, "WHERE ");
  return text.substr(0, w) + replaceInCode(text.substr(w), "=''", " IS NULL ");
}

// Style 103 inside TO_CHAR( becomes the Oracle mask.
std::string dateStyle103(std::string copy) {
  size_t i = 0;
  for (;;) {
    size_t k = findInCode(copy, "103", i);
    if (k == std::string::npos) break;
    i = k;
    size_t paren = copy.rfind('(', i);
    if (paren != std::string::npos && paren + 1 >= 8 &&
        vb::EqualsCI(std::string_view(copy).substr(paren + 1 - 8, 8), "TO_CHAR("))
      copy.replace(i, 3, "'DD/MM/YYYY'");
    i += 3;
  }
  return copy;
}

}  // namespace

std::string oracleDicc(const std::string& sql) {
  if (zeltnet::clsUtilidades().ContarPalabras(sql) <= 1)
    return vb::UCase(sql) == "LEN" ? std::string("LENGTH") : sql;

  std::string t = rowLimit(flatComments(sql));
  for (const char* len : {" LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    ("})
    t = replaceInCode(t, len, " LENGTH(");
  t = quotedNames(t);
  t = dateLiterals(t);
  t = replaceInCode(t, "Charindex", "InStr");
  t = replaceInCode(t, "CONVERT(NVARCHAR,", "TO_CHAR(");
  t = replaceInCode(t, "CONVERT(INT,", "TO_NUMBER(");
  t = emptyComparisons(t);
  t = dateStyle103(t);
  t = replaceInCode(t, "SUBSTRING(", "SUBSTR(");
  t = replaceInCode(t, "ISNULL(", "NVL(");
  return t;
}

}  // namespace data
