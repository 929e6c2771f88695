// Balances of the accounts one level below the page's account, split by cost
// centre: listing type 2 (one column per centre) and type 3 (one column per
// unit, one shaded sub-row per centre under every account).

#include "report/link_parser.h"
#include "report/page_context.h"

namespace report {

namespace {

std::vector<AccountRow> rows(PageContext& c, const std::string& sql, const std::string& codeField) {
  std::vector<AccountRow> filas;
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

// What every step reads: the listing type, the children's codes and the
// request's filters.
struct Level {
  bool byCentre = false;  // one column per centre; else one per unit, with centre sub-rows
  std::string largo;      // code length of the children
  std::string unNulls, unList, cc;
  std::string cuenta;     // only as a LIKE start
  std::string like;       // the children's codes
};

// The table under the band: its columns, the centres of the sub-rows and
// the account rows.
struct Table {
  std::vector<std::string> units, centreCodes;
  std::vector<std::pair<std::string, std::string>> centres;
  std::vector<AccountRow> filas;
};

Level readLevel(PageContext& c) {
  const PageRequest& r = c.r;
  Level l;
  l.byCentre = r.eTipoListado == ListingType::ByCentre;
  c.step([&] { l.largo = std::to_string(c.html.ObtenerProximaCuenta(r.Cuenta)); });
  c.step([&] {
    l.unNulls = unitFilter(l.byCentre ? " UNegocio " : " unidadnegocio ", r, true);
    l.unList = unitFilter(" unegocio ", r, false);
    l.cc = centreFilter(" CCosto ", r, false);
  });
  l.cuenta = likeCode(r.Cuenta);
  l.like = "CODIGO like '" + l.cuenta + "%' and len(CODIGO)=" + l.largo;
  return l;
}

// By centre: the balance rows grouped in one statement (no unit: the page
// has none), when the cell form reads them so, give the band and the
// account rows.
std::optional<UnitTable> groupedBalances(PageContext& c, const Level& l) {
  const PageRequest& r = c.r;
  std::optional<UnitTable> table;
  c.step([&] {
    table = c.cells().unitTable(c, "Select CODIGO as cuenta, descripcion, NULL as unegocio, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                                       l.like + periodoSaldo(r, "  ") + " and (" + unitInFilter(r) +
                                       ") Group by CODIGO, DESCRIPCION order by CODIGO, DESCRIPCION",
        false, r.eUnidadesNegocio.empty());
  });
  return table;
}

// Account band: an empty sum (no balance row) shows neither marker nor amount.
void band(PageContext& c, const Level& l, const std::optional<UnitTable>& table) {
  const PageRequest& r = c.r;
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
    const std::string periodo = ") and (fecha<='" + sqlText(r.FechaHasta) + "' or Fecha is null) and (fecha>='" +
                                sqlText(r.FechaDesde) + "' or Fecha is null)";
    c.open(l.byCentre ? "Select sum(isnull(saldo,0)) as Saldo from AC_SALDOSCTA  with(nolock) where CODIGO like '" + l.cuenta +
                            "%' and len(CODIGO)=" + l.largo + " and (" + l.unNulls + periodo
                      : "Select sum(isnull(saldo,0)) as Saldo from ve_saldosctaAC  with(nolock) where cuenta like '" +
                            l.cuenta + "%' and len(cuenta)=" + l.largo + " and(" + l.unNulls + periodo);
    std::string padre, tail;
    c.step([&] { padre = vb::Left(r.Cuenta, size_t(c.html.ObtenerAnteriorCuenta(r.Cuenta))); });
    c.step([&] {
      vb::Variant b = c.rs.EOF() ? vb::Variant() : c.value("Saldo");
      if (!b.isNull() && !b.isEmpty()) tail = marker(signOf(b)) + plainText(absValue(b));
    });
    c.line(accountBand(padre, r.Titulo, tail));
  }
}

// By centre: the centres with balances are the columns.
Table centreColumns(PageContext& c, const Level& l, const std::optional<UnitTable>& table) {
  const PageRequest& r = c.r;
  Table t;
  t.centreCodes = recordList(c, "Select distinct CCosto From AC_SALDOSCTACC   with(nolock) where CODIGO in ( Select CODIGO  From AC_SALDOSCTACC   with(nolock) where " +
                                    l.like + periodoSaldo(r, "  ") +
                                    (c.cells().groupsCodeList() ? " Group by CODIGO,DESCRIPCION,UNEGOCIO,CCOSTO" : "") +
                                    " ) and (" + l.cc + ")",
                             "CCosto", r.eCentrosCostos);
  if (table) {
    listSteps(c, table->rows.size());
    for (const auto& f : table->rows) t.filas.push_back({f.codigo, f.descripcion, plainText(f.saldo)});
  } else {
    t.filas = rows(c, "Select CODIGO, descripcion, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                          l.like + periodoSaldo(r, "  ") + " and (" + l.unNulls + ") Group by CODIGO,descripcion order by CODIGO asc",
                   "Codigo");
  }
  balanceHead(c, t.centreCodes);
  return t;
}

// By unit and centre: the units with balances are the columns, the centres
// the sub-rows.
Table unitColumns(PageContext& c, const Level& l) {
  const PageRequest& r = c.r;
  Table t;
  t.units = recordList(c, "Select unegocio From AC_SALDOSCTA  with(nolock) where " + l.like + periodoSaldo(r, "  ") + " and (" +
                              l.unList + ") Group by UNEGOCIO ",
                       "UNegocio", r.eUnidadesNegocio);
  // The names of a list from the database are read apart from the
  // selection's: their lookups differ in the lock hint.
  auto fromDb = recordList(c, "Select CCosto From AC_SALDOSCTACC  with(nolock) where " + l.like +
                                  periodoSaldo(r, "  ") + "  and (" + l.cc + ") Group by CCOSTO",
                           "CCosto");
  const bool selection = !fromDb;
  t.centreCodes = fromDb.value_or(r.eCentrosCostos);
  CellScope scope;
  scope.centres = t.centreCodes;
  c.cells().setScope(scope);
  t.centres = centreNames(c, t.centreCodes, selection);
  t.filas = rows(c, "Select cuenta, descripcion, isnull(Sum(Saldo), 0) As Saldo From VE_SALDOSCTAAC where cuenta like '" +
                        l.cuenta + "%' and len(Cuenta)=" + l.largo + periodoSaldo(r, "  ") + " and ( " + l.unNulls +
                        ") Group by cuenta,descripcion order by cuenta asc",
                 "Cuenta");
  balanceHead(c, t.units);
  return t;
}

// One row per account, one balance cell per column; by unit, the centres'
// sub-rows under each.
void accountRows(PageContext& c, const Level& l, const Table& t) {
  CellScope scope;
  scope.codes = l.like;
  scope.units = t.units;
  scope.centres = t.centreCodes;
  writeAccountRows(
      c, scope, t.filas, l.byCentre ? t.centreCodes : t.units,
      [&](const AccountRow& f, const std::string& col) {
        if (l.byCentre) {
          // The sum over every unit's group of the centre, not the first group alone.
          std::optional<vb::Variant> v;
          c.step([&] { v = c.cells().centreGroups(c, f.codigo, col); });
          return v ? "<TD CLASS=TableRow align=right> " + plainText(*v) + "</TD>"
                   : std::string("<TD CLASS=TableRow align=right> 0 </TD>");
        }
        vb::Variant v;
        c.step([&] { v = c.cells().unitBalance(c, f.codigo, col); });
        return "<TD CLASS=TableRow align=right> " + plainText(v) + "</TD>";
      },
      [&](const AccountRow& f, std::string& row) {
        // The balance text is read back with the same locale it was written in.
        c.step([&] { row += balanceTextCells(f.saldo, "TableRow"); });
        c.line(row + "</TR>");
        if (!l.byCentre) writeCentreSubRows(c, f.codigo, t.units, t.centres);
      });
}

}  // namespace

void writeCentreNextLevelBody(PageContext& c) {
  const Level l = readLevel(c);
  const std::optional<UnitTable> table = l.byCentre ? groupedBalances(c, l) : std::nullopt;
  band(c, l, table);
  accountRows(c, l, l.byCentre ? centreColumns(c, l, table) : unitColumns(c, l));
}

}  // namespace report
