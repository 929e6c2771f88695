// Page writer on generated demo books, page by page against its floor: the
// smallest set of index-friendly grouped queries that returns every figure
// of the same page, run through the same connection (so rewriting,
// collation and value conversion count on both sides).
//
// The pages are those the window asks for, with its request (every business
// unit and cost centre selected, the fiscal year of PERIODO):
//   whole_chart/consolidated, whole_chart/by_unit   the first page
//   deep_node/by_unit         next level of the title with the most children
//   typical_leaf/movements_iva  a leaf with four lines in the year, VAT column
//   busiest_leaf/movements_iva  the leaf with the most lines, VAT column
// Counters: page_ms and floor_ms (best of the runs), ratio = page / floor,
// statements of the page and of its floor, bytes of the page file.
//
//   bench_report_pages [--scales=1,10] [--scale100] [--trace] [benchmark flags]
//
// Scale 100 (about 30 s to build, 950 k entry lines) only with --scale100
// or when named in --scales.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "data/sqlite_backend.h"
#include "demo_bench.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "startup/level_layout.h"
#include "startup/params.h"

namespace {

using Clock = std::chrono::steady_clock;

data::Connection& cn() { return data::gBase().gCnn(); }

std::vector<std::vector<vb::Variant>> rows(const std::string& sql) { return cn().query(sql).rows; }

std::string text(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }

std::string q(const std::string& s) { return "'" + platform::sqlQuote(s) + "'"; }

// What the window sends: every unit as its list gives the code (numbers
// zero-filled, text blank-filled to four), every cost centre, the fiscal year.
struct Window {
  std::vector<std::string> units, centres;
  std::string desde, hasta;          // dd/mm/yyyy, as typed in the window
  std::string desdeIso, hastaIso;    // the same for the floor's SQL
};

Window windowRequest() {
  Window w;
  for (const auto& r : rows("select codigo from V_TA_UNIDADNEGOCIO order by codigo")) {
    std::string u = vb::Trim(text(r[0]));
    bool digits = !u.empty() && u.find_first_not_of("0123456789") == std::string::npos;
    w.units.push_back(digits ? std::string(4 - std::min<size_t>(4, u.size()), '0') + u
                             : u + std::string(4 - std::min<size_t>(4, u.size()), ' '));
  }
  for (const auto& r : rows("select CODIGO from TA_CCOSTO order by CODIGO")) w.centres.push_back(text(r[0]));
  auto y = rows("select [FECHA DESDE], [FECHA HASTA] from MV_EJERCICIOS where PERIODO = " +
                std::to_string(startup::gPeriodo));
  const vb::Date d = y.at(0)[0].get<vb::Date>(), h = y.at(0)[1].get<vb::Date>();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
  w.desde = buf;
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", h.day, h.month, h.year);
  w.hasta = buf;
  w.desdeIso = d.iso();
  w.hastaIso = h.iso();
  return w;
}

std::string unitsIn(const Window& w, const char* col) {
  std::string list;
  for (const auto& u : w.units) list += (list.empty() ? "" : ",") + q(u);
  return std::string("(") + col + " in (" + list + ") or " + col + " is null)";
}

std::string periodOf(const Window& w) {
  return " and (fecha is null or (fecha >= " + q(w.desdeIso) + " and fecha <= " + q(w.hastaIso) + "))";
}

// The index range of an account prefix, as the floor writes it.
std::string prefixRange(const char* col, const std::string& code) {
  auto r = data::likePrefixRange(code);
  return std::string(col) + " >= " + q(r->low) + " and " + col + " < " + q(r->high);
}

struct Page {
  std::string name;
  report::PageRequest request;
  bool colIva = false;
  std::vector<std::string> floor = {};  // its statements
};

report::PageRequest baseRequest(const Window& w, int tipo) {
  report::PageRequest r;
  r.TituloListado = tipo == 1 ? "Abierto por Unidad de Negocio" : "Consolidado";
  r.strNombreArchivo = platform::tempFolder() + "bench-DSH60.htm";
  r.FechaDesde = w.desde;
  r.FechaHasta = w.hasta;
  r.eTipoListado = tipo;
  r.eUnidadesNegocio = w.units;
  r.eCentrosCostos = w.centres;
  r.eNormal = true;
  r.eNiveles = 6;
  return r;
}

std::string titleOf(const std::string& code) {
  auto r = rows("select DESCRIPCION from MA_CUENTAS where CODIGO = " + q(code));
  return code + " - " + (r.empty() ? std::string() : text(r[0][0]));
}

// The title with the most children one level down.
std::pair<std::string, int> deepestNode() {
  const startup::LevelLayout& l = startup::RecargaNiveles();
  std::pair<std::string, int> best{"", -1};
  for (int i = 0; i + 1 < startup::kNiveles; ++i) {
    if (l.posiciones[size_t(i)] == l.posiciones[size_t(i + 1)]) continue;
    auto r = rows("select substr(CODIGO, 1, " + std::to_string(l.posiciones[size_t(i)]) +
                  ") as p, count(*) as n from MA_CUENTAS where len(CODIGO) = " +
                  std::to_string(l.posiciones[size_t(i + 1)]) + " group by p order by n desc limit 1");
    if (!r.empty() && vb::CLng(r[0][1]) > best.second) best = {text(r[0][0]), int(vb::CLng(r[0][1]))};
  }
  return best;
}

// Leaves by their lines in the year: one with `lines` lines (the typical
// leaf), or the busiest one when `lines` is 0.
std::string leafWith(const Window& w, long lines) {
  std::string sql =
      "select m.CUENTA, count(*) as n from MV_ASIENTOS m join MA_CUENTAS c on c.CODIGO = m.CUENTA "
      "where c.TITULO = 0" + periodOf(w) + " group by m.CUENTA " +
      (lines > 0 ? "having count(*) = " + std::to_string(lines) + " order by m.CUENTA" : "order by n desc") +
      " limit 1";
  auto r = rows(sql);
  return r.empty() ? std::string() : text(r[0][0]);
}

std::vector<std::string> nextLevelFloor(const Window& w, const std::string& code, int childLength, bool byUnit) {
  const std::string unitCol = byUnit ? ", unegocio" : "";
  // Chart codes of the next level, found through the balance index (no
  // length can be searched for, so the whole chart lists its chapters).
  std::string which = code.empty()
                          ? "codigo in (select CODIGO from MA_CUENTAS where len(CODIGO) = " +
                                std::to_string(childLength) + ")"
                          : prefixRange("codigo", code) + " and len(codigo) = " + std::to_string(childLength);
  return {"select codigo, descripcion" + unitCol + ", sum(saldo) as saldo from AC_SALDOSCTA where " + which +
          " and " + unitsIn(w, "unegocio") + periodOf(w) + " group by codigo, descripcion" + unitCol};
}

std::vector<std::string> movementsFloor(const Window& w, const std::string& code) {
  const std::string lines = "from MV_ASIENTOS where " + prefixRange("cuenta", code) + " and " +
                            unitsIn(w, "unegocio") + periodOf(w);
  return {
      // the account band
      "select sum(saldo) from AC_SALDOSCTA where codigo = " + q(code) + " and " + unitsIn(w, "unegocio") +
          periodOf(w),
      // the lines
      bench::movementLinesFloor(lines),
      // the VAT-book lines of their vouchers, all at once
      bench::vatBookFloor(lines)};
}

std::vector<Page> pagesOfTheBook() {
  const Window w = windowRequest();
  const startup::LevelLayout& l = startup::RecargaNiveles();
  std::vector<Page> pages;
  for (int tipo : {0, 1}) {
    Page p{tipo == 0 ? "whole_chart/consolidated" : "whole_chart/by_unit", baseRequest(w, tipo)};
    p.request.Titulo = "Plan General de Cuentas";
    p.floor = nextLevelFloor(w, "", l.largoHijos(0), tipo == 1);
    pages.push_back(p);
  }
  auto [node, children] = deepestNode();
  Page deep{"deep_node_" + std::to_string(children) + "_children/by_unit", baseRequest(w, 1)};
  deep.request.Cuenta = node;
  deep.request.Titulo = titleOf(node);
  deep.floor = nextLevelFloor(w, node, l.largoHijos(node.size()), true);
  pages.push_back(deep);
  for (long lines : {4L, 0L}) {
    const std::string leaf = leafWith(w, lines);
    if (leaf.empty()) continue;
    Page m{lines ? "typical_leaf_4_lines/movements_iva" : "busiest_leaf/movements_iva", baseRequest(w, 0)};
    m.request.Cuenta = leaf;
    m.request.Titulo = titleOf(leaf);
    m.request.EsHoja = true;
    m.colIva = true;
    m.floor = movementsFloor(w, leaf);
    pages.push_back(m);
  }
  return pages;
}

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void registerScale(int scale) {
  const std::string folder = bench::demoFolder("bench", scale);
  bench::openDemo(folder, scale);
  const std::vector<Page> pages = pagesOfTheBook();
  const int iterations = scale >= 100 ? 2 : 10;  // best of these; small pages are noisy
  for (const Page& p : pages) {
    const std::string name = "scale" + std::to_string(scale) + "/" + p.name;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
      bench::openDemo(folder, scale);
      double floorMs = std::numeric_limits<double>::max();
      long floorRows = 0;
      for (int i = 0; i <= iterations; ++i) {  // the first run only warms
        auto t = Clock::now();
        long n = 0;
        for (const auto& sql : p.floor) n += long(cn().query(sql).rows.size());
        if (i > 0) floorMs = std::min(floorMs, msSince(t));
        floorRows = n;
      }
      report::ClassHTML html;
      html.ColIVA = p.colIva;
      html.MaxMovimientos = 0;  // the bench measures, nobody answers
      double pageMs = std::numeric_limits<double>::max();
      long statements = 0;
      html.writeHTML(p.request);  // warm: the connection reads its catalog once, the pages come from cache
      for (auto _ : st) {
        cn().resetStatementCount();
        auto t = Clock::now();
        html.writeHTML(p.request);
        pageMs = std::min(pageMs, msSince(t));
        statements = cn().statementCount();
      }
      struct stat sb {};
      ::stat(p.request.strNombreArchivo.c_str(), &sb);
      st.counters["page_ms"] = pageMs;
      st.counters["floor_ms"] = floorMs;
      st.counters["ratio"] = floorMs > 0 ? pageMs / floorMs : 0;
      st.counters["statements"] = double(statements);
      st.counters["floor_statements"] = double(p.floor.size());
      st.counters["floor_rows"] = double(floorRows);
      st.counters["bytes"] = double(sb.st_size);
    })->Unit(benchmark::kMillisecond)->Iterations(iterations);
  }
}

}  // namespace

int main(int argc, char** argv) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gCantidadDecimales = "2";
  startup::gPeriodo = 2024;
  bench::Args args = bench::parseArgs(argc, argv);
  for (int s : args.scales) registerScale(s);
  int n = int(args.rest.size());
  benchmark::Initialize(&n, args.rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (cn().isOpen()) cn().Close();
  return 0;
}
