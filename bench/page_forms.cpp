// Every page mode and listing type on generated demo books, written with the
// per-cell form (one statement per cell) and the batched form (one grouped
// statement per kind of cell), beside its floor: the fewest grouped queries
// that read the same figures. Counters: page_ms and floor_ms (best of the
// runs, the floor's after a warming run), ratio = page / floor, statements
// of the page and of its floor, bytes of the page.
//
//   bench_page_forms [--scales=1,10] [--with-100] [--trace] [benchmark flags]
//
// Scale 100 is added by --with-100 (or named in --scales); its per-cell
// pages run once and take minutes.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "demo_bench.h"
#include "platform/folders.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "startup/params.h"

namespace {

enum class Mode { NextLevel, AllLevels, Movements };

struct PageKind {
  std::string name;
  Mode mode;
  int tipo;
  bool colIva;
};

// The account with most lines; for the cost-centre listings the one with
// most cost-centre shares.
std::string leafAccount(const PageKind& k) {
  data::Recordset rs;
  std::string sql = k.mode == Mode::Movements && k.tipo >= 2
                        ? "select top 1 cuenta, count(*) as n from MV_ASIENTOSCCOSTO group by cuenta order by count(*) desc"
                        : "select top 1 cuenta, count(*) as n from mv_Asientos group by cuenta order by count(*) desc";
  data::gBase().AbrirRecordset(sql, rs);
  return rs.EOF() ? std::string() : vb::CStr(rs["cuenta"]);
}

report::PageRequest request(const PageKind& k, const std::string& leaf) {
  report::PageRequest r;
  r.TituloListado = "Listado";
  r.strNombreArchivo = platform::tempFolder() + "bench_forms.htm";
  const bool mov = k.mode == Mode::Movements;
  r.Titulo = mov ? leaf : "Plan General de Cuentas";
  r.Cuenta = mov ? leaf : "";
  r.EsHoja = mov;
  r.FechaDesde = "01/01/1900";
  r.FechaHasta = "31/12/2100";
  r.eTipoListado = report::ListingType(k.tipo);
  r.eNormal = k.mode != Mode::AllLevels;
  r.eNiveles = 6;
  // A leaf has no child level: its cost-centre list is the selection.
  if (mov && k.tipo >= 2) r.eCentrosCostos = {"ADM", "VEN", "OBRA"};
  return r;
}

// The floor: the fewest grouped queries that return every figure the page
// shows over the same rows (period included), the account codes reached
// through an index: one for the balance pages by account (and unit), a
// second for the cost-centre cells, the movement lines and the account
// band, and the VAT-book lines of their vouchers.
std::vector<std::string> floorQueries(const PageKind& k, const std::string& leaf) {
  const std::string period = " (fecha is null or (fecha >= '1900-01-01' and fecha <= '2100-12-31'))";
  if (k.mode == Mode::Movements) {
    const std::string band = "select sum(saldo) from AC_SALDOSCTA where codigo = '" + leaf + "' and" + period;
    if (k.tipo >= 2)
      return {band,
              "select cuenta, fecha, tc, sucursal, numero, letra, detalle, ccosto, [DEBE-HABER], importe, importecc, "
              "porcentaje from VT_Asientos_CCosto where cuenta like '" + leaf + "%' and" + period +
                  " order by fecha desc"};
    const std::string lines = "from mv_Asientos where cuenta like '" + leaf + "%' and" + period;
    std::vector<std::string> q{band, bench::movementLinesFloor(lines)};
    if (k.colIva) q.push_back(bench::vatBookFloor(lines));
    return q;
  }
  const std::string codes = k.mode == Mode::NextLevel ? "len(codigo) = 1" : "len(codigo) <= 6";
  const std::string units = k.tipo == 1 || k.tipo == 3 ? ", unegocio" : "";
  std::vector<std::string> q{"select codigo, descripcion" + units + ", sum(saldo) as Saldo from AC_SALDOSCTA where " +
                             codes + " and" + period + " group by codigo, descripcion" + units};
  if (k.tipo >= 2)
    q.push_back("select codigo" + units + ", ccosto, sum(saldo) as Saldo from AC_SALDOSCTACC where " + codes + " and" +
                period + " group by codigo" + units + ", ccosto");
  return q;
}

double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void registerScale(int scale) {
  const std::string folder = bench::demoFolder("bench", scale);
  const int iterations = scale >= 100 ? 1 : 5;  // best of these
  std::vector<PageKind> kinds;
  const char* modes[] = {"next_level", "all_levels", "movements"};
  for (int m = 0; m < 3; ++m)
    for (int tipo = 0; tipo <= 3; ++tipo)
      kinds.push_back({std::string(modes[m]) + "/" + std::to_string(tipo), Mode(m), tipo, false});
  kinds.push_back({"movements/1_iva", Mode::Movements, 1, true});
  using Form = report::ClassHTML::CellForm;
  for (const auto& k : kinds) {
    const std::string prefix = "scale" + std::to_string(scale) + "/" + k.name;
    for (Form form : {Form::Batched, Form::PerCell}) {
      const std::string name = prefix + (form == Form::Batched ? "/batched" : "/per_cell");
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
        bench::openDemo(folder, scale);
        const std::string leaf = leafAccount(k);
        const std::vector<std::string> floor = floorQueries(k, leaf);
        double floorMs = std::numeric_limits<double>::max();
        for (int i = 0; i <= iterations; ++i) {  // the first run only warms
          const auto t = std::chrono::steady_clock::now();
          for (const auto& sql : floor) data::gBase().gCnn().query(sql);
          if (i > 0) floorMs = std::min(floorMs, msSince(t));
        }
        report::ClassHTML html;
        html.ColIVA = k.colIva;
        html.cellForm = form;
        const auto r = request(k, leaf);
        if (form == Form::Batched) html.writeHTML(r);  // warm: the catalog is read once
        long statements = 0;
        double pageMs = std::numeric_limits<double>::max();
        for (auto _ : st) {
          data::gBase().gCnn().resetStatementCount();
          const auto t = std::chrono::steady_clock::now();
          html.writeHTML(r);
          pageMs = std::min(pageMs, msSince(t));
          statements = data::gBase().gCnn().statementCount();
        }
        struct stat sb {};
        ::stat(r.strNombreArchivo.c_str(), &sb);
        st.counters["page_ms"] = pageMs;
        st.counters["floor_ms"] = floorMs;
        st.counters["ratio"] = floorMs > 0 ? pageMs / floorMs : 0;
        st.counters["statements"] = double(statements);
        st.counters["floor_statements"] = double(floor.size());
        st.counters["bytes"] = double(sb.st_size);
      })->Unit(benchmark::kMillisecond)->Iterations(iterations);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gParametros.CantidadDecimales = "2";
  bench::Args args = bench::parseArgs(argc, argv);
  for (int s : args.scales) registerScale(s);
  int n = int(args.rest.size());
  benchmark::Initialize(&n, args.rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
