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
  balanceHead(c, {});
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

// What every step of a listing by unit or centre reads: the listing type,
// the accounts' codes and the request's filters.
struct Listing {
  ListingType tipo = ListingType::ByUnit;
  std::string niveles;         // the code lengths listed
  std::string like;            // the codes under the page's account, to that depth
  std::string accountsPeriod;  // periodoSaldo of the account rows
  std::string un, unNulls, un2Nulls, cc;
};

// The balances grouped in one statement, when the cell form reads them so.
struct Grouped {
  std::optional<UnitTable> table;                        // by unit: columns, account rows and unit cells
  std::optional<std::vector<std::string>> centreList;   // by unit and centre: the centres and sub-row cells
};

// The columns between description and balance and, by unit and centre,
// the centres of the sub-rows.
struct Columns {
  std::vector<std::string> columns, centreCodes;
};

Listing readListing(PageContext& c, const std::string& niveles) {
  const PageRequest& r = c.r;
  Listing l;
  l.tipo = r.eTipoListado;
  l.niveles = niveles;
  c.step([&] {
    l.un = unitFilter(" unegocio ", r, false);
    l.unNulls = unitFilter(" unegocio ", r, true);
    l.un2Nulls = unitFilter(" Unegocio ", r, true);
    l.cc = centreFilter(" CCosto ", r, false);
  });
  l.like = "CODIGO like '" + likeCode(r.Cuenta) + "%' and len(CODIGO)" + niveles;
  l.accountsPeriod = periodoSaldo(r, "  ");
  return l;
}

// By unit (with or without centres): the balance rows grouped by code,
// description and unit in one statement give the columns, the account rows
// and the unit cells; by unit and centre, the balances by centre grouped
// the same way give the centres and the sub-row cells.
Grouped groupedBalances(PageContext& c, const Listing& l) {
  using enum ListingType;
  const PageRequest& r = c.r;
  Grouped g;
  if (l.tipo == ByUnit || l.tipo == ByUnitAndCentre)
    c.step([&] {
      g.table = c.cells().unitTable(c, "Select CODIGO as cuenta, descripcion, unegocio, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                                           (l.tipo == ByUnit ? "len(CODIGO)" + l.niveles : l.like) + l.accountsPeriod + " and ( " +
                                           unitInFilter(r) + ") Group by CODIGO, DESCRIPCION, UNEGOCIO order by CODIGO, DESCRIPCION, UNEGOCIO",
                                    true, r.eUnidadesNegocio.empty());
    });
  if (l.tipo == ByUnitAndCentre)
    c.step([&] {
      g.centreList = c.cells().centreTable(c, "Select CODIGO, unegocio, CCosto, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTACC  with(nolock) where " +
                                                  l.like + l.accountsPeriod + " and (" + l.cc +
                                                  ") Group by CODIGO, UNEGOCIO, CCOSTO",
                                           r.eCentrosCostos.empty());
    });
  return g;
}

Columns readColumns(PageContext& c, const Listing& l, const Grouped& g) {
  using enum ListingType;
  const PageRequest& r = c.r;
  Columns k;
  if (g.table) {
    listSteps(c, g.table->units.size());
    k.columns = g.table->units.empty() ? r.eUnidadesNegocio : g.table->units;
  } else if (l.tipo == ByUnit) {
    k.columns = recordList(c, "Select unegocio From AC_SALDOSCTA  with(nolock) where len(CODIGO)" + l.niveles + periodoSaldo(r, "  ") +
                                  "  and (" + l.un + ") Group by UNEGOCIO",
                           "UNegocio", r.eUnidadesNegocio);
  } else if (l.tipo == ByUnitAndCentre) {
    k.columns = recordList(c, "Select unegocio From AC_SALDOSCTA  with(nolock) where " + l.like + periodoSaldo(r, "  ") + "  and (" + l.un +
                                  ") Group by UNEGOCIO ",
                           "UNegocio", r.eUnidadesNegocio);
  }
  if (g.centreList) {
    listSteps(c, g.centreList->size());
    k.centreCodes = g.centreList->empty() ? r.eCentrosCostos : *g.centreList;
  } else if (l.tipo == ByCentre || l.tipo == ByUnitAndCentre) {
    auto centres = recordList(c, "Select CCosto From AC_SALDOSCTACC  with(nolock) where " + l.like + periodoSaldo(r, "  ") +
                                     "  and (" + l.cc + ") Group by CCOSTO",
                              "CCosto", r.eCentrosCostos);
    (l.tipo == ByCentre ? k.columns : k.centreCodes) = centres;
  }
  return k;
}

CellScope columnScope(const Listing& l, const Columns& k) {
  using enum ListingType;
  CellScope scope;
  scope.codes = l.tipo == ByUnit ? "len(CODIGO)" + l.niveles : l.like;
  if (l.tipo != ByCentre) scope.units = k.columns;
  scope.centres = l.tipo == ByCentre ? k.columns : k.centreCodes;
  return scope;
}

std::vector<Fila> readAccounts(PageContext& c, const Listing& l, const std::optional<UnitTable>& table) {
  using enum ListingType;
  std::vector<Fila> filas;
  if (table) {
    listSteps(c, table->rows.size());
    for (const auto& f : table->rows) filas.push_back({f.codigo, f.descripcion, f.saldo});
  } else if (l.tipo == ByUnit) {
    filas = accountRows(c, "Select CODIGO, descripcion, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where  len(CODIGO)" +
                               l.niveles + l.accountsPeriod + " and ( " + l.unNulls +
                               ") Group by CODIGO,descripcion order by CODIGO asc",
                        "Codigo");
  } else if (l.tipo == ByCentre) {
    filas = accountRows(c, "Select CODIGO AS CUENTA, descripcion, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                               l.like + l.accountsPeriod + "   and ( " + l.un2Nulls +
                               ") Group by CODIGO,descripcion order by CODIGO asc",
                        "Cuenta");
  } else {
    filas = accountRows(c, "Select codigo as cuenta, descripcion, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                               l.like + l.accountsPeriod + " and ( " + l.unNulls +
                               ") Group by CODIGO,descripcion order by CODIGO asc",
                        "Cuenta");
  }
  return filas;
}

// The table: a row per account, a balance cell per column; by unit and
// centre the centres' sub-rows under each, else the totals below.
void writeTable(PageContext& c, const Listing& l, const Columns& k,
                const std::vector<std::pair<std::string, std::string>>& centres, const std::vector<Fila>& filas) {
  using enum ListingType;
  balanceHead(c, k.columns, l.tipo == ByUnitAndCentre ? "<TR>" : "<TR> ");
  Totals t;
  if (filas.empty()) {
    if (l.tipo == ByUnitAndCentre)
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
    for (const auto& col : k.columns) {
      c.host.yield();
      vb::Variant v;
      c.step([&] {
        v = l.tipo == ByCentre ? c.cells().centreBalance(c, f.codigo, col) : c.cells().unitBalance(c, f.codigo, col);
      });
      row += "<TD CLASS=TableRowAbierto align=right> " + plainText(v) + "</TD>";
    }
    c.step([&] { row += rowEnd(f.saldo); });
    if (l.tipo != ByUnitAndCentre) addToTotals(c, t, f.codigo, f.saldo);
    c.line(row);
    if (l.tipo == ByUnitAndCentre) writeCentreSubRows(c, f.codigo, k.columns, centres);
  }
  if (l.tipo == ByUnitAndCentre)
    c.line("</TABLE>");
  else
    totalsBand(c, t, false);
}

void brokenDown(PageContext& c, const std::string& niveles) {
  const Listing l = readListing(c, niveles);
  const Grouped g = groupedBalances(c, l);
  const Columns k = readColumns(c, l, g);
  CellScope scope = columnScope(l, k);
  c.cells().setScope(scope);
  const auto centres = centreNames(c, k.centreCodes, true);
  const std::vector<Fila> filas = readAccounts(c, l, g.table);
  for (const auto& f : filas) scope.accounts.push_back(f.codigo);
  c.cells().setScope(scope);
  writeTable(c, l, k, centres, filas);
}

}  // namespace

void balanceHead(PageContext& c, const std::vector<std::string>& columns, std::string_view rowStart) {
  c.line("<TABLE CLASS=TableDetalles WIDTH=100%>");
  c.line(rowStart);
  c.line("<TD CLASS=TableCaption> Cuenta </TD>");
  c.line("<TD CLASS=TableCaption> Descripcion </TD>");
  for (const auto& col : columns) c.line("<TD CLASS=TableCaption> " + html(col) + " </TD>");
  c.line("<TD CLASS=TableCaption></TD>");
  c.line("<TD CLASS=TableCaption align=right> Saldo </TD>");
  c.line("</TR>");
}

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
