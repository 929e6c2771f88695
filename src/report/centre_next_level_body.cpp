// Balances of the accounts one level below the page's account, split by cost
// centre: listing type 2 (one column per centre) and type 3 (one column per
// unit, one shaded sub-row per centre under every account).

#include "report/link_parser.h"
#include "report/page_context.h"

namespace report {

namespace {

struct Fila {
  std::string codigo, descripcion, saldo;  // saldo as the default text of the value read
};

std::vector<Fila> rows(PageContext& c, const std::string& sql, const std::string& codeField) {
  std::vector<Fila> filas;
  c.open(sql);
  RowFields f(c.rs);
  if (!c.test([&] { return c.rs.RecordCount() > 0; })) return filas;
  while (!c.test([&] { return c.rs.EOF(); })) {
    c.loopStepRs();
    c.step([&] { filas.push_back({f.text(codeField), f.text("Descripcion"), plainText(f.value("Saldo"))}); });
    c.step([&] { c.rs.MoveNext(); });
  }
  return filas;
}

void head(PageContext& c, const std::vector<std::string>& columns) {
  c.line("<TABLE CLASS=TableDetalles WIDTH=100%>");
  c.line("<TR> ");
  c.line("<TD CLASS=TableCaption> Cuenta </TD>");
  c.line("<TD CLASS=TableCaption> Descripcion </TD>");
  for (const auto& col : columns) c.line("<TD CLASS=TableCaption> " + html(col) + " </TD>");
  c.line("<TD CLASS=TableCaption></TD>");
  c.line("<TD CLASS=TableCaption align=right> Saldo </TD>");
  c.line("</TR>");
}

}  // namespace

void writeCentreNextLevelBody(PageContext& c) {
  const PageRequest& r = c.r;
  const bool tipo2 = r.eTipoListado == ListingType::ByCentre;
  std::string largo, unNulls, unList, cc;
  c.step([&] { largo = std::to_string(c.html.ObtenerProximaCuenta(r.Cuenta)); });
  c.step([&] {
    unNulls = unitFilter(tipo2 ? " UNegocio " : " unidadnegocio ", r, true);
    unList = unitFilter(" unegocio ", r, false);
    cc = centreFilter(" CCosto ", r, false);
  });
  const std::string cuenta = likeCode(r.Cuenta);  // only as a LIKE start
  const std::string hasta = sqlText(r.FechaHasta), desde = sqlText(r.FechaDesde);

  const std::string like = "CODIGO like '" + cuenta + "%' and len(CODIGO)=" + largo;
  // Type 2: the balance rows grouped in one statement (no unit: the page
  // has none), when the cell form reads them so, give the band and the
  // account rows.
  std::optional<UnitTable> table;
  if (tipo2)
    c.step([&] {
      table = c.cells().unitTable(c, "Select CODIGO as cuenta, descripcion, NULL as unegocio, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                                         like + periodoSaldo(r, "  ") + " and (" + unitInFilter(r) +
                                         ") Group by CODIGO, DESCRIPCION order by CODIGO, DESCRIPCION",
          false, r.eUnidadesNegocio.empty());
    });

  // Account band: an empty sum (no balance row) shows neither marker nor amount.
  if (r.Cuenta.empty()) {
    c.line(accountBand("", r.Titulo, ""));
  } else if (table) {
    std::string padre, tail;
    c.step([&] { padre = vb::Left(r.Cuenta, size_t(c.html.ObtenerAnteriorCuenta(r.Cuenta))); });
    c.step([&] {
      if (!table->rows.empty()) tail = marker(signOf(table->band)) + plainText(absValue(table->band));
    });
    c.line(accountBand(padre, r.Titulo, tail));
  } else {
    const std::string periodo =
        ") and (fecha<='" + hasta + "' or Fecha is null) and (fecha>='" + desde + "' or Fecha is null)";
    c.open(tipo2 ? "Select sum(isnull(saldo,0)) as Saldo from AC_SALDOSCTA  with(nolock) where CODIGO like '" + cuenta +
                       "%' and len(CODIGO)=" + largo + " and (" + unNulls + periodo
                 : "Select sum(isnull(saldo,0)) as Saldo from ve_saldosctaAC  with(nolock) where cuenta like '" +
                       cuenta + "%' and len(cuenta)=" + largo + " and(" + unNulls + periodo);
    std::string padre, tail;
    c.step([&] { padre = vb::Left(r.Cuenta, size_t(c.html.ObtenerAnteriorCuenta(r.Cuenta))); });
    c.step([&] {
      vb::Variant b = c.rs.EOF() ? vb::Variant() : c.value("Saldo");
      if (!b.isNull() && !b.isEmpty()) tail = marker(signOf(b)) + plainText(absValue(b));
    });
    c.line(accountBand(padre, r.Titulo, tail));
  }

  std::vector<std::string> units, centreCodes;
  std::vector<std::pair<std::string, std::string>> centres;
  std::vector<Fila> filas;
  if (tipo2) {
    centreCodes = recordList(c, "Select distinct CCosto From AC_SALDOSCTACC   with(nolock) where CODIGO in ( Select CODIGO  From AC_SALDOSCTACC   with(nolock) where " +
                              like + periodoSaldo(r, "  ") +
                              (c.cells().groupsCodeList() ? " Group by CODIGO,DESCRIPCION,UNEGOCIO,CCOSTO" : "") +
                              " ) and (" + cc + ")",
                       "CCosto", r.eCentrosCostos);
    if (table) {
      listSteps(c, table->rows.size());
      for (const auto& f : table->rows) filas.push_back({f.codigo, f.descripcion, plainText(f.saldo)});
    } else {
      filas = rows(c, "Select CODIGO, descripcion, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                          like + periodoSaldo(r, "  ") + " and (" + unNulls + ") Group by CODIGO,descripcion order by CODIGO asc",
                   "Codigo");
    }
    head(c, centreCodes);
  } else {
    units = recordList(c, "Select unegocio From AC_SALDOSCTA  with(nolock) where " + like + periodoSaldo(r, "  ") + " and (" + unList +
                        ") Group by UNEGOCIO ",
                 "UNegocio", r.eUnidadesNegocio);
    // The names of a list from the database are read apart from the
    // selection's: their lookups differ in the lock hint.
    auto fromDb = recordList(c, "Select CCosto From AC_SALDOSCTACC  with(nolock) where " + like +
                                    periodoSaldo(r, "  ") + "  and (" + cc + ") Group by CCOSTO",
                             "CCosto");
    const bool selection = !fromDb;
    centreCodes = fromDb.value_or(r.eCentrosCostos);
    CellScope scope;
    scope.centres = centreCodes;
    c.cells().setScope(scope);
    centres = centreNames(c, centreCodes, selection);
    filas = rows(c, "Select cuenta, descripcion, isnull(Sum(Saldo), 0) As Saldo From VE_SALDOSCTAAC where cuenta like '" +
                        cuenta + "%' and len(Cuenta)=" + largo + periodoSaldo(r, "  ") + " and ( " + unNulls +
                        ") Group by cuenta,descripcion order by cuenta asc",
                 "Cuenta");
    head(c, units);
  }
  if (filas.empty()) {
    c.line("</TABLE>");
    return;
  }
  CellScope scope;
  scope.codes = like;
  for (const auto& f : filas) scope.accounts.push_back(f.codigo);
  scope.units = units;
  scope.centres = centreCodes;
  c.cells().setScope(scope);

  const size_t ubound = filas.size() - 1;
  for (size_t i = 0; i < filas.size(); ++i) {
    const Fila& f = filas[i];
    c.loopStepIndex(i, ubound);
    c.line("<TR>");
    std::string row = "<TD CLASS=TableRow><A HREF=" + cuentaLink(f.codigo) + ">" + html(f.codigo) + "</TD>" +
                      "<TD CLASS=TableRow>" + html(f.descripcion) + "</TD>";
    for (const auto& col : tipo2 ? centreCodes : units) {
      c.host.yield();
      if (tipo2) {
        // The sum over every unit's group of the centre, not the first group alone.
        std::optional<vb::Variant> v;
        c.step([&] { v = c.cells().centreGroups(c, f.codigo, col); });
        row += v ? "<TD CLASS=TableRow align=right> " + plainText(*v) + "</TD>"
                 : "<TD CLASS=TableRow align=right> 0 </TD>";
      } else {
        vb::Variant v;
        c.step([&] { v = c.cells().unitBalance(c, f.codigo, col); });
        row += "<TD CLASS=TableRow align=right> " + plainText(v) + "</TD>";
      }
    }
    // The balance text is read back with the same locale it was written in.
    c.step([&] { row += balanceTextCells(f.saldo, "TableRow"); });
    c.line(row + "</TR>");
    if (!tipo2) writeCentreSubRows(c, f.codigo, units, centres);
  }
  c.line("</TABLE>");
}

}  // namespace report
