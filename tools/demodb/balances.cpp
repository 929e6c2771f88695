// The balance tables, computed from the entry lines in exact integers.
//
// Equivalent to grouping the lines joined with every chart code that is a
// prefix of their account (the server's views), but done in two steps so
// that it stays fast with a large chart: sum per (account, unit, date[, cost
// centre]) first, then roll each sum up to the chart codes that prefix it.

#include "balances.h"

#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "money.h"

namespace demodb {
namespace {

// Group keys compare as the key collation would for our codes (digits,
// upper-case unit and centre codes): exact text after trailing blanks go.
std::string keyText(const Val& v) {
  if (!v) return std::string("\x01NULL", 5);
  std::string s = *v;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (auto& c : s) if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

struct Chart {
  std::unordered_map<std::string, Val> description;  // code -> description
  std::set<size_t> lengths;
};

Chart readChart(Sink& db) {
  Chart c;
  for (auto& r : db.query("SELECT CODIGO, DESCRIPCION FROM MA_CUENTAS")) {
    std::string code = keyText(r[0]);
    c.lengths.insert(code.size());
    c.description.emplace(code, r[1]);
  }
  return c;
}

Raw signedAmount(const Val& side, const Val& amount) {
  if (!side || !amount) return 0;
  auto v = parseMoney(*amount);
  if (!v) return 0;
  std::string s = keyText(side);
  if (s == "D") return *v;
  if (s == "H") return -*v;
  return 0;
}

// key: code, unit, [centre,] date -> (original unit, centre, date values, sum)
struct Cell {
  Val unit, centre, date;
  Raw saldo = 0;
};
using Cells = std::map<std::tuple<std::string, std::string, std::string, std::string>, Cell>;

void rollUp(const Chart& chart, const std::string& cuenta, const Cell& leaf, Cells& out) {
  for (size_t len : chart.lengths) {
    if (len > cuenta.size()) break;
    std::string code = cuenta.substr(0, len);
    if (!chart.description.count(code)) continue;
    auto key = std::make_tuple(code, keyText(leaf.unit), keyText(leaf.centre), keyText(leaf.date));
    auto [it, fresh] = out.try_emplace(key, leaf);
    if (!fresh) it->second.saldo += leaf.saldo;
  }
}

// Sums the rows of `select` (account, unit, centre, date, side, amount) per
// account, unit, centre and date, rolls the sums up the chart and rewrites
// `table`. Returns the rows written.
long rebuildTable(Sink& db, const Chart& chart, const std::string& select, const std::string& table,
                  bool withCentre) {
  std::unordered_map<std::string, Cell> leaves;  // account|unit|centre|date
  std::unordered_map<std::string, std::string> accountOf;
  for (auto& r : db.query(select)) {
    std::string cuenta = keyText(r[0]);
    std::string k = cuenta + '|' + keyText(r[1]) + '|' + keyText(r[2]) + '|' + keyText(r[3]);
    auto [it, fresh] = leaves.try_emplace(k);
    if (fresh) {
      it->second.unit = r[1];
      it->second.centre = r[2];
      it->second.date = r[3];
      accountOf[k] = cuenta;
    }
    it->second.saldo += signedAmount(r[4], r[5]);
  }
  Cells cells;
  for (auto& [k, cell] : leaves) rollUp(chart, accountOf[k], cell, cells);
  db.exec("DELETE FROM " + table);
  std::vector<std::string> cols{"CODIGO", "DESCRIPCION", "UNEGOCIO", "FECHA", "SALDO"};
  if (withCentre) cols.insert(cols.begin() + 3, "CCOSTO");
  for (auto& [key, c] : cells) {
    std::vector<Val> row{std::get<0>(key), chart.description.at(std::get<0>(key)), c.unit, c.date,
                         moneyText(c.saldo)};
    if (withCentre) row.insert(row.begin() + 3, c.centre);
    db.insert(table, cols, row);
  }
  return long(cells.size());
}

}  // namespace

BalanceCounts rebuildBalances(Sink& db) {
  Chart chart = readChart(db);
  BalanceCounts counts;
  counts.saldos = rebuildTable(
      db, chart, "SELECT CUENTA, UNEGOCIO, NULL, FECHA, [DEBE-HABER], IMPORTE FROM MV_ASIENTOS", "AC_SALDOSCTA",
      false);
  // Cost-centre balances: the shares of the split lines, signed by the line's side.
  counts.saldosCc = rebuildTable(db, chart,
                                 "SELECT a.CUENTA, a.UNEGOCIO, c.CCOSTO, a.FECHA, a.[DEBE-HABER], c.IMPORTE "
                                 "FROM MV_ASIENTOSCCOSTO c JOIN MV_ASIENTOS a ON a.PERIODO = c.PERIODO "
                                 "AND a.MES_OPERATIVO = c.MES_OPERATIVO AND a.[NUMERO ASIENTO] = c.[NUMERO ASIENTO] "
                                 "AND a.TIPO_REG = c.TIPO_REG AND a.SECUENCIA = c.SECUENCIA",
                                 "AC_SALDOSCTACC", true);
  db.flush();
  return counts;
}

}  // namespace demodb
