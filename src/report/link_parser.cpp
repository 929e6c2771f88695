/*
 * Builds and reads the drill-down link addresses of the report pages. The writers join fixed
 * uppercase markers with percent-encoded field values; every voucher form starts with the same
 * head (type, branch, number, letter) and then adds account, entry and concept fields in a fixed
 * order. LinkParser strips the page folder's URL and refuses an address whose decoded text holds a
 * NUL. It then classifies the address by its leading marker, as allowed for its window, and cuts
 * each field by searching for the next marker forward from the previous one, decoding every field
 * once.
 */
#include "report/link_parser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/sql_values.h"
#include "platform/text.h"
#include "platform/vb.h"

namespace report {

namespace {

// True for every byte at or above 0x80, each control byte and DEL, and each listed character. The
// list includes "%" itself, so a literal "%" in a value is written as "%25" and linkDecode gives
// it back unchanged.
bool needsEncoding(unsigned char c) {
  if (c >= 0x80 || c < 0x20 || c == 0x7F) return true;
  return std::strchr(" %#?/\\<>\"'&", c) != nullptr;
}

// Value of one hex digit in either case; -1 tells linkDecode that the sequence is malformed.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Byte offsets throughout: the link text is ASCII once encoded.
using platform::findNoCase;

// Text from `from` up to the first of `ends` (or the end); sets `next` to
// the position of the marker found (npos at the end).
std::string_view cut(std::string_view s, size_t from, std::initializer_list<std::string_view> ends,
                     size_t* next = nullptr) {
  // Starts at npos so the nearest marker found wins; with none found the cut runs to the end. E.g.
  // s = "_TC_FC_SUCURSAL_0001", from 4, ends {"_SUCURSAL_"}: best is 6 and the result is "FC".
  size_t best = std::string_view::npos;
  for (auto e : ends) {
    size_t p = findNoCase(s, e, from);
    if (p < best) best = p;
  }
  if (next) *next = best;
  // A start past the end gives an empty field instead of letting substr throw std::out_of_range.
  if (from > s.size()) return {};
  return s.substr(from, best == std::string_view::npos ? std::string_view::npos : best - from);
}

constexpr std::string_view kCuenta = "CUENTA_", kPopup = "CUENTAPOPUP_", kTc = "_TC_",
                           kEntry = "_VER_ASIENTOTC_", kArticulo = "ARTICULO_", kSuc = "_SUCURSAL_",
                           kNum = "_NUMERO_", kLetra = "_LETRA_", kCab = "_CUENTACAB_",
                           kFiltro = "_CUENTAFILTRO_", kConcepto = "_CONCEPTO_",
                           kConceptoDet = "_CONCEPTODET_", kAsiento = "_ASIENTO_", kMes = "_MES_",
                           kNro = "_NRO_", kCabCta = "_CABCTA_";

}  // namespace

// Each flagged byte becomes "%" plus two uppercase hex digits, high nibble first; e.g. "/" (0x2F)
// gives "%2F". A multi-byte UTF-8 character gives one triplet per byte.
std::string linkField(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Only a floor: each encoded byte takes three characters.
  out.reserve(value.size());
  for (unsigned char c : value) {
    if (needsEncoding(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// Single pass: a decoded byte is appended and never examined again, so "%2541" gives "%41", not
// "A".
std::string linkDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A "%" needs two more characters after it; a trailing "%" or "%4" is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hexValue(s[i + 1]), l = hexValue(s[i + 2]);
      // A non-hex digit such as in "%G1" leaves all three characters literal.
      if (h >= 0 && l >= 0) {
        out += char(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string cuentaLink(std::string_view cuenta) { return std::string(kCuenta) + linkField(cuenta); }
std::string cuentaPopupLink(std::string_view cuenta) {
  return std::string(kPopup) + linkField(cuenta);
}

// Shared head of every voucher form. An empty field still writes its marker, so parse sets the
// matching has-flag for it.
static std::string voucherHead(const VoucherLinkFields& f) {
  std::string s(kTc);
  s += linkField(f.tc);
  s += kSuc;
  s += linkField(f.sucursal);
  s += kNum;
  s += linkField(f.numero);
  s += kLetra;
  s += linkField(f.letra);
  return s;
}

// A null entry writes nothing. Otherwise the four markers go in the order parse reads them:
// ASIENTO, MES, NRO, CABCTA.
static void appendEntry(std::string& s, const LineEntry* e) {
  if (!e) return;
  s += kAsiento;
  s += linkField(e->asiento.periodo);
  s += kMes;
  s += linkField(e->asiento.mes);
  s += kNro;
  s += linkField(e->asiento.numero);
  s += kCabCta;
  s += linkField(e->cabCuenta);
}

LineEntry lineEntry(const vb::Variant& periodo, const vb::Variant& mes, const vb::Variant& numero,
                    const vb::Variant& cabCuenta) {
  // The header account is always taken as plain text, with no whole-number attempt.
  auto digits = [](const vb::Variant& v) { return data::wholeNumberText(v).value_or(data::valorATexto(v)); };
  return {{digits(periodo), digits(mes), digits(numero)}, data::valorATexto(cabCuenta)};
}

std::string lineEntryFields(const LineEntry& e) {
  std::string s;
  appendEntry(s, &e);
  return s;
}

// The entry goes before the concept because parse takes everything after the concept marker as the
// concept. colIva picks "_CONCEPTO_" over "_CONCEPTODET_".
std::string voucherLinkLong(const VoucherLinkFields& f, bool colIva, const LineEntry* entry) {
  std::string s = voucherHead(f);
  s += kCab;
  s += linkField(f.cuentaCab);
  s += kFiltro;
  s += linkField(f.cuentaFiltro);
  appendEntry(s, entry);
  s += colIva ? kConcepto : kConceptoDet;
  s += linkField(f.concepto);
  return s;
}

// Writes neither cuentaCab nor a concept.
std::string voucherLinkAccount(const VoucherLinkFields& f, const LineEntry* entry) {
  std::string s = voucherHead(f);
  s += kFiltro;
  s += linkField(f.cuentaFiltro);
  appendEntry(s, entry);
  return s;
}

// Written with no entry, so parse finds "_CABCTA_" after the filter with hasEntry false and fills
// only entry.cabCuenta.
std::string voucherLinkSupplier(const VoucherLinkFields& f, std::string_view cabCuenta) {
  std::string s = voucherLinkAccount(f);
  s += kCabCta;
  s += linkField(cabCuenta);
  return s;
}

LinkParser::LinkParser(std::string folderUrl, Window w) : folder_(std::move(folderUrl)), window_(w) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::string LinkParser::linkPart(std::string_view url, bool* inFolder) const {
  bool in = vb::StartsWithCI(url, folder_);
  if (inFolder) *inFolder = in;
  if (!in) return {};
  std::string_view rest = url.substr(folder_.size());
  // A raw "?" or "#" was never written by us (values are encoded): the
  // browser split the address there, so the link ends before it.
  size_t q = rest.find_first_of("?#");
  if (q != std::string_view::npos) rest = rest.substr(0, q);
  return std::string(rest);
}

Link LinkParser::parse(std::string_view url) const {
  Link l;
  bool in = false;
  std::string part = linkPart(url, &in);
  if (!in) return l;
  // Checked on the whole decoded part before any marker is looked at, so no kind is reported for
  // such an address.
  if (linkDecode(part).find('\0') != std::string::npos) {
    l.kind = LinkKind::Refused;
    return l;
  }
  std::string_view s = part;
  auto starts = [&](std::string_view m) { return vb::StartsWithCI(s, m); };
  // The Account window accepts CUENTAPOPUP_ and CUENTA_; the Detail window accepts ARTICULO_ and
  // _VER_ASIENTOTC_; both accept _TC_.
  const bool account = window_ == Window::Account;

  if (account && starts(kPopup)) {
    l.kind = LinkKind::CuentaPopup;
    l.cuenta = linkDecode(s.substr(kPopup.size()));
    return l;
  }
  if (account && starts(kCuenta)) {
    l.kind = LinkKind::Cuenta;
    l.cuenta = linkDecode(s.substr(kCuenta.size()));
    return l;
  }
  if (!account && starts(kArticulo)) {
    l.kind = LinkKind::Articulo;
    l.articulo = linkDecode(s.substr(kArticulo.size()));
    return l;
  }
  // Entry and voucher links share the field cutting below; only the kind and the head length
  // differ.
  std::string_view head;
  if (!account && starts(kEntry)) {
    l.kind = LinkKind::Entry;
    head = kEntry;
  } else if (starts(kTc)) {
    l.kind = LinkKind::Voucher;
    head = kTc;
  } else {
    return l;
  }

  // Each marker is searched from the start of the previous field, so a value
  // that reads like a marker ("NUMERO" as a branch) never shifts the fields.
  size_t pos = head.size();
  // On a hit, moves pos past the marker and returns the decoded text up to the nearest end marker.
  // On a miss, pos stays where it was and the field is empty with found false.
  auto next = [&](std::string_view text, std::string_view marker, std::initializer_list<std::string_view> ends,
                  bool* found = nullptr) {
    size_t p = findNoCase(text, marker, pos);
    if (found) *found = p != std::string_view::npos;
    if (p == std::string_view::npos) return std::string();
    pos = p + marker.size();
    return linkDecode(cut(text, pos, ends));
  };
  // The type ends at the first of any later marker, so a link lacking a branch still yields its
  // type.
  const auto after = {kSuc, kNum, kLetra, kCab, kFiltro, kAsiento, kConcepto, kConceptoDet};
  l.tc = linkDecode(cut(s, head.size(), after));
  l.sucursal = next(s, kSuc, {kNum, kLetra, kCab, kFiltro, kAsiento, kConcepto, kConceptoDet}, &l.hasSucursal);
  l.numero = next(s, kNum, {kLetra, kCab, kFiltro, kAsiento, kConcepto, kConceptoDet}, &l.hasNumero);
  std::string letra = next(s, kLetra, {kCab, kFiltro, kAsiento, kConcepto, kConceptoDet}, &l.hasLetra);
  // In the Account window only the first character of the letter is kept, e.g. "AB" becomes "A".
  if (account) letra = vb::Left(letra, 1);
  l.letra = letra;
  l.cuentaCab = next(s, kCab, {kFiltro, kAsiento, kConcepto, kConceptoDet}, &l.hasCuentaCab);
  // The filter also ends at "_CABCTA_", which the supplier form writes right after it.
  l.cuentaFiltro = next(s, kFiltro, {kAsiento, kCabCta, kConcepto, kConceptoDet}, &l.hasCuentaFiltro);

  // The concept runs to the end, so the entry's markers count only before it.
  size_t pc = findNoCase(s, kConcepto, pos), pd = findNoCase(s, kConceptoDet, pos);
  // Searched from pos, past the last field marker found. Cutting `fields` here keeps an
  // "_ASIENTO_" inside the concept text from being read as an entry: "..._CONCEPTO_pago_ASIENTO_x"
  // has no entry.
  const size_t conceptAt = std::min(pc, pd);
  std::string_view fields = s.substr(0, conceptAt == std::string_view::npos ? s.size() : conceptAt);
  // `fields` is a prefix of s, so pos keeps the same offsets in it.
  l.entry.asiento.periodo = next(fields, kAsiento, {kMes, kNro, kCabCta}, &l.hasEntry);
  if (l.hasEntry) {
    // Month and number are read only when an entry is present; otherwise they stay empty.
    l.entry.asiento.mes = next(fields, kMes, {kNro, kCabCta});
    l.entry.asiento.numero = next(fields, kNro, {kCabCta});
  }
  // After the entry, or alone: the supplier of a row that names no entry.
  l.entry.cabCuenta = next(fields, kCabCta, {});
  if (conceptAt != std::string_view::npos) {
    l.hasConcepto = true;
    // Either marker may be missing (npos): "_CONCEPTO_" alone gives pc < npos, so true;
    // "_CONCEPTODET_" alone gives false.
    l.conceptoIva = pc < pd;
    size_t start = l.conceptoIva ? pc + kConcepto.size() : pd + kConceptoDet.size();
    // The concept runs to the end of the address, including any text that looks like a marker.
    l.concepto = linkDecode(s.substr(start));
  }
  return l;
}

}  // namespace report
