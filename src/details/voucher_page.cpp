// The voucher page: heading, header, lines, totals, related vouchers,
// history, business unit, entry link and, for purchases, the scans.

#include <QUrl>
#include <cmath>

#include "data/sql_values.h"
#include "details/detail_pages.h"
#include "platform/vb.h"
#include "report/link_parser.h"
#include "startup/globals.h"

namespace details {

// Minutes as hours with two decimals and the current locale's decimal separator. For example, 90
// gives 1.5, then 150 cents, then "1" + separator + "50"; -45 gives -75 cents, then "-0" +
// separator + "75". A Null count gives "".
std::string horasText(const vb::Variant& minutos) {
  if (minutos.isNull()) return {};  // a Null count has no hours
  double v = vb::Val(vb::CStr(minutos)) / 60.0;
  // 7.5 minutes is 0.125 h, or 12.5 cents, which rounds to 13, so "0" + separator + "13".
  long long cents = std::llround(v * 100.0);  // half away from zero, as Format does
  // The sign is taken apart so that / and % work on a non-negative count. Otherwise -75 / 100
  // would give 0 and lose the sign, and -75 % 100 would give negative digits.
  bool neg = cents < 0;
  if (neg) cents = -cents;
  std::string s = (neg ? "-" : "") + std::to_string(cents / 100);
  // Appended as UTF-8 because the locale's separator need not be a single byte.
  vb::appendUtf8(s, vb::Locale::current().decimal);
  // Two digits are always written: 5 cents gives "05", not "5".
  int c = int(cents % 100);
  s += char('0' + c / 10);
  s += char('0' + c % 10);
  return s;
}

namespace {

// Opens a row whose wide cell holds one list: its title, "</B>", then kInnerTable and a header
// row. items, tasks, observations and related all use it.
constexpr const char* kLineTableHead =
    "<TR VALIGN=TOP><TD COLSPAN=2> </TD><TD COLSPAN=60 ROWSPAN=61><br><FONT SIZE=1 FACE=' Times New Roman '><B>";
// Holds one list's rows. Each list closes it with its last c.line("</TABLE>").
constexpr const char* kInnerTable = "<TABLE ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 CELLPADDING=0 BORDER=0>";
// Right-aligned, unwrapped cell for quantities and amounts.
constexpr const char* kNumCell = "<TD CLASS=TableROWDetalle ALIGN=RIGHT  NOWRAP>";

// Shared state for one voucher page. GenerarComprobante opens hdr, and for sales sets complemento
// from it, before any section runs. The line lists then use lineWhere, filtered by complement for
// sales or by account for purchases.
struct Voucher {
  DetailContext& c;
  const DetailKey& k;
  bool venta;
  // The account given by the caller. Purchase statements, related(false) and scans filter on it.
  std::string cuenta;
  // The type padded to 4 characters, which is how the statements compare it.
  std::string tc4;
  // Stays nullopt for purchases, and for a sales header whose IdComplemento is not a whole number.
  // In that case canQueryLines keeps the three line lists from running.
  std::optional<std::string> complemento;  // sales: the header's IdComplemento as an integer
  data::Recordset hdr;
  report::EntryKey asiento;  // the entry the voucher was opened from, when known

  // "... WHERE TC='FC  ' and idcomprobante='...'" (+ complement) or the purchase form.
  std::string lineWhere(const char* ventaTable, const char* compraTable) const {
    // The complement goes unquoted. Callers check canQueryLines first, since it is dereferenced
    // here.
    if (venta)
      return std::string(" from ") + ventaTable + "  with(nolock) WHERE TC='" + q(tc4) + "' and idcomprobante='" +
             q(k.id()) + "' and idcomplemento=" + *complemento;
    // Purchase lines are also narrowed to the account, and need no complement.
    return std::string(" from ") + compraTable + "  with(nolock) WHERE CUENTA = '" + q(cuenta) + "' AND  TC='" +
           q(tc4) + "' and idcomprobante='" + q(k.id()) + "'";
  }
  // Sales lines need the complement; without one no statement is sent.
  bool canQueryLines() const { return !venta || complemento.has_value(); }

  void header();
  void items();
  void tasks();
  void observations();
  void footer();
  void related(bool appliedBy);
  void history();
  void scans(const ImagePathMap& images);
};

// Opens its own table for the header and closes it at the end.
void Voucher::header() {
  data::Recordset& r = hdr;
  c.put([&] { return "<TABLE><TR VALIGN=TOP>" + nameCells(r, k); });
  c.put([&] { return complementLine(r, venta); });
  c.put([&] {
    return "<TR VALIGN=TOP><TD class=TableCabeceraCaption COLSPAN=8><B>Domicilio:</B></TD>"
           "<TD  class=TableCabeceravalor COLSPAN=27 NOWRAP>" +
           fieldHtml(r, "Domicilio") +
           "</TD></TR><TR VALIGN=TOP><TD class=TableCabeceraCaption COLSPAN=8><B>Localidad:</B></TD>"
           "<TD class=TableCabeceravalor COLSPAN=27 NOWRAP>" +
           fieldHtml(r, "Localidad") +
           "</TD><TD  COLSPAN=4> </TD><TD class=TableCabeceraCaption COLSPAN=5><B>Cp.</B></TD>"
           "<TD class=TableCabeceraValor COLSPAN=4 NOWRAP>" +
           fieldHtml(r, "CODIGOPOSTAL") +
           "</TD><TD COLSPAN=3> </TD><TD class=TableCabeceraCaption COLSPAN=11><B>Fecha:</B></TD>"
           "<TD COLSPAN=3> </TD><TD class=TableCabeceraValor COLSPAN=5 NOWRAP>" +
           fieldHtml(r, "fecha") + "</TD></TR>";
  });
  // contactLine leaves its row open. Sales append the start-date cells and close it; purchases
  // close it with a bare "</TR>".
  c.put([&] { return contactLine(r); });
  if (venta) {
    c.put([&] {
      return "<TD class=TableCabeceraCaption COLSPAN=7><B><I>Inicio</I></B></TD>"
             "<TD COLSPAN=2> </TD><TD class=TableCabeceraValor COLSPAN=10 NOWRAP>" +
             fieldHtml(r, "fechaestinicio") + "</FONT></TD></TR>";
    });
    c.put([&] {
      return "<TR VALIGN=TOP><TD class=TableCabeceraCaption COLSPAN=7><B>Matrícula:</B></TD>"
             "<TD COLSPAN=2> </TD><TD class=TableCabeceraValor COLSPAN=17>" +
             fieldHtml(r, "Matricula") +
             " </TD><TD class=TableCabeceraCaption COLSPAN=6><B>Modelo:</B></TD>"
             "<TD COLSPAN=2> </TD><TD class=TableCabeceraValor COLSPAN=6>" +
             fieldHtml(r, "modelo") +
             "</TD><TD class=TableCabeceraCaption COLSPAN=4><B>Serie:</B></TD>"
             "<TD COLSPAN=2> </TD><TD class=TableCabeceraValor COLSPAN=10>" +
             fieldHtml(r, "Serie") +
             "</TD><TD class=TableCabeceraCaption COLSPAN=7><B>Vence:</B></TD>"
             "<TD COLSPAN=2> </TD><TD class=TableCabeceraValor COLSPAN=9 NOWRAP>" +
             fieldHtml(r, "fechaestfin") + "</TD></TR> ";
    });
  } else {
    c.line("</TR>");
  }
  c.line("</TABLE>");
}

void Voucher::items() {
  // A sales voucher without a whole-number complement gets no items list.
  if (!canQueryLines()) return;
  data::Recordset rs;
  // Only sales select IMPORTEDTO. The header row and each line add the DTO column under the same
  // venta test, so the columns stay aligned.
  c.open(rs, std::string("SELECT ") +
                 (venta ? "IDARTICULO,DESCRIPCION,IDUNIDAD,CANTIDAD,IMPORTE,TOTAL,IMPORTEDTO"
                        : "IDARTICULO,DESCRIPCION,IDUNIDAD,CANTIDAD,IMPORTE,TOTAL") +
                 lineWhere("V_MV_CPTEInsumos", "C_mv_CPTEInsumos"));
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  c.line(std::string(kLineTableHead) + "INSUMOS</B>" + kInnerTable +
         "<TR VALIGN=TOP BGCOLOR=aeaaea><TD CLASS=TableCABDetalle>CODIGO</TD>"
         "<TD CLASS=TableCABDetalle>DESCRIPCION</TD><TD CLASS=TableCABDetalle >UNIDAD</TD>"
         "<TD CLASS=TableCABDetalle ALIGN=right >CANTIDAD</TD><TD CLASS=TableCABDetalle ALIGN=RIGHT >IMPORTE</TD>" +
         (venta ? "<TD CLASS=TableCABDetalle ALIGN=RIGHT >DTO</TD>" : "") +
         "<TD CLASS=TableCABDetalle ALIGN=RIGHT >TOTAL</TD></TR>");
  while (!c.test([&] { return rs.EOF(); })) {
    c.put([&] {
      std::string art = vb::Trim(fieldText(rs, "IdArticulo"));
      // The article code goes through linkField into an ARTICULO_ link. The code and the
      // description cells both link to it.
      std::string href = "ARTICULO_" + report::linkField(art);
      std::string l = "<TR VALIGN=TOP><TD CLASS=TableROWDetalle>  <A HREF=" + href + "> <font color=BLACK>" + h(art) +
                      "</a> </TD><TD CLASS=TableROWDetalle> <A HREF=" + href + "> <font color=BLACK>" +
                      h(vb::Trim(fieldText(rs, "Descripcion"))) + "</a> </TD><TD CLASS=TableROWDetalle>" +
                      fieldHtml(rs, "IdUnidad") + "</TD>";
      l += kNumCell + fieldHtml(rs, "Cantidad") + "</TD>";
      l += kNumCell + fieldHtml(rs, "Importe") + "</TD>";
      if (venta) l += kNumCell + fieldHtml(rs, "ImporteDTO") + "</TD>";
      l += kNumCell + fieldHtml(rs, "Total") + "</TD></TR>";
      return l;
    });
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

void Voucher::tasks() {
  if (!canQueryLines()) return;
  data::Recordset rs;
  // HORAS goes through horasText below, which divides it by 60 and writes two decimals.
  c.open(rs, "SELECT IDTAREA,DESCRIPCION,HORAS,VALORHORA,TOTAL" + lineWhere("V_MV_CPTETareas", "C_mv_CPTETareas"));
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  c.line(std::string(kLineTableHead) + "TAREAS</B>" + kInnerTable +
         "<TR VALIGN=TOP BGCOLOR=aeaaea><TD CLASS=TableCABDetalle>CODIGO</TD>"
         "<TD CLASS=TableCABDetalle>DESCRIPCION</TD><TD CLASS=TableCABDetalle ALIGN=RIGHT >HORAS</TD>"
         "<TD CLASS=TableCABDetalle ALIGN=RIGHT >VALOR</TD><TD CLASS=TableCABDetalle ALIGN=RIGHT >TOTAL</TD></TR>");
  while (!c.test([&] { return rs.EOF(); })) {
    c.put([&] {
      return "<TR VALIGN=TOP><TD CLASS=TableROWDetalle>   " + h(vb::Trim(fieldText(rs, "IdTarea"))) +
             " </TD><TD CLASS=TableROWDetalle> " + h(vb::Trim(fieldText(rs, "Descripcion"))) + " </TD>" + kNumCell +
             h(horasText(rs["Horas"])) + "</TD>" + kNumCell + fieldHtml(rs, "valorhora") + "</TD>" + kNumCell +
             fieldHtml(rs, "Total") + "</TD></TR>";
    });
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

void Voucher::observations() {
  if (!canQueryLines()) return;
  data::Recordset rs;
  // Observation lines, filtered the same way as items and tasks.
  c.open(rs, "SELECT TIPO_OBS,OBSERVACION,IMPORTE" + lineWhere("V_MV_CPTE_Observ", "C_mv_CPTE_Observ"));
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  c.line(std::string(kLineTableHead) + "OBSERVACIONES</B>" + kInnerTable +
         "<TR VALIGN=TOP BGCOLOR=aeaaea><TD CLASS=TableCABDetalle>TIPO</TD>"
         "<TD CLASS=TableCABDetalle>OBSERVACIONES</TD><TD CLASS=TableCABDetalle ALIGN =RIGHT >IMPORTE</TD></TR>");
  while (!c.test([&] { return rs.EOF(); })) {
    c.put([&] {
      return "<TR VALIGN=TOP><TD CLASS=TableROWDetalle>  " + h(vb::Trim(fieldText(rs, "tipo_obs"))) +
             " </TD><TD CLASS=TableROWDetalle>" + fieldHtml(rs, "Observacion") + "</TD>" + kNumCell +
             fieldHtml(rs, "Importe") + "</TD></TR>";
    });
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

void Voucher::footer() {
  data::Recordset& r = hdr;
  // Every footer cell reads the header recordset by name through this helper.
  auto f = [&](const char* name) { return fieldHtml(r, name); };
  auto discount = [&](const char* n, const char* porc, const char* imp) {
    // One discount cell. Discount 1 at 10 percent for 50 reads "1 (10) % 50 $".
    return std::string("<td class=TableCABpIE >") + n + " (" + f(porc) + ") % " + f(imp) + " $</td>";
  };
  c.put([&] {
    // Six columns: subtotal, discounts, taxes, VAT, VAT surcharge, total. Row 1 carries the
    // amounts and discount 1; row 2 carries discount 2 and the second VAT rate.
    return "</table></table><br><hr HEIGHT=3 NOSHADE><table WIDTH=100% NOSHADE BORDER=0  CELLSPACING=0 CELLPADDING=0>"
           "<tr BGCOLOR=C0C0C0><td class=TableCABpIE > <B> SUBTOTAL:   </B></td>"
           "<td class=TableCABpIE> <B> DESCUENTOS:   </B></td><td class=TableCABpIE> <B> IMPUESTOS:   </B></td>"
           "<td class=TableCABpIE> <B> IVA:   </B></td><td class=TableCABpIE> <B> IVA RECARGO:   </B></td>"
           "<td class=TableCABpIE ALIGN=right> <B> TOTAL $:   </B></td></tr><TR>"
           "<td class=TableCABpIE ALIGN=CENTER >" +
           f("Importe_S_IVA") + "</td>" + discount("1", "PORCDESCUENTO1", "ImpDescuento1") +
           "<td class=TableCABpIE ALIGN=CENTER >" + f("ImporteImpuestosInternos") + "</td>" +
           "<td class=TableCABpIE ALIGN=CENTER>" + f("alicIVA") + "% " + f("ImporteIVA") + "</td>" +
           "<td class=TableCABpIE ALIGN=CENTER>(" + f("ALICIVAREC") + ") % " + f("ImporteIVAREC") + " $</td>" +
           "<td class=TableCABpIE ALIGN=right><B>" + f("Importe") + "</B></td></tr><TR>" +
           "<td class=TableCABpIE ></td>" + discount("2", "PORCDESCUENTO2", "IMPDESCUENTO2") +
           "<td class=TableCABpIE ></td><td class=TableCABpIE ALIGN=CENTER>" + f("alicIVA2") + "% " +
           f("ImporteIva2") + "</td><td class=TableCABpIE></td><td class=TableCABpIE></td></tr><TR>";
  });
  // The purchase header selects no AlicIva3/4 or ImpIVA3/4, so for purchases the third and fourth
  // VAT cells stay empty.
  auto vatCell = [&](const char* alic, const char* imp) -> std::string {
    if (!venta) return "<td class=TableCABpIE ALIGN=CENTER></td>";
    return "<td class=TableCABpIE ALIGN=CENTER>" + f(alic) + "% " + f(imp) + "</td>";
  };
  c.put([&] {
    return "<td class=TableCABpIE ></td>" + discount("3", "PORCDESCUENTO3", "IMPDESCUENTO3") +
           "<td class=TableCABpIE ></td>" + vatCell("alicIVA3", "impIva3") +
           "<td class=TableCABpIE></td><td class=TableCABpIE></td></tr><TR>";
  });
  c.put([&] {
    return "<td class=TableCABpIE ></td>" + discount("4", "PORCDESCUENTO4", "impdescuento4") +
           "<td class=TableCABpIE ></td>" + vatCell("alicIVA4", "impIva4") +
           "<td class=TableCABpIE></td><td class=TableCABpIE></td></tr></table> <hr HEIGHT=3 NOSHADE>";
  });
}

// With appliedBy, it lists the origins of the applications this voucher makes, matched on its
// padded key. Without it, it lists the vouchers whose applications name this voucher as origin,
// narrowed to the account. The same row code serves both through the field names in n.
void Voucher::related(bool appliedBy) {
  data::Recordset rs;
  if (appliedBy)
    c.open(rs, "SELECT TCO_ORIGEN,SUCURSAL_ORIGEN,NUMERO_ORIGEN,LETRA_ORIGEN,IDCOMPROBANTE_ORIGEN, IMPORTE"
               " from MV_APLICACION  with(nolock) WHERE TC='" +
                   q(tc4) + "' and SUCURSAL='" + q(pad(k.sucursal, 4)) + "' and NUMERO='" + q(pad(k.numero, 8)) +
                   "' and LETRA='" + q(pad(k.letra, 4)) + "'");
  else
    c.open(rs, "SELECT TC,sucursal,numero,letra,IDCOMPROBANTE, IMPORTE from MV_Aplicacion  with(nolock) WHERE TCo_origen='" +
                   q(tc4) + "' and idcomprobante_origen='" + q(k.id()) + "' AND CUENTA='" + q(cuenta) + "'");
  if (!c.hasRows(rs)) return;
  c.step([&] { rs.MoveFirst(); });
  c.line(std::string(kLineTableHead) + (appliedBy ? "COMPROBANTES APLICADOS POR " : "COMPROBANTES QUE APLICAN A ") +
         h(k.tc) + " " + h(k.sucursal + k.numero) + " " + h(k.letra) + "</B>" + kInnerTable +
         "<TR VALIGN=TOP BGCOLOR=E0EFE0><TD CLASS=TableCABDetalle>TC</TD>"
         "<TD CLASS=TableCABDetalle>COMPROBANTE</TD><TD CLASS=TableCABDetalle ALIGN =RIGHT >IMPORTE</TD></TR>");
  // Indexes 0 to 3 feed voucherLink, index 0 is shown as the type, and index 4 is shown as the
  // voucher id.
  const char* const* n;
  static const char* const origen[] = {"TCO_ORIGEN", "Sucursal_Origen", "numero_Origen", "Letra_Origen",
                                       "IDCOMPROBANTE_ORIGEN"};
  static const char* const propio[] = {"TC", "Sucursal", "Numero", "Letra", "IdComprobante"};
  n = appliedBy ? origen : propio;
  while (!c.test([&] { return rs.EOF(); })) {
    c.put([&] {
      std::string a = "<TD CLASS=TableRowdETALLE><A HREF=" +
                      voucherLink(fieldText(rs, n[0]), fieldText(rs, n[1]), fieldText(rs, n[2]), fieldText(rs, n[3])) +
                      ">";
      // Both the type cell and the voucher cell link to the same voucher.
      return "<TR VALIGN=TOP>" + a + fieldHtml(rs, n[0]) + "</TD>" + a + fieldHtml(rs, n[4]) + "</TD>" + kNumCell +
             fieldHtml(rs, "Importe") + "</TD></TR>";
    });
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

// The actions on this voucher. Sales narrow them by the header's IdComplemento; purchases narrow
// them by entry number.
void Voucher::history() {
  const std::string campos = "SELECT TIPO_ACCION, FECHAHORA, USUARIO, PC, SYSTEMUSER from V_MV_CPTEACCIONES  with(nolock) WHERE TC='" +
                             q(tc4) + "' and IDCOMPROBANTE='" + q(k.id()) + "'";
  std::string sql;
  if (venta) {
    c.step([&] { sql = campos + " AND IDCOMPLEMENTO='" + q(fieldText(hdr, "IdComplemento")) + "'"; });
  } else {
    std::string numero = asiento.numero;
    // With no entry from the caller, it is looked up in MV_ASIENTOS by the raw key parts and the
    // header account.
    if (numero.empty())
      numero = c.datosTabla("MV_ASIENTOS", k.tc, "NUMERO ASIENTO", "TC",
                             " TC='" + q(k.tc) + "' AND SUCURSAL ='" + q(k.sucursal) + "' and NUMERO='" +
                                 q(k.numero) + "' AND LETRA ='" + q(k.letra) + "' AND CABCUENTA='" + q(cuenta) +
                                 "'");
    // Unquoted in the statement: only a whole number goes in.
    auto n = data::wholeNumberText(vb::Variant(vb::Trim(numero)));
    // "  123 " is trimmed to "123" and adds "and NUMEROASIENTO=123". When wholeNumberText gives
    // nothing, all actions for the type and id are listed.
    sql = n ? campos + " and NUMEROASIENTO=" + *n : campos;
  }
  data::Recordset rs;
  c.open(rs, sql);
  if (!c.hasRows(rs)) return;
  writeHistory(c, rs);
}

// Images recorded in CTROL_ESCANEO for this account, with CPTE taken as the type padded by
// RellenarTexto to 4 plus the id. Each row shows either the file resolved by ImagePathMap or a
// notice with the stored path.
void Voucher::scans(const ImagePathMap& images) {
  data::Recordset rs;
  c.open(rs, "SELECT * FROM CTROL_ESCANEO WHERE CUENTA='" + q(cuenta) + "' AND CPTE='" +
                 q(startup::gUtilidades().RellenarTexto(k.tc, 4) + k.id()) + "'");
  if (!c.hasRows(rs)) return;
  while (!c.test([&] { return rs.EOF(); })) {
    c.put([&] {
      std::string stored = fieldText(rs, "rutaArchivo");
      auto file = images.resolve(stored);
      if (!file) return "<p>Imagen no disponible: " + h(stored) + "</p>";
      // Turned into a fully percent-encoded file URL, then escaped with h for the quoted
      // attribute.
      std::string src = QUrl::fromLocalFile(QString::fromStdString(*file)).toString(QUrl::FullyEncoded).toStdString();
      return "<img alt='' src='" + h(src) + "' width=100% height='2800'></p>";
    });
    c.step([&] { rs.MoveNext(); });
  }
}

}  // namespace

// Writes the voucher page. Purchases take the header by account as well as by type and id, and
// only purchases get the scans.
void GenerarComprobante(DetailContext& c, const std::string& path, const DetailKey& k, bool esVenta,
                        const std::string& cuenta, const ImagePathMap& images, const report::EntryKey& asiento) {
  // The initializers follow member order: c, k, venta, cuenta, tc4, complemento, hdr, asiento.
  // Reordering the members would shift these values.
  Voucher v{c, k, esVenta, cuenta, pad(k.tc, 4), std::nullopt, {}, asiento};
  try {
    writePageStart(c, path, "DSH600CBTEdetalle", k, false);
    if (esVenta)
      c.open(v.hdr,
             "SELECT NOMBRE, v_mv_cpte.DOMICILIO, v_mv_cpte.LOCALIDAD,CUENTA,IDCOMPLEMENTO, CODIGOPOSTAL, FECHA, "
             "v_mv_cpte.comentarios, v_mv_cpte.TELEFONO, MATRICULA,MODELO,SERIE, FECHAESTINICIO,FECHAESTFIN, "
             "ma_cuentasadic.contacto, unegocio, V_TA_UnidadNegocio.descripcion as unegociodescripcion, importe, "
             "V_MV_Cpte.importe_s_iva, V_MV_Cpte.porcdescuento1, V_MV_Cpte.impdescuento1 , V_MV_Cpte.porcdescuento2, "
             "V_MV_Cpte.impdescuento2 , V_MV_Cpte.porcdescuento3, V_MV_Cpte.impdescuento3, V_MV_Cpte.porcdescuento4, "
             "V_MV_Cpte.impdescuento4, V_MV_Cpte.ImporteImpuestosInternos,     V_MV_Cpte.AlicIva,V_MV_Cpte.AlicIva2,"
             "V_MV_Cpte.AlicIva3,V_MV_Cpte.AlicIva4, V_MV_Cpte.ImporteIva,v_mv_cpte.AlicIvaRec, "
             "V_MV_Cpte.ImporteIvaRec,V_MV_Cpte.ImporteIva2,V_MV_Cpte.ImpIVA3,V_MV_Cpte.ImpIVA4 FROM V_MV_Cpte  "
             "with(nolock) LEFT OUTER JOIN MA_CUENTASADIC ON V_MV_Cpte.CUENTA = MA_CUENTASADIC.CODIGO LEFT OUTER JOIN "
             "V_TA_UnidadNegocio ON V_MV_Cpte.UNEGOCIO = V_TA_UnidadNegocio.Codigo WHERE TC='" +
                 q(v.tc4) + "' and idcomprobante='" + q(k.id()) + "'");
    else
      c.open(v.hdr,
             "SELECT NOMBRE, c_mv_cpte.DOMICILIO, c_mv_cpte.LOCALIDAD,CUENTA, CODIGOPOSTAL, FECHA, "
             "c_mv_cpte.comentarios, c_mv_cpte.TELEFONO,  ma_cuentasadic.contacto, unegocio, "
             "V_TA_UnidadNegocio.descripcion as unegociodescripcion, importe, c_mv_Cpte.importe_s_iva, "
             "c_mv_Cpte.porcdescuento1, c_mv_Cpte.impdescuento1 , c_mv_Cpte.porcdescuento2, c_mv_Cpte.impdescuento2 , "
             "c_mv_Cpte.porcdescuento3, c_mv_Cpte.impdescuento3, c_mv_Cpte.porcdescuento4, c_mv_Cpte.impdescuento4, "
             "c_mv_Cpte.ImporteImpuestosInternos, C_MV_Cpte.AlicIva,C_MV_Cpte.AlicIva2,   "
             "c_mv_Cpte.ImporteIva,c_mv_cpte.AlicIvaRec, c_mv_Cpte.ImporteIvaRec,c_mv_Cpte.ImporteIva2 FROM C_MV_Cpte  "
             "with(nolock) LEFT OUTER JOIN MA_CUENTASADIC ON C_MV_Cpte.CUENTA = MA_CUENTASADIC.CODIGO LEFT OUTER JOIN "
             "V_TA_UnidadNegocio ON C_MV_Cpte.UNEGOCIO = V_TA_UnidadNegocio.Codigo WHERE  CUENTA = '" +
                 q(cuenta) + "' AND TC='" + q(v.tc4) + "' and idcomprobante='" + q(k.id()) + "'");
    // Also decides, together with asiento, whether the entry link is written.
    const bool found = c.hasRows(v.hdr);
    if (found) {
      // Set before items, tasks and observations, which need it for sales.
      if (esVenta) c.step([&] { v.complemento = data::wholeNumberText(v.hdr["IdComplemento"]); });
      v.header();
      v.items();
      v.tasks();
      v.observations();
      v.footer();
      // Both directions are shown: first the vouchers this one applies, then those applying to it.
      v.related(true);
      v.related(false);
      v.history();
      c.put([&] { return businessUnitLine(v.hdr); });
    } else {
      // No header for this key and account: say so rather than show an empty page.
      c.line(notFoundLine(k));
    }
    // Closes the table opened around the page body.
    c.line("</TABLE>");
    // A voucher not found offers the entry only when its line named it:
    // else the account names no voucher, and its entry would be another one's.
    if (found || v.asiento != report::EntryKey{})
      c.line("<br> <HR NOSHADE> <A HREF=" + entryLink(k, true, cuenta, v.asiento) + "> [VER ASIENTO] <HR NOSHADE>");
    // Scans come after the entry link and are written even when no header was found.
    if (!esVenta) v.scans(images);
    c.line("</body></html>");
    // Skipped when a PageLeft is thrown, together with any output not yet written.
    c.step([&] { c.file.close(); });
  } catch (const PageLeft&) {
  }
}

}  // namespace details
