#pragma once
// Where the balance cells of a page come from. The pages ask for one cell at
// a time; PerCellSource answers each with its own statement (one round trip
// per cell), BatchedSource with one grouped statement per kind of cell and
// page, matched in memory under the server's collation. Both give the same
// values, so the same bytes.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/sql_values.h"
#include "platform/vb.h"

namespace report {

class PageContext;

// A movement line as the VAT-book lookup reads it.
struct VatLine {
  std::string tc, sucursal, numero, letra, cuenta;
  vb::Variant tipoReg, numeroAsiento, mesOperativo;
  vb::Currency importe;
};

// What the cells of a page range over, set before the rows are written:
// a condition every listed account code satisfies (quoted SQL over CODIGO,
// e.g. "CODIGO like '1%' and len(CODIGO)<=6"), the listed codes themselves
// and the column lists. Movement pages with the VAT column give the
// operating months, voucher types and lines of the page instead; movement
// pages with cost-centre shares give the condition of their entry lines
// (quoted SQL over mv_Asientos).
struct CellScope {
  std::string codes;
  std::vector<std::string> accounts;
  std::vector<std::string> units;
  std::vector<std::string> centres;
  std::vector<std::string> months, voucherTypes;
  std::vector<VatLine> vatLines;
  std::string entryLines;
};

// The key of one entry line of MV_ASIENTOS, which its cost-centre split
// rows in MV_ASIENTOSCCOSTO repeat.
struct LineKey {
  vb::Variant periodo, mesOperativo, numeroAsiento;
  std::string tipoReg;
  vb::Variant secuencia;
};

// The balance rows of a page as one grouped statement gives them (code,
// description, unit): the band is the sum of every row, an account's total
// the sum of its units.
struct UnitTable {
  struct Row {
    std::string codigo, descripcion;
    vb::Variant saldo;
  };
  vb::Variant band;
  std::vector<Row> rows;           // by code and description
  std::vector<std::string> units;  // with a balance, in the collation's order; a Null unit as "" first
};

class CellSource {
 public:
  virtual ~CellSource() = default;
  void setScope(CellScope s) { scope_ = std::move(s); }

  // isnull(Sum(Saldo), 0) of AC_SALDOSCTA for a code and unit in the period.
  virtual vb::Variant unitBalance(PageContext& c, const std::string& code, const std::string& unit) = 0;
  // The same over AC_SALDOSCTACC for a code and cost centre (any unit).
  virtual vb::Variant centreBalance(PageContext& c, const std::string& code, const std::string& centre) = 0;
  // The same over AC_SALDOSCTACC for a code, unit and cost centre.
  virtual vb::Variant unitCentreBalance(PageContext& c, const std::string& code, const std::string& unit,
                                        const std::string& centre) = 0;
  // Next-level by centre: the sum over the (code, centre) groups of every
  // unit; nullopt when the code has no row in that centre.
  virtual std::optional<vb::Variant> centreGroups(PageContext& c, const std::string& code,
                                                  const std::string& centre) = 0;
  // Next-level by unit: Saldo of the first (code, description, unit) group;
  // nullopt without rows.
  virtual std::optional<vb::Variant> unitGroup(PageContext& c, const std::string& code,
                                               const std::string& unit) = 0;
  // The table of a page from `sql` (cuenta, descripcion, unegocio, Saldo
  // grouped by all three, or by the first two with a Null unit; ordered by
  // them, Null units included), its cells kept for unitGroup and, with
  // `columns`, the units and the cells for unitBalance. `nullListed`: a Null
  // unit counts among the units. nullopt: the form reads band, rows, units
  // and cells with statements of their own.
  virtual std::optional<UnitTable> unitTable(PageContext&, const std::string& /*sql*/, bool /*columns*/,
                                             bool /*nullListed*/) {
    return std::nullopt;
  }
  // The cost centres with a balance from `sql` (CODIGO, unegocio, CCosto,
  // Saldo grouped by the first three), in the collation's order (a Null
  // centre as "" first when `nullListed`), the cells kept for
  // unitCentreBalance. nullopt: the form reads them apart.
  virtual std::optional<std::vector<std::string>> centreTable(PageContext&, const std::string& /*sql*/,
                                                              bool /*nullListed*/) {
    return std::nullopt;
  }
  // The centre columns' statement groups its list of codes by code,
  // description, unit and centre; a list of codes is the same set without
  // the grouping, which the batched form leaves out (it compares four texts
  // on every row of the period).
  virtual bool groupsCodeList() const { return true; }
  // TA_CCosto description of a centre, "" when absent. `nolock`: the lookup
  // text carries the lock hint (the pages differ there).
  virtual std::string centreName(PageContext& c, const std::string& centre, bool nolock) = 0;
  // PORCENTAJE and IMPORTE of an entry line's own split row for a cost
  // centre; nullopt when the line has none there.
  virtual std::optional<std::pair<vb::Variant, vb::Variant>> share(PageContext& c, const LineKey& line,
                                                                   const std::string& centre) = 0;
  // "V" or "C" when the line's amount stands in its voucher's sales or
  // purchases VAT book, else "" (ValidaTCRegistraciones).
  virtual std::string vatSide(PageContext& c, const VatLine& l) = 0;

 protected:
  CellScope scope_;
};

std::unique_ptr<CellSource> makePerCellSource();
std::unique_ptr<CellSource> makeBatchedSource();

// Sum of cell values as the server's exact sum gives it: whole numbers stay
// whole, anything else adds up to the cent and comes back as a double.
vb::Variant exactSum(const std::vector<vb::Variant>& values);
// The same as the server's own sum(...) reads back: a whole number while
// every value is one, else the exact sum in money; no value gives 0.
vb::Variant serverSum(const std::vector<vb::Variant>& values);

using data::wholeNumberText;

}  // namespace report
