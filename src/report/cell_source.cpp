/*
 * Answers the balance and name lookups of a report's cells in one of two ways, chosen by which
 * factory is called. The per-cell source runs one small statement per value through a single
 * shared recordset. The batched source reads each kind of value once per source with a few grouped
 * statements, keyed by collation keys. It reads the scope as it stands at that first use and never
 * reloads, so the scope must be set before the first lookup of each kind. It can also be filled
 * ahead from the grouped statements behind a page's unit and centre tables. When its batch holds
 * several disagreeing rows or lacks a value, it asks a per-cell source instead.
 */
#include "report/cell_source.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "data/sqlite_collation.h"
#include "report/page_context.h"
#include "startup/globals.h"
#include "startup/vat_book.h"

namespace report {

namespace {

// ---------------------------------------------------------------- the cells' own texts

std::string periodX(const PageRequest& r) { return periodoSaldo(r, " "); }
// The unit-group lookups filter by the entry-date period, not by the balance period that every
// other balance text uses.
std::string periodN(const PageRequest& r) { return periodoFecha(r); }

// The isnull over an ungrouped sum gives exactly one row even when no balance matches, so a
// missing cell reads 0.
std::string sqlX1(const PageRequest& r, const std::string& code, const std::string& unit) {
  return "Select isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where CODIGO ='" + sqlText(code) +
         "' and unegocio='" + sqlText(unit) + "'" + periodX(r);
}

// Centre balances come from the per-centre table and are not narrowed by unit.
std::string sqlX2(const PageRequest& r, const std::string& code, const std::string& centre) {
  return "Select isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTACC  with(nolock) where CODIGO ='" +
         sqlText(code) + "' and CCosto='" + sqlText(centre) + "'" + periodX(r);
}

std::string sqlX3(const PageRequest& r, const std::string& code, const std::string& unit,
                  const std::string& centre) {
  return "Select isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTACC  with(nolock) where CODIGO ='" +
         sqlText(code) + "' and unegocio='" + sqlText(unit) + "' and CCosto='" + sqlText(centre) + "'" + periodX(r);
}

// With GROUP BY added, no matching rows means no rows at all rather than one 0 row, which lets
// centreGroups tell "nothing there" from a zero total.
std::string sqlCentreGroups(const PageRequest& r, const std::string& code, const std::string& centre) {
  return sqlX2(r, code, centre) + " GROUP BY CODIGO, DESCRIPCION,UNEGOCIO, CCOSTO";
}

// A code stored under two descriptions yields two rows here, ordered by code only; unitGroup keeps
// just the first.
std::string sqlUnitGroup(const PageRequest& r, const std::string& code, const std::string& unit) {
  return "Select codigo as cuenta,descripcion,  ISNULL(SUM(SALDO),0) as Saldo  From AC_SALDOSCTA  with(nolock)  where codigo = '" +
         sqlText(code) + "'  and unegocio='" + sqlText(unit) + "'" + periodN(r) +
         "  group by CODIGO, descripcion, UNegocio order by CODIGO asc";
}

// The nolock hint is added only when asked for; an unknown centre gives no row.
std::string sqlName(const std::string& centre, bool nolock) {
  return std::string("Select descripcion from TA_CCosto") + (nolock ? "  with(nolock)" : "") + " where codigo = '" +
         sqlText(centre) + "'";
}

// The condition on an entry line's key, "" when a part of it is no whole number.
std::string lineKeyCondition(const LineKey& k) {
  // The four numeric parts go into the statement unquoted, so each must be whole-number text; only
  // the register type is quoted.
  const auto periodo = wholeNumberText(k.periodo), mes = wholeNumberText(k.mesOperativo),
             asiento = wholeNumberText(k.numeroAsiento), secuencia = wholeNumberText(k.secuencia);
  // An empty condition makes share return nothing without running any statement.
  if (!periodo || !mes || !asiento || !secuencia) return "";
  return "PERIODO = " + *periodo + " and MES_OPERATIVO = " + *mes + " and [NUMERO ASIENTO] = " + *asiento +
         " and TIPO_REG = '" + sqlText(k.tipoReg) + "' and SECUENCIA = " + *secuencia;
}

std::string sqlShare(const std::string& lineCondition, const std::string& centre) {
  return "Select PORCENTAJE, IMPORTE from MV_ASIENTOSCCOSTO  with(nolock) where " + lineCondition +
         " and CCOSTO = '" + sqlText(centre) + "'";
}

// ---------------------------------------------------------------- per cell

class PerCellSource : public CellSource {
 public:
  vb::Variant unitBalance(PageContext& c, const std::string& code, const std::string& unit) override {
    return single(c, sqlX1(c.r, code, unit));
  }
  vb::Variant centreBalance(PageContext& c, const std::string& code, const std::string& centre) override {
    return single(c, sqlX2(c.r, code, centre));
  }
  vb::Variant unitCentreBalance(PageContext& c, const std::string& code, const std::string& unit,
                                const std::string& centre) override {
    return single(c, sqlX3(c.r, code, unit, centre));
  }
  // One value per (description, unit, centre) group: exactSum turns a currency total into a
  // double, and an empty result becomes nullopt instead of 0.
  std::optional<vb::Variant> centreGroups(PageContext& c, const std::string& code,
                                          const std::string& centre) override {
    c.open(sqlCentreGroups(c.r, code, centre), rs_);
    std::vector<vb::Variant> groups;
    c.step([&] {
      // Every group row is read inside the step before another lookup reopens the shared
      // recordset.
      for (; !rs_.EOF(); rs_.MoveNext()) groups.push_back(rs_["Saldo"]);
    });
    if (groups.empty()) return std::nullopt;
    return exactSum(groups);
  }
  // Only the first row counts; under the statement's ORDER BY CODIGO, which description's group
  // comes first is left to the server.
  std::optional<vb::Variant> unitGroup(PageContext& c, const std::string& code, const std::string& unit) override {
    c.open(sqlUnitGroup(c.r, code, unit), rs_);
    std::optional<vb::Variant> v;
    c.step([&] {
      if (!rs_.EOF()) v = rs_["Saldo"];
    });
    return v;
  }
  // An unknown centre, or a row that could not be read, gives "".
  std::string centreName(PageContext& c, const std::string& centre, bool nolock) override {
    c.open(sqlName(centre, nolock), rs_);
    std::string d;
    c.step([&] {
      if (!rs_.EOF()) d = plainText(rs_["Descripcion"]);
    });
    return d;
  }
  std::optional<std::pair<vb::Variant, vb::Variant>> share(PageContext& c, const LineKey& line,
                                                           const std::string& centre) override {
    const std::string where = lineKeyCondition(line);
    // A line key with a non-whole part is never looked up.
    if (where.empty()) return std::nullopt;
    c.open(sqlShare(where, centre), rs_);
    std::optional<std::pair<vb::Variant, vb::Variant>> s;
    c.step([&] {
      if (!rs_.EOF()) s = std::make_pair(rs_["Porcentaje"], rs_["Importe"]);
    });
    return s;
  }
  // Delegates the whole check to the startup VAT-book routine; the context is not needed.
  std::string vatSide(PageContext&, const VatLine& l) override {
    return startup::ValidaTCRegistraciones(l.tc, l.sucursal, l.numero, l.letra, l.tipoReg, l.numeroAsiento,
                                           l.mesOperativo, l.cuenta, l.importe);
  }

 private:
  // The isnull(sum) cells always give one row; a row that is not there (a
  // failed statement passed over) shows 0.
  vb::Variant single(PageContext& c, const std::string& sql) {
    // Each per-cell lookup reopens this same recordset, so its value is copied out inside the step
    // before returning.
    c.open(sql, rs_);
    vb::Variant v(0);
    c.step([&] {
      if (!rs_.EOF()) v = rs_["Saldo"];
    });
    return v;
  }

  // Shared by every per-cell lookup; nothing holds rows from it across calls.
  data::Recordset rs_;
};

// ---------------------------------------------------------------- batched

// The position of a column by name (case ignored); raises 3265 when absent.
size_t columnOf(const data::ResultSet& set, std::string_view name) {
  // Linear scan; result sets here have a handful of columns.
  for (size_t i = 0; i < set.columns.size(); ++i)
    if (vb::EqualsCI(set.columns[i].name, name)) return i;
  vb::raise(vb::err::ItemNotFound, vb::errorText(vb::err::ItemNotFound));
}

// One grouped statement's rows, by the collation keys of their key columns.
// A row with a Null key matches nothing.
class Batch {
 public:
  // Callers set this before loading starts, so a batch is never read twice, whatever the load's
  // outcome.
  bool loaded = false;

  // May be called once per `in` list; each call adds to the rows already held.
  void load(PageContext& c, const std::string& sql, const std::vector<std::string>& keys,
            const std::vector<std::string>& values) {
    data::Recordset rs;
    c.open(sql, rs);
    c.step([&] {
      const data::ResultSet& set = rs.result();
      // Column positions are resolved once per statement; a missing column raises inside the step.
      std::vector<size_t> keyAt, valueAt;
      for (const auto& f : keys) keyAt.push_back(columnOf(set, f));
      for (const auto& f : values) valueAt.push_back(columnOf(set, f));
      // A key column's text mostly repeats from one row to the next (rows
      // come grouped): it is folded again only when it changes.
      std::vector<std::pair<std::string, std::string>> last(keys.size());  // text, collation key
      std::vector<bool> seen(keys.size(), false);
      for (const auto& r : set.rows) {
        std::string k;
        bool null = false;
        // Every part is still folded when a Null is met, so the cached last texts stay in step
        // with the rows.
        for (size_t i = 0; i < keyAt.size(); ++i) {
          const vb::Variant& v = r[keyAt[i]];
          if (v.isNull()) null = true;
          std::string text = plainText(v);
          if (!seen[i] || text != last[i].first) {
            last[i].second = data::collationKey(text);
            last[i].first = std::move(text);
            seen[i] = true;
          }
          // For a row ("A1", "U1") the key is the length-prefixed collation key of "A1" followed
          // by that of "U1".
          addPart(k, last[i].second);
        }
        // Rows with any Null key part are dropped, since no lookup key can be Null.
        if (null) continue;
        std::vector<vb::Variant> row;
        row.reserve(valueAt.size());
        for (size_t at : valueAt) row.push_back(r[at]);
        // Rows whose parts fold to the same keys pile up in arrival order; callers take the first
        // or treat several as ambiguous.
        rows_[k].push_back(std::move(row));
      }
    });
  }

  // Folds each text part, so the key matches what load builds from the same texts.
  void add(const std::vector<std::string>& key, std::vector<vb::Variant> row) {
    rows_[keyOf(key)].push_back(std::move(row));
  }

  const std::vector<std::vector<vb::Variant>>* find(const std::vector<std::string>& key) const {
    return findKey(keyOf(key));
  }

  // Grows the bucket count ahead of a bulk fill so the map does not rehash while rows are added.
  void reserve(size_t keys) { rows_.reserve(rows_.size() + keys); }

  // The same with the parts' collation keys already taken.
  void addFolded(const std::string& code, const std::string& column, std::vector<vb::Variant> row) {
    std::string k;
    addPart(k, code);
    addPart(k, column);
    rows_[k].push_back(std::move(row));
  }
  const std::vector<std::vector<vb::Variant>>* findFolded(const std::string& code, const std::string& column) const {
    std::string k;
    addPart(k, code);
    addPart(k, column);
    return findKey(k);
  }

 private:
  const std::vector<std::vector<vb::Variant>>* findKey(const std::string& k) const {
    auto it = rows_.find(k);
    return it == rows_.end() ? nullptr : &it->second;
  }
  // The collation keys of a key's parts, each after its length: one text
  // per key, no two keys alike.
  static void addPart(std::string& k, const std::string& part) {
    // Prefixing each part with its length keeps keys apart: "ab"+"c" gives "2:ab1:c", "a"+"bc"
    // gives "1:a2:bc".
    k += std::to_string(part.size());
    k += ':';
    k += part;
  }
  static std::string keyOf(const std::vector<std::string>& key) {
    std::string k;
    for (const auto& part : key) addPart(k, data::collationKey(part));
    return k;
  }

  std::unordered_map<std::string, std::vector<std::vector<vb::Variant>>> rows_;
};

// The texts of a map by collation key, in the collation's order.
std::vector<std::string> sortedTexts(const std::map<std::string, std::string>& byKey) {
  // The map has kept the first text for each collation key; the texts are then ordered with the
  // server-style case-insensitive comparison.
  std::vector<std::string> out;
  for (const auto& [key, text] : byKey) out.push_back(text);
  std::sort(out.begin(), out.end(),
            [](const std::string& a, const std::string& b) { return data::compareTsqlCi(a, b) < 0; });
  return out;
}

// `in` lists of at most 500 values (Oracle refuses more than 1000), each
// value once under the collation.
std::vector<std::string> inLists(const std::vector<std::string>& values, bool quoted = true) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  std::string cur;
  size_t n = 0;
  for (const auto& v : values) {
    // Duplicates are dropped across all lists, not per list, so a value never appears in two
    // statements.
    if (!seen.insert(data::collationKey(v)).second) continue;
    cur += (n ? "," : "") + (quoted ? "'" + sqlText(v) + "'" : v);
    // 1200 distinct values give three lists of 500, 500 and 200; no values give no lists, and
    // loaders then run no statement.
    if (++n == 500) {
      out.push_back("(" + cur + ")");
      cur.clear();
      n = 0;
    }
  }
  if (n) out.push_back("(" + cur + ")");
  return out;
}

class BatchedSource : public CellSource {
 public:
  // Filled ahead by unitTable when its cells were built; otherwise the first call reads every
  // scoped unit for the scoped codes.
  vb::Variant unitBalance(PageContext& c, const std::string& code, const std::string& unit) override {
    if (!x1_.loaded) {
      x1_.loaded = true;
      for (const auto& in : inLists(scope_.units))
        x1_.load(c,
                 "Select CODIGO, unegocio, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTA  with(nolock) where " +
                     codeCondition() + " and unegocio in " + in + periodX(c.r) + " Group by CODIGO, unegocio",
                 {"CODIGO", "unegocio"}, {"Saldo"});
    }
    // A cell with no batched row shows 0, as the per-cell statement would.
    return sumOrZero(cellRows(x1_, code, unit));
  }
  // Shares its batch with centreGroups, so whichever runs first loads it.
  vb::Variant centreBalance(PageContext& c, const std::string& code, const std::string& centre) override {
    loadCentres(c);
    return sumOrZero(cellRows(x2_, code, centre));
  }
  vb::Variant unitCentreBalance(PageContext& c, const std::string& code, const std::string& unit,
                                const std::string& centre) override {
    // Filled ahead and marked loaded by centreTable when that ran first.
    if (!x3_.loaded) {
      x3_.loaded = true;
      // Rows outside the unit list never match a key; the centre list bounds the batch.
      for (const auto& in : inLists(scope_.centres))
        x3_.load(c,
                 "Select CODIGO, unegocio, CCosto, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTACC  with(nolock) where " +
                     codeCondition() + " and CCosto in " + in + periodX(c.r) + " Group by CODIGO, unegocio, CCOSTO",
                 {"CODIGO", "unegocio", "CCosto"}, {"Saldo"});
    }
    // All three parts are folded on each call; only unit and centre cells go through the cached
    // folding.
    return sumOrZero(x3_.find({code, unit, centre}));
  }
  // The batch is grouped by code and centre only, so its single row already holds the total the
  // per-cell source adds up from its groups.
  std::optional<vb::Variant> centreGroups(PageContext& c, const std::string& code,
                                          const std::string& centre) override {
    loadCentres(c);
    auto rows = cellRows(x2_, code, centre);
    if (!rows) return std::nullopt;
    return rows->front()[0];
  }
  std::optional<vb::Variant> unitGroup(PageContext& c, const std::string& code, const std::string& unit) override {
    // unitTable marks this batch loaded after filling it, so this statement runs only when no unit
    // table was read.
    if (!n1_.loaded) {
      n1_.loaded = true;
      for (const auto& in : inLists(scope_.units))
        n1_.load(c,
                 "Select codigo as cuenta,descripcion, unegocio, ISNULL(SUM(SALDO),0) as Saldo  From AC_SALDOSCTA  with(nolock)  where " +
                     codeCondition() + " and unegocio in " + in + periodN(c.r) + "  group by CODIGO, descripcion, UNegocio",
                 {"Cuenta", "unegocio"}, {"Saldo"});
    }
    auto rows = cellRows(n1_, code, unit);
    if (!rows) return std::nullopt;
    // One row means one description; several mean the code has several descriptions, and the
    // per-cell statement picks which one counts.
    if (rows->size() == 1) return rows->front()[0];
    return reference_.unitGroup(c, code, unit);  // several descriptions: the first group decides
  }
  // Reads the grouped code, description, unit rows once and builds from them the account rows, the
  // unit-group batch, and, when asked, the unit cells and column list.
  std::optional<UnitTable> unitTable(PageContext& c, const std::string& sql, bool columns,
                                     bool nullListed) override {
    UnitTable t;
    std::vector<vb::Variant> all, row;
    std::map<std::string, std::string> units;  // collation key -> first text
    struct UnitCell {
      std::string code, unit;
      std::vector<vb::Variant> groups;
    };
    std::map<std::pair<std::string, std::string>, UnitCell> byUnit;  // by collation keys
    bool nullUnit = false;
    data::Recordset rs;
    c.open(sql, rs);
    // Puts the balance gathered since the current account row began onto that row; it runs on each
    // new row and once after the loop.
    auto endRow = [&] {
      if (!t.rows.empty() && !row.empty()) t.rows.back().saldo = serverSum(row);
      row.clear();
    };
    c.step([&] {
      const data::ResultSet& set = rs.result();
      const size_t fCode = columnOf(set, "Cuenta"), fDesc = columnOf(set, "Descripcion"),
                   fUnit = columnOf(set, "unegocio"), fSaldo = columnOf(set, "Saldo");
      // The rows come grouped: a row's code and description repeat on its
      // units' rows, and a few units repeat on every code. Each text is
      // folded when it differs from the one before.
      std::string code, desc, codeKey, descKey;
      std::unordered_map<std::string, std::string> unitKeys;  // unit text -> collation key
      all.reserve(set.rows.size());
      n1_.reserve(set.rows.size());
      for (const auto& r : set.rows) {
        std::string nextCode = plainText(r[fCode]), nextDesc = plainText(r[fDesc]);
        const vb::Variant& unit = r[fUnit];
        const vb::Variant& saldo = r[fSaldo];
        // Texts are compared first and folded only when they change; "a1" then "A1" fold alike
        // when the collation ignores case, and stay on one account row.
        bool newRow = t.rows.empty();
        if (newRow || nextCode != code) {
          std::string k = data::collationKey(nextCode);
          newRow = newRow || k != codeKey;
          code = std::move(nextCode);
          codeKey = std::move(k);
        }
        if (newRow || nextDesc != desc) {
          std::string k = data::collationKey(nextDesc);
          newRow = newRow || k != descKey;
          desc = std::move(nextDesc);
          descKey = std::move(k);
        }
        if (newRow) {
          endRow();
          t.rows.push_back({code, desc, {}});
        }
        // The balance counts toward its account row and the band even when the unit is Null.
        row.push_back(saldo);
        all.push_back(saldo);
        // A Null unit adds no cell; it only marks that a blank column may be listed.
        if (unit.isNull()) {
          nullUnit = true;
          continue;
        }
        std::string u = plainText(unit);
        auto uk = unitKeys.find(u);
        if (uk == unitKeys.end()) uk = unitKeys.emplace(u, data::collationKey(u)).first;
        const std::string& unitKey = uk->second;
        // One entry per description group, so a code with two descriptions leaves two rows under
        // one (code, unit) key.
        n1_.addFolded(codeKey, unitKey, {saldo});
        // Without columns, only the account rows and the unit-group batch are built.
        if (!columns) continue;
        units.emplace(unitKey, u);
        // Cells merge a code's description groups per unit; the first code and unit texts met are
        // kept.
        UnitCell& cell = byUnit[{codeKey, unitKey}];
        if (cell.groups.empty()) cell = {code, std::move(u), {}};
        cell.groups.push_back(saldo);
      }
      endRow();
    });
    // Marked loaded even without columns: every (code, unit) group of the statement is now held.
    n1_.loaded = true;
    // Each cell's description groups are summed here, so the unit-cell batch holds one row per
    // key.
    for (auto& [key, cell] : byUnit) x1_.addFolded(key.first, key.second, {serverSum(cell.groups)});
    // Only built cells mark the unit-cell batch as read; otherwise it keeps its own lazy
    // statement.
    x1_.loaded = x1_.loaded || columns;
    t.band = serverSum(all);
    // The blank column for Null units comes first, and only when the caller lists Nulls.
    if (nullUnit && nullListed) t.units.push_back("");
    const auto sorted = sortedTexts(units);
    t.units.insert(t.units.end(), sorted.begin(), sorted.end());
    return t;
  }
  // Collects the distinct centres and fills the unit-centre batch from the same rows.
  std::optional<std::vector<std::string>> centreTable(PageContext& c, const std::string& sql,
                                                      bool nullListed) override {
    std::map<std::string, std::string> centres;  // collation key -> first text
    bool nullCentre = false;
    data::Recordset rs;
    c.open(sql, rs);
    c.step([&] {
      const data::ResultSet& set = rs.result();
      const size_t fCode = columnOf(set, "CODIGO"), fUnit = columnOf(set, "unegocio"),
                   fCentre = columnOf(set, "CCosto"), fSaldo = columnOf(set, "Saldo");
      for (const auto& r : set.rows) {
        if (r[fCentre].isNull()) {
          nullCentre = true;
          continue;
        }
        const std::string centre = plainText(r[fCentre]);
        centres.emplace(data::collationKey(centre), centre);
        // Rows with a Null code or unit go into the centre list but not into the batch.
        if (!r[fCode].isNull() && !r[fUnit].isNull())
          x3_.add({plainText(r[fCode]), plainText(r[fUnit]), centre}, {r[fSaldo]});
      }
    });
    // From here unitCentreBalance never runs its own statement.
    x3_.loaded = true;
    std::vector<std::string> list;
    if (nullCentre && nullListed) list.push_back("");
    const auto sorted = sortedTexts(centres);
    list.insert(list.end(), sorted.begin(), sorted.end());
    return list;
  }
  bool groupsCodeList() const override { return false; }
  std::string centreName(PageContext& c, const std::string& centre, bool nolock) override {
    // All scoped centres' names are read in one statement per `in` list.
    if (!names_.loaded) {
      names_.loaded = true;
      for (const auto& in : inLists(scope_.centres))
        names_.load(c, "Select codigo, descripcion from TA_CCosto  with(nolock) where codigo in " + in, {"codigo"},
                    {"Descripcion"});
    }
    auto rows = names_.find({centre});
    if (!rows) {
      // Only the listed centres were read: another one is looked up alone.
      if (!inScope(scope_.centres, centre)) return reference_.centreName(c, centre, nolock);
      // A scoped centre with no name row was read and has none, so it is blank.
      return "";
    }
    // Several rows mean codes that fold alike; the per-cell statement then decides which name
    // shows.
    if (rows->size() == 1) return plainText(rows->front()[0]);
    return reference_.centreName(c, centre, nolock);
  }
  std::optional<std::pair<vb::Variant, vb::Variant>> share(PageContext& c, const LineKey& line,
                                                           const std::string& centre) override {
    // Without an entry-line condition in the scope there is nothing to batch on.
    if (scope_.entryLines.empty()) return reference_.share(c, line, centre);
    if (!shares_.loaded) {
      shares_.loaded = true;
      // Every split row of the page's lines, whatever its centre: one statement.
      shares_.load(c,
                   "Select c.PERIODO, c.MES_OPERATIVO, c.[NUMERO ASIENTO], c.TIPO_REG, c.SECUENCIA, c.CCOSTO, "
                   "c.PORCENTAJE, c.IMPORTE from (Select PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, "
                   "SECUENCIA from mv_Asientos  with(nolock) where " +
                       scope_.entryLines +
                       ") a join MV_ASIENTOSCCOSTO c  with(nolock) on c.PERIODO = a.PERIODO and c.MES_OPERATIVO = "
                       "a.MES_OPERATIVO and c.[NUMERO ASIENTO] = a.[NUMERO ASIENTO] and c.TIPO_REG = a.TIPO_REG and "
                       "c.SECUENCIA = a.SECUENCIA",
                   {"PERIODO", "MES_OPERATIVO", "NUMERO ASIENTO", "TIPO_REG", "SECUENCIA", "CCOSTO"},
                   {"PORCENTAJE", "IMPORTE"});
    }
    // The key columns and the centre are the split table's primary key: one row at most.
    auto rows = shares_.find({plainText(line.periodo), plainText(line.mesOperativo), plainText(line.numeroAsiento),
                              line.tipoReg, plainText(line.secuencia), centre});
    // A line with no split row for this centre gives nullopt, matching the per-cell form.
    if (!rows) return std::nullopt;
    return std::make_pair(rows->front()[0], rows->front()[1]);
  }
  std::string vatSide(PageContext& c, const VatLine& l) override {
    // Lines whose entry number or month is not whole never reach the book.
    if (!startup::sqlValidaTC(l.tc, l.sucursal, l.numero, l.letra, l.tipoReg, l.numeroAsiento, l.mesOperativo))
      return "";
    if (!vat_.loaded) {
      vat_.loaded = true;
      // The type comes first and the book's figures after, so row[0] is the side and row[1..] the
      // figures compared below.
      std::vector<std::string> values{"LIVA_TIPO"};
      std::string columns = "LIVA_TIPO";
      for (const auto& col : startup::columnasLibroIVA()) {
        values.push_back(col);
        columns += ", " + col;
      }
      // A page with few lines reads just their keys, each found through the
      // voucher index. Else the months and voucher types of the page bound
      // the book read: both are part of every line's own lookup.
      const std::string select = "SELECT TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], MES_OPERATIVO, TIPO_REG, " +
                                 columns + " FROM MV_ASIENTOS with(nolock) WHERE ";
      const std::string book = " AND (ESRESUMEN = 0) AND (LIVA_TIPO = 'Compras' or LIVA_TIPO = 'Ventas')";
      const std::vector<std::string> keys{"TC", "SUCURSAL", "NUMERO", "LETRA", "NUMERO ASIENTO", "MES_OPERATIVO",
                                          "TIPO_REG"};
      // Either the few lines' own keys, or every pair of voucher-type list and month list: two
      // type lists and three month lists run six statements.
      if (const std::string vouchers = vatKeysCondition(); !vouchers.empty()) {
        vat_.load(c, select + vouchers + book, keys, values);
      } else {
        const auto months = inLists(scope_.months, false);
        for (const auto& tcs : inLists(scope_.voucherTypes))
          for (const auto& ms : months)
            vat_.load(c, select + "TC in " + tcs + " AND MES_OPERATIVO in " + ms + book, keys, values);
      }
    }
    // The key holds the same texts the batch folded from the book's columns.
    auto rows = vat_.find(vatKey(l));
    if (!rows) return "";
    // The first row that matches decides; when the matching rows disagree,
    // their order does too, and the lookup itself is asked.
    std::set<std::string> sides;
    // Matching rows give "V", "C" or "" for another type; only their distinct answers are kept.
    for (const auto& row : *rows) {
      std::vector<vb::Variant> figuras(row.begin() + 1, row.end());
      if (!startup::coincideLibroIVA(figuras, l.importe)) continue;
      const std::string tipo = startup::gUtilidades().ValorATexto(row[0]);
      sides.insert(vb::EqualsCI(tipo, "Ventas") ? "V" : vb::EqualsCI(tipo, "Compras") ? "C" : "");
    }
    if (sides.empty()) return "";
    if (sides.size() == 1) return *sides.begin();
    // Rows that disagree are settled by the single lookup, whose own order decides.
    return reference_.vatSide(c, l);
  }

 private:
  // Only the first row is read: each batch this serves holds one summed row per key; a Null sum
  // shows 0.
  static vb::Variant sumOrZero(const std::vector<std::vector<vb::Variant>>* rows) {
    if (!rows) return vb::Variant(0);
    const vb::Variant& v = rows->front()[0];
    return v.isNull() ? vb::Variant(0) : v;
  }
  // The condition every listed code satisfies when it starts with an
  // account's literal start: one index range on either server, cheaper than
  // a seek per code. Else the listed codes themselves while they fit in one
  // `in` list (an index reads them), else that condition (one scan).
  std::string codeCondition() const {
    // "CODIGO like '11%' ..." is kept whole; "CODIGO like '%...'" or a length-only condition falls
    // to the account list.
    static const std::string byPrefix = "CODIGO like '";
    if (scope_.codes.rfind(byPrefix, 0) == 0 && scope_.codes.size() > byPrefix.size() &&
        scope_.codes[byPrefix.size()] != '%')
      return scope_.codes;
    // No accounts give no list, so the scope's own condition is used; over 500 distinct accounts
    // likewise.
    const auto lists = inLists(scope_.accounts);
    if (lists.size() == 1) return "CODIGO in " + lists.front();
    return scope_.codes;
  }
  // Compared under the collation, one entry at a time.
  static bool inScope(const std::vector<std::string>& list, const std::string& value) {
    const std::string k = data::collationKey(value);
    for (const auto& x : list)
      if (data::collationKey(x) == k) return true;
    return false;
  }
  // What the VAT-book lookup of a line compares, in the batch's key order.
  static std::vector<std::string> vatKey(const VatLine& l) {
    // Same order as the batch's key columns; an entry number or month that is not whole becomes
    // "", which no book row matches.
    return {vb::Trim(l.tc), l.sucursal, l.numero, vb::Trim(l.letra), wholeNumberText(l.numeroAsiento).value_or(""),
            wholeNumberText(l.mesOperativo).value_or(""), startup::gUtilidades().ValorATexto(l.tipoReg)};
  }
  // "(key of line 1 OR ...)" over the lines that reach the book, while
  // they are few; "" otherwise.
  std::string vatKeysCondition() const {
    // Lines are counted once per collation key; the 101st distinct key gives "" and the wider
    // month and type read is used.
    std::set<std::vector<std::string>> seen;
    std::string terms;
    for (const auto& l : scope_.vatLines) {
      if (!startup::sqlValidaTC(l.tc, l.sucursal, l.numero, l.letra, l.tipoReg, l.numeroAsiento, l.mesOperativo))
        continue;
      auto k = vatKey(l);
      for (auto& part : k) part = data::collationKey(part);
      if (!seen.insert(k).second) continue;
      if (seen.size() > kFewVatKeys) return "";
      const auto key = vatKey(l);
      // Non-whole entry numbers or months would go unquoted into the statement, so any such line
      // also gives "".
      if (key[4].empty() || key[5].empty()) return "";
      terms += std::string(terms.empty() ? "" : " OR ") + "(TC = '" + sqlText(key[0]) + "' AND SUCURSAL = '" +
               sqlText(key[1]) + "' AND NUMERO = '" + sqlText(key[2]) + "' AND LETRA = '" + sqlText(key[3]) +
               "' AND [NUMERO ASIENTO] = " + key[4] + " AND MES_OPERATIVO = " + key[5] + " AND TIPO_REG = '" +
               sqlText(key[6]) + "')";
    }
    return terms.empty() ? "" : "(" + terms + ")";
  }
  static constexpr size_t kFewVatKeys = 100;
  // Used by both centreBalance and centreGroups; the centre list bounds the statement, one per
  // `in` list.
  void loadCentres(PageContext& c) {
    if (x2_.loaded) return;
    x2_.loaded = true;
    for (const auto& in : inLists(scope_.centres))
      x2_.load(c,
               "Select CODIGO, CCosto, isnull(Sum(Saldo), 0) As Saldo From AC_SALDOSCTACC  with(nolock) where " +
                   codeCondition() + " and CCosto in " + in + periodX(c.r) + " Group by CODIGO, CCOSTO",
               {"CODIGO", "CCosto"}, {"Saldo"});
  }

  // Unit cells, centre cells, unit-centre cells, unit groups, centre names, centre splits and
  // VAT-book rows, each read at most once per source.
  Batch x1_, x2_, x3_, n1_, names_, shares_, vat_;
  // The rows of a (code, unit or centre) cell. A row's cells come one
  // column after another: its code is folded once, each column once a page.
  const std::vector<std::vector<vb::Variant>>* cellRows(const Batch& b, const std::string& code,
                                                    const std::string& column) {
    // A row's cells come column after column, so the code is folded once per row rather than once
    // per cell.
    if (code != foldedCode_.first) foldedCode_ = {code, data::collationKey(code)};
    auto key = foldedColumns_.find(column);
    // Column keys are cached for the source's life; a page has few units or centres.
    if (key == foldedColumns_.end()) key = foldedColumns_.emplace(column, data::collationKey(column)).first;
    return b.findFolded(foldedCode_.second, key->second);
  }
  std::pair<std::string, std::string> foldedCode_;            // the last code asked, its collation key
  std::unordered_map<std::string, std::string> foldedColumns_;  // unit or centre -> its collation key
  // Answers what the batches cannot decide: ambiguous rows, unscoped centres and lines without an
  // entry-line condition.
  PerCellSource reference_;
};

}  // namespace

// Adds as integers while every non-Null value is an integer, else as currency: {2, 3} gives
// integer 5, {2, 1.5} gives currency 3.5. Empty or all-Null input gives integer 0.
vb::Variant serverSum(const std::vector<vb::Variant>& values) {
  bool allInt = true;
  int64_t isum = 0;
  vb::Currency csum;
  for (const auto& v : values) {
    if (v.isNull()) continue;
    if (v.isInteger()) isum += v.get<int64_t>();
    else allInt = false;
    csum += vb::CCur(v);
  }
  if (allInt) return vb::Variant(isum);
  return vb::Variant(csum);
}

// Same sum, but a currency total is handed back as a double.
vb::Variant exactSum(const std::vector<vb::Variant>& values) {
  const vb::Variant sum = serverSum(values);
  return sum.isCurrency() ? vb::Variant(sum.get<vb::Currency>().toDouble()) : sum;
}

// The two factories return independent sources; a batched source keeps its batches for its whole
// life.
std::unique_ptr<CellSource> makePerCellSource() { return std::make_unique<PerCellSource>(); }
std::unique_ptr<CellSource> makeBatchedSource() { return std::make_unique<BatchedSource>(); }

}  // namespace report
