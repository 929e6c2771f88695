// The accounting-entry page of a voucher: header, lines with debit and
// credit sums, VAT book, cost centres, history and business unit.

#include "data/db_dll.h"
#include "data/sql_values.h"
#include "details/detail_pages.h"
#include "platform/vb.h"
#include "startup/globals.h"

namespace details {

// Each part is zero-padded on the left and then cut to its width, so month "3" and number "45"
// give "03-00000045"; a longer month such as "123" keeps only its last two characters, "23", and a
// number longer than 8 digits keeps its last 8.
std::string entryNumberText(const std::string& mes, const std::string& numero) {
  return vb::Right("00" + mes, 2) + "-" + vb::Right("00000000" + numero, 8);
}

// The debit sum restarts as a Currency zero, not as an empty Variant, so debeText prints a
// formatted zero even when no debit line follows.
void EntrySums::start() {
  debe_ = vb::Variant(vb::Currency());
  haber_ = 0;
}

// Null amounts are skipped. A case-insensitive "D" adds to the debit sum as Currency. Any other
// marker adds to the credit sum as a double, and that includes "H", a blank or any other text. For
// example, add("d", 10) and then add("X", 1) leave debit 10 and credit 1. The isEmpty check covers
// a debit sum that start() never set.
void EntrySums::add(const std::string& debeHaber, const vb::Variant& importe) {
  if (importe.isNull()) return;
  if (vb::EqualsCI(debeHaber, "D"))
    debe_ = vb::Variant((debe_.isEmpty() ? vb::Currency() : vb::CCur(debe_)) + vb::CCur(importe));
  else
    haber_ += vb::CDbl(importe);
}

// Debit is formatted through valorATexto of its Currency Variant, while credit goes through CStr
// of a double, so the two columns can be formatted differently.
std::string EntrySums::debeText() const { return data::valorATexto(debe_); }
std::string EntrySums::haberText() const { return vb::CStr(vb::Variant(haber_)); }

namespace {

// Opens a row with a blank two-column cell and a wide spanning cell, closes the table still open
// before it, and starts small text. The VAT-book and cost-centre blocks are prefixed with it.
constexpr const char* kSubBlock =
    "<TR VALIGN=TOP><TD COLSPAN=2> </TD><TD COLSPAN=60 ROWSPAN=61></TABLE><br><FONT SIZE=1 FACE=' Times New Roman '>";

// A VAT-book rate heading: the field's text read as money and written back.
std::string rateText(data::Recordset& rs, const char* field) {
  // The field is turned to text, parsed back as money and formatted again, so the rate heading is
  // shown in the money format used for amounts.
  auto& u = startup::gUtilidades();
  return u.ValorATexto(vb::Variant(u.TextoAMoneda(u.ValorATexto(rs[field]))));
}

// "<TR VALIGN=TOP>" and one TableRowDetalle cell per field.
std::string rowOf(data::Recordset& rs, std::initializer_list<const char*> fields) {
  // Each cell comes from fieldHtml, so the row has exactly as many cells as names given, in that
  // order.
  std::string l = "<TR VALIGN=TOP>";
  for (const char* f : fields) l += "<TD CLASS=TableRowDetalle>" + fieldHtml(rs, f) + "</TD>";
  return l + "</TR>";
}

// The entry's whole key as it goes into SQL: month and number unquoted,
// so only whole numbers.
struct Key {
  // The period is quoted in SQL; the month and number are pasted bare, which is why keyOf admits
  // only whole-number text for them.
  std::string periodo, mes, numero;
  // "' and PERIODO='..' and MES_OPERATIVO=.. and [NUMERO ASIENTO]=.." (closing the quote before it)
  std::string condition() const {
    // The string starts by closing a quote, so it must be appended right after a value whose quote
    // was left open. For example, "letra='A" followed by this, with month 7 and number 120, reads
    // "letra='A' and PERIODO='…' and MES_OPERATIVO=7 and [NUMERO ASIENTO]=120".
    return "' and PERIODO='" + q(periodo) + "' and MES_OPERATIVO=" + mes + " and [NUMERO ASIENTO]=" + numero;
  }
};

// Gives no key unless both the month and the number read as whole numbers. The period uses its
// whole-number text when it has one and its plain text otherwise.
std::optional<Key> keyOf(const vb::Variant& periodo, const vb::Variant& mes, const vb::Variant& numero) {
  auto m = data::wholeNumberText(mes), n = data::wholeNumberText(numero);
  if (!m || !n) return std::nullopt;
  return Key{data::wholeNumberText(periodo).value_or(data::valorATexto(periodo)), *m, *n};
}

// State for writing one entry page. The references must outlive the object; GenerarAsiento keeps
// it within the call that receives them.
struct Entry {
  DetailContext& c;
  const DetailKey& k;
  const std::string& cuenta;
  const report::EntryKey& asiento;
  // The type code padded to 4 characters is used in every query, while the other key parts are
  // padded only in paddedKey.
  std::string tc4;
  std::string paddedKey;  // "TC='..' and SUCURSAL='..' and NUMERO='..' and LETRA='.." (quote left open)
  std::optional<Key> key;  // the one entry shown; none for the whole voucher
  long others = 0;         // entries of the voucher (of the account, when given) not shown: opened without an entry
  data::Recordset hdr;
  EntrySums sums;

  // paddedKey leaves the letter's quote open so that lines() can append either Key::condition() or
  // a bare closing quote.
  Entry(DetailContext& ctx, const DetailKey& dk, const std::string& cta, const report::EntryKey& a)
      : c(ctx), k(dk), cuenta(cta), asiento(a), tc4(pad(dk.tc, 4)) {
    paddedKey = "TC='" + q(tc4) + "' and SUCURSAL='" + q(pad(k.sucursal, 4)) + "' and NUMERO='" +
                q(pad(k.numero, 8)) + "' and LETRA='" + q(pad(k.letra, 4));
  }
  // An entry counts as named when it differs in any part from a default-constructed EntryKey.
  bool named() const { return !(asiento == report::EntryKey{}); }

  bool openHeader();
  void header();
  void lines();
  void totals();
  std::string firstRowSql() const;
  void vatBook();
  void costCentres();
  void history();
};

// Fills key and others and opens hdr. It returns false when the named key is not whole numbers, in
// which case no query runs, or when the header query finds no rows.
bool Entry::openHeader() {
  if (named()) {
    key = keyOf(vb::Variant(asiento.periodo), vb::Variant(asiento.mes), vb::Variant(asiento.numero));
    if (!key) return false;  // names no entry: nothing to show
  } else {
    // Nothing says which entry: the voucher's first (of those carrying the
    // account, when one is given), never its entries as one.
    data::Recordset entries;
    // Lists the voucher's distinct entries in period, month and number order, so the first row is
    // the earliest.
    c.open(entries, "SELECT PERIODO, MES_OPERATIVO, [NUMERO ASIENTO] FROM MV_ASIENTOS  with(nolock) WHERE TC='" +
                        q(tc4) + "' and sucursal='" + q(k.sucursal) + "' and numero='" + q(k.numero) +
                        "' and letra='" + q(k.letra) + (vb::Trim(cuenta).empty() ? "" : "' and CUENTA='" + q(cuenta)) +
                        "' GROUP BY PERIODO, MES_OPERATIVO, [NUMERO ASIENTO] ORDER BY PERIODO, MES_OPERATIVO, "
                        "[NUMERO ASIENTO]");
    c.step([&] {
      if (entries.EOF()) return;
      key = keyOf(entries["Periodo"], entries["Mes_Operativo"], entries["numero asiento"]);
      // Counting runs only when the first entry gave a key. If its month or number is not a whole
      // number, others stays 0, key stays empty, and every later query covers the whole voucher.
      for (entries.MoveNext(); key && !entries.EOF(); entries.MoveNext()) ++others;
    });
  }
  // Filtered by the account when one is given and by the chosen entry when there is a key. Without
  // a key it is ordered by Secuencia across every entry of the voucher.
  c.open(hdr,
         "SELECT fecha,detalle,[NUMERO ASIENTO], mes_operativo, unegocio, V_TA_UnidadNegocio.descripcion as "
         "unegociodescripcion,tc_origen,cpte_origen from mv_asientos  with(nolock) left outer join "
         "V_TA_UnidadNegocio on mv_asientos.unegocio= V_TA_UnidadNegocio.codigo WHERE  TC='" +
             q(tc4) + "' and sucursal='" + q(k.sucursal) + "' and numero='" + q(k.numero) + "' and letra='" +
             q(k.letra) + (cuenta.empty() ? "" : "' AND CUENTA='" + q(cuenta)) +
             (key ? key->condition() + " order by Secuencia " : "' order by Secuencia "));
  return c.hasRows(hdr);
}

// Cpte_Origen is split by position: characters 1-4 are the branch, 5-12 the number and 13 the
// letter. For example, "000100001234A" gives "0001", "00001234" and "A", which feed the link to
// the origin voucher.
void Entry::header() {
  c.put([&] {
    std::string t = fieldText(hdr, "Tc_Origen"), cp = fieldText(hdr, "Cpte_Origen");
    std::string suc = vb::Mid(cp, 1, 4), num = vb::Mid(cp, 5, 8), let = vb::Mid(cp, 13, 1);
    return "<TABLE><TR VALIGN=TOP><TD class=TableCabeceraCaption ><B>Asiento N°:</B></TD>"
           "<TD class=TableCabeceraValor>" +
           h(entryNumberText(fieldText(hdr, "Mes_Operativo"), fieldText(hdr, "numero asiento"))) +
           "</TD></tr><tr><TD class=TableCabeceracaption><B>Fecha:</B></TD><TD class=TableCabeceraValor>&nbsp;" +
           fieldHtml(hdr, "fecha") +
           "</TD></tr><tr><TD class=TableCabeceraCaption ><B> Comprobante: </TD><TD class=TableCabeceraValor>&nbsp;" +
           h(k.tc) + " " + h(k.id()) +
           "</TD></tr><tr><TD class=TableCabeceraCaption ><B> Concepto: </TD><TD class=TableCabeceraValor>&nbsp;" +
           fieldHtml(hdr, "Detalle") +
           "</TD></tr><TD class=TableCabeceraCaption ><B> Cpte Origen: </TD><TD class=TableCabeceraValor><A HREF=" +
           voucherLink(t, suc, num, let) + ">&nbsp;" + h(t) + " " + h(cp) + "</TD></tr>";
  });
  c.line("</TABLE>");
}

// Every line of the one entry shown (of the whole voucher when its key is no
// whole number); the debit and credit sums gather on the way.
void Entry::lines() {
  // The WHERE clause ends on paddedKey's open quote, and the next line closes it either with the
  // entry condition or with a bare quote.
  const std::string select =
      "SELECT CUENTA, MA_CUENTAS.DESCRIPCION,NROCOMPROBANTEBANCARIO,V_TA_BANCOS.IDBANCO, V_TA_BANCOS.DESCRIPCION AS "
      "DESCRIPCIONBANCO,VENCIMIENTO,[DEBE-HABER],IMPORTE  from MV_ASIENTOS  with(nolock) left join MA_CUENTAS on "
      "MA_CUENTAS.Codigo = MV_ASIENTOS.Cuenta left join V_TA_BANCOS on V_TA_BANCOS.IdBanco = MV_ASIENTOS.IdBanco "
      "Where " + paddedKey;
  data::Recordset rs;
  c.open(rs, key ? select + key->condition() + " ORDER BY SECUENCIA" : select + "' ORDER BY SECUENCIA");
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  // The sums restart here, so the totals reflect only the lines written below.
  sums.start();
  c.line("<TR VALIGN=TOP><TD COLSPAN=2> </TD><TD COLSPAN=60 ROWSPAN=61><br><FONT SIZE=1 FACE=' Times New Roman '>"
         "<B>ASIENTOS </B><TABLE ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 CELLPADDING=0 BORDER=0>"
         "<TR VALIGN=TOP BGCOLOR=aeaaea><TD CLASS=TableCABDetalle>CUENTA</TD>"
         "<TD CLASS=TableCABDetalle>DESCRIPCION</TD><TD CLASS=TableCABDetalle>CHEQUE</TD>"
         "<TD CLASS=TableCABDetalle >VENCIMIENTO</TD><TD CLASS=TableCABDetalle ALIGN =RIGHT >DEBE</TD>"
         "<TD CLASS=TableCABDetalle ALIGN =RIGHT >HABER</TD></TR>");
  // Per row, the order is: write the row, add its amount to the sums, then advance. A marker that
  // is neither "D" nor "H" shows in neither column but is still added to the credit sum.
  while (!c.test([&] { return rs.EOF(); })) {
    c.put([&] {
      std::string dh = fieldText(rs, "DEBE-HABER");
      std::string imp = fieldHtml(rs, "Importe");
      return "<TR VALIGN=TOP><TD CLASS=TableRowdETALLE>" + fieldHtml(rs, "Cuenta") +
             "</TD><TD CLASS=TableRowdETALLE>" + fieldHtml(rs, "Descripcion") +
             "</TD><TD CLASS=TableRowdETALLE>" + fieldHtml(rs, "NroComprobanteBancario") +
             fieldHtml(rs, "DescripcionBanco") + "</TD><TD CLASS=TableRowdETALLE>" + fieldHtml(rs, "Vencimiento") +
             "</TD><TD CLASS=TableRowdETALLE ALIGN=RIGHT>" + (vb::EqualsCI(dh, "D") ? imp : "") +
             "</TD><TD CLASS=TableROWDetalle ALIGN=RIGHT  >" + (vb::EqualsCI(dh, "H") ? imp : "") + "</TD></TR>";
    });
    c.step([&] { sums.add(fieldText(rs, "DEBE-HABER"), rs["Importe"]); });
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

// Closes two open tables and writes the footer row. The caption is padded with 72 non-breaking
// spaces, and the debit and credit sums sit in the last two cells.
void Entry::totals() {
  c.put([&] {
    std::string caption = "<td class=TableCABpIE ><B> Suma de Debitos y Creditos: ";
    for (int i = 0; i < 72; ++i) caption += "&nbsp;";
    caption += " </B></td>";
    return "</table></table><br><hr HEIGHT=3 NOSHADE><table width=100% NOSHADE BORDER=0  CELLSPACING=0 "
           "CELLPADDING=0><tr BGCOLOR=FFFFFF>" +
           caption + "<td></td> <td></td> <td></td> <td></td> <td class=TableCABpIE align=right>" +
           h(sums.debeText()) + "</td><td class=TableCABpIE align=right>" + h(sums.haberText()) +
           "</td></TR></TABLE> <hr HEIGHT=3 NOSHADE>";
  });
}

// First row of the entry (or of the voucher), for VAT book and cost centres.
std::string Entry::firstRowSql() const {
  return "SELECT TOP 1 * from MV_ASIENTOS  with(nolock) WHERE TC='" + q(tc4) + "' and SUCURSAL='" + q(k.sucursal) +
         "' AND NUMERO='" + q(k.numero) + "' AND LETRA='" + q(k.letra) +
         (key ? key->condition() + " ORDER BY SECUENCIA" : "' ORDER BY SECUENCIA");
}

// The query returns at most one row, so the loop writes the VAT book at most once.
void Entry::vatBook() {
  data::Recordset rs;
  c.open(rs, firstRowSql());
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  while (!c.test([&] { return rs.EOF(); })) {
    // The VAT tables are written only when liva_tipo holds something other than blanks. Each time,
    // two heading-and-row pairs are written: the rates and amounts first, then the withholdings
    // and the total.
    if (c.test([&] { return !vb::Trim(fieldText(rs, "liva_tipo")).empty(); })) {
      c.put([&] {
        return std::string(kSubBlock) +
               "<B>DETALLE LIBRO DE IVA</B><TABLE NOSHADE BORDER=1 ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 "
               "CELLPADDING=0 BORDER=0><TR VALIGN=TOP BGCOLOR=#EEE8AA><TD CLASS=TableCABDetalle>LIBRO</TD>"
               "<TD CLASS=TableCABDetalle>NETO GRAV.</TD><TD CLASS=TableCABDetalle>NETO NO GRAV.</TD>"
               "<TD CLASS=TableCABDetalle>EXENTO</TD><TD CLASS=TableCABDetalle>IVA " +
               h(rateText(rs, "liva_aliciva")) + "%</TD><TD CLASS=TableCABDetalle>IVA " +
               h(rateText(rs, "liva_aliciva2")) + "%</TD><TD CLASS=TableCABDetalle>IVA " +
               h(rateText(rs, "liva_aliciva3")) + "%</TD><TD CLASS=TableCABDetalle>IVA " +
               h(rateText(rs, "liva_aliciva4")) + "%</TD><TD CLASS=TableCABDetalle>IVA REC. " +
               h(rateText(rs, "liva_alicivaREC")) + "%</TD></TR>";
      });
      c.put([&] {
        return rowOf(rs, {"liva_tipo", "LIVA_ImpNetoGrav", "LIVA_ImpNetoNGrav", "Liva_Exento", "Liva_ImpIva",
                          "Liva_ImpIva2", "Liva_ImpIva3", "LIVA_ImpIVA4", "Liva_ImpIvaRec"});
      });
      c.put([&] {
        return std::string(kSubBlock) +
               "<TABLE NOSHADE BORDER=1 ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 CELLPADDING=0 BORDER=0>"
               "<TR VALIGN=TOP BGCOLOR=#EEE8AA><TD CLASS=TableCABDetalle>RET. PERC.</TD>"
               "<TD CLASS=TableCABDetalle>RET. IBTOS.</TD><TD CLASS=TableCABDetalle>RET. GCIAS.</TD>"
               "<TD CLASS=TableCABDetalle>IVA TROS " +
               h(rateText(rs, "LIVA_ALICIVA1TERCEROS")) + "% </TD><TD CLASS=TableCABDetalle>IVA TROS " +
               h(rateText(rs, "LIVA_ALICIVA2TERCEROS")) + "% </TD><TD CLASS=TableCABDetalle>TOTAL</TD></TR>";
      });
      c.put([&] {
        return rowOf(rs, {"LIVA_Ret_Perc", "LIVA_Ret_IBtos", "LIVA_Ret_Ganancias", "LIVA_IMPIVA1TERCEROS",
                          "LIVA_IMPIVA2TERCEROS", "Liva_Total"});
      });
    }
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

// Writes nothing when the first row has no rows or its month or number is not a whole number.
// Cost-centre rows are matched by the period, month, number and Tipo_Reg read from that first row.
void Entry::costCentres() {
  data::Recordset rs;
  c.open(rs, firstRowSql());
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  // Month and entry number go unquoted: only whole numbers.
  std::optional<std::string> mes, numero;
  std::string periodo, tipoReg;
  c.step([&] {
    mes = data::wholeNumberText(rs["Mes_Operativo"]);
    numero = data::wholeNumberText(rs["numero asiento"]);
    periodo = fieldText(rs, "Periodo");
    tipoReg = fieldText(rs, "Tipo_Reg");
  });
  if (!mes || !numero) return;
  data::Recordset cc;
  c.open(cc, "SELECT * FROM MV_ASIENTOSCCOSTO  with(nolock) WHERE PERIODO='" + q(periodo) +
                 "' AND MES_OPERATIVO=" + *mes + " AND [NUMERO ASIENTO]=" + *numero + " AND TIPO_REG='" +
                 q(tipoReg) + "' ORDER BY SECUENCIA");
  if (c.hasRows(cc)) {
    c.line(std::string(kSubBlock) +
           "<B>CENTRO DE COSTOS</B><TABLE NOSHADE BORDER=1 ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 "
           "CELLPADDING=0 BORDER=0><TR VALIGN=TOP BGCOLOR=#DDA0DD><TD CLASS=TableCABDetalle>CUENTA</TD>"
           "<TD CLASS=TableCABDetalle>DESCRIPCION</TD><TD CLASS=TableCABDetalle>CCOSTO</TD>"
           "<TD CLASS=TableCABDetalle>DESCRIPCION</TD><TD CLASS=TableCABDetalle>PORCENTAJE</TD>"
           "<TD CLASS=TableCABDetalle>IMPORTE</TD></TR>");
    c.step([&] { cc.MoveFirst(); });
    while (!c.test([&] { return cc.EOF(); })) {
      std::string cta, cco;
      c.step([&] {
        cta = fieldText(cc, "Cuenta");
        cco = fieldText(cc, "CCosto");
      });
      // Each cost-centre row makes two lookups by code, one for the account description and one
      // for the cost-centre description.
      std::string ctaDesc = c.datosTabla("MA_CUENTAS", cta, "DESCRIPCION", "CODIGO", "");
      std::string ccoDesc = c.datosTabla("TA_CCOSTO", cco, "DESCRIPCION", "CODIGO", "");
      c.put([&] {
        return "<TR VALIGN=TOP><TD CLASS=TableRowDetalle>" + h(cta) + "</TD><TD CLASS=TableRowDetalle>" + h(ctaDesc) +
               "</TD><TD CLASS=TableRowDetalle>" + h(cco) + "</TD><TD CLASS=TableRowDetalle>" + h(ccoDesc) +
               "</TD><TD CLASS=TableRowDetalle>" + fieldHtml(cc, "Porcentaje") + "</TD><TD CLASS=TableRowDetalle>" +
               fieldHtml(cc, "Importe") + "</TD></TR>";
      });
      c.step([&] { cc.MoveNext(); });
    }
    c.line("</TABLE>");
  }
  // Runs whether or not the cost-centre query returned rows.
  c.step([&] { data::gBase().CierraRecordset(cc); });
}

// Matches actions by the padded type code and the voucher's id() text.
void Entry::history() {
  data::Recordset rs;
  c.open(rs, "SELECT TIPO_ACCION, FECHAHORA, USUARIO, PC,SYSTEMUSER from V_MV_CPTEACCIONES  with(nolock) WHERE TC='" +
                 q(tc4) + "' and IDCOMPROBANTE='" + q(k.id()) + "'");
  if (c.hasRows(rs)) writeHistory(c, rs);
}

}  // namespace

// The page start and the closing tags are always written. Every section between them needs
// openHeader to succeed. A PageLeft thrown by any step ends the page quietly, while any other
// exception reaches the caller.
void GenerarAsiento(DetailContext& c, const std::string& path, const DetailKey& k, const std::string& cuenta,
                    const report::EntryKey& asiento) {
  Entry e(c, k, cuenta, asiento);
  try {
    writePageStart(c, path, "DSH60CBTEctable", k, false);
    if (e.openHeader()) {
      e.header();
      // When others is 2, the note reads "primero de los 3 asientos", followed by the account when
      // one was given.
      if (e.others > 0)
        c.line("<p>" +
               h("Se muestra el primero de los " + std::to_string(e.others + 1) + " asientos de este comprobante" +
                 (vb::Trim(cuenta).empty() ? "" : " con la cuenta " + cuenta) + ".") +
               "</p>");
      e.lines();
      e.totals();
      e.vatBook();
      e.costCentres();
      e.history();
      // The business-unit line comes from the header recordset and is written last, after the
      // history.
      c.put([&] { return businessUnitLine(e.hdr); });
    }
    c.line("</body></html>");
    c.step([&] { c.file.close(); });
  } catch (const PageLeft&) {
  }
}

}  // namespace details
