#include "data/oracle_dialect.h"

#include "platform/text.h"
#include "platform/vb.h"
#include "platform/zeltnet.h"

namespace data {
namespace {

using platform::findNoCase;

[[noreturn]] void invalidArgument() {
  vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall), "DB_Dll");
}

// Row limit: TOP n becomes a ROWNUM condition. The condition lands before any
// ORDER BY, so Oracle limits before sorting; callers have lived with that.
std::string rowLimit(const std::string& text) {
  size_t p = findNoCase(text, "top ");
  if (p == std::string::npos) return text;
  std::string head = text.substr(0, p);
  std::string rest = vb::Trim(std::string_view(text).substr(p + 3));
  size_t blank = rest.find(' ');
  if (blank == std::string::npos) invalidArgument();
  std::string count = rest.substr(0, blank);
  std::string body = rest.substr(blank + 1);

  std::string groupTail, orderTail;
  if (size_t g = findNoCase(text, " GROUP BY "); g != std::string::npos)
    groupTail = text.substr(g);
  else if (size_t o = findNoCase(text, "ORDER BY "); o != std::string::npos)
    orderTail = text.substr(o);

  std::string limit = (findNoCase(text, " WHERE ") != std::string::npos ? " AND ROWNUM <= "
                                                                      : " WHERE ROWNUM <= ") +
                      count;
  body = vb::ReplaceCI(body, vb::Trim(groupTail), " ");
  body = vb::ReplaceCI(body, vb::Trim(orderTail), " ");
  return head + " " + body + " " + limit + " " + groupTail + " " + orderTail;
}

// Quoted day-first dates become TO_DATE(...). The scan reads the text as it
// came in; replacing every occurrence of a literal seen twice wraps it twice,
// which the last loop undoes.
std::string dateLiterals(const std::string& text) {
  std::string copy = text;
  size_t i = 0;
  for (;;) {
    size_t q1 = text.find('\'', i);
    if (q1 == std::string::npos) break;
    size_t q2 = text.find('\'', q1 + 1);
    if (q2 == std::string::npos) invalidArgument();
    std::string literal = text.substr(q1 + 1, q2 - q1 - 1);
    if (auto d = vb::parseDayFirst(literal, false)) {
      copy = vb::ReplaceCI(copy, "'" + literal + "'",
                           "TO_DATE('" + vb::formatDate(*d, "dd/mm/yyyy") + "','DD/MM/YYYY')");
    }
    i = q2 + 1;
  }
  while (findNoCase(copy, "TO_DATE(TO_DATE(") != std::string::npos) {
    copy = vb::ReplaceCI(copy, "TO_DATE(TO_DATE(", "TO_DATE(");
    copy = vb::ReplaceCI(copy, "'DD/MM/YYYY'),'DD/MM/YYYY')", "'DD/MM/YYYY')");
  }
  return copy;
}

// Comparisons with '' from the first "WHERE " on; ">= ''" keeps its ">".
std::string emptyComparisons(std::string text) {
  size_t w = findNoCase(text, "WHERE ");
  if (w == std::string::npos) return text;
  text = text.substr(0, w) + vb::ReplaceCI(text.substr(w), "= ''", " IS NULL ");
  w = findNoCase(text, "WHERE ");
  return text.substr(0, w) + vb::ReplaceCI(text.substr(w), "=''", " IS NULL ");
}

// Style 103 inside TO_CHAR( becomes the Oracle mask.
std::string dateStyle103(std::string copy) {
  size_t i = 0;
  for (;;) {
    size_t k = copy.find("103", i);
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

  std::string t = rowLimit(sql);
  for (const char* len : {" LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    ("})
    t = vb::ReplaceCI(t, len, " LENGTH(");
  t = vb::Replace(t, "[", "\"");
  t = vb::Replace(t, "]", "\"");
  t = dateLiterals(t);
  t = vb::ReplaceCI(t, "Charindex", "InStr");
  t = vb::ReplaceCI(t, "CONVERT(NVARCHAR,", "TO_CHAR(");
  t = vb::ReplaceCI(t, "CONVERT(INT,", "TO_NUMBER(");
  t = emptyComparisons(t);
  t = dateStyle103(t);
  t = vb::ReplaceCI(t, "SUBSTRING(", "SUBSTR(");
  t = vb::ReplaceCI(t, "ISNULL(", "NVL(");
  return t;
}

}  // namespace data
