/*
 * Builds the parts the three document pages share: the statements run through the context, the
 * field and text helpers, the bands at the top of every page, the history table and the link
 * addresses. Every database call and file write goes through the context's step or test, so a
 * failure takes the "Generar" trap, and each statement is recorded in `sent` before it runs, even
 * one that then fails. writePageStart must come first, since it opens the page file that every
 * later line is written to. Field text reaches the page through fieldHtml or h.
 */
#include "details/detail_page.h"

#include <optional>

#include "data/db_dll.h"
#include "data/sql_values.h"
#include "platform/environment.h"
#include "platform/text.h"
#include "report/link_parser.h"
#include "startup/config.h"
#include "startup/globals.h"

namespace details {

void DetailContext::open(data::Recordset& rs, const std::string& sql) {
  // Recorded before the step, so a statement whose open fails still appears in `sent`, in the
  // order the statements were sent.
  sent.push_back(sql);
  step([&] {
    // The data layer is handed a local copy, so `sent` keeps the statement exactly as the caller
    // wrote it.
    std::string s = sql;
    data::gBase().AbrirRecordset(s, rs, nullptr, 0, 1, -1, true);
  });
}

std::string DetailContext::datosTabla(const std::string& tabla, const std::string& valor,
                                      const std::string& devuelto, const std::string& campo,
                                      const std::string& condicion) {
  // Not SQL but a readable record of the lookup: with tabla "T", campo "C", valor "V" and
  // condicion "X" it reads "DatosTabla T C='V' X".
  sent.push_back("DatosTabla " + tabla + " " + campo + "='" + valor + "' " + condicion);
  // Stays "" when the lookup's step does not complete.
  std::string out;
  step([&] {
    out = data::valorATexto(data::gBase().DatosTabla(tabla, valor, devuelto, campo, 8, condicion, true, false));
  });
  return out;
}

std::string fieldText(data::Recordset& rs, std::string_view field) { return data::valorATexto(rs[field]); }
std::string fieldHtml(data::Recordset& rs, std::string_view field) { return h(fieldText(rs, field)); }
std::string h(std::string_view s) { return platform::htmlText(s); }
std::string q(std::string_view s) { return platform::sqlQuote(s); }
std::string pad(const std::string& s, int width) { return startup::gUtilidades().RellenarCeros(s, width); }

void writePageStart(DetailContext& c, const std::string& path, const std::string& titulo, const DetailKey& k,
                    bool keepOpen) {
  // Opened inside a step, so a page file that cannot be opened reaches the trap like any other
  // failure.
  c.step([&] { c.file.open(path); });
  c.put([&] { return c.html.getCabeceraHTML(titulo, false); });
  c.put([&] { return companyBand(); });
  data::Recordset rs;
  // The type code is quoted with q. Whether this finds a row decides which form of the type band
  // follows.
  c.open(rs, "SELECT DESCRIPCION FROM TA_COMPROBANTES  with(nolock) WHERE CODIGO='" + q(k.tc) + "'");
  // With a description the band is always the open form. Without one, `keepOpen` decides, so the
  // receipt page can put its header rows inside the table either way.
  if (c.hasRows(rs))
    c.put([&] { return typeBandWith(fieldText(rs, "Descripcion"), k); });
  else
    c.line(typeBand(k.tc + " ", k, keepOpen));
}

std::string nameCells(data::Recordset& r, const DetailKey& k) {
  return "<TD class=TableCabeceraCaption COLSPAN=5><B>Sr/s.:</B></TD>"
         "<TD COLSPAN=2> </TD><TD class=TableCabeceraValor COLSPAN=27 NOWRAP>" +
         fieldHtml(r, "Nombre") + "</TD><TD> </TD><TD class=TableCabeceraValor COLSPAN=10 NOWRAP>" +
         fieldHtml(r, "Cuenta") + "</TD><TD> </TD><TD class=TableCabeceraValor COLSPAN=14><B>" + h(k.tc) + " " +
         h(k.id()) + "</B></TD>";
}

std::string complementLine(data::Recordset& r, bool esVenta) {
  return "<TD class=TableCabeceraValor ALIGN=CENTER COLSPAN=6 NOWRAP>" +
         (esVenta ? fieldHtml(r, "IdComplemento") : std::string()) + "</TD></TR>";
}

std::string contactLine(data::Recordset& r) {
  return "<TR VALIGN=TOP><TD class=TableCabeceraCaption COLSPAN=15><B>Observaciones:</B></TD>"
         "<TD class=TableCabeceraValor COLSPAN=1><B>" +
         fieldHtml(r, "COMENTARIOS") +
         "</B></TD></TR><TR VALIGN=TOP><TD class=TableCabeceraCaption COLSPAN=4><B>Contacto:</B></TD>"
         "<TD COLSPAN=3> </TD><TD class=TableCabeceraValor COLSPAN=19>" +
         fieldHtml(r, "contacto") +
         "</TD><TD COLSPAN=8> </TD><TD class=TableCabeceraCaption COLSPAN=4><B>Tel:</B></TD>"
         "<TD COLSPAN=3> </TD><TD class=TableCabeceraValor COLSPAN=6>" +
         fieldHtml(r, "Telefono") + "</TD><TD COLSPAN=3> </TD>";
}

std::string companyBand() {
  vb::Date today = platform::now();
  // Time cleared to midnight, so the band carries today's date rather than the present moment.
  today.hour = today.minute = today.second = 0;
  return "<TABLE ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 CELLPADDING=0 BORDER=0><TR VALIGN=TOP>"
         "<TD COLSPAN=40 ROWSPAN=2 NOWRAP><FONT SIZE=4 COLOR=0000FF FACE=' Times New Roman '><B><I>" +
         h(startup::Cfg("NOMBRE", nullptr, "DATOS")) +
         "</I></B></FONT></TD> <TD COLSPAN=15> </TD>"
         "<TD COLSPAN=10><FONT SIZE=1 FACE=' Times New Roman'><I>Fecha</I></FONT></TD><TD> </TD> "
         "<TD COLSPAN=7 NOWRAP><FONT SIZE=2 FACE=' Times New Roman'><I>" +
         h(vb::CStr(vb::Variant(today))) + "</I></FONT></TD> </TR> <TR VALIGN=TOP> </TR> </TABLE>";
}

std::string typeBand(const std::string& lead, const DetailKey& k, bool open) {
  std::string s =
      "<TABLE ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 CELLPADDING=0 BORDER=0>"
      "<TR VALIGN=TOP><TD COLSPAN=77><FONT SIZE=1>&nbsp;</FONT></TD></TR>"
      "<TR VALIGN=TOP><TD ALIGN=CENTER COLSPAN=76 ROWSPAN=2><FONT SIZE=4 FACE=' Times New Roman '><B><I><U>" +
      h(lead) + h(k.sucursal + k.numero) + " " + h(k.letra) +
      "</U></I></B></FONT></TD></TR><TR VALIGN=TOP></TR><TR VALIGN=TOP BGCOLOR=E8E8E8>"
      "<TD ALIGN=CENTER COLSPAN=76><FONT SIZE=2 FACE=' Garamond '>(Detallado)</FONT></TD>";
  // Closed form: the row and the table end here.
  if (!open) return s + "</TR></TABLE>";
  // Open form: spacer rows follow and no </TABLE> is written, so the caller's rows finish the
  // table.
  return s +
         "<TD><FONT SIZE=1>&nbsp;</FONT></TD></TR><TR VALIGN=TOP><TD COLSPAN=77><FONT SIZE=1>&nbsp;</FONT></TD>"
         "</TR><TR VALIGN=TOP><TD COLSPAN=77><FONT SIZE=1>&nbsp;</FONT></TD></TR>";
}

std::string typeBandWith(const std::string& descripcion, const DetailKey& k) {
  return typeBand(descripcion + " - ", k, true);
}
std::string typeBandWithout(const DetailKey& k) { return typeBand(k.tc + " ", k, false); }

std::string actionWord(const std::string& tipo) {
  if (vb::EqualsCI(tipo, "A")) return "ALTA";
  if (vb::EqualsCI(tipo, "B")) return "BAJA";
  if (vb::EqualsCI(tipo, "M")) return "MODIFICACION";
  return tipo;
}

void writeHistory(DetailContext& c, data::Recordset& rs) {
  // Rewound first, so a recordset that was already walked still lists every row.
  c.step([&] { rs.MoveFirst(); });
  c.line("<TR VALIGN=TOP><TD COLSPAN=2> </TD><TD COLSPAN=60 ROWSPAN=61></TABLE><br><FONT SIZE=1 FACE=' Times New Roman '>"
         "<B>HISTORIAL DE ACCIONES</B><TABLE ALIGN=BLEEDLEFT WIDTH=100% CELLSPACING=0 CELLPADDING=0 BORDER=0>"
         "<TR VALIGN=TOP BGCOLOR=E0EFE0><TD CLASS=TableCABDetalle>TIPO ACCION</TD>"
         "<TD CLASS=TableCABDetalle>COMENTARIO</TD><TD CLASS=TableCABDetalle>FECHA HORA</TD>"
         "<TD CLASS=TableCABDetalle>USUARIO</TD><TD CLASS=TableCABDetalle>PC</TD></TR>");
  // EOF is read through the trap like every other call on the recordset.
  while (!c.test([&] { return rs.EOF(); })) {
    std::string l;
    // The whole row is built in one step, so a single trapped failure covers every field of the
    // row.
    c.step([&] {
      l = "<TR VALIGN=TOP><TD CLASS=TableRowDetalle>" + h(actionWord(fieldText(rs, "TIPO_ACCION"))) +
          "</TD><TD CLASS=TableRowDetalle>" + fieldHtml(rs, "SYSTEMUSER") + "</TD><TD CLASS=TableRowDetalle>" +
          fieldHtml(rs, "fechahora") + "</TD><TD CLASS=TableRowDetalle>" + fieldHtml(rs, "Usuario") +
          "</TD><TD CLASS=TableRowDetalle>" + fieldHtml(rs, "PC") + "</TD></TR>";
    });
    c.line(l);
    // Advanced in its own step; without it the loop would never reach EOF.
    c.step([&] { rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

std::string businessUnitLine(data::Recordset& header) {
  return "<br> <HR NOSHADE> <font size=2 FACE=' Tahoma ' color=ff000e><b>  Unidad de negocio:  " +
         fieldHtml(header, "UNegocio") + " - " + fieldHtml(header, "unegociodescripcion") + "</b></font>";
}

std::string notFoundLine(const DetailKey& k) {
  return "<p>Comprobante no encontrado: " + h(k.tc) + " " + h(k.sucursal) + "-" + h(k.numero) + " " + h(k.letra) +
         "</p>";
}

std::string entryLink(const DetailKey& k, bool withCuenta, const std::string& cuenta,
                      const report::EntryKey& asiento) {
  // With tc "FC", sucursal "0001", numero "00000045" and letra "A", and linkField leaving them
  // unchanged, this gives "_VER_ASIENTOTC_FC_SUCURSAL_0001_NUMERO_00000045_LETRA_A".
  std::string s = "_VER_ASIENTOTC_" + report::linkField(k.tc) + "_SUCURSAL_" + report::linkField(k.sucursal) +
                  "_NUMERO_" + report::linkField(k.numero) + "_LETRA_" + report::linkField(k.letra);
  if (withCuenta) s += "_CUENTACAB_" + report::linkField(cuenta);
  // A default EntryKey names no entry. When one is named, `cuenta` is added along with it even if
  // `withCuenta` is false.
  if (asiento != report::EntryKey{}) s += report::lineEntryFields({asiento, cuenta});
  return s;
}

std::string voucherLink(const std::string& tc, const std::string& suc, const std::string& num,
                        const std::string& letra) {
  return "_TC_" + report::linkField(tc) + "_SUCURSAL_" + report::linkField(suc) + "_NUMERO_" +
         report::linkField(num) + "_LETRA_" + report::linkField(letra);
}


}  // namespace details
