// Page writer on generated demo books, page by page against its floor: the
// fewest index-friendly grouped queries that return every figure of the
// same page, run through the same connection (so rewriting, collation and
// value conversion count on both sides). Each floor is checked once against
// the page it stands for: every figure it gives is found in the page file.
//
// The pages are those the window asks for, with its request (every business
// unit and cost centre selected, the fiscal year of PERIODO):
//   whole_chart/consolidated, whole_chart/by_unit   the first page
//   deep_node/by_unit, deep_node/by_centre   next level of the title with the most children
//   all_levels/type3          every account down to six characters, by unit and cost centre
//   typical_leaf/movements_iva  a leaf with four lines in the year, VAT column
//   busiest_leaf/movements_iva  the leaf with the most lines, VAT column
// Movement pages count their lines first, as the window does (with a bound
// no page reaches, so nobody is asked).
//
// Page and floor run in turn, after one warming run each; every case prints
// one line: best and median wall time of the page and of its floor (ms), the
// ratio of the bests and of the medians, the ratio of the best CPU times of
// this thread (steadier on a busy machine; the page's file writing counts as
// system time), statements of the page and of its floor, bytes of the page
// file, the runs, and the floor check.
//
//   bench_report_pages [--scales=1,10,100] [--scale100] [--runs=N (at least 7)] [--min-ms=MS]
//                      [--only=TEXT] [--trace]
//   bench_report_pages --estimates [--scales=...] [--only=TEXT]
//
// --estimates writes the movements pages of every listing type (the
// busiest leaf, with and without the VAT column, and the first chapter
// under a voucher filter that keeps every line) and prints the size
// estimate, found to the byte from the bounds it is asked about above,
// against the bytes written; "holds" when it is not below them.
//
// A case runs at least N times (7 by default) and until its page has run
// MS milliseconds in all (500 by default); the runs column says how many.
// --only runs the cases whose name holds TEXT.
//
// Scale 100 (about 30 s to build, 950 k entry lines) only with --scale100
// or when named in --scales.

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "data/sqlite_backend.h"
#include "demo_bench.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/page_context.h"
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
                std::to_string(startup::gParametros.Periodo));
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

report::PageRequest baseRequest(const Window& w, int tipo) {
  report::PageRequest r;
  r.TituloListado = tipo == 1 ? "Abierto por Unidad de Negocio" : "Consolidado";
  r.strNombreArchivo = platform::tempFolder() + "bench-DSH60.htm";
  r.FechaDesde = w.desde;
  r.FechaHasta = w.hasta;
  r.eTipoListado = report::ListingType(tipo);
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

// What a floor row must show in the page: the texts of its figures.
using Figures = std::function<std::vector<std::string>(const std::vector<vb::Variant>& row)>;

struct Floor {
  std::string sql;
  Figures figures = {};  // none: the statement only bounds the page (band, count)
};

struct Page {
  std::string name;
  report::PageRequest request;
  bool colIva = false;
  std::vector<Floor> floor = {};
  bool vatFloor = false;  // the page's own VAT-book read joins the floor
};

std::string cellText(const vb::Variant& v) { return "> " + report::plainText(v) + "</TD>"; }

// next level by unit (or consolidated): codigo, descripcion[, unegocio], saldo
Floor nextLevelFloor(const Window& w, const std::string& code, int childLength, bool byUnit) {
  const std::string unitCol = byUnit ? ", unegocio" : "";
  std::string which = "len(codigo) = " + std::to_string(childLength);
  if (!code.empty()) which += " and " + prefixRange("codigo", code);
  Floor f{"select codigo, descripcion" + unitCol + ", sum(saldo) as saldo from AC_SALDOSCTA where " + which + " and " +
          unitsIn(w, "unegocio") + periodOf(w) + " group by codigo, descripcion" + unitCol};
  if (byUnit)
    f.figures = [](const std::vector<vb::Variant>& r) {
      std::vector<std::string> out{">" + report::html(text(r[0])) + "</TD>"};
      if (!r[2].isNull()) out.push_back(cellText(r[3]));
      return out;
    };
  else
    f.figures = [](const std::vector<vb::Variant>& r) {
      return std::vector<std::string>{">" + report::html(text(r[0])) + "</TD>",
                                      "> " + report::formatted(r[2]) + "</TD>"};
    };
  return f;
}

std::string centresIn(const Window& w) {
  std::string list;
  for (const auto& c : w.centres) list += (list.empty() ? "" : ",") + q(c);
  return "ccosto in (" + list + ")";
}

// next level by cost centre: the rows and band from the balances, the
// centre list and cells from the balances by centre.
std::vector<Floor> centreNextLevelFloor(const Window& w, const std::string& code, int childLength) {
  const std::string which = "len(codigo) = " + std::to_string(childLength) + " and " + prefixRange("codigo", code);
  Floor rowsOf{"select codigo, descripcion, sum(saldo) as saldo from AC_SALDOSCTA where " + which + " and " +
                   unitsIn(w, "unegocio") + periodOf(w) + " group by codigo, descripcion",
               [](const std::vector<vb::Variant>& r) {
                 return std::vector<std::string>{">" + report::html(text(r[0])) + "</TD>"};
               }};
  Floor cells{"select codigo, ccosto, sum(saldo) as saldo from AC_SALDOSCTACC where " + which + " and " + centresIn(w) +
                  periodOf(w) + " group by codigo, ccosto",
              [](const std::vector<vb::Variant>& r) { return std::vector<std::string>{cellText(r[2])}; }};
  return {rowsOf, cells};
}

// all levels, type 3: every code of a level up to `depth` characters,
// through the length index.
std::vector<Floor> allLevelsFloor(const Window& w, int depth) {
  const startup::LevelLayout& l = startup::RecargaNiveles();
  std::set<int> lengths;
  for (int p : l.posiciones)
    if (p > 0 && p <= depth) lengths.insert(p);
  std::string in;
  for (int n : lengths) in += (in.empty() ? "" : ",") + std::to_string(n);
  const std::string which = "len(codigo) in (" + in + ")";
  std::string units;
  for (const auto& u : w.units) units += (units.empty() ? "" : ",") + q(u);
  Floor rowsOf{"select codigo, descripcion, unegocio, sum(saldo) as saldo from AC_SALDOSCTA where " + which + " and " +
                   unitsIn(w, "unegocio") + periodOf(w) + " group by codigo, descripcion, unegocio",
               [](const std::vector<vb::Variant>& r) {
                 std::vector<std::string> out{">" + report::html(text(r[0])) + "</TD>"};
                 if (!r[2].isNull()) out.push_back(cellText(r[3]));
                 return out;
               }};
  Floor cells{"select codigo, unegocio, ccosto, sum(saldo) as saldo from AC_SALDOSCTACC where " + which +
                  " and unegocio in (" + units + ") and " + centresIn(w) + periodOf(w) +
                  " group by codigo, unegocio, ccosto",
              [](const std::vector<vb::Variant>& r) {
                return std::vector<std::string>{"align=right>" + report::plainText(r[3]) + "</TD>"};
              }};
  return {rowsOf, cells};
}

// movements: the band, the lines (each line one voucher link in the page)
// and the page's own VAT-book read.
std::vector<Floor> movementsFloor(const Window& w, const std::string& code) {
  const std::string lines = "from MV_ASIENTOS where " + prefixRange("cuenta", code) + " and " +
                            unitsIn(w, "unegocio") + periodOf(w);
  return {{"select sum(saldo) from AC_SALDOSCTA where codigo = " + q(code) + " and " + unitsIn(w, "unegocio") +
           periodOf(w)},
          {bench::movementLinesFloor(lines),
           [](const std::vector<vb::Variant>& r) {
             const vb::Variant cero(0);
             const std::string lado = text(r[8]);
             return std::vector<std::string>{
                 "> " + report::formatted(lado == "D" ? r[12] : cero) + "</TD><TD CLASS=TableRow align=right> " +
                 report::formatted(lado == "H" ? r[12] : cero) + "</TD>"};
           }}};
}

std::vector<Page> pagesOfTheBook() {
  const Window w = windowRequest();
  const startup::LevelLayout& l = startup::RecargaNiveles();
  std::vector<Page> pages;
  for (int tipo : {0, 1}) {
    Page p{tipo == 0 ? "whole_chart/consolidated" : "whole_chart/by_unit", baseRequest(w, tipo)};
    p.request.Titulo = "Plan General de Cuentas";
    p.floor = {nextLevelFloor(w, "", l.largoHijos(0), tipo == 1)};
    pages.push_back(p);
  }
  auto [node, children] = deepestNode();
  Page deep{"deep_node_" + std::to_string(children) + "/by_unit", baseRequest(w, 1)};
  deep.request.Cuenta = node;
  deep.request.Titulo = titleOf(node);
  deep.floor = {nextLevelFloor(w, node, l.largoHijos(node.size()), true)};
  pages.push_back(deep);
  Page centre{"deep_node_" + std::to_string(children) + "/by_centre", baseRequest(w, 2)};
  centre.request.TituloListado = "Abierto por Centro de Costo";
  centre.request.Cuenta = node;
  centre.request.Titulo = titleOf(node);
  centre.floor = centreNextLevelFloor(w, node, l.largoHijos(node.size()));
  pages.push_back(centre);
  Page all{"all_levels/type3", baseRequest(w, 3)};
  all.request.TituloListado = "Abierto por Unidad de Negocio y Centro de Costo";
  all.request.Titulo = "Plan General de Cuentas";
  all.request.eNormal = false;
  all.floor = allLevelsFloor(w, all.request.eNiveles);
  pages.push_back(all);
  for (long lines : {4L, 0L}) {
    const std::string leaf = leafWith(w, lines);
    if (leaf.empty()) continue;
    Page m{lines ? "typical_leaf_4_lines/movements_iva" : "busiest_leaf/movements_iva", baseRequest(w, 0)};
    m.request.Cuenta = leaf;
    m.request.Titulo = titleOf(leaf);
    m.request.EsHoja = true;
    m.colIva = true;
    m.floor = movementsFloor(w, leaf);
    m.vatFloor = true;
    pages.push_back(m);
  }
  return pages;
}

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of this thread (ms): what other programs on a busy machine do not add.
double cpuMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void runScale(int scale, int runs, double minMs, const std::string& only) {
  const std::string folder = bench::demoFolder("bench", scale);
  bench::openDemo(folder, scale);
  std::vector<Page> pages = pagesOfTheBook();
  for (Page& p : pages) {
    if (p.name.find(only) == std::string::npos) continue;
    report::ClassHTML html;
    html.ColIVA = p.colIva;
    html.MaxPageBytes = std::numeric_limits<double>::max();  // the size count runs; nobody is asked
    html.RefusedPageBytes = 0;                                // every case is written
    // Warm: the connection reads its catalog once; the VAT-book read of the
    // page joins its floor as the page sends it.
    std::vector<std::string> sent;
    bench::TracingBackend::capture = &sent;
    html.writeHTML(p.request);
    bench::TracingBackend::capture = nullptr;
    if (p.vatFloor)
      for (const auto& sql : sent)
        if (sql.find("LIVA_TIPO") != std::string::npos && sql.find("count(") == std::string::npos)
          p.floor.push_back({sql});
    // The floor check: every figure of every floor row is in the page.
    const std::string page = fileText(p.request.strNombreArchivo);
    long figures = 0, missing = 0;
    std::string firstMissing;
    for (const auto& f : p.floor) {
      auto set = cn().query(f.sql);
      if (!f.figures) continue;
      for (const auto& row : set.rows)
        for (const auto& fig : f.figures(row)) {
          ++figures;
          if (page.find(fig) == std::string::npos && ++missing == 1) firstMissing = fig;
        }
    }
    std::vector<double> pageMs, floorMs, pageCpu, floorCpu;
    long statements = 0;
    // At least `runs` runs, and more until the page has run `minMs`: a
    // millisecond page measured nine times is at the mercy of one busy moment.
    double pageTotal = 0;
    for (int i = 0; i < runs || pageTotal < minMs; ++i) {
      auto t = Clock::now();
      double cpu = cpuMs();
      for (const auto& f : p.floor) cn().query(f.sql);
      floorCpu.push_back(cpuMs() - cpu);
      floorMs.push_back(msSince(t));
      cn().resetStatementCount();
      t = Clock::now();
      cpu = cpuMs();
      html.writeHTML(p.request);
      pageCpu.push_back(cpuMs() - cpu);
      pageMs.push_back(msSince(t));
      pageTotal += pageMs.back();
      statements = cn().statementCount();
    }
    struct stat sb {};
    ::stat(p.request.strNombreArchivo.c_str(), &sb);
    const double pb = *std::min_element(pageMs.begin(), pageMs.end()), pm = median(pageMs);
    const double fb = *std::min_element(floorMs.begin(), floorMs.end()), fm = median(floorMs);
    const std::string check = missing == 0 ? "ok " + std::to_string(figures)
                                           : "MISSING " + std::to_string(missing) + "/" + std::to_string(figures) +
                                                 " e.g. [" + firstMissing + "]";
    const double pc = *std::min_element(pageCpu.begin(), pageCpu.end()),
                 fc = *std::min_element(floorCpu.begin(), floorCpu.end());
    std::printf("%-40s %9.3f %9.3f %9.3f %9.3f %6.2f %6.2f %6.2f %5ld %5zu %10lld %5zu %s\n",
                ("scale" + std::to_string(scale) + "/" + p.name).c_str(), pb, pm, fb, fm, pb / fb, pm / fm, pc / fc,
                statements, p.floor.size(), static_cast<long long>(sb.st_size), pageMs.size(), check.c_str());
    std::fflush(stdout);
  }
}

// Every question answered No (the page is not written); the questions counted.
class NoUi : public platform::Ui {
 public:
  int msgBox(const std::string&, int, const std::string&) override {
    ++asked;
    return 7;  // No
  }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> openFile(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  int asked = 0;
};

void runEstimates(int scale, const std::string& only) {
  bench::openDemo(bench::demoFolder("bench", scale), scale);
  const Window w = windowRequest();
  NoUi ui;
  platform::setUi(&ui);
  struct Case {
    std::string name;
    report::PageRequest r;
    bool colIva;
  };
  std::vector<Case> cases;
  const std::string busiest = leafWith(w, 0);
  const char* titulos[] = {"Consolidado", "Abierto por Unidad de Negocio", "Abierto por Centro de Costo",
                           "Abierto por Unidad de Negocio y Centro de Costo"};
  for (int tipo = 0; tipo <= 3; ++tipo)
    for (bool chapter : {false, true})
      for (bool iva : {false, true}) {
        if (iva && tipo > 1) continue;
        report::PageRequest r = baseRequest(w, tipo);
        r.TituloListado = titulos[tipo];
        r.Cuenta = chapter ? "1" : busiest;
        r.Titulo = titleOf(r.Cuenta);
        r.EsHoja = !chapter;
        if (chapter) r.pImpDesde = "-999999999999";
        cases.push_back({"type" + std::to_string(tipo) + (iva ? "_iva/" : "/") + (chapter ? "chapter_1" : busiest),
                         r, iva});
      }
  std::printf("%-40s %12s %12s %7s %s\n", "case", "estimate_MB", "written_MB", "ratio", "bound");
  for (const Case& c : cases) {
    if (c.name.find(only) == std::string::npos) continue;
    report::ClassHTML html;
    html.ColIVA = c.colIva;
    html.MaxPageBytes = 0;
    html.RefusedPageBytes = 0;
    html.writeHTML(c.r);
    struct stat sb {};
    ::stat(c.r.strNombreArchivo.c_str(), &sb);
    const double written = double(sb.st_size);
    // The estimate to the byte: the question is asked exactly when it is
    // above the bound, and a No costs only the count.
    double lo = 0, hi = 1e11;
    while (hi - lo > 1) {
      const double mid = std::floor((lo + hi) / 2);
      html.MaxPageBytes = mid;
      const int before = ui.asked;
      html.writeHTML(c.r);
      (ui.asked > before ? lo : hi) = mid;
    }
    const double estimate = hi;  // the least bound not asked about
    std::printf("%-40s %12.2f %12.2f %7.3f %s\n", ("scale" + std::to_string(scale) + "/" + c.name).c_str(),
                estimate / 1048576.0, written / 1048576.0, estimate / written, estimate >= written ? "holds" : "LOW");
    std::fflush(stdout);
  }
  platform::setUi(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gParametros.CantidadDecimales = "2";
  startup::gParametros.Periodo = 2024;
  int runs = 7;
  double minMs = 500;
  std::string only;
  bool estimates = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0)
      runs = std::max(7, std::atoi(a.c_str() + 7));
    else if (a.rfind("--min-ms=", 0) == 0)
      minMs = std::max(0.0, std::atof(a.c_str() + 9));
    else if (a == "--estimates")
      estimates = true;
    else if (a.rfind("--only=", 0) == 0)
      only = a.substr(7);
    else
      rest.push_back(argv[i]);
  }
  const bench::Args args = bench::parseArgs(int(rest.size()), rest.data());
  if (estimates) {
    for (int s : args.scales) runEstimates(s, only);
    if (cn().isOpen()) cn().Close();
    return 0;
  }
  if (!args.trace)  // statements are still seen, to find the page's own VAT-book read
    data::Connection::setBackendWrapper([](std::unique_ptr<data::Backend> b) -> std::unique_ptr<data::Backend> {
      return std::make_unique<bench::TracingBackend>(std::move(b), false, false);
    });
  std::printf("best and median (ms) of at least %d runs each and %.0f ms of page time, page and floor in turn\n",
              runs, minMs);
  std::printf("%-40s %9s %9s %9s %9s %6s %6s %6s %5s %5s %10s %5s %s\n", "case", "page_best", "page_med",
              "floor_bst", "floor_med", "ratio", "r_med", "r_cpu", "stmts", "floor", "bytes", "runs", "check");
  for (int s : args.scales) runScale(s, runs, minMs, only);
  if (cn().isOpen()) cn().Close();
  return 0;
}
