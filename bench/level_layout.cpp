// Level questions of the report pages on the demo book: every call reloads
// the level layout through the configuration table (no cache, so a changed
// layout takes effect at once). Reports calls per second and the statements
// each call sends.
//
//   bench_level_layout [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "startup/level_layout.h"

namespace {

// Builds the demo book once in a temporary data folder and opens gBase on it.
std::string demoFolder() { return platform::tempFolder() + "bench-level-layout/"; }

void openDemo() {
  static bool built = false;
  if (!built) {
    const std::string folder = demoFolder();
    std::filesystem::create_directories(folder);
    platform::setDataFolder(folder);
    demodb::Options o;
    o.force = true;
    demodb::buildDemo(folder, o);
    built = true;
  }
  auto& db = data::gBase();
  if (db.gCnn().isOpen()) return;
  db.gCnn().Open(demodb::connectionString());
  db.gOpenFlag = true;
}

template <class F>
void levelCall(benchmark::State& st, F call) {
  openDemo();
  auto& cn = data::gBase().gCnn();
  // Codes of every level of the default layout and one beyond the last.
  const std::string codes[] = {"1", "11", "1101", "110101", "11010101", "1101010101001", "1101010101001999"};
  size_t i = 0;
  int64_t sink = 0;
  long statements = 0;
  for (auto _ : st) {
    cn.resetStatementCount();
    sink += call(codes[i++ % std::size(codes)]);
    statements = cn.statementCount();
  }
  benchmark::DoNotOptimize(sink);
  st.SetItemsProcessed(st.iterations());  // items/s = calls per second
  st.counters["statements_per_call"] = double(statements);
}

void BM_ObtenerNivel(benchmark::State& st) {
  levelCall(st, [](const std::string& c) { return int64_t(startup::ObtenerNivel(c)); });
}
void BM_LargoHijos(benchmark::State& st) {
  levelCall(st, [](const std::string& c) { return int64_t(startup::LargoHijos(c)); });
}
void BM_LargoPadre(benchmark::State& st) {
  levelCall(st, [](const std::string& c) { return int64_t(startup::LargoPadre(c)); });
}

BENCHMARK(BM_ObtenerNivel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargoHijos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargoPadre)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (data::gBase().gCnn().isOpen()) data::gBase().gCnn().Close();
  std::filesystem::remove_all(demoFolder());
  return 0;
}
