/*
 * Builds SQL literal text and trims object names. The classifiers sort ADO type numbers into date,
 * text, numeric, currency and boolean groups, and ADOComilla picks the quote for each group.
 * SQLValue formats one value under a quote type. The Strip and Add helpers cut or wrap owner
 * prefixes, brackets, connection arrows and folders. wholeNumberText gives digits only for exact
 * integers. No state is kept, but StripOwner, and stSTF through it, may rewrite the string passed
 * in.
 */
#include "data/sql_values.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/text.h"
#include "platform/zeltnet.h"

namespace data {
namespace {

bool in(int t, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), t) != set.end();
}

// The outside library's TextoAMoneda: blank -> 0, else the locale's amount
// parser; anything else is a type mismatch.
vb::Currency textoAMoneda(const std::string& s) {
  std::string t = vb::Trim(s);
  if (t.empty()) return vb::Currency{};
  auto c = vb::parseCurrency(t);
  if (!c) vb::raise(vb::err::TypeMismatch, vb::errorText(vb::err::TypeMismatch), "SQLValue");
  return *c;
}

}  // namespace

std::string valorATexto(const vb::Variant& v) { return zeltnet::clsUtilidades().ValorATexto(v); }

bool adodate(int t) { return in(t, {7, 64, 133, 134, 135, 137}); }
bool ADOText(int t) { return in(t, {8, 129, 130, 200, 201, 202, 203}); }
bool ADONumeric(int t) { return in(t, {2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131}); }
bool ADOCurrency(int t) { return t == 6; }
bool ADOBoolean(int t) { return t == 11; }
std::string ADOComilla(int t) { return adodate(t) || ADOText(t) ? "'" : ""; }

std::string SQLValue(const vb::Variant& Valor, const std::string& Tipo) {
  if (Tipo == "@") {
    // Under "@" a Null becomes 0, so this type never yields NULL. The amount prints with the
    // locale's decimal comma, which is then turned into a point: 12,5 becomes "12.5".
    vb::Variant v = Valor.isNull() ? vb::Variant(0) : Valor;
    vb::Currency amount = textoAMoneda(vb::CStr(v));
    return vb::Replace(vb::CStr(vb::Variant(amount)), ",", ".");
  }
  if (Valor.isNull()) return "NULL";
  // A date goes day-first whatever the desktop's order: the form the SQLite
  // layer reads and a server session is set to read (as under es-AR).
  std::string body = Valor.isDate() ? vb::CStr(Valor, vb::Locale::esAR()) : vb::CStr(Valor);
  if (Tipo == "'") return "'" + platform::sqlQuote(body) + "'";
  return body;
}

std::string stSTF(std::string& rsName, bool rnPart) {
  // With rnPart true, "dbo.Clientes" gives "Clientes"; with it false, it gives "dbo".
  auto dots = std::count(rsName.begin(), rsName.end(), '.');
  if (dots == 0) return rsName;
  if (dots == 1) {
    auto p = rsName.find('.');
    return rnPart ? rsName.substr(p + 1) : rsName.substr(0, p);
  }
  // "a.b.c" gives "b.c", and rsName is rewritten to match.
  return StripOwner(rsName);
}

std::string AddBrackets(const std::string& name) {
  // Only a name holding a blank, not already bracketed, is wrapped: "My Table" becomes "[My
  // Table]".
  if (name.find(' ') != std::string::npos && (name.empty() || name[0] != '['))
    return "[" + name + "]";
  return name;
}

std::string StripConnect(const std::string& name) {
  // InStr is 1-based and returns 0 when the arrow is absent. For "Tabla -> Srv" it returns 7, and
  // Left(name, 5) gives "Tabla".
  size_t p = vb::InStr(name, "->");
  if (p == 0) return name;
  if (p < 2) vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall), "StripConnect");
  return vb::Left(name, p - 2);
}

std::string StripBrackets(const std::string& name) {
  if (name.empty() || name[0] != '[') return name;
  size_t n = vb::Len(name);
  if (n < 2) vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall), "StripBrackets");
  // Mid is 1-based, so "[My Table]" gives "My Table".
  return vb::Mid(name, 2, int64_t(n) - 2);
}

std::string StripOwner(std::string& name) {
  auto p = name.find('.');
  if (p == std::string::npos) return name;
  name = name.substr(p + 1);
  return name;
}

std::string StripFileName(const std::string& path) {
  auto p = path.rfind('\\');
  if (p == std::string::npos) return {};
  return path.substr(0, p);
}

std::optional<std::string> wholeNumberText(const vb::Variant& v) {
  if (v.isInteger()) return std::to_string(v.get<int64_t>());
  if (v.isCurrency()) {
    const vb::Currency c = v.get<vb::Currency>();
    if (c.raw() % vb::Currency::Scale != 0) return std::nullopt;
    return std::to_string(c.raw() / vb::Currency::Scale);
  }
  if (v.isDouble()) {
    double d = v.get<double>();
    // The bound keeps the value below 2^53, where a double holds every integer exactly.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9e15) return std::nullopt;
    return std::to_string(int64_t(d));
  }
  if (!v.isString()) return std::nullopt;
  std::string t = vb::Trim(v.get<std::string>());
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // At most 18 digits cannot overflow stoll. The round trip drops any sign "+" and leading zeros:
  // "+007" becomes "7".
  if (i == t.size() || t.size() - i > 18) return std::nullopt;
  for (size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return std::nullopt;
  return std::to_string(std::stoll(t));
}

}  // namespace data
