#pragma once
// What the page benches share: the demo book of a scale (built once per
// run, reopened for every benchmark), the --scales flags, and a trace of
// every statement a page sends with its time (--trace, on stderr), to see
// where a page spends it.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/vb.h"

namespace bench {

// The book of `scale` in its own folder under the temporary folder.
inline std::string demoFolder(const std::string& name, int scale) {
  const std::string folder = platform::tempFolder() + name + "-scale-" + std::to_string(scale) + "/";
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

// Builds the book of a scale the first time in this run, then (re)opens the
// global connection on it.
inline void openDemo(const std::string& folder, int scale) {
  static std::set<std::string> built;
  platform::setDataFolder(folder);
  if (built.insert(folder).second) {
    demodb::Options o;
    o.scale = scale;
    o.force = true;
    demodb::buildDemo(folder, o);
  }
  auto& db = data::gBase();
  if (db.gCnn().isOpen()) db.gCnn().Close();
  db.gCnn().Open(demodb::connectionString());
  db.gOpenFlag = true;
}

// Floor queries of a movements page over `lines` ("from MV_ASIENTOS where
// ..." selecting its lines): the lines grouped as the page groups them, and
// the VAT-book lines of all their vouchers in one join.
inline std::string movementLinesFloor(const std::string& lines) {
  return "select cuenta, fecha, tc, sucursal, numero, letra, detalle, unegocio, [DEBE-HABER], tipo_reg, "
         "mes_operativo, [numero asiento], sum(importe) as Importe " + lines +
         " group by cuenta, fecha, tc, sucursal, numero, letra, detalle, unegocio, [DEBE-HABER], tipo_reg, "
         "mes_operativo, [numero asiento] order by fecha desc";
}

inline std::string vatBookFloor(const std::string& lines) {
  return "select v.TC, v.SUCURSAL, v.NUMERO, v.LETRA, v.[NUMERO ASIENTO], v.MES_OPERATIVO, v.TIPO_REG, v.LIVA_TIPO, "
         "v.LIVA_IMPNETOGRAV, v.LIVA_IMPNETONGRAV, v.LIVA_EXENTO, v.LIVA_IMPIVA, v.LIVA_IMPIVAREC, v.LIVA_RET_PERC, "
         "v.LIVA_RET_IBTOS, v.LIVA_RET_GANANCIAS, v.LIVA_TOTAL, v.LIVA_IMPIVA2, v.LIVA_IMPIVA3, v.LIVA_IMPIVA4 "
         "from (select distinct tc, sucursal, numero, letra, [numero asiento] as na, mes_operativo, tipo_reg " +
         lines +
         ") m join MV_ASIENTOS v on v.TC = m.tc and v.SUCURSAL = m.sucursal and v.NUMERO = m.numero and "
         "v.LETRA = m.letra and v.[NUMERO ASIENTO] = m.na and v.MES_OPERATIVO = m.mes_operativo and "
         "v.TIPO_REG = m.tipo_reg where v.ESRESUMEN = 0 and v.LIVA_TIPO in ('Compras', 'Ventas')";
}

// Prints each statement's time and text (and its query plan, on request);
// wraps every back end opened after it is installed.
class TracingBackend : public data::Backend {
 public:
  TracingBackend(std::unique_ptr<data::Backend> inner, bool plans, bool print = true)
      : in_(std::move(inner)), plans_(plans), print_(print) {}
  // When set, every statement's text is added to it (printed or not).
  static inline std::vector<std::string>* capture = nullptr;
  void open(const data::BackendTarget& t) override { in_->open(t); }
  void close() override { in_->close(); }
  bool isOpen() const override { return in_->isOpen(); }
  std::vector<data::ResultSet> run(const std::string& sql, long& affected) override {
    return timed(sql, [&] { return in_->run(sql, affected); });
  }
  std::vector<data::ResultSet> runForUpdate(const std::string& sql, long& affected) override {
    return timed(sql, [&] { return in_->runForUpdate(sql, affected); });
  }
  void beginTrans() override { in_->beginTrans(); }
  void commitTrans() override { in_->commitTrans(); }
  void rollbackTrans() override { in_->rollbackTrans(); }
  data::ResultSet tables() override { return in_->tables(); }
  data::ResultSet columns(const std::string& table) override { return in_->columns(table); }
  int64_t lastInsertId() override { return in_->lastInsertId(); }
  void insertRow(const std::string& table, const std::vector<std::string>& cols,
                 const std::vector<vb::Variant>& values) override {
    in_->insertRow(table, cols, values);
  }
  void updateRow(const std::string& table, const data::ResultSet& source, size_t row,
                 const std::vector<std::string>& cols, const std::vector<vb::Variant>& values) override {
    in_->updateRow(table, source, row, cols, values);
  }
  std::vector<data::ErrorEntry> takeWarnings() override { return in_->takeWarnings(); }

 private:
  template <class F>
  std::vector<data::ResultSet> timed(const std::string& sql, F run) {
    if (capture) capture->push_back(sql);
    if (!print_) return run();
    const auto t = std::chrono::steady_clock::now();
    auto r = run();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    size_t rows = r.empty() ? 0 : r.front().rows.size();
    std::fprintf(stderr, "  %9.3f ms %7zu rows  %s\n", ms, rows, sql.c_str());
    if (plans_) {
      long n = 0;
      try {
        for (const auto& set : in_->run("EXPLAIN QUERY PLAN " + sql, n))
          for (const auto& row : set.rows) std::fprintf(stderr, "      plan: %s\n", vb::CStr(row.back()).c_str());
      } catch (const data::DbFailure&) {
      }
    }
    return r;
  }
  std::unique_ptr<data::Backend> in_;
  bool plans_;
  bool print_;
};

// Scales to run: 1 and 10 unless --scales=a,b,... names them; --scale100
// (or --with-100) adds 100, whose book takes about 30 s to build. --trace
// turns the statement trace on, --trace-plans adds each query plan. Google Benchmark gets the other arguments.
struct Args {
  std::vector<int> scales = {1, 10};
  bool trace = false;
  std::vector<char*> rest;
};

inline Args parseArgs(int argc, char** argv) {
  Args a;
  for (int i = 0; i < argc; ++i) {
    const std::string s = argv[i];
    if (s.rfind("--scales=", 0) == 0) {
      a.scales.clear();
      for (size_t p = 9; p < s.size();) {
        const size_t e = s.find(',', p);
        a.scales.push_back(std::atoi(s.substr(p, e - p).c_str()));
        p = e == std::string::npos ? s.size() : e + 1;
      }
    } else if (s == "--scale100" || s == "--with-100") {
      if (std::find(a.scales.begin(), a.scales.end(), 100) == a.scales.end()) a.scales.push_back(100);
    } else if (s == "--trace" || s == "--trace-plans") {
      const bool plans = s == "--trace-plans";
      a.trace = true;
      data::Connection::setBackendWrapper(
          [plans](std::unique_ptr<data::Backend> b) -> std::unique_ptr<data::Backend> {
            return std::make_unique<TracingBackend>(std::move(b), plans);
          });
    } else {
      a.rest.push_back(argv[i]);
    }
  }
  return a;
}

}  // namespace bench
