#include "data/security_views.h"

#include <array>
#include <utility>

#include "data/sql_tokens.h"
#include "platform/vb.h"

namespace data {
namespace {

using Context = std::pair<char, char>;

// Character pairs around a name that count as a match. "{"-"." exists for
// MA_CUENTAS only (ODBC escapes such as "{oj MA_CUENTAS.x").
constexpr std::array<Context, 6> kMaCuentasContexts{
    {{' ', ' '}, {'(', ' '}, {' ', '.'}, {'(', '.'}, {',', '.'}, {'{', '.'}}};
constexpr std::array<Context, 5> kContexts{
    {{' ', ' '}, {'(', ' '}, {' ', '.'}, {'(', '.'}, {',', '.'}}};

template <size_t N>
void substitute(std::string& text, std::string_view name, std::string_view view,
                const std::array<Context, N>& contexts) {
  if (findInCode(text, name) == std::string::npos) return;  // most statements name none of the views' tables
  for (const auto& [before, after] : contexts) {
    std::string find, repl;
    find.push_back(before);
    find.append(name);
    find.push_back(after);
    repl.push_back(before);
    repl.append(view);
    repl.push_back(after);
    text = replaceInCode(text, find, repl);
  }
}

std::string removeMarker(std::string_view s) { return replaceInCode(s, "@Admin_", ""); }

}  // namespace

std::string ssTSinonimos(std::string_view sql, bool isAdmin, bool confidencialidad,
                         std::string_view exeName) {
  if (isAdmin) return removeMarker(sql);
  // With confidentiality off, anything touching the entries stays on the base tables.
  if (findInCode(sql, "MV_ASIENTOS") != std::string::npos && !confidencialidad) return removeMarker(sql);

  std::string text(sql);
  substitute(text, "MA_CUENTAS", "SS_MA_CUENTAS", kMaCuentasContexts);
  // A marker anywhere keeps every MA_CUENTAS of the statement on the base table.
  if (findInCode(text, "@admin_") != std::string::npos) {
    text = replaceInCode(text, "@Admin_MA_CUENTAS", "MA_CUENTAS");
    text = replaceInCode(text, "SS_MA_CUENTAS", "MA_CUENTAS");
  }
  if (!vb::EqualsCI(exeName, "DERVALIS") && !vb::EqualsCI(exeName, "LUMARO"))
    substitute(text, "V_TA_DEPOSITO", "SS_V_TA_DEPOSITO", kContexts);
  substitute(text, "MV_ASIENTOS", "SS_MV_ASIENTOS", kContexts);
  if (!vb::EqualsCI(exeName, "BRENVIK") && !vb::EqualsCI(exeName, "QORLAN"))
    substitute(text, "V_TA_FAMILIAS", "SS_V_TA_FAMILIAS", kContexts);
  substitute(text, "V_TA_CAJAS", "SS_V_TA_CAJAS", kContexts);
  substitute(text, "AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO", kContexts);
  // The database's view really is spelt with the extra underscore.
  substitute(text, "AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO", kContexts);
  return removeMarker(text);
}

}  // namespace data
