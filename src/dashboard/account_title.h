#pragma once
// The title lookup every account drill-down makes before it writes a page:
// caption "code - description" and the leaf flag (column titulo is 0).

#include <optional>
#include <string>

#include "data/connection.h"

namespace dashboard {

struct AccountTitle {
  std::string titulo;
  bool esHoja = false;
};

// The two spellings the windows use: links (two blanks after "select") and
// the account box's check (one blank). The code is quoted.
std::string linkTitleQuery(const std::string& code);
std::string checkTitleQuery(const std::string& code);

// Runs `sql` on `rs` (read-only, forward-only); nullopt when no row. A
// failure reaches the caller.
std::optional<AccountTitle> lookUpTitle(std::string sql, const std::string& code, data::Recordset& rs);

}  // namespace dashboard
