#pragma once
// Security views for users who are not administrators: a handful of tables
// are swapped for their "SS_" views by plain text replacement, and the
// "@Admin_" marker (which pins a table to its base name) is removed.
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
