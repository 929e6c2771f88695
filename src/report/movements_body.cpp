// Movements of one account (and of every account under it) for the period:
// listing types 0 and 1 share this body.

#include "report/link_parser.h"
#include "report/page_context.h"
#include <set>

#include "startup/vat_book.h"

namespace report {

namespace {

// The page's lines; `counted`: the same groups with nothing read, for their count.
std::string movementsQuery(const PageContext& c, const std::string& filtro, bool counted = false) {
  // The counted form keeps the same where and group by, so it yields one row per group; it is left
  // unordered because order does not change the count.
  const PageRequest& r = c.r;
  const bool ordered = !counted;
  // The account code is matched as a LIKE prefix, so every account under it is included. Rows with
  // a Null Fecha pass both date bounds. Importe is summed over all other selected columns, so each
  // row is one distinct line group.
  return std::string(counted ? "Select  1 as linea" : "Select  cuenta,fecha,tc,sucursal,numero,letra, detalle, unegocio as UnidadNegocio,[DEBE-HABER] AS DEBEHABER, sum(importe) as Importe, tipo_reg, mes_operativo, [numero asiento], periodo, cabcuenta") +
         " from mv_Asientos  with(nolock) where cuenta like '" +
         likeCode(r.Cuenta) + "%' and(" + filtro + ") and (fecha<='" + sqlText(r.FechaHasta) +
         "' or Fecha is null) and (fecha>='" + sqlText(r.FechaDesde) + "' or Fecha is null)  " +
         c.filtroCpte +
         " group by cuenta,fecha,tc,sucursal,numero,letra, detalle, unegocio ,[DEBE-HABER], tipo_reg, mes_operativo, [numero asiento], periodo, cabcuenta" +
         (ordered ? " order by FECHA desc" : "");
}

// The months, voucher types and lines of the page bound the VAT-book read.
void scopeVatLines(PageContext& c) {
  // std::set removes duplicates and keeps the months and types sorted for the scope.
  std::set<std::string> months, tcs;
  CellScope scope;
  RowFields f(c.rs);
  for (c.rs.MoveFirst(); !c.rs.EOF(); c.rs.MoveNext()) {
    // Only months that give whole-number text enter the list.
    if (auto m = wholeNumberText(f.value("Mes_Operativo"))) months.insert(*m);
    // The type is trimmed for the voucher-type list, while each vatLines entry keeps the field
    // text as read.
    tcs.insert(vb::Trim(f.text("TC")));
    // The amount slot is left default here; the rows pass their amount later through vatSide.
    scope.vatLines.push_back({f.text("TC"), f.text("Sucursal"), f.text("Numero"), f.text("Letra"), f.text("Cuenta"),
                              f.value("Tipo_Reg"), f.value("numero asiento"), f.value("Mes_Operativo"), {}});
  }
  scope.months.assign(months.begin(), months.end());
  scope.voucherTypes.assign(tcs.begin(), tcs.end());
  // Set before any row is written, so the vatSide lookups in part D are bounded to this page's
  // months, types and lines.
  c.cells().setScope(scope);
}

}  // namespace

void writeMovementsBody(PageContext& c) {
  const PageRequest& r = c.r;
  const bool colIva = c.html.ColIVA;

  // A. Account band: the account's own balance, linked one level up.
  if (r.Cuenta.empty()) {
    // With no account there is no balance query, only the title band.
    c.line(accountBand("", r.Titulo, ""));
  } else {
    std::string filtro;
    c.step([&] { filtro = unitFilter(" unegocio ", r, true); });
    balanceBand(c, ownBalanceSql(r, filtro));
  }

  // B. Table head.
  c.line("<TABLE CLASS=TableDetalles WIDTH=100%>");
  c.line("<TR> ");
  c.line("<TD CLASS=TableCaption> Fecha </TD>");
  c.line("<TD CLASS=TableCaption> Cpte </TD>");
  c.line("<TD CLASS=TableCaption> Numero </TD>");
  c.line("<TD CLASS=TableCaption> Concepto </TD>");
  c.line("<TD CLASS=TableCaption> U. Negocio </TD>");
  c.line("<TD CLASS=TableCaption align=right> Debe </TD>");
  c.line("<TD CLASS=TableCaption align=right> Haber </TD>");
  // The VAT header is written only with ColIVA, matching the extra cell that each row then adds.
  if (colIva) c.line("<TD CLASS=TableCaption align=right>iva</TD>");
  c.line("</TR>");

  // C. Movement lines, newest first.
  std::string filtro;
  c.step([&] { filtro = unitFilter(" unegocio ", r, true); });
  c.open(movementsQuery(c, filtro));

  // D. One table row per movement.
  bool any = true;
  // A recordset that is both at BOF and at EOF has no rows.
  c.step([&] { any = !(c.rs.BOF() && c.rs.EOF()); });
  // scopeVatLines walks the recordset to its end, which is why the cursor is moved back to the
  // first row next.
  if (any && colIva) c.step([&] { scopeVatLines(c); });
  if (any) {
    RowFields f(c.rs);
    c.step([&] { c.rs.MoveFirst(); });
    while (!c.test([&] { return c.rs.EOF(); })) {
      c.host.yield();
      c.checkCancel();
      c.step([&] { c.progressRs(); });
      c.host.yield();
      c.line("<TR>");
      c.step([&] { c.progressRs(); });
      std::string row;
      c.step([&] {
        const std::string tc = f.text("TC"), detalle = f.text("Detalle");
        VoucherLinkFields lf = voucherFields(f);
        // cuentaCab is the page's account, not the row's own account.
        lf.cuentaCab = r.Cuenta;
        lf.concepto = detalle;
        const std::string &suc = lf.sucursal, &num = lf.numero, &letra = lf.letra;
        // This line's own entry goes into the link, so a click opens this line's voucher and
        // entry.
        const LineEntry entry = lineEntry(f.value("Periodo"), f.value("Mes_Operativo"), f.value("numero asiento"),
                                          f.value("CabCuenta"));
        vb::Variant importe = f.value("Importe");
        const std::string lado = f.text("DebeHaber");
        const vb::Variant cero(0);
        row = "<TD CLASS=TableRow>" + html(f.text("fecha")) + "</TD>";
        row += "<TD CLASS=TableRow>" + html(tc) + "</TD>";
        // The link text reads "branch-number letter", built from the same encoded-field sources as
        // the address.
        row += "<TD CLASS=TableRow><A HREF=" + voucherLinkLong(lf, colIva, &entry) + ">" +
               html(suc + "-" + num + " " + letra) + "</TD>";
        row += "<TD CLASS=TableRow>" + html(detalle) + "</TD>";
        row += "<TD CLASS=TableRow>" + html(f.text("unidadnegocio")) + "</TD>";
        // "D" puts the amount in Debe and 0 in Haber, "H" does the reverse, and any other side
        // shows 0 in both columns.
        row += "<TD CLASS=TableRow align=right> " + formatted(lado == "D" ? importe : cero) + "</TD>";
        row += "<TD CLASS=TableRow align=right> " + formatted(lado == "H" ? importe : cero) + "</TD>";
        if (colIva) {
          // A Null amount becomes a default Currency before the VAT lookup.
          vb::Currency imp = importe.isNull() ? vb::Currency() : vb::CCur(importe);
          row += "<TD CLASS=TableRow align=right> " +
                 html(c.cells().vatSide(c, {tc, suc, num, letra, lf.cuentaFiltro, f.value("Tipo_Reg"),
                                            f.value("numero asiento"), f.value("Mes_Operativo"), imp})) +
                 "</TD>";
        }
      });
      c.line(row + "</TR>");
      c.step([&] { c.rs.MoveNext(); });
    }
  }

  // E. End of table, also without rows.
  c.line("</TABLE>");
}

}  // namespace report
