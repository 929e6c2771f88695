#pragma once
// What the main window's filter fields need of the lookup pickers (F5).
// Both calls are modal and are never made while a page is being written;
// anything they throw reaches the caller's trap.

#include <optional>
#include <string>

namespace lookup {

class ILookupService {
 public:
  virtual ~ILookupService() = default;
  // Opens the grid picker over `source` (a bare table name, whose columns come
  // from the masks file, or a SELECT as given) and returns column
  // `campoDevuelto` of the chosen row (name case ignored); "" when nothing
  // was chosen.
  virtual std::string search(const std::string& source, const std::string& campoDevuelto) = 0;
  // The per-table picker: the chosen key, "" when nothing was chosen;
  // nullopt when the table has no key column (nothing is run or shown).
  virtual std::optional<std::string> resolve(const std::string& tabla) = 0;
  // The voucher picker (F5 in the number box): the chosen row's type,
  // branch, number and letter, trimmed; nullopt when nothing was chosen.
  struct Voucher {
    std::string tc, sucursal, numero, letra;
  };
  virtual std::optional<Voucher> pickVoucher() { return std::nullopt; }
};

}  // namespace lookup
