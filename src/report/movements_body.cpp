// Movements of one account (and of every account under it) for the period:
// listing types 0 and 1 share this body.

#include "report/link_parser.h"
#include "report/page_context.h"
#include <set>

#include "platform/ui.h"
#include "startup/vat_book.h"

namespace report {

namespace {

// The page's lines; `counted`: the same groups with nothing read, for their count.
std::string movementsQuery(const PageContext& c, const std::string& filtro, bool counted = false) {
  const PageRequest& r = c.r;
  const bool ordered = !counted;
  return std::string(counted ? "Select  1 as linea" : "Select  cuenta,fecha,tc,sucursal,numero,letra, detalle, unegocio as UnidadNegocio,[DEBE-HABER] AS DEBEHABER, sum(importe) as Importe, tipo_reg, mes_operativo, [numero asiento]") +
         " from mv_Asientos  with(nolock) where cuenta like '" +
         likeCode(r.Cuenta) + "%' and(" + filtro + ") and (fecha<='" + sqlText(r.FechaHasta) +
         "' or Fecha is null) and (fecha>='" + sqlText(r.FechaDesde) + "' or Fecha is null)  " +
         c.filtroCpte +
         " group by cuenta,fecha,tc,sucursal,numero,letra, detalle, unegocio ,[DEBE-HABER], tipo_reg, mes_operativo, [numero asiento]" +
         (ordered ? " order by FECHA desc" : "");
}

// The months, voucher types and lines of the page bound the VAT-book read.
void scopeVatLines(PageContext& c) {
  std::set<std::string> months, tcs;
  CellScope scope;
  RowFields f(c.rs);
  for (c.rs.MoveFirst(); !c.rs.EOF(); c.rs.MoveNext()) {
    if (auto m = wholeNumberText(f.value("Mes_Operativo"))) months.insert(*m);
    tcs.insert(vb::Trim(f.text("TC")));
    scope.vatLines.push_back({f.text("TC"), f.text("Sucursal"), f.text("Numero"), f.text("Letra"), f.text("Cuenta"),
                              f.value("Tipo_Reg"), f.value("numero asiento"), f.value("Mes_Operativo"), {}});
  }
  scope.months.assign(months.begin(), months.end());
  scope.voucherTypes.assign(tcs.begin(), tcs.end());
  c.cells().setScope(scope);
}

}  // namespace

bool confirmMovementCount(PageContext& c) {
  const long bound = c.html.MaxMovimientos;
  if (bound <= 0) return true;
  std::string filtro;
  c.step([&] { filtro = unitFilter(" unegocio ", c.r, true); });
  c.open("Select count(*) as n from (" + movementsQuery(c, filtro, true) + ") as movimientos");
  long n = 0;
  c.step([&] { n = c.rs.EOF() ? 0 : vb::CLng(c.value("n")); });
  if (n <= bound) return true;
  return platform::ui().msgBox("La página tendría " + std::to_string(n) +
                                   " movimientos: puede tardar mucho o ser demasiado grande para mostrarla.\r"
                                   "Para una página más chica, acorte el período o elija una cuenta de menor nivel.\r"
                                   "¿Desea continuar?",
                               platform::mb::YesNo | platform::mb::Question, platform::appTitle()) == platform::mb::Yes;
}

void writeMovementsBody(PageContext& c) {
  const PageRequest& r = c.r;
  const bool colIva = c.html.ColIVA;

  // A. Account band: the account's own balance, linked one level up.
  if (r.Cuenta.empty()) {
    c.line(accountBand("", r.Titulo, ""));
  } else {
    std::string filtro;
    c.step([&] { filtro = unitFilter(" unegocio ", r, true); });
    balanceBand(c, "Select ISNULL(sum(saldo),0) as Saldo from AC_SALDOSCTA with(nolock) where CODIGO like '" +
                       likeCode(r.Cuenta) + "%' and len(CODIGO)=" + std::to_string(vb::Len(r.Cuenta)) + " and(" +
                       filtro + ")" + periodoFecha(r));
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
  if (colIva) c.line("<TD CLASS=TableCaption align=right>iva</TD>");
  c.line("</TR>");

  // C. Movement lines, newest first.
  std::string filtro;
  c.step([&] { filtro = unitFilter(" unegocio ", r, true); });
  c.open(movementsQuery(c, filtro));

  // D. One table row per movement.
  bool any = true;
  c.step([&] { any = !(c.rs.BOF() && c.rs.EOF()); });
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
        const std::string tc = f.text("TC"), suc = f.text("Sucursal"), num = f.text("Numero"),
                          letra = f.text("Letra"), detalle = f.text("Detalle");
        VoucherLinkFields lf;
        lf.tc = vb::Trim(tc);
        lf.sucursal = suc;
        lf.numero = num;
        lf.letra = letra;
        lf.cuentaCab = r.Cuenta;
        lf.cuentaFiltro = f.text("Cuenta");
        lf.concepto = detalle;
        vb::Variant importe = f.value("Importe");
        const std::string lado = f.text("DebeHaber");
        const vb::Variant cero(0);
        row = "<TD CLASS=TableRow>" + html(f.text("fecha")) + "</TD>";
        row += "<TD CLASS=TableRow>" + html(tc) + "</TD>";
        row += "<TD CLASS=TableRow><A HREF=" + voucherLinkLong(lf, colIva) + ">" +
               html(suc + "-" + num + " " + letra) + "</TD>";
        row += "<TD CLASS=TableRow>" + html(detalle) + "</TD>";
        row += "<TD CLASS=TableRow>" + html(f.text("unidadnegocio")) + "</TD>";
        row += "<TD CLASS=TableRow align=right> " + formatted(lado == "D" ? importe : cero) + "</TD>";
        row += "<TD CLASS=TableRow align=right> " + formatted(lado == "H" ? importe : cero) + "</TD>";
        if (colIva) {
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
