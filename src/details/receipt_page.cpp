// The receipt or payment page: header, payment means, settled vouchers,
// total in words, concept, discounts and retentions, history, unit.

#include "details/detail_pages.h"
#include "platform/vb.h"
#include "startup/globals.h"

namespace details {

namespace {

// Opens a row whose wide cell holds one list section: each list appends its bold title, closes the
// bold with "</B>", then adds kInnerTable and a header row. Both paymentMeans and settled use it.
constexpr const char* kListHead =
    "<TR VALIGN=TOP><TD COLSPAN=2> </TD><TD COLSPAN=60 ROWSPAN=61><br><FONT SIZE=1 FACE=' Times New Roman '><B>";
// The table that holds one list's rows. Each list closes it with its final c.line("</TABLE>").
constexpr const char* kInnerTable = "<TABLE ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 CELLPADDING=0 BORDER=0>";
// Right-aligned, unwrapped cell for the amount columns of both lists.
constexpr const char* kNumCell = "<TD CLASS=TableROWDetalle ALIGN=RIGHT  NOWRAP>";

// A field the purchase header does not select reads as empty text.
std::string optionalField(data::Recordset& rs, std::string_view name) {
  // The purchase header statement does not select DESCUENTOS or the RET*_Importe columns. Checking
  // hasField first turns those cells into "" instead of reading a column the recordset lacks.
  return rs.hasField(name) ? fieldHtml(rs, name) : std::string();
}

// Shared state for one receipt page. openHeader must run first and succeed. header then reads the
// account into cuentaCab, and paymentMeans uses it to leave the header's own entry line out.
// totals, history and the business-unit line all read hdr.
struct Receipt {
  // Held by reference: a Receipt must not outlive the context or key it was built from, as in
  // GenerarRecibo, where it is a local.
  DetailContext& c;
  const DetailKey& k;
  // Chooses the sales tables (V_MV_Cpte) over the purchase ones (C_MV_Cpte). In settled it is only
  // one of the inputs that pick the voucher table.
  bool venta;
  // The key's type, branch, number and letter, passed through pad with widths 4, 4, 8 and 4. The
  // statements compare these padded forms, not the raw key.
  std::string tc4, suc4, num8, let4;
  // Stays "" when the header is not found. It is also GenerarRecibo's return value.
  std::string cuentaCab;  // the header's account
  data::Recordset hdr;

  // Pads the key once here so every section builds its statements from the same padded parts.
  Receipt(DetailContext& ctx, const DetailKey& key, bool esVenta)
      : c(ctx), k(key), venta(esVenta), tc4(pad(key.tc, 4)), suc4(pad(key.sucursal, 4)), num8(pad(key.numero, 8)),
        let4(pad(key.letra, 4)) {}

  bool openHeader();
  void header();
  void paymentMeans();
  void settled();
  void totals();
  void history();
};

// Selects the receipt header by padded type and idcomprobante. Only the sales form sums the four
// discounts into DESCUENTOS and reads the retentions, with isnull turning a Null into 0.
bool Receipt::openHeader() {
  if (venta)
    c.open(hdr,
           "SELECT NOMBRE,COMENTARIOS, v_mv_cpte.DOMICILIO, v_mv_cpte.LOCALIDAD,CUENTA,IDCOMPLEMENTO, CODIGOPOSTAL, "
           "FECHA, v_mv_cpte.comentarios, v_mv_cpte.TELEFONO, MATRICULA,MODELO,SERIE, FECHAESTINICIO,FECHAESTFIN, "
           "ma_cuentasadic.contacto,unegocio, V_TA_UnidadNegocio.descripcion as unegociodescripcion, "
           "isnull(importe,0) as importe, isnull(RETGAN_Importe,0) as RETGAN_Importe ,isnull(RETIBR_Importe,0) as "
           "RETIBR_Importe,isnull(RETIVA_Importe,0) as RETIVA_Importe,  (V_MV_Cpte.impdescuento1 + "
           "V_MV_Cpte.impdescuento2 + V_MV_Cpte.impdescuento3 + V_MV_Cpte.impdescuento4) AS DESCUENTOS ,   "
           "V_MV_Cpte.ImporteIva,v_mv_cpte.AlicIvaRec, V_MV_Cpte.ImporteIvaRec,V_MV_Cpte.ImporteIva2,"
           "V_MV_Cpte.ImpIVA3,V_MV_Cpte.ImpIVA4 FROM V_MV_Cpte  with(nolock) LEFT OUTER JOIN MA_CUENTASADIC ON "
           "V_MV_Cpte.CUENTA = MA_CUENTASADIC.CODIGO LEFT OUTER JOIN V_TA_UnidadNegocio ON V_MV_Cpte.UNEGOCIO = "
           "V_TA_UnidadNegocio.Codigo WHERE TC='" +
               q(tc4) + "' and idcomprobante='" + q(k.id()) + "'");
  else
    c.open(hdr,
           "SELECT NOMBRE,COMENTARIOS, c_mv_cpte.DOMICILIO, c_mv_cpte.LOCALIDAD,CUENTA, CODIGOPOSTAL, FECHA, "
           "c_mv_cpte.comentarios, c_mv_cpte.TELEFONO,  ma_cuentasadic.contacto,unegocio, "
           "V_TA_UnidadNegocio.descripcion as unegociodescripcion, isnull(importe,0) as importe, "
           "c_mv_Cpte.importe_s_iva, c_mv_Cpte.porcdescuento1, c_mv_Cpte.impdescuento1 , c_mv_Cpte.porcdescuento2, "
           "c_mv_Cpte.impdescuento2 , c_mv_Cpte.porcdescuento3, c_mv_Cpte.impdescuento3, c_mv_Cpte.porcdescuento4, "
           "c_mv_Cpte.impdescuento4, c_mv_Cpte.ImporteImpuestosInternos,   c_mv_Cpte.ImporteIva,c_mv_cpte.AlicIvaRec, "
           "c_mv_Cpte.ImporteIvaRec,c_mv_Cpte.ImporteIva2 FROM C_MV_Cpte  with(nolock) LEFT OUTER JOIN MA_CUENTASADIC "
           "ON C_MV_Cpte.CUENTA = MA_CUENTASADIC.CODIGO LEFT OUTER JOIN V_TA_UnidadNegocio ON C_MV_Cpte.UNEGOCIO = "
           "V_TA_UnidadNegocio.Codigo WHERE  TC='" +
               q(tc4) + "' and idcomprobante='" + q(k.id()) + "'");
  // The answer decides between the full page and notFoundLine in GenerarRecibo.
  return c.hasRows(hdr);
}

void Receipt::header() {
  // Read before any section: paymentMeans filters on cuentaCab, so it must be set first.
  c.step([&] { cuentaCab = fieldText(hdr, "Cuenta"); });
  // Starts with a blank spacer cell so the header lines up under the title table's leading column.
  c.put([&] { return "<TR VALIGN=TOP><TD> </TD>" + nameCells(hdr, k); });
  c.put([&] { return complementLine(hdr, venta); });
  c.put([&] {
    return "<TR VALIGN=TOP><TD> </TD><TD class=TableCabeceraCaption COLSPAN=8><B>Domicilio:</B></TD>"
           "<TD class=TableCabeceravalor COLSPAN=15 NOWRAP>" +
           fieldHtml(hdr, "Domicilio") +
           "</TD></TR><TR VALIGN=TOP><TD> </TD><TD class=TableCabeceraCaption COLSPAN=8><B>Localidad:</B></TD>"
           "<TD class=TableCabeceravalor COLSPAN=27 NOWRAP>" +
           fieldHtml(hdr, "Localidad") +
           "</TD><TD cOLSPAN=4> </TD><TD class=TableCabeceraCaption COLSPAN=5><B>Cp.</B></TD>"
           "<TD class=TableCabeceraValor COLSPAN=4 NOWRAP>" +
           fieldHtml(hdr, "CODIGOPOSTAL") +
           "</TD><TD COLSPAN=3> </TD><TD class=TableCabeceraCaption COLSPAN=11><B>Fecha:</B></TD>"
           "<TD COLSPAN=3> </TD><TD class=TableCabeceraValor COLSPAN=5 NOWRAP>" +
           fieldHtml(hdr, "fecha") + "</TD></TR>";
  });
  // contactLine leaves its row open (the voucher page adds more cells to it), so the receipt
  // closes it here.
  c.put([&] { return contactLine(hdr) + "</TR>"; });
  // Ends the table the header rows were written into, which writePageStart left open.
  c.line("</TABLE>");
}

// Payment means: the entry's other lines.
void Receipt::paymentMeans() {
  data::Recordset rs;
  // The other lines of the same entry in MV_ASIENTOS, which are the payment means. The line on the
  // header's own account is excluded: with cuentaCab "C1", only lines whose cuenta differs from
  // 'C1' remain.
  c.open(rs, "SELECT CUENTA, MA_CUENTAS.DESCRIPCION,NROCOMPROBANTEBANCARIO,V_TA_BANCOS.IDBANCO, "
             "V_TA_BANCOS.DESCRIPCION AS DESCRIPCIONBANCO, VENCIMIENTO,[DEBE-HABER],IMPORTE  from MV_ASIENTOS  "
             "with(nolock) left join MA_CUENTAS on MA_CUENTAS.Codigo = MV_ASIENTOS.Cuenta left join V_TA_BANCOS "
             "on V_TA_BANCOS.IdBanco = MV_ASIENTOS.IdBanco Where TC='" +
                 q(tc4) + "' and SUCURSAL='" + q(suc4) + "' and NUMERO='" + q(num8) + "' and LETRA='" + q(let4) +
                 "'and cuenta <> '" + q(cuentaCab) + "'");
  // With no lines, nothing is written, not even the section title.
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  c.line(std::string(kListHead) + "DETALLES DEL PAGO </B>" + kInnerTable +
         "<TR VALIGN=TOP BGCOLOR=aeaaea><TD CLASS=TableCABDetalle>MEDIO DE PAGO</TD>"
         "<TD CLASS=TableCABDetalle>NUMERO</TD><TD CLASS=TableCABDetalle >BANCO</TD>"
         "<TD CLASS=TableCABDetalle >VENCIMIENTO</TD><TD CLASS=TableCABDetalle ALIGN=RIGHT ></TD>"
         "<TD CLASS=TableCABDetalle ALIGN =RIGHT >IMPORTE</TD></TR>");
  // c.test reads EOF and c.step advances. Without the MoveNext at the end of the body, the loop
  // would never reach EOF.
  while (!c.test([&] { return rs.EOF(); })) {
    c.put([&] {
      // DEBE-HABER fills the column whose heading is left blank.
      return "<TR VALIGN=TOP><TD CLASS=TableRowdETALLE>" + fieldHtml(rs, "Cuenta") + " - " +
             fieldHtml(rs, "Descripcion") + "</TD><TD CLASS=TableRowdETALLE>" +
             fieldHtml(rs, "NroComprobanteBancario") + "</TD><TD CLASS=TableRowdETALLE>" + fieldHtml(rs, "IdBanco") +
             " " + fieldHtml(rs, "DescripcionBanco") + "</TD><TD CLASS=TableRowdETALLE>" +
             fieldHtml(rs, "Vencimiento") + "</TD><TD CLASS=TableRowdETALLE>" + fieldHtml(rs, "DEBE-HABER") +
             "</TD>" + kNumCell + fieldHtml(rs, "Importe") + "</TD></TR>";
    });
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

// The vouchers the receipt settles.
void Receipt::settled() {
  // Narrows MV_APLICACION to the applications made by this receipt, using the padded key parts.
  const std::string where = "MV_APLICACION.TC='" + q(tc4) + "' and MV_APLICACION.SUCURSAL='" + q(suc4) +
                            "' and MV_APLICACION.NUMERO='" + q(num8) + "' and MV_APLICACION.LETRA='" + q(let4) + "'";
  // The settled vouchers are read from C_MV_Cpte for a purchase receipt, or for the types PG, OPG
  // and PGFP, compared to the raw key without regard to case. For example, a sales receipt of type
  // "pg" still reads purchase vouchers. Every other sales receipt reads V_MV_Cpte.
  bool compras = !venta || vb::EqualsCI(k.tc, "PG") || vb::EqualsCI(k.tc, "OPG") || vb::EqualsCI(k.tc, "PGFP");
  data::Recordset rs;
  // The purchase join also matches on Cuenta, so an origin voucher is only taken with the account
  // of the application line.
  if (compras)
    c.open(rs, "SELECT C_MV_CPTE.FECHA,C_MV_CPTE.IMPORTE, MV_APLICACION.TCO_ORIGEN,MV_APLICACION.SUCURSAL_ORIGEN,"
               "MV_APLICACION.NUMERO_ORIGEN,MV_APLICACION.LETRA_ORIGEN,MV_APLICACION.IDCOMPROBANTE_ORIGEN, "
               "MV_APLICACION.IMPORTE AS APLICADO from dbo.MV_APLICACION INNER JOIN dbo.C_MV_Cpte ON "
               "dbo.MV_APLICACION.TCO_ORIGEN = dbo.C_MV_Cpte.TC AND dbo.MV_APLICACION.IDComprobante_Origen = "
               "dbo.C_MV_Cpte.IDCOMPROBANTE AND dbo.MV_APLICACION.Cuenta = dbo.C_MV_Cpte.Cuenta WHERE "
               "MV_APLICACION.TCO_ORIGEN=C_MV_CPTE.TC AND MV_APLICACION.IDCOMPROBANTE_ORIGEN=C_MV_CPTE.IDCOMPROBANTE AND " +
                   where);
  else
    c.open(rs, "SELECT V_MV_CPTE.FECHA,V_MV_CPTE.IMPORTE, MV_APLICACION.TCO_ORIGEN,MV_APLICACION.SUCURSAL_ORIGEN,"
               "MV_APLICACION.NUMERO_ORIGEN,MV_APLICACION.LETRA_ORIGEN,MV_APLICACION.IDCOMPROBANTE_ORIGEN, "
               "MV_APLICACION.IMPORTE AS APLICADO from MV_APLICACION, V_MV_CPTE WHERE "
               "MV_APLICACION.TCO_ORIGEN=V_MV_CPTE.TC AND MV_APLICACION.IDCOMPROBANTE_ORIGEN=V_MV_CPTE.IDCOMPROBANTE AND " +
                   where);
  // No applications means no section at all.
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  c.line(std::string(kListHead) + "COMPROBANTES AFECTADOS</B>" + kInnerTable +
         "<TR VALIGN=TOP BGCOLOR=aeaaea><TD CLASS=TableCABDetalle>FECHA</TD>"
         "<TD CLASS=TableCABDetalle>COMPROBANTE</TD><TD CLASS=TableCABDetalle ALIGN =RIGHT>IMPORTE ORIGINAL</TD>"
         "<TD CLASS=TableCABDetalle ALIGN =RIGHT >APLICADO</TD></TR>");
  while (!c.test([&] { return rs.EOF(); })) {
    c.put([&] {
      // The link is built from the origin's text fields. The cell shows the origin type and its
      // IDCOMPROBANTE.
      return "<TR VALIGN=TOP><TD CLASS=TableRowdETALLE>" + fieldHtml(rs, "fecha") +
             "</TD><TD CLASS=TableRowdETALLE><A HREF=" +
             voucherLink(fieldText(rs, "TCO_ORIGEN"), fieldText(rs, "Sucursal_Origen"), fieldText(rs, "numero_Origen"),
                         fieldText(rs, "Letra_Origen")) +
             ">" + fieldHtml(rs, "TCO_ORIGEN") + " " + fieldHtml(rs, "IDCOMPROBANTE_ORIGEN") + "</TD>" + kNumCell +
             fieldHtml(rs, "Importe") + "</TD>" + kNumCell + fieldHtml(rs, "APLICADO") + "</TD></TR>";
    });
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

// Total in words, concept, discounts and retentions.
void Receipt::totals() {
  c.put([&] {
    // The same text feeds both the amount in words and the figure in parentheses. For sales,
    // isnull in the header statement makes a Null amount read as 0.
    std::string importe = fieldText(hdr, "Importe");
    // The leading "</table></table>" closes tables still open from the lists and the title before
    // the totals block starts.
    return "</table></table><br><hr HEIGHT=3 NOSHADE><table  NOSHADE BORDER=0  CELLSPACING=0 CELLPADDING=0>"
           "<tr BGCOLOR=FFFFFF><td class=TableCABpIE ><B> TOTAL:   </B></td><td class=TableCABpIE>&nbsp;&nbsp;" +
           h(startup::gUtilidades().ImporteEnLetras(vb::Variant(importe))) + " (" + h(importe) + ")</td> </TR></TABLE>";
  });
  c.put([&] {
    return "<table NOSHADE BORDER=0  CELLSPACING=0 CELLPADDING=0><tr BGCOLOR=FFFFFF>"
           "<td class=TableCABpIE ><B> EN CONCEPTO DE:   </B></td><td class=TableCABpIE>&nbsp;&nbsp;" +
           fieldHtml(hdr, "COMENTARIOS") + "</td> </TR></TABLE>";
  });
  // The purchase header has no discount or retention columns: their cells stay empty.
  c.put([&] {
    return "<BR><table  NOSHADE BORDER=1 CELLSPACING=0 CELLPADDING=0><tr BGCOLOR=FFFFFF>"
           "<td class=TableCABpIE > <B> DESCUENTOS OTORGADOS &nbsp;</B></td><td class=TableCABpIE>&nbsp" +
           optionalField(hdr, "DESCUENTOS") +
           "</td></TR><TR><td class=TableCABpIE> <B> RETENCION GANACIAS   </B></td><td class=TableCABpIE>&nbsp" +
           optionalField(hdr, "RETGAN_Importe") +
           "</td></TR><TR><td class=TableCABpIE> <B> RETENCION I. BRUTOS  </B></td><td class=TableCABpIE>&nbsp" +
           optionalField(hdr, "RETIBR_Importe") +
           "</td></TR><TR><td class=TableCABpIE> <B> RETENCION IVA   </B></td><td class=TableCABpIE>&nbsp" +
           optionalField(hdr, "RETIVA_Importe") + "</td></TR></table> <hr HEIGHT=3 NOSHADE>";
  });
}

// The actions on this voucher. For sales they are narrowed to the header's IdComplemento; purchase
// receipts get no such filter.
void Receipt::history() {
  data::Recordset rs;
  std::string sql = "SELECT TIPO_ACCION, FECHAHORA, USUARIO, PC,SYSTEMUSER from V_MV_CPTEACCIONES  with(nolock) "
                    "WHERE TC='" + q(tc4) + "' and IDCOMPROBANTE='" + q(k.id()) + "'";
  // Reads from hdr, so history must run after openHeader has succeeded.
  if (venta) c.step([&] { sql += " AND IDCOMPLEMENTO='" + q(fieldText(hdr, "IdComplemento")) + "'"; });
  c.open(rs, sql);
  // An empty history writes nothing, not even a heading.
  if (c.hasRows(rs)) writeHistory(c, rs);
}

}  // namespace

// Writes the receipt page and returns the header's account: "" when the header is missing or the
// page was left before it was read.
std::string GenerarRecibo(DetailContext& c, const std::string& path, const DetailKey& k, bool esVenta,
                          const report::EntryKey& asiento) {
  // Built outside the try so cuentaCab can still be returned after a PageLeft.
  Receipt r(c, k, esVenta);
  try {
    // The title table stays open: the header rows belong to it.
    writePageStart(c, path, "DSH600RECIBOdetalle", k, true);
    // The order of these calls is the order of the page. header must also run before paymentMeans,
    // which reads cuentaCab.
    if (r.openHeader()) {
      r.header();
      r.paymentMeans();
      r.settled();
      r.totals();
      r.history();
      c.put([&] { return businessUnitLine(r.hdr); });
    } else {
      // A missing header still gets the closing tags and the entry link below.
      c.line(notFoundLine(k));
    }
    // Closes the font and the table opened around the body.
    c.line("</font></TABLE>");
    // Written whether the header was found or not, with the entry as passed in.
    c.line("<br> <HR NOSHADE> <A HREF=" + entryLink(k, false, "", asiento) + "> [VER ASIENTO] <HR NOSHADE>");
    c.line("</body></html>");
    // Only reached when nothing threw. A PageLeft skips both the close and the remaining output.
    c.step([&] { c.file.close(); });
  } catch (const PageLeft&) {
  }
  return r.cuentaCab;
}

}  // namespace details
