#pragma once
// Drill-down links inside the generated pages. A link address is a marker
// text ("CUENTA_1101", "_TC_FC_SUCURSAL_0001..."), written as HREF=address>
// without quotes. Field values are percent-encoded where they hold a blank,
// % # ? / \ < > " ' & or a non-ASCII byte, so the browser passes them on
// whole; ordinary codes keep their bytes.
//
// The browser resolves the address against the page's folder; LinkParser
// looks only at what follows the folder's URL, classifies by the leading
// marker (ignoring case) and decodes each field once.

#include <string>
#include <string_view>

#include "platform/vb.h"

namespace report {

// Percent-encodes one field value (UTF-8 bytes as "%XX").
std::string linkField(std::string_view value);
// Decodes "%XX" sequences once; malformed sequences stay as they are; "%00"
// gives a NUL, which LinkParser refuses.
std::string linkDecode(std::string_view encoded);

// Writers of the account pages.
std::string cuentaLink(std::string_view cuenta);       // "CUENTA_" + code
std::string cuentaPopupLink(std::string_view cuenta);  // "CUENTAPOPUP_" + code
struct VoucherLinkFields {
  std::string tc;          // trimmed by the writer
  std::string sucursal, numero, letra;
  std::string cuentaCab;   // page account; written only in the long form
  std::string cuentaFiltro;
  std::string concepto;    // Null detail is ""
};
// The entry a movement line belongs to, and that entry's header account
// (the supplier of a purchase), so that a click opens that line's own
// voucher and entry rather than one found again by number.
struct EntryKey {
  std::string periodo, mes, numero;
  friend bool operator==(const EntryKey&, const EntryKey&) = default;
};
struct LineEntry {
  EntryKey asiento;
  std::string cabCuenta;
  friend bool operator==(const LineEntry&, const LineEntry&) = default;
};
// A movement line's entry and header account as its row reads them: whole
// numbers as plain digits whatever the regional settings, Null as "".
LineEntry lineEntry(const vb::Variant& periodo, const vb::Variant& mes, const vb::Variant& numero,
                    const vb::Variant& cabCuenta);
// Long form (listing types 0 and 1): ..._CUENTACAB_..._CUENTAFILTRO_...
// [_ASIENTO_..._MES_..._NRO_..._CABCTA_...](_CONCEPTO_|_CONCEPTODET_)...;
// the line's entry goes before the concept, which runs to the end.
std::string voucherLinkLong(const VoucherLinkFields& f, bool colIva, const LineEntry* entry = nullptr);
// Account-only form (listing types 2 and 3): ends after the row account, or
// after the line's entry when given.
std::string voucherLinkAccount(const VoucherLinkFields& f, const LineEntry* entry = nullptr);
// Account-only form naming the supplier without an entry: "..._CABCTA_" and
// the header account every entry the row may stand for carries.
std::string voucherLinkSupplier(const VoucherLinkFields& f, std::string_view cabCuenta);
// The line's entry alone: "_ASIENTO_..._MES_..._NRO_..._CABCTA_...".
std::string lineEntryFields(const LineEntry& e);

// Refused: an address of the page folder whose decoded text holds a NUL; no
// field may be cut from it (dropping the NUL would join its neighbours into
// another code), so it opens nothing.
enum class LinkKind { None, Cuenta, CuentaPopup, Voucher, Entry, Articulo, Refused };

struct Link {
  LinkKind kind = LinkKind::None;
  std::string cuenta;        // CUENTA_ / CUENTAPOPUP_
  std::string tc, sucursal, numero, letra;
  std::string cuentaCab, cuentaFiltro, concepto;
  // Presence of each marker after the type (a link missing one is cut).
  bool hasSucursal = false;
  bool hasNumero = false;
  bool hasLetra = false;
  bool hasCuentaCab = false;
  bool hasCuentaFiltro = false;
  bool hasConcepto = false;
  bool conceptoIva = false;  // "_CONCEPTO_" (VAT column on) rather than "_CONCEPTODET_"
  bool hasEntry = false;     // the line's entry ("_ASIENTO_" before any concept)
  // The entry and its header account; the header account alone where the
  // link names the supplier without an entry ("_CABCTA_" with no "_ASIENTO_").
  LineEntry entry;
  std::string articulo;
  friend bool operator==(const Link&, const Link&) = default;
};

class LinkParser {
 public:
  enum class Window {
    Account,  // main window and pop-up: CUENTA_, CUENTAPOPUP_, _TC_; letter is one character
    Detail,   // detail windows: ARTICULO_, _TC_, _VER_ASIENTOTC_; letter runs to the next marker
  };
  // `folderUrl`: the encoded URL of the page folder ("file:///tmp/x/").
  LinkParser(std::string folderUrl, Window w);
  // `url`: the encoded address the browser asks for. Anything that is not a
  // link of this window (the page itself, another file) gives LinkKind::None.
  Link parse(std::string_view url) const;
  // The encoded remainder after the folder URL, or nullopt-like "" with
  // inFolder false when the address lies elsewhere.
  std::string linkPart(std::string_view url, bool* inFolder = nullptr) const;

 private:
  std::string folder_;
  Window window_;
};

}  // namespace report
