// Movements of one account (and of every account under it) split by cost
// centre: listing type 2 reads the split view, one row per line and centre;
// type 3 lists the lines with one shaded row per cost centre of the page.

#include <unordered_map>

#include "data/sqlite_collation.h"
#include "report/link_parser.h"
#include "report/page_context.h"
#include "startup/formatting.h"

namespace report {

namespace {

// A formatted amount that keeps its sign. A line without a cost-centre split
// has no share: its cell stays empty, as the percentage beside it.
std::string signedFormatted(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return "";
  return startup::FmtMoneda(vb::CStr(v), -1);
}

void headLines(PageContext& c, const std::vector<std::string>& captions) {
  c.line("<TABLE CLASS=TableDetalles WIDTH=100%>");
  c.line("<TR> ");
  for (const auto& cap : captions) c.line(cap);
  c.line("</TR>");
}

// The codes one level below the page's account (`largo`: their length).
std::string childCodes(const PageRequest& r, const std::string& largo) {
  return "CODIGO like '" + likeCode(r.Cuenta) + "%' and len(CODIGO)=" + largo;
}

// Holds when the account has no code at the child length (a leaf above the
// last level): its own rows then stand for the level below.
std::string noChildren(const PageRequest& r, const std::string& largo) {
  return "not exists (Select CODIGO from AC_SALDOSCTA  with(nolock) where " + childCodes(r, largo) + ")";
}

// The page's entry lines (quoted SQL over mv_Asientos) for the unit filter `un`.
std::string pageLines(const PageContext& c, const std::string& un) {
  return "cuenta like '" + likeCode(c.r.Cuenta) + "%' and(" + un + ")" + periodoFecha(c.r) + " " + c.filtroCpte;
}

// What a row's link names: its line's entry, or (`supplierOnly`) only the
// header account every entry the row may stand for carries.
struct RowEntry {
  LineEntry line;
  bool supplierOnly = false;
};

// Date, voucher type, voucher link and concept: the first four cells of both
// types; the link names the line's entry, or its supplier, where the query
// reads it.
std::string lineStart(PageContext& c, const RowEntry* entry = nullptr) {
  const VoucherLinkFields lf = voucherFields(c);
  const std::string link = !entry                ? voucherLinkAccount(lf)
                           : entry->supplierOnly ? voucherLinkSupplier(lf, entry->line.cabCuenta)
                                                 : voucherLinkAccount(lf, &entry->line);
  return "<TD CLASS=TableRow>" + html(c.text("fecha")) + "</TD>" + "<TD CLASS=TableRow>" + html(c.text("TC")) +
         "</TD>" + "<TD CLASS=TableRow><A HREF=" + link + ">" + html(lf.sucursal + "-" + lf.numero + " " + lf.letra) +
         "</TD>" + "<TD CLASS=TableRow>" + html(c.text("Detalle")) + "</TD>";
}

// The entry lines a row of the split view stands for, told apart only by
// the fields the row shows: the line's entry is known where every line with
// those fields belongs to one entry, and its supplier where they belong to
// several entries that all carry one header account. Read for the whole page
// in one grouped statement; a row of fields several suppliers' entries (or an
// entry without a header account among others) share names neither.
class RowEntries {
 public:
  void load(PageContext& c, const std::string& lines) {
    data::Recordset rs;
    const std::string oneEntry =
        "min(PERIODO) = max(PERIODO) and min(MES_OPERATIVO) = max(MES_OPERATIVO) and "
        "min([NUMERO ASIENTO]) = max([NUMERO ASIENTO])";
    c.open(
        "Select CUENTA, FECHA, TC, SUCURSAL, NUMERO, LETRA, UNEGOCIO, [DEBE-HABER] AS DEBEHABER, IMPORTE, "
        "max(PERIODO) as PERIODO, max(MES_OPERATIVO) as MES_OPERATIVO, max([NUMERO ASIENTO]) as NUMEROASIENTO, "
        "max(CABCUENTA) as CABCUENTA, case when " +
            oneEntry + " then 1 else 0 end as UNASIENTO from mv_Asientos  with(nolock) where " + lines +
            " group by CUENTA, FECHA, TC, SUCURSAL, NUMERO, LETRA, UNEGOCIO, [DEBE-HABER], IMPORTE having (" +
            oneEntry + ") or (count(CABCUENTA) = count(*) and min(CABCUENTA) = max(CABCUENTA))",
        rs);
    c.step([&] {
      for (; !rs.EOF(); rs.MoveNext()) {
        const RowEntry e{lineEntry(rs["PERIODO"], rs["MES_OPERATIVO"], rs["NUMEROASIENTO"], rs["CABCUENTA"]),
                         vb::CLng(rs["UNASIENTO"]) == 0};
        if (!e.supplierOnly || !e.line.cabCuenta.empty()) byFields_[key([&](std::string_view f) { return rs[f]; })] = e;
      }
    });
  }
  // The entry (or supplier) of the current row of the page's recordset, if its fields name one.
  const RowEntry* find(PageContext& c) const {
    auto it = byFields_.find(key([&](std::string_view f) { return c.value(f); }));
    return it == byFields_.end() ? nullptr : &it->second;
  }

 private:
  // The row's fields as the server groups them (its collation; Null apart).
  template <class Read>
  static std::string key(Read read) {
    std::string k;
    for (const char* f : {"CUENTA", "FECHA", "TC", "SUCURSAL", "NUMERO", "LETRA", "UNEGOCIO", "DEBEHABER", "IMPORTE"}) {
      const vb::Variant v = read(f);
      const std::string part = v.isNull() ? std::string("\x01") : data::collationKey(plainText(v));
      k += std::to_string(part.size()) + ':' + part;
    }
    return k;
  }
  std::unordered_map<std::string, RowEntry> byFields_;
};

void byCentre(PageContext& c) {
  const PageRequest& r = c.r;
  headLines(c, {"<TD CLASS=TableCaption> Fecha </TD>", "<TD CLASS=TableCaption> Cpte </TD>",
                "<TD CLASS=TableCaption> Numero </TD>", "<TD CLASS=TableCaption> Concepto </TD>",
                "<TD CLASS=TableCaption> C.Costo </TD>", "<TD CLASS=TableCaption align=right> Porcentaje </TD>",
                "<TD CLASS=TableCaption align=right> Importe </TD>", "<TD CLASS=TableCaption> D/H </TD>",
                "<TD CLASS=TableCaption align=right> Total </TD>"});
  std::string un, cc;
  c.step([&] {
    un = unitFilter(" unegocio ", r, true);
    cc = centreFilter(" ccosto ", r, true);
  });
  RowEntries entries;
  entries.load(c, pageLines(c, un));
  c.open("Select  cuenta,fecha,tc,sucursal,numero,letra, detalle,ccosto, unegocio,  [DEBE-HABER] AS DEBEHABER, importe, importecc as Importecc, porcentaje as porcentaje from VT_Asientos_CCosto  with(nolock) where cuenta like '" +
         likeCode(r.Cuenta) + "%'  and(" + un + ") and(" + cc + ")  " + periodoFecha(r) + " " + c.filtroCpte +
         " order by FECHA desc, tc,sucursal,numero,letra , ccosto asc");
  if (!c.test([&] { return c.rs.BOF() && c.rs.EOF(); })) {
    while (!c.test([&] { return c.rs.EOF(); })) {
      c.loopStepRs();
      c.line("<TR>");
      std::string row;
      c.step([&] {
        row = lineStart(c, entries.find(c)) + "<TD CLASS=TableRow>" + html(c.text("CCosto")) + "</TD>" +
              "<TD CLASS=TableRow align=right> " + c.text("Porcentaje") + "</TD>" +
              "<TD CLASS=TableRow align=right> " + signedFormatted(c.value("Importecc")) + "</TD>" +
              "<TD CLASS=TableRow align=center>(" + html(c.text("DebeHaber")) + ")</TD>" +
              "<TD CLASS=TableRow align=right> " + signedFormatted(c.value("Importe")) + "</TD>";
      });
      c.line(row + "</TR>");
      c.step([&] { c.rs.MoveNext(); });
    }
  }
  c.line("</TABLE>");
}

void byUnitAndCentre(PageContext& c, const std::string& largo) {
  const PageRequest& r = c.r;
  headLines(c, {"<TD CLASS=TableCaption> Fecha </TD>", "<TD CLASS=TableCaption> Cpte </TD>",
                "<TD CLASS=TableCaption> Numero </TD>", "<TD CLASS=TableCaption> Concepto </TD>",
                "<TD CLASS=TableCaption> U. Negocio </TD>", "<TD CLASS=TableCaption align=right> Porcentaje </TD>",
                "<TD CLASS=TableCaption> D/H </TD>", "<TD CLASS=TableCaption align=right> Importe </TD>"});

  // 1. Cost-centre list, complete before the first movement.
  std::string cc, un;
  c.step([&] {
    cc = centreFilter(" CCosto ", r, false);
    un = unitFilter(" unegocio ", r, true);
  });
  // An account without codes at the child length lists the centres of its
  // own rows, as its band reads its own balance.
  const std::string own = std::to_string(vb::Len(r.Cuenta));
  const std::string lengths = largo == own ? "len(CODIGO)=" + largo
                                           : "(len(CODIGO)=" + largo + " or len(CODIGO)=" + own + " and " +
                                                 noChildren(r, largo) + ")";
  const std::vector<std::string> codes =
      recordList(c, "Select CCosto From AC_SALDOSCTACC  with(nolock) where CODIGO like '" + likeCode(r.Cuenta) +
                        "%' and " + lengths + periodoSaldo(r, "  ") + "  and (" + cc + ") Group by CCOSTO ",
                 "CCosto")
          .value_or(r.eCentrosCostos);
  const std::string lines = pageLines(c, un);
  CellScope scope;
  scope.centres = codes;
  scope.entryLines = lines;
  c.cells().setScope(scope);
  const auto centres = centreNames(c, codes, true);

  // 2. Movements, each followed by its own share in every centre of the list.
  c.open("Select CUENTA,fecha,tc,sucursal,numero,letra, detalle, unegocio as UnidadNegocio,[DEBE-HABER] AS DEBEHABER, importe, PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, CABCUENTA  from mv_Asientos  with(nolock) where " +
         lines + " order by FECHA desc");
  if (!c.test([&] { return c.rs.BOF() && c.rs.EOF(); })) {
    while (!c.test([&] { return c.rs.EOF(); })) {
      c.loopStepRs();
      c.line("<TR>");
      std::string row;
      LineKey key;
      c.step([&] {
        const vb::Variant importe = c.value("Importe");
        const RowEntry rowEntry{
            lineEntry(c.value("PERIODO"), c.value("MES_OPERATIVO"), c.value("NUMERO ASIENTO"), c.value("CABCUENTA"))};
        row = lineStart(c, &rowEntry) + "<TD CLASS=TableRow>" + html(c.text("unidadnegocio")) + "</TD>" +
              "<TD CLASS=TableRow align=right></TD>" + "<TD CLASS=TableRow align=center>" +
              (signOf(importe) != 0 ? "(" + html(c.text("DebeHaber")) + ")" : std::string()) + "</TD>" +
              "<TD CLASS=TableRow align=right> " + formatted(importe) + "</TD>";
        key = {c.value("PERIODO"), c.value("MES_OPERATIVO"), c.value("NUMERO ASIENTO"), c.text("TIPO_REG"),
               c.value("SECUENCIA")};
      });
      c.line(row + "</TR>");
      for (const auto& entry : centres) {
        const std::string& code = entry.first;  // captured below
        const std::string& descripcion = entry.second;
        c.host.yield();
        c.line("<TR bgcolor= #f0cac1>");
        std::optional<std::pair<vb::Variant, vb::Variant>> s;
        c.step([&] { s = c.cells().share(c, key, code); });
        const std::string pct = s ? plainText(s->first) : "0", imp = s ? plainText(s->second) : "0";
        c.line("<TD CLASS=TableRowAbierto align=right>" + html(code) + "</TD>" +
               "<TD CLASS=TableRowAbierto align=left></TD>" + "<TD CLASS=TableRowAbierto align=left>" +
               html(descripcion) + "</TD>" + "<TD CLASS=TableRowAbierto></TD><TD CLASS=TableRowAbierto></TD>" +
               "<TD CLASS=TableRowAbierto align=right>" + pct + "</TD>" + "<TD CLASS=TableRowAbierto></TD>" +
               "<TD CLASS=TableRowAbierto align=right>" + imp + "</TD>" + "</TR>");
      }
      c.step([&] { c.rs.MoveNext(); });
    }
  }
  c.line("</TABLE>");
}

}  // namespace

void writeCentreMovementsBody(PageContext& c) {
  const PageRequest& r = c.r;
  std::string largo;
  c.step([&] { largo = std::to_string(c.html.ObtenerProximaCuenta(r.Cuenta)); });

  // Account band: the balance of the level below, linked one level up. An
  // account without codes at that length (a leaf above the last level)
  // shows its own balance, as the movements pages of types 0 and 1 do.
  if (r.Cuenta.empty()) {
    c.line(accountBand("", r.Titulo, ""));
  } else {
    std::string un;
    c.step([&] { un = unitFilter(" unegocio ", r, true); });
    const std::string children = childCodes(r, largo);
    const std::string own = largo == std::to_string(vb::Len(r.Cuenta)) ? std::string()
                                                                        : ownBalanceSql(r, un) + " and " + noChildren(r, largo);
    balanceBand(c,
                std::string(r.eTipoListado == ListingType::ByCentre
                                ? "Select ISNULL(sum(saldo),0) as Saldo from AC_SALDOSCTA  with(nolock) where "
                                : "Select ISNULL(sum(SALDO),0) as Saldo from AC_SALDOSCTA  with(nolock)  where ") +
                    children + " and(" + un + ")" + periodoFecha(r),
                own);
  }
  if (r.eTipoListado == ListingType::ByCentre)
    byCentre(c);
  else
    byUnitAndCentre(c, largo);
}

}  // namespace report
