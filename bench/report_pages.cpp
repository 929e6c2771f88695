// Page writer on generated demo books: per page, wall time, statements run
// and bytes written, beside one grouped query that reads the same figures
// (the floor any page of that kind can reach).
//
//   bench_report_pages [--scales=1,10,100] [benchmark flags]   (default: 1, 10 and 100)

#undef EOF
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "startup/params.h"

namespace {

struct PageKind {
  std::string name;
  bool movements;
  int tipo;
  bool colIva;
};

std::string leafAccount() {
  data::Recordset rs;
  std::string sql = "select top 1 cuenta, count(*) as n from mv_Asientos group by cuenta order by count(*) desc";
  data::gBase().AbrirRecordset(sql, rs);
  return rs.EOF() ? std::string() : vb::CStr(rs["cuenta"]);
}

// Builds the book of a scale once, then reopens it for every benchmark.
void openDemo(const std::string& folder, int scale) {
  static std::set<int> built;
  platform::setDataFolder(folder);
  if (built.insert(scale).second) {
    demodb::Options o;
    o.scale = scale;
    demodb::buildDemo(folder, o);
  }
  auto& db = data::gBase();
  if (db.gCnn().isOpen()) db.gCnn().Close();
  db.gCnn().Open(demodb::connectionString());
  db.gOpenFlag = true;
}

report::PageRequest request(const PageKind& k, const std::string& leaf) {
  report::PageRequest r;
  r.TituloListado = k.tipo == 1 ? "Abierto por Unidad de Negocio" : "Consolidado";
  r.strNombreArchivo = platform::tempFolder() + "bench.htm";
  r.Titulo = k.movements ? leaf : "Plan General de Cuentas";
  r.Cuenta = k.movements ? leaf : "";
  r.EsHoja = k.movements;
  r.FechaDesde = "01/01/1900";
  r.FechaHasta = "31/12/2100";
  r.eTipoListado = k.tipo;
  r.eNormal = true;
  return r;
}

// The one grouped query that reads the figures of the page.
std::string floorQuery(const PageKind& k, const std::string& leaf) {
  if (k.movements)
    return "select cuenta, fecha, tc, sucursal, numero, letra, detalle, unegocio, [DEBE-HABER], sum(importe) as Importe "
           "from mv_Asientos where cuenta like '" + leaf + "%' group by cuenta, fecha, tc, sucursal, numero, letra, "
           "detalle, unegocio, [DEBE-HABER] order by fecha desc";
  if (k.tipo == 1)
    return "select codigo, unegocio, sum(saldo) as Saldo from AC_SALDOSCTA where len(codigo) = 1 group by codigo, unegocio";
  return "select codigo, sum(saldo) as Saldo from AC_SALDOSCTA where len(codigo) = 1 group by codigo";
}

void registerScale(int scale) {
  const std::string folder = platform::tempFolder() + "bench-scale-" + std::to_string(scale) + "/";
  ::mkdir(folder.c_str(), 0700);
  // The largest books are slow enough to be read from one run.
  const int iterations = scale >= 100 ? 1 : 3;
  const std::vector<PageKind> kinds = {
      {"next_level/consolidated", false, 0, false},
      {"next_level/by_unit", false, 1, false},
      {"movements/consolidated", true, 0, false},
      {"movements/by_unit_iva", true, 1, true},
  };
  for (const auto& k : kinds) {
    const std::string prefix = "scale" + std::to_string(scale) + "/";
    benchmark::RegisterBenchmark((prefix + k.name + "/page").c_str(), [=](benchmark::State& st) {
      openDemo(folder, scale);
      const std::string leaf = leafAccount();
      report::ClassHTML html;
      html.ColIVA = k.colIva;
      const auto r = request(k, leaf);
      long statements = 0;
      for (auto _ : st) {
        data::gBase().gCnn().resetStatementCount();
        html.writeHTML(r);
        statements = data::gBase().gCnn().statementCount();
      }
      struct stat sb {};
      ::stat(r.strNombreArchivo.c_str(), &sb);
      st.counters["statements"] = double(statements);
      st.counters["bytes"] = double(sb.st_size);
    })->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark((prefix + k.name + "/one_grouped_query").c_str(), [=](benchmark::State& st) {
      openDemo(folder, scale);
      const std::string sql = floorQuery(k, leafAccount());
      long rows = 0;
      for (auto _ : st) rows = long(data::gBase().gCnn().query(sql).rows.size());
      st.counters["rows"] = double(rows);
    })->Unit(benchmark::kMillisecond)->Iterations(iterations);
  }
}

}  // namespace

int main(int argc, char** argv) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gCantidadDecimales = "2";
  std::vector<int> scales = {1, 10, 100};
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--scales=", 0) == 0) {
      scales.clear();
      for (size_t p = 9; p < a.size();) {
        size_t q = a.find(',', p);
        scales.push_back(std::atoi(a.substr(p, q - p).c_str()));
        p = q == std::string::npos ? a.size() : q + 1;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  for (int s : scales) registerScale(s);
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
