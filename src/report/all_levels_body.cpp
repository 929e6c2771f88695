// Balances of every account down to a code length, each row coloured by the
// account's level: consolidated (0), by unit (1), by cost centre (2), by unit
// with one sub-row per cost centre (3).

#include "report/link_parser.h"
#include "report/page_context.h"

namespace report {

namespace {

struct Fila {
  std::string codigo, descripcion;
  vb::Variant saldo;
};

struct Totals {
  vb::Currency debe, haber;
};

void header(PageContext& c, const std::vector<std::string>& columns, bool type3) {
  c.line("<TABLE CLASS=TableDetalles WIDTH=100%>");
  c.line(type3 ? "<TR>" : "<TR> ");
  c.line("<TD CLASS=TableCaption> Cuenta </TD>");
  c.line("<TD CLASS=TableCaption> Descripcion </TD>");
  for (const auto& col : columns) c.line("<TD CLASS=TableCaption> " + html(col) + " </TD>");
  c.line("<TD CLASS=TableCaption></TD>");
  c.line("<TD CLASS=TableCaption align=right> Saldo </TD>");
  c.line("</TR>");
}

// The totals count the first level's codes only; a chart whose first level
// is longer than one character still gets its totals.
void addToTotals(PageContext& c, Totals& t, const std::string& code, const vb::Variant& saldo) {
  c.step([&] {
    if (vb::Len(code) != size_t(c.firstLevelLength())) return;
    const vb::Currency v = saldo.isNull() ? vb::Currency() : vb::CCur(saldo);
    if (signOf(saldo) > 0)
      t.debe += v;
    else
      t.haber += v;
  });
}

void totalsBand(PageContext& c, const Totals& t, bool type0) {
  c.line("</TABLE>");
  c.line(std::string(type0 ? "&nbsp <TABLE" : "&nbsp<TABLE") + " Border=0 CellPadding=3 CellSpacing=0 WIDTH=100%>" +
         "<TR CLASS=TableTitulo><td ALIGN=left ><font color=white>Total Deudor</td><TD ALIGN=right >" +
         plainText(vb::Variant(t.debe.abs())) + "</td></TR>" +
         "<TR CLASS=TableTitulo><td ALIGN=left ><font color=white>Total Acreedor</td><TD ALIGN=right >" +
         plainText(vb::Variant(t.haber.abs())) + "</td></TR>" + "</TABLE>");
}

// Line 1 of an account row: its level colour.
void colourLine(PageContext& c, const std::string& code) {
  std::string colour;
  c.step([&] { colour = c.html.ObtenerColorNivel(code); });
  c.line("<TR bgcolor= " + colour + ">");
}

std::string rowStart(const std::string& code, const std::string& descripcion) {
  return "<TD CLASS=TableRowAbierto><A HREF=" + cuentaPopupLink(code) + ">" + html(code) + "</TD>" +
         "<TD CLASS=TableRowAbierto>" + html(descripcion) + "</TD>";
}

std::string rowEnd(const vb::Variant& saldo) {
  return "<TD CLASS=TableRowAbierto align=center>" + marker(signOf(saldo)) + "</TD>" +
         "<TD CLASS=TableRowAbierto align=right> " + plainText(absValue(saldo)) + "</TD>" + "</TR>";
}

void consolidated(PageContext& c, const std::string& niveles) {
  const PageRequest& r = c.r;
  header(c, {}, false);
  std::string un;
  c.step([&] { un = unitFilter(" unegocio ", r, true); });
  c.open("Select CODIGO,descripcion, isnull(sum(saldo),0) as Saldo From AC_SALDOSCTA  with(nolock) where  len(CODIGO)" +
         niveles + "and(" + un + ") and (fecha<='" + sqlText(r.FechaHasta) + "' or Fecha is null) and (fecha>='" +
         sqlText(r.FechaDesde) + "' or Fecha is null) group by CODIGO, descripcion order by CODIGO asc");
  Totals t;
  RowFields f(c.rs);
  if (!c.test([&] { return c.rs.BOF(); })) {
    c.step([&] { c.rs.MoveFirst(); });
    while (!c.test([&] { return c.rs.EOF(); })) {
      c.loopStepRs();
      std::string code, row;
      vb::Variant saldo;
      c.step([&] {
        code = f.text("Codigo");
        saldo = f.value("Saldo");
      });
      colourLine(c, code);
      c.step([&] { row = rowStart(code, f.text("Descripcion")) + rowEnd(saldo); });
      c.line(row);
      addToTotals(c, t, code, saldo);
      c.step([&] { c.rs.MoveNext(); });
    }
  }
  totalsBand(c, t, true);
}

std::vector<Fila> accountRows(PageContext& c, const std::string& sql, const std::string& codeField) {
  std::vector<Fila> filas;
  c.open(sql);
  RowFields f(c.rs);
  if (c.test([&] { return c.rs.RecordCount() < 1; })) return filas;
  while (!c.test([&] { return c.rs.EOF(); })) {
    c.loopStepRs();
    c.step([&] { filas.push_back({f.text(codeField), f.text("Descripcion"), f.value("Saldo")}); });
    c.step([&] { c.rs.MoveNext(); });
  }
  return filas;
}

void brokenDown(PageContext& c, const std::string& niveles) {
  const PageRequest& r = c.r;
  using enum ListingType;
  const ListingType tipo = r.eTipoListado;
  const std::string cuenta = likeCode(r.Cuenta);  // only as a LIKE start
  std::string un, unNulls, un2Nulls, cc;
  c.step([&] {
    un = unitFilter(" unegocio ", r, false);
    unNulls = unitFilter(" unegocio ", r, true);
    un2Nulls = unitFilter(" Unegocio ", r, true);
    cc = centreFilter(" CCosto ", r, false);
  });
  const std::string like = "CODIGO like '" + cuenta + "%' and len(CODIGO)" + niveles;

  // Types 1 and 3: the balance rows grouped by code, description and unit
  // in one statement give the columns, the account rows and the unit cells;
  // type 3's balances by centre grouped the same way give the centres and
  // the sub-row cells (when the cell form reads them so).
  const std::string accountsPeriod = periodoSaldo(r, "  ");
  std::optional<UnitTable> table;
  std::optional<std::vector<std::string>> centreList;
  if (tipo == ByUnit || tipo == ByUnitAndCentre)
    c.step([&] {
      table = c.cells().unitTable(c, "Select CODIGO as cuenta, descripcion, unegocio, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                                         (tipo == ByUnit ? "len(CODIGO)" + niveles : like) + accountsPeriod + " and ( " +
                                         unitInFilter(r) + ") Group by CODIGO, DESCRIPCION, UNEGOCIO order by CODIGO, DESCRIPCION, UNEGOCIO",
                                  true, r.eUnidadesNegocio.empty());
    });
  if (tipo == ByUnitAndCentre)
    c.step([&] {
      centreList = c.cells().centreTable(c, "Select CODIGO, unegocio, CCosto, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTACC  with(nolock) where " +
                                                like + accountsPeriod + " and (" + cc +
                                                ") Group by CODIGO, UNEGOCIO, CCOSTO",
                                         r.eCentrosCostos.empty());
    });

  // 1. Columns (and, for type 3, the cost centres).
  std::vector<std::string> columns, centreCodes;
  if (table) {
    listSteps(c, table->units.size());
    columns = table->units.empty() ? r.eUnidadesNegocio : table->units;
  } else if (tipo == ByUnit) {
    columns = recordList(c, "Select unegocio From AC_SALDOSCTA  with(nolock) where len(CODIGO)" + niveles + periodoSaldo(r, "  ") +
                                "  and (" + un + ") Group by UNEGOCIO",
                         "UNegocio", r.eUnidadesNegocio);
  } else if (tipo == ByUnitAndCentre) {
    columns = recordList(c, "Select unegocio From AC_SALDOSCTA  with(nolock) where " + like + periodoSaldo(r, "  ") + "  and (" + un +
                                ") Group by UNEGOCIO ",
                         "UNegocio", r.eUnidadesNegocio);
  }
  if (centreList) {
    listSteps(c, centreList->size());
    centreCodes = centreList->empty() ? r.eCentrosCostos : *centreList;
  } else if (tipo == ByCentre || tipo == ByUnitAndCentre) {
    auto centres = recordList(c, "Select CCosto From AC_SALDOSCTACC  with(nolock) where " + like + periodoSaldo(r, "  ") +
                                     "  and (" + cc + ") Group by CCOSTO",
                              "CCosto", r.eCentrosCostos);
    (tipo == ByCentre ? columns : centreCodes) = centres;
  }
  CellScope scope;
  scope.codes = tipo == ByUnit ? "len(CODIGO)" + niveles : like;
  if (tipo != ByCentre) scope.units = columns;
  scope.centres = tipo == ByCentre ? columns : centreCodes;
  c.cells().setScope(scope);
  const auto centres = centreNames(c, centreCodes, true);

  // 2. Account rows.
  std::vector<Fila> filas;
  if (table) {
    listSteps(c, table->rows.size());
    for (const auto& f : table->rows) filas.push_back({f.codigo, f.descripcion, f.saldo});
  } else if (tipo == ByUnit) {
    filas = accountRows(c, "Select CODIGO, descripcion, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where  len(CODIGO)" +
                               niveles + accountsPeriod + " and ( " + unNulls +
                               ") Group by CODIGO,descripcion order by CODIGO asc",
                        "Codigo");
  } else if (tipo == ByCentre) {
    filas = accountRows(c, "Select CODIGO AS CUENTA, descripcion, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                               like + accountsPeriod + "   and ( " + un2Nulls +
                               ") Group by CODIGO,descripcion order by CODIGO asc",
                        "Cuenta");
  } else {
    filas = accountRows(c, "Select codigo as cuenta, descripcion, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                               like + accountsPeriod + " and ( " + unNulls +
                               ") Group by CODIGO,descripcion order by CODIGO asc",
                        "Cuenta");
  }

  for (const auto& f : filas) scope.accounts.push_back(f.codigo);
  c.cells().setScope(scope);

  // 3. Table.
  header(c, columns, tipo == ByUnitAndCentre);
  Totals t;
  if (filas.empty()) {
    if (tipo == ByUnitAndCentre)
      c.line("</TABLE>");
    else
      totalsBand(c, t, false);
    return;
  }
  const size_t ubound = filas.size() - 1;
  for (size_t i = 0; i < filas.size(); ++i) {
    const Fila& f = filas[i];
    c.loopStepIndex(i, ubound);
    colourLine(c, f.codigo);
    std::string row = rowStart(f.codigo, f.descripcion);
    for (const auto& col : columns) {
      c.host.yield();
      vb::Variant v;
      c.step([&] {
        v = tipo == ByCentre ? c.cells().centreBalance(c, f.codigo, col) : c.cells().unitBalance(c, f.codigo, col);
      });
      row += "<TD CLASS=TableRowAbierto align=right> " + plainText(v) + "</TD>";
    }
    c.step([&] { row += rowEnd(f.saldo); });
    if (tipo != ByUnitAndCentre) addToTotals(c, t, f.codigo, f.saldo);
    c.line(row);
    if (tipo == ByUnitAndCentre) writeCentreSubRows(c, f.codigo, columns, centres);
  }
  if (tipo == ByUnitAndCentre)
    c.line("</TABLE>");
  else
    totalsBand(c, t, false);
}

}  // namespace

void writeCentreSubRows(PageContext& c, const std::string& code, const std::vector<std::string>& units,
                        const std::vector<std::pair<std::string, std::string>>& centres) {
  for (const auto& entry : centres) {
    // Named copies: lambdas below capture them (not every compiler captures bindings).
    const std::string& centre = entry.first;
    const std::string& descripcion = entry.second;
    c.host.yield();
    c.line("<TR bgcolor= #f0cac1>");
    std::string row = "<TD CLASS=TableRowAbierto align=right>" + html(centre) + "</TD>" +
                      "<TD CLASS=TableRowAbierto align=left>" + html(descripcion) + "</TD>";
    for (const auto& u : units) {
      c.host.yield();
      vb::Variant v;
      c.step([&] { v = c.cells().unitCentreBalance(c, code, u, centre); });
      row += "<TD CLASS=TableRowAbierto align=right>" + plainText(v) + "</TD>";
    }
    c.line(row + "<TD CLASS=TableRowAbierto></TD><TD CLASS=TableRowAbierto></TD></TR>");
  }
}

void writeAllLevelsBody(PageContext& c) {
  if (!isListingType(c.r.eTipoListado)) return;
  // Every code length up to the depth, listed: each length is one search of
  // the index on the code's length, however large the table.
  std::string niveles = "<=" + std::to_string(c.r.eNiveles);
  if (c.r.eNiveles >= 0) {
    niveles = "0";
    for (int n = 1; n <= c.r.eNiveles; ++n) niveles += "," + std::to_string(n);
    niveles = " in (" + niveles + ")";
  }
  if (c.r.eTipoListado == ListingType::Consolidated)
    consolidated(c, niveles);
  else
    brokenDown(c, niveles);
}

}  // namespace report
