#pragma once
// Security views for users who are not administrators: a handful of tables
// are swapped for their "SS_" views by text replacement in the statement's
// code, and the "@Admin_" marker (which pins a table to its base name) is
// removed. Literals, quoted names and comments are never searched nor changed,
// so a table name or marker typed inside a value neither moves a table to or
// from its view nor alters the value.
// This is a convenience, not a security boundary: the database's grants are
// the real control, so the contexts are deliberately narrow.

#include <string>
#include <string_view>

namespace data {

// The rewrite as a pure function of its inputs (DB_Dll::SS_TSinonimos reads
// gEsAdmin, gConfidencialidad and the executable name and calls this).
std::string ssTSinonimos(std::string_view sql, bool isAdmin, bool confidencialidad,
                         std::string_view exeName);

}  // namespace data
