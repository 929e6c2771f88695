#pragma once
// The document windows as the account windows see them: a voucher, a receipt
// or an accounting entry shown in its kind's default window (created and
// loaded on first use, reused until closed). Arguments are taken by value.
// A failure before the page is written reaches the caller as vb::Error.

#include <string>

#include "report/link_parser.h"

namespace details {

class IDetailWindows {
 public:
  virtual ~IDetailWindows() = default;
  // `asiento`, when not empty, is the entry of `cuenta` the voucher is
  // opened from (the one its "[VER ASIENTO]" names).
  virtual void showVoucher(std::string tc, std::string sucursal, std::string numero,
                           std::string letra, bool esVenta, std::string cuenta, report::EntryKey asiento) = 0;
  // `asiento`, when not empty, is the entry of the line the receipt is
  // opened from (the one its "[VER ASIENTO]" names).
  virtual void showReceipt(std::string tc, std::string sucursal, std::string numero,
                           std::string letra, bool esVenta, report::EntryKey asiento) = 0;
  // `asiento`, when not empty, names the one entry of the voucher to show.
  virtual void showEntry(std::string tc, std::string sucursal, std::string numero,
                         std::string letra, std::string cuenta, report::EntryKey asiento) = 0;
  // Unloads the voucher window's default instance when there is one (the
  // main window's close command); creates nothing, leaves the other kinds.
  virtual void closeVoucher() = 0;
  // A document page is being written (its queries yield to the event loop):
  // the shared connection must not be released until it is done.
  virtual bool writing() const = 0;
};

}  // namespace details
