// Balances of the accounts one level below the page's account: listing type
// 0 (Debe and Haber columns) and type 1 (one column per business unit).

#include "report/link_parser.h"
#include "report/page_context.h"

namespace report {

namespace {

// Opens the table and the two columns both listings share; each caller adds its value columns and
// closes the header row.
void captionStart(PageContext& c) {
  c.line("<TABLE CLASS=TableDetalles WIDTH=100%>");
  c.line("<TR> ");
  c.line("<TD CLASS=TableCaption> Cuenta </TD>");
  c.line("<TD CLASS=TableCaption> Descripcion </TD>");
}

// `largo` is the code length of the next level; with the prefix match, only accounts directly
// under the page's account are listed.
void consolidated(PageContext& c, const std::string& largo) {
  const PageRequest& r = c.r;
  captionStart(c);
  c.line("<TD CLASS=TableCaption align=right> Debe </TD>");
  c.line("<TD CLASS=TableCaption align=right> Haber </TD>");
  c.line("</TR>");
  std::string filtro;
  c.step([&] { filtro = unitFilter(" unegocio ", r, true); });
  c.open("Select codigo as cuenta,descripcion,  ISNULL(SUM(saldo),0) as Saldo  From AC_SALDOSCTA  with(nolock)  where codigo like '" +
         likeCode(r.Cuenta) + "%' and len(codigo)=" + largo + "and (" + filtro + ")" + periodoFecha(r) +
         "  group by CODIGO, descripcion order by CODIGO asc");
  RowFields f(c.rs);
  while (!c.test([&] { return c.rs.EOF(); })) {
    c.loopStepRs();
    c.line("<TR>");
    std::string row;
    c.step([&] {
      const vb::Variant s = f.value("Saldo");
      // A positive balance shows in Debe and a negative one in Haber; zero satisfies both tests
      // and shows in both columns.
      const int sg = signOf(s);
      const vb::Variant cero(0);
      const std::string cod = f.text("Cuenta");
      // Each child code links to its own page through cuentaLink.
      row = "<TD CLASS=TableRow><A HREF=" + cuentaLink(cod) + ">" + html(cod) + "</TD>" +
            "<TD CLASS=TableRow>" + html(f.text("Descripcion")) + "</TD>" +
            "<TD CLASS=TableRow align=right> " + formatted(sg >= 0 ? s : cero) + "</TD>" +
            "<TD CLASS=TableRow align=right> " + formatted(sg <= 0 ? s : cero) + "</TD>" + "</TR>";
    });
    c.line(row);
    c.step([&] { c.rs.MoveNext(); });
  }
  c.line("</TABLE>");
}

void byUnit(PageContext& c, const std::string& largo, const std::optional<UnitTable>& table) {
  const PageRequest& r = c.r;
  std::vector<std::string> unidades;
  std::vector<AccountRow> filas;
  // 1. Unit list: the units with balances, in the order the database gives.
  std::string filtro;
  c.step([&] { filtro = unitFilter(" unegocio ", r, false); });
  const std::string sql = "Select distinct unegocio From  AC_SALDOSCTA  with(nolock)  where CODIGO like '" +
                          likeCode(r.Cuenta) + "%' and len(CODIGO)=" + largo + periodoSaldo(r, "  ") + " and (" +
                          filtro + ")";
  // When recordList yields no list, the units named in the request are used instead.
  unidades = recordList(c, sql, "UNegocio").value_or(r.eUnidadesNegocio);

  // 2. Row table, loaded whole before the per-cell queries reuse the recordset.
  if (table) {
    listSteps(c, table->rows.size());
    // The balance is kept as plain text and read back by balanceTextCells in the same locale.
    for (const auto& f : table->rows) filas.push_back({f.codigo, f.descripcion, plainText(f.saldo)});
  } else {
    c.step([&] { filtro = unitFilter(" unegocio ", r, true); });
    c.open("Select codigo as cuenta,descripcion,  ISNULL(SUM(SALDO),0) as Saldo  From AC_SALDOSCTA  with(nolock)  where codigo like '" +
           likeCode(r.Cuenta) + "%' and len(codigo)=" + largo + "and(" + filtro + ")" + periodoFecha(r) +
           "  group by CODIGO, descripcion order by CODIGO asc");
    RowFields f(c.rs);
    // An empty result skips the loop and leaves filas empty.
    if (!c.test([&] { return c.rs.RecordCount() < 1; })) {
      while (!c.test([&] { return c.rs.EOF(); })) {
        c.loopStepRs();
        c.step([&] {
          filas.push_back({f.text("Cuenta"), f.text("Descripcion"), plainText(f.value("Saldo"))});
        });
        c.step([&] { c.rs.MoveNext(); });
      }
    }
  }

  // 3. Head.
  balanceHead(c, unidades);

  // 4. One row per account, one balance cell per unit.
  CellScope scope;
  // Same prefix and length condition as the row queries, so the cell reads cover exactly the
  // listed accounts.
  scope.codes = "CODIGO like '" + likeCode(r.Cuenta) + "%' and len(CODIGO)=" + largo;
  scope.units = unidades;
  writeAccountRows(
      c, scope, filas, unidades,
      [&](const AccountRow& f, const std::string& u) {
        std::optional<vb::Variant> v;
        // One value per account and unit; a missing value shows as "0".
        c.step([&] { v = c.cells().unitGroup(c, f.codigo, u); });
        return "<TD CLASS=TableRow align=right> " + (v ? plainText(*v) : std::string("0")) + "</TD>";
      },
      [&](const AccountRow& f, std::string& row) {
        // The balance text is read back with the same locale it was written in.
        c.step([&] { row += balanceTextCells(f.saldo, "TableRow") + "</TR>"; });
        c.line(row);
      });
}

}  // namespace

void writeAccountRows(PageContext& c, CellScope scope, const std::vector<AccountRow>& filas,
                      const std::vector<std::string>& columns,
                      const std::function<std::string(const AccountRow&, const std::string&)>& cell,
                      const std::function<void(const AccountRow&, std::string&)>& end) {
  // With no rows, the table is only closed; no scope is set.
  if (filas.empty()) {
    c.line("</TABLE>");
    return;
  }
  // Every row's account enters the scope before the first cell is asked for.
  for (const auto& f : filas) scope.accounts.push_back(f.codigo);
  c.cells().setScope(scope);
  // Safe because filas is not empty here: with 3 rows, ubound is 2 and i runs from 0 to 2.
  const size_t ubound = filas.size() - 1;
  for (size_t i = 0; i < filas.size(); ++i) {
    const AccountRow& f = filas[i];
    c.loopStepIndex(i, ubound);
    c.line("<TR>");
    std::string row;
    // An estimate of 128 bytes for the fixed cells plus 48 per column, to avoid regrowth.
    row.reserve(128 + 48 * columns.size());
    row += "<TD CLASS=TableRow><A HREF=";
    row += cuentaLink(f.codigo);
    row += '>';
    row += html(f.codigo);
    row += "</TD><TD CLASS=TableRow>";
    row += html(f.descripcion);
    row += "</TD>";
    for (const auto& col : columns) {
      // Yields to the host between cells, so a wide row does not hold it for the whole row.
      c.host.yield();
      row += cell(f, col);
    }
    end(f, row);
  }
  c.line("</TABLE>");
}

void writeNextLevelBody(PageContext& c) {
  const PageRequest& r = c.r;
  std::string largo;
  // The next level's code length as decimal text, pasted directly into each SQL condition.
  c.step([&] { largo = std::to_string(c.html.ObtenerProximaCuenta(r.Cuenta)); });

  // The rows of a page by unit, grouped by code, description and unit in
  // one statement, when the cell form reads them so: band, row totals and
  // cells all come from them.
  std::optional<UnitTable> table;
  // Only by-unit listings read the grouped table. Its last argument is true when the request names
  // no units.
  if (r.eTipoListado != ListingType::Consolidated) {
    std::string filtro;
    c.step([&] { filtro = unitInFilter(r); });
    c.step([&] {
      table = c.cells().unitTable(
          c,
          "Select codigo as cuenta,descripcion, unegocio, ISNULL(SUM(SALDO),0) as Saldo  From AC_SALDOSCTA  with(nolock)  where codigo like '" +
              likeCode(r.Cuenta) + "%' and len(codigo)=" + largo + " and(" + filtro + ")" + periodoFecha(r) +
              "  group by CODIGO, DESCRIPCION, UNEGOCIO order by CODIGO, DESCRIPCION, UNEGOCIO",
          false, r.eUnidadesNegocio.empty());
    });
  }

  // A. Account band: the sum over the listed children, linked one level up.
  if (r.Cuenta.empty()) {
    c.line(accountBand("", r.Titulo, ""));
  } else if (table) {
    // With the table, the band comes from its precomputed total instead of a separate query.
    balanceBand(c, table->band);
  } else {
    std::string filtro;
    c.step([&] { filtro = unitFilter(" unegocio ", r, true); });
    balanceBand(c, std::string("Select ISNULL(sum(saldo),0) as Saldo from AC_SALDOSCTA  with(nolock) ") +
                       (r.eTipoListado == ListingType::Consolidated ? " where CODIGO like '" : "where CODIGO like '") + likeCode(r.Cuenta) +
                       "%' and len(CODIGO)=" + largo + " and(" + filtro + ")" + periodoFecha(r));
  }

  // Type 0 writes Debe and Haber columns; any other type writes one column per unit.
  if (r.eTipoListado == ListingType::Consolidated)
    consolidated(c, largo);
  else
    byUnit(c, largo, table);
}

}  // namespace report
