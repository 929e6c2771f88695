// The real window with the real browser on the demo books: from the click
// to the page shown (the browser's load finished and the progress box gone),
// and the browser renderer's peak resident memory while it took the page.
//
//   bench_window_pages --data=DIR [--scales=1,10,100] [--repeats=5] [--pages=a,b]
//   bench_window_pages --page=FILE [--repeats=5] [--shot=PNG]
//   bench_window_pages --data=DIR --counts=1 [--scales=...]   the size question's count
//
// DIR holds one folder per scale, s1/, s10/, s100/, each with a demo book
// built by `dsh60-demo-db --data DIR/sN --scale N`. Pages: typical_leaf
// (a leaf with 4 lines in the year), deep_node (the title with most
// children, by unit), all_levels_3 (the whole chart, all levels, listing
// type 3), busiest_leaf (21020101 with the VAT column); the busiest page is
// then shown `repeats` more times; too_big (not by default: the first
// chapter by unit and cost centre, then the refresh with an amount filter
// that keeps every line, a page over the bound that is refused): the notice's time from the click,
// and whether the last page stayed with the tree usable. Run offscreen or
// under Xvfb.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QUrl>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <unistd.h>
#include <functional>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dashboard/frm_dsh60.h"
#include "dashboard/progress_box.h"
#include "data/db_dll.h"
#include "platform/folders.h"
#include "platform/terminator.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/startup.h"
#include "webview/browser.h"

namespace {

// Every question is answered Yes (the bench wants the page); notices are counted.
class YesUi : public platform::Ui {
 public:
  int msgBox(const std::string& prompt, int, const std::string&) override {
    std::fprintf(stderr, "  [box] %s\n", prompt.substr(0, 160).c_str());
    ++boxes;
    return platform::mb::Yes;
  }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> openFile(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  int boxes = 0;
};

std::string arg(int argc, char** argv, const std::string& name, const std::string& def) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--" + name + "=", 0) == 0) return a.substr(name.size() + 3);
  }
  return def;
}

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string x; std::getline(in, x, ',');)
    if (!x.empty()) out.push_back(x);
  return out;
}

// The browser's subprocesses (zygotes and the renderers they fork, which
// keep the zygote's command line): every QtWebEngineProcess below this one.
std::vector<int> rendererPids() {
  auto parentOf = [](int pid) {
    std::ifstream st("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(st, line);)
      if (line.rfind("PPid:", 0) == 0) return std::atoi(line.c_str() + 5);
    return 0;
  };
  std::vector<int> pids;
  const int self = int(::getpid());
  for (const QString& e : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const int pid = e.toInt(&ok);
    if (!ok) continue;
    std::string c;
    try {  // a process that ends meanwhile fails the read
      std::ifstream cmd("/proc/" + e.toStdString() + "/cmdline", std::ios::binary);
      c.assign(std::istreambuf_iterator<char>(cmd), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      continue;
    }
    if (c.find("QtWebEngineProcess") == std::string::npos) continue;
    for (int p = parentOf(pid), hops = 0; p > 1 && hops < 4; p = parentOf(p), ++hops)
      if (p == self) {
        pids.push_back(pid);
        break;
      }
  }
  return pids;
}

long rssKb(int pid) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(st, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

struct Shot {
  double writtenMs = 0, shownMs = 0;
  long peakKb = 0;
  long bytes = 0;
  bool ok = false;
};

// Runs `click`, then waits (the event loop running) for the load it brings
// and the progress box to go, sampling the largest browser subprocess's
// resident memory (the renderer's).
Shot measure(dashboard::frmDSH60& w, int& loads, const std::function<void()>& click) {
  Shot s;
  const int before = loads;
  QElapsedTimer t;
  t.start();
  click();  // writes the page (events run inside) and points the browser at it
  s.writtenMs = double(t.nsecsElapsed()) / 1e6;
  while (t.elapsed() < 180000) {
    if (loads > before && w.Pic->isHidden()) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int p : rendererPids()) s.peakKb = std::max(s.peakKb, rssKb(p));
  }
  s.shownMs = double(t.nsecsElapsed()) / 1e6;
  s.ok = loads > before && w.Pic->isHidden();
  struct stat st {};
  if (::stat(w.pagePath().c_str(), &st) == 0) s.bytes = long(st.st_size);
  return s;
}

QTreeWidgetItem* itemOf(QTreeWidget* tree, const std::string& code) {
  auto found = tree->findItems(QString::fromStdString(code + " - "), Qt::MatchStartsWith | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

std::string firstText(std::string sql) {
  data::Recordset rs;
  data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  return rs.EOF() ? std::string() : vb::CStr(rs.Fields(0).Value());
}

}  // namespace

// --page=FILE: the browser alone shows a written page (copied into the page
// folder with the style sheet beside it) `repeats` times; load time and
// renderer peak each time.
int showPageAlone(const std::string& file, int repeats, const std::string& shot) {
  const std::string folder = platform::normalizeFolder(platform::pageFolder());
  const std::string page = folder + "DSH60.htm";
  QFile::remove(QString::fromStdString(page));
  QFile::copy(QString::fromStdString(file), QString::fromStdString(page));
  const std::string css = file.substr(0, file.find_last_of('/') + 1) + "Style.css";
  QFile::copy(QString::fromStdString(css), QString::fromStdString(folder + "Style.css"));
  QWidget top;
  top.resize(1280, 900);
  std::unique_ptr<webview::IBrowser> b = webview::makeWebBrowser(&top);
  b->widget()->resize(1280, 900);
  top.show();
  int loads = 0;
  b->onNavigate = [](const QUrl&, bool) { return true; };
  b->onLoadFinished = [&](bool) { ++loads; };
  std::printf("%-8s %10s %12s\n", "show", "shown_s", "renderer_MB");
  for (int i = 0; i < repeats; ++i) {
    const int before = loads;
    long peak = 0;
    QElapsedTimer t;
    t.start();
    b->show(page);
    while (loads == before && t.elapsed() < 300000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      for (int p : rendererPids()) peak = std::max(peak, rssKb(p));
    }
    std::printf("%-8d %10.2f %12.0f\n", i + 1, double(t.nsecsElapsed()) / 1e9, double(peak) / 1024.0);
    std::fflush(stdout);
  }
  if (!shot.empty()) {
    // What the user sees once it is shown (after the paints that follow).
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    b->widget()->grab().save(QString::fromStdString(shot));
  }
  return 0;
}

// --counts: the statement the size question counts with against the
// grouped count it replaces, on the busiest leaf's year, best of 7 each.
void countStatements(const std::string& scale) {
  const std::string where =
      "from mv_Asientos  with(nolock) where cuenta like '21020101%' and(1=1) and (fecha<='31/12/2024' or Fecha is "
      "null) and (fecha>='01/01/2024' or Fecha is null) ";
  const std::string ungrouped = "Select count(*) as n, ISNULL(sum(len(detalle)),0) as t " + where;
  const std::string grouped =
      "Select count(*) as n from (Select  cuenta,fecha,tc,sucursal,numero,letra, detalle, unegocio as "
      "UnidadNegocio,[DEBE-HABER] AS DEBEHABER, sum(importe) as Importe, tipo_reg, mes_operativo, [numero asiento] " +
      where +
      " group by cuenta,fecha,tc,sucursal,numero,letra, detalle, unegocio ,[DEBE-HABER], tipo_reg, mes_operativo, "
      "[numero asiento]) as movimientos";
  auto best = [](const std::string& sql, std::string& value) {
    double ms = 1e18;
    for (int i = 0; i < 7; ++i) {
      QElapsedTimer t;
      t.start();
      value = firstText(sql);
      ms = std::min(ms, double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
  };
  std::string n1, n2;
  const double a = best(ungrouped, n1), b = best(grouped, n2);
  std::printf("%-6s count lines %8.1f ms (%s)   grouped count %8.1f ms (%s)   ratio %.2f\n", scale.c_str(), a,
              n1.c_str(), b, n2.c_str(), b / a);
}

int main(int argc, char** argv) {
  const std::string data = arg(argc, argv, "data", "");
  const std::string pageFile = arg(argc, argv, "page", "");
  if (data.empty() && pageFile.empty()) {
    std::fprintf(stderr, "uso: bench_window_pages --data=DIR [--scales=1,10,100] [--repeats=5] [--pages=...]\n");
    return 2;
  }
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking", 0);
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform::Terminator::setThrowing(true);
  vb::Locale::setCurrent(vb::Locale::esAR());
  YesUi ui;
  platform::setUi(&ui);
  const int repeats = std::atoi(arg(argc, argv, "repeats", "5").c_str());
  if (!pageFile.empty()) return showPageAlone(pageFile, repeats, arg(argc, argv, "shot", ""));
  const std::vector<std::string> pages =
      split(arg(argc, argv, "pages", "typical_leaf,deep_node,all_levels_3,busiest_leaf"));

  std::printf("%-6s %-14s %10s %10s %10s %12s\n", "scale", "page", "MB", "written_s", "shown_s", "renderer_MB");
  for (const std::string& scale : split(arg(argc, argv, "scales", "1,10,100"))) {
    const std::string folder = data + "/s" + scale + "/";
    platform::setDataFolder(folder);
    dashboard::DashboardDeps deps = dashboard::productionDeps();
    deps.iniciarAplicacion = [] {
      bool usarIni = false;
      std::string params = "@server=(sqlite); @dbname=DEMO; @usuario=ADMIN; @Password=tablero;";
      std::string cadena;
      startup::IniciarAplicacion(usarIni, params, cadena, 3, startup::defaultStartupServices());
    };
    deps.finalizarAplicacion = nullptr;
    auto w = std::make_unique<dashboard::frmDSH60>(deps);
    int loads = 0;
    auto chained = w->browser()->onLoadFinished;
    w->browser()->onLoadFinished = [&loads, chained](bool ok) {
      if (chained) chained(ok);
      ++loads;
    };
    w->resize(1280, 900);
    Shot first = measure(*w, loads, [&] { w->start(); });
    if (arg(argc, argv, "counts", "") == "1") {
      countStatements(scale);
      w->close();
      w.reset();
      data::releaseGlobals();
      continue;
    }
    w->field("fechaDesde")->setText("01/01/2024");
    w->field("fechaHasta")->setText("31/12/2024");
    auto report = [&](const std::string& name, const Shot& s) {
      std::printf("%-6s %-14s %10.2f %10.2f %10.2f %12.0f%s\n", scale.c_str(), name.c_str(), double(s.bytes) / 1048576.0,
                  s.writtenMs / 1000, s.shownMs / 1000, double(s.peakKb) / 1024.0, s.ok ? "" : "  (not shown)");
      std::fflush(stdout);
    };
    report("start", first);
    // A click on the account's node; an account the tree hides (customers
    // and suppliers) is asked for as the refresh command asks.
    auto clickCode = [&](const std::string& code) {
      if (QTreeWidgetItem* it = itemOf(w->TreeV, code)) return w->TreeV_NodeClick(it);
      w->FCuenta = code;
      w->FTitulo = code + " - " + firstText("select DESCRIPCION from MA_CUENTAS where CODIGO = '" + code + "'");
      w->FEsHoja = firstText("select TITULO from MA_CUENTAS where CODIGO = '" + code + "'") == "0";
      w->CmdActualizar_Click();
    };
    for (const std::string& p : pages) {
      w->OptTipoListado[0]->setChecked(true);
      w->ChkIVA->setChecked(false);
      w->ChkIVA_Click();
      if (p == "typical_leaf") {
        const std::string code = firstText(
            "select m.CUENTA from MV_ASIENTOS m join MA_CUENTAS c on c.CODIGO = m.CUENTA where c.TITULO = 0 and "
            "m.FECHA >= '2024-01-01' and m.FECHA <= '2024-12-31' group by m.CUENTA having count(*) = 4 order by "
            "m.CUENTA limit 1");
        report(p, measure(*w, loads, [&] { clickCode(code); }));
      } else if (p == "deep_node") {
        std::string code;
        int most = -1;
        for (QTreeWidgetItemIterator it(w->TreeV); *it; ++it)
          if ((*it)->parent() && (*it)->childCount() > most) {
            most = (*it)->childCount();
            code = (*it)->text(0).toStdString().substr(0, (*it)->text(0).toStdString().find(' '));
          }
        w->OptTipoListado[1]->setChecked(true);
        report(p + "(" + code + ")", measure(*w, loads, [&] { clickCode(code); }));
      } else if (p == "all_levels_3") {
        w->OptTipoListado[3]->setChecked(true);
        w->FCuenta = "";
        w->FTitulo = "Plan General de Cuentas";
        w->FEsHoja = false;
        w->ChkRama[2]->setChecked(false);  // "Normal / Abierto" up: every level
        report(p, measure(*w, loads, [&] { w->CmdActualizar_Click(); }));
      } else if (p == "too_big") {
        w->OptTipoListado[3]->setChecked(true);
        measure(*w, loads, [&] { clickCode("1"); });  // the chapter's next level, shown
        w->field("IMPDESDE")->setText("-999999999999");
        const std::string before = w->pagePath();
        struct stat was {};
        ::stat(before.c_str(), &was);
        const int boxes = ui.boxes;
        QElapsedTimer t;
        t.start();
        w->CmdActualizar_Click();  // the voucher filter: every line of the chapter
        const double toldMs = double(t.nsecsElapsed()) / 1e6;
        // The last page is shown again: until the box is gone and the tree usable.
        while (t.elapsed() < 60000 && !(w->Pic->isHidden() && w->TreeV->isEnabled()))
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const double usableMs = double(t.nsecsElapsed()) / 1e6;
        struct stat now {};
        ::stat(before.c_str(), &now);
        std::printf("%-6s %-14s %10.2f %10.3f %10.3f %12s  notices %d, last page %s, tree %s\n", scale.c_str(),
                    p.c_str(), double(now.st_size) / 1048576.0, toldMs / 1000, usableMs / 1000, "-",
                    ui.boxes - boxes,
                    now.st_mtim.tv_nsec == was.st_mtim.tv_nsec && now.st_size == was.st_size ? "kept" : "REPLACED",
                    w->TreeV->isEnabled() ? "enabled" : "LOCKED");
        std::fflush(stdout);
        w->field("IMPDESDE")->setText("");
      } else if (p == "busiest_leaf") {
        w->ChkIVA->setChecked(true);
        w->ChkIVA_Click();
        for (int i = 0; i <= (repeats > 0 ? repeats : 0); ++i)
          report(i == 0 ? p : p + "#" + std::to_string(i), measure(*w, loads, [&] { clickCode("21020101"); }));
      }
    }
    w->close();
    w.reset();
    // The next scale's start-up opens its own book.
    data::releaseGlobals();
  }
  platform::setUi(nullptr);
  return 0;
}
