// The grid picker on a list of 100,000 rows: opening it (query, rows,
// columns and the window with its model) and one search typed in a box
// (the match is the last row, so the whole list is walked). And one record
// found in a masks file of 1 or 16 MB, the file unchanged (kept records) or
// touched before each lookup (read again, as when every lookup read it).
//
//   bench_lookup_picker [benchmark flags]
//   bench_lookup_picker --show [DATA_FOLDER]   the picker over the demo's chart
//                                              (for a look or a screenshot)
//   bench_lookup_picker --show-tree [DATA_FOLDER]  the families tree of the demo

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "lookup/frm_cons3.h"
#include "lookup/grid_picker.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/folders.h"
#include "startup/lookup_state.h"
#include "startup/masks_file.h"

namespace {

constexpr int kRows = 100000;
const char* kQuery = "SELECT TOP 100000 DESCRIPCION,CODIGO FROM MA_BENCH  with(nolock)  ORDER BY DESCRIPCION";

void openBenchDb() {
  static bool built = false;
  const std::string folder = platform::tempFolder() + "bench-lookup-picker/";
  if (!built) {
    std::filesystem::create_directories(folder);
    platform::setDataFolder(folder);
    const std::string path = folder + "LOOKUP.sqlite";
    std::filesystem::remove(path);
    auto cn = demodb::openFile(path, true);
    cn->Execute("CREATE TABLE MA_BENCH (CODIGO VARCHAR(10) COLLATE TSQL_CI NOT NULL PRIMARY KEY, "
                "DESCRIPCION VARCHAR(60) COLLATE TSQL_CI)");
    cn->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
        ") INSERT INTO MA_BENCH SELECT printf('%08d', i), printf('Cuenta %06d de prueba', i) FROM n");
    built = true;
  }
  auto& db = data::gBase();
  if (db.gCnn().isOpen()) return;
  db.gCnn().Open(demodb::connectionString("LOOKUP"));
  db.gOpenFlag = true;
  db.gEsAdmin = true;
}

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_lookup_picker";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

void BM_OpenPicker(benchmark::State& state) {
  app();
  openBenchDb();
  for (auto _ : state) {
    lookup::GridPicker g;
    g.SQL = kQuery;
    g.Load();
    lookup::Lib_FrmCons3 dlg(g);
    benchmark::DoNotOptimize(g.rows.size());
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_OpenPicker)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchOneBox(benchmark::State& state) {
  app();
  openBenchDb();
  lookup::GridPicker g;
  g.SQL = kQuery;
  g.Load();
  for (auto _ : state) {
    g.setBox(1, "00100000");
    benchmark::DoNotOptimize(g.selected);
  }
}
BENCHMARK(BM_SearchOneBox)->Unit(benchmark::kMillisecond);

void BM_MaskLookup(benchmark::State& state) {
  namespace fs = std::filesystem;
  const size_t bytes = size_t(state.range(0)) << 20;
  const bool touched = state.range(1) != 0;
  const std::string path = platform::tempFolder() + "bench-masks-" + std::to_string(state.range(0)) + ".kvr";
  {
    std::string all;
    const std::string other = startup::encodeMaskRecord({"OTRA", "T_OTRA", "|A|B|", ""});
    while (all.size() + 2 * other.size() <= bytes) all += other;
    all += startup::encodeMaskRecord({"ULTIMA", "T_ULTIMA", "|A|B|", ""});
    std::ofstream(path, std::ios::binary | std::ios::trunc) << all;
  }
  auto time = fs::last_write_time(path);
  for (auto _ : state) {
    if (touched) {
      state.PauseTiming();
      fs::last_write_time(path, time += std::chrono::seconds(1));
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(startup::findMask(path, "t_ultima"));
  }
}
BENCHMARK(BM_MaskLookup)->Args({1, 0})->Args({1, 1})->Args({16, 0})->Args({16, 1})->Unit(benchmark::kMicrosecond);

// The picker as F5 opens it on the demo's chart, with a search typed in.
int show(const std::string& folder, bool tree) {
  QApplication& a = app();
  platform::setDataFolder(folder);
  auto& db = data::gBase();
  db.gServidor = "(sqlite)";
  db.gDBName = demodb::kMainName;
  db.gUsuario = demodb::kAdminUser;
  db.gUserPassWord = demodb::kAdminPassword;
  db.gCnn().Open(demodb::connectionString());
  db.gOpenFlag = true;
  db.gEsAdmin = true;
  auto& c = startup::gConsulta();
  c.gUsarMascarasConsultas = true;
  c.gRutaMascaraConsultas = startup::masksPath();
  if (!std::filesystem::exists(c.gRutaMascaraConsultas)) startup::writeDefaultMasks(c.gRutaMascaraConsultas);
  if (!tree) QTimer::singleShot(800, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = w->findChild<QLineEdit*>("CmbSearch0")) {
        box->setFocus();
        box->setText("Caja");
        emit box->textEdited("Caja");
      }
  });
  auto svc = lookup::makeLookupService(lookup::makeDialogRunner());
  if (tree) {
    svc->Checks = true;
    svc->CampoDevuelto = "IDFAMILIA";
    svc->ConsultaSearch("SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS", nullptr, "", nullptr, nullptr, "", true);
  } else {
    svc->search("MA_CUENTAS", "CODIGO");
  }
  return a.exec() * 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--show") == 0 || std::strcmp(argv[1], "--show-tree") == 0))
    return show(argc >= 3 ? argv[2] : platform::dataFolder(), std::strcmp(argv[1], "--show-tree") == 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
