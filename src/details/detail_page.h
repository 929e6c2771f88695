#pragma once
// What the three document pages share: the open page file and the "Generar"
// error trap (close the file, ask, 4 again, 5 next, else leave), the
// statements sent (as written, before the data layer rewrites them), and
// the bands every page writes. Widget-free.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/connection.h"
#include "platform/trap.h"
#include "report/page_steps.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/link_parser.h"
#include "report/page_file.h"

namespace details {

// The voucher key as the caller gave it.
struct DetailKey {
  std::string tc, sucursal, numero, letra;
  std::string id() const { return sucursal + numero + letra; }  // the voucher identifier
  friend bool operator==(const DetailKey&, const DetailKey&) = default;
};

using report::PageLeft;

class DetailContext : public report::PageSteps {
 public:
  explicit DetailContext(report::ClassHTML& writer) : html(writer) {}

  report::ClassHTML& html;
  // Every statement sent through open(), in order, before any rewriting.
  std::vector<std::string> sent;

  // One line whose text is built and written as one statement.
  template <class F>
  void put(F&& build) {
    step([&] { file.writeLine(build()); });
  }
  // AbrirRecordset on the shared connection (forward only, read only, -1, Oracle on).
  void open(data::Recordset& rs, const std::string& sql);
  // DatosTabla of the shared connection (text, trimmed, errors reported).
  std::string datosTabla(const std::string& tabla, const std::string& valor, const std::string& devuelto,
                         const std::string& campo, const std::string& condicion);
  // A recordset that holds rows ("not BOF").
  bool hasRows(data::Recordset& rs) {
    return test([&] { return !rs.BOF(); });
  }
};

// Field text: Null gives "", numbers and dates in the current regional form.
std::string fieldText(data::Recordset& rs, std::string_view field);
// The same, HTML-escaped: every database text reaches the page through here.
std::string fieldHtml(data::Recordset& rs, std::string_view field);
std::string h(std::string_view s);   // platform::htmlText
std::string q(std::string_view s);   // platform::sqlQuote
std::string pad(const std::string& s, int width);  // RellenarCeros

// Shared pieces of the pages.
// Opens the page file and writes the head, the company band and the type
// band (TA_COMPROBANTES). Without a description the band is closed unless
// `keepOpen` (the receipt's header rows stand inside it either way).
void writePageStart(DetailContext& c, const std::string& path, const std::string& titulo, const DetailKey& k,
                    bool keepOpen);
std::string companyBand();   // company name and today's date
// The voucher-type band: `lead` + branch and number + " " + letter. The
// open form leaves its table open for the rows that follow.
std::string typeBand(const std::string& lead, const DetailKey& k, bool open);
// Open with the type's description ("Descripcion - "), else closed with the type ("TC ").
std::string typeBandWith(const std::string& descripcion, const DetailKey& k);
std::string typeBandWithout(const DetailKey& k);
// "A" -> "ALTA", "B" -> "BAJA", "M" -> "MODIFICACION" ignoring case, untrimmed.
std::string actionWord(const std::string& tipo);
// The history heading line, and the rows of an open history recordset.
void writeHistory(DetailContext& c, data::Recordset& rs);
std::string businessUnitLine(data::Recordset& header);
// "<p>Comprobante no encontrado: FC 0001-00000045 A</p>": a document page
// whose header is not in the books says so rather than show an empty page.
std::string notFoundLine(const DetailKey& k);
// Header cells the voucher and receipt pages share: name, account and key
// (from the "Sr/s." caption on), the complement cell, and the contact row
// (left open for the caller's end).
std::string nameCells(data::Recordset& header, const DetailKey& k);
std::string complementLine(data::Recordset& header, bool esVenta);
std::string contactLine(data::Recordset& header);
// "_VER_ASIENTOTC_..." with the fields encoded; "_CUENTACAB_" only when
// `withCuenta`, then the entry `asiento` of `cuenta` when it is named.
std::string entryLink(const DetailKey& k, bool withCuenta, const std::string& cuenta,
                      const report::EntryKey& asiento = {});
// "_TC_..._SUCURSAL_..._NUMERO_..._LETRA_..." with the fields encoded.
std::string voucherLink(const std::string& tc, const std::string& suc, const std::string& num,
                        const std::string& letra);

}  // namespace details
