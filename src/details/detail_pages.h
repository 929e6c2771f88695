#pragma once
// The page writers of the three document windows (Generar of each). Each
// writes one whole page into `path` and closes it; failures follow the
// "Generar" trap of DetailContext. Widget-free.

#include <string>

#include "details/detail_page.h"
#include "details/image_path_map.h"
#include "report/link_parser.h"

namespace details {

// Voucher page: sales (esVenta) or purchases of the supplier `cuenta`;
// `asiento`, when given, is the entry of `cuenta` the voucher was opened
// from, and the one its history and "[VER ASIENTO]" name.
void GenerarComprobante(DetailContext& c, const std::string& path, const DetailKey& k, bool esVenta,
                        const std::string& cuenta, const ImagePathMap& images,
                        const report::EntryKey& asiento = {});
// Receipt or payment page; `asiento`, when given, is the entry its "[VER
// ASIENTO]" names. Returns the header's account ("" without header).
std::string GenerarRecibo(DetailContext& c, const std::string& path, const DetailKey& k, bool esVenta,
                          const report::EntryKey& asiento = {});
// Accounting-entry page: the entry `asiento` of the voucher when given, else
// the entry of the account `cuenta` when not blank, else every line of the
// voucher. An entry is read by its whole key (period, month and number).
void GenerarAsiento(DetailContext& c, const std::string& path, const DetailKey& k, const std::string& cuenta,
                    const report::EntryKey& asiento = {});

// Task hours: minutes read as Val reads the regional text, / 60, "0.00".
std::string horasText(const vb::Variant& minutos);
// The debit and credit sums of the entry page: before the first line the
// debit sum is empty and the credit sum 0; a "D" line (case ignored) adds to
// the debit, any other to the credit; a Null amount adds nothing.
class EntrySums {
 public:
  void start();
  void add(const std::string& debeHaber, const vb::Variant& importe);
  std::string debeText() const;   // regional text of the exact sum; "" before the first line
  std::string haberText() const;  // regional text of a binary double, as summed
 private:
  vb::Variant debe_;
  double haber_ = 0;
};

// "03-00000045": the last 2 of "00" + month, "-", the last 8 of "00000000" + number.
std::string entryNumberText(const std::string& mes, const std::string& numero);

}  // namespace details
