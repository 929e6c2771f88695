#include "dashboard/frm_dsh60.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "dashboard/accounts_tree.h"
#include "dashboard/filter_fields.h"
#include "dashboard/filter_lists.h"
#include "dashboard/page_failure.h"
#include "dashboard/progress_box.h"
#include "data/db_dll.h"
#include "details/detail_windows.h"
#include "platform/folders.h"
#include "platform/skin_control.h"
#include "platform/terminator.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "platform/zeltnet.h"
#include "report/link_parser.h"
#include "startup/config.h"
#include "startup/error_report.h"
#include "startup/filter_dates.h"
#include "startup/globals.h"
#include "startup/params.h"
#include "startup/skin.h"
#include "startup/slot_guard.h"
#include "startup/utilities.h"

namespace dashboard {
namespace {

QTreeWidgetItem* itemByKey(QTreeWidget* tree, const QString& key) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toString() == key) return *it;
  return nullptr;
}

const char* kTiposListado[4] = {"Consolidado", "Abierto por Unidad de Negocio",
                                "Abierto por Centro de Costo",
                                "Abierto por Unidad de Negocio y Centro de Costo"};

// Limits what can be typed without truncating text set by the program
// (setMaxLength would cut a longer value assigned with setText).
class TypingLimit : public QObject {
 public:
  TypingLimit(QLineEdit* edit, int max) : QObject(edit), edit_(edit), max_(max) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->text().isEmpty() || k->text().at(0).category() == QChar::Other_Control) return false;
    return edit_->text().size() - edit_->selectedText().size() >= max_;
  }

 private:
  QLineEdit* edit_;
  int max_;
};

// A plain panel that tells its owner when its size changed.
class ResizeNotifier : public QWidget {
 public:
  ResizeNotifier(QWidget* parent, std::function<void()> onResize) : QWidget(parent), onResize_(std::move(onResize)) {}

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize_) onResize_();
  }

 private:
  std::function<void()> onResize_;
};

QToolButton* toolButton(QWidget* parent, const char* name, const QString& tip, bool checkable, bool checked,
                        const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(tip);
  b->setText(text);
  b->setCheckable(checkable);
  b->setChecked(checked);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // As narrow as the caption allows: the strip and the filter frame share
  // the design width (792 px).
  b->setMinimumSize(std::max(30, b->fontMetrics().horizontalAdvance(text) + 6), 39);
  b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  return b;
}

}  // namespace

frmDSH60::frmDSH60(DashboardDeps deps, QWidget* parent)
    : QMainWindow(parent),
      deps_(std::move(deps)),
      action_([this](PageAction::Action a) {
        QTimer::singleShot(0, this, [a = std::move(a)] { startup::guardSlot("MostrarPagina", a); });
      }) {
  action_.onChange([this] { showActionState(); });
  setObjectName("frmDSH60");
  setWindowTitle("Tablero de Control");
  setWindowIcon(QIcon::fromTheme("x-office-spreadsheet", QIcon::fromTheme("accessories-calculator")));
  new platform::SkinControl(this);  // "SkinFramework1"
  buildControls();
  resize(792, 550);
}

frmDSH60::~frmDSH60() = default;

void frmDSH60::buildControls() {
  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->setSpacing(2);
  outer->addLayout(buildCommandsAndFilters(central));
  buildTreeAndBrowser(central);
  outer->addWidget(midPanel_, 1);
  buildProgress(central);
  buildBottomFrame(central);
  outer->addWidget(FrmPie);
  setCentralWidget(central);
  buildStatusBar();
  connectCommands();
}

QLayout* frmDSH60::buildCommandsAndFilters(QWidget* central) {
  auto* top = new QHBoxLayout;
  top->addWidget(buildCommandStrip(central));
  top->addWidget(buildFilterFields(central), 1);
  return top;
}

QWidget* frmDSH60::buildCommandStrip(QWidget* central) {
  Frmbotones = new QFrame(central);
  Frmbotones->setObjectName("Frmbotones");
  auto* bl = new QHBoxLayout(Frmbotones);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(2);
  ChkRama[0] = toolButton(Frmbotones, "ChkRama_0", "Contraer/Expander", true, true, "+/-");
  ChkRama[1] = toolButton(Frmbotones, "ChkRama_1", "Ampliar", true, true, "<>");
  ChkRama[2] = toolButton(Frmbotones, "ChkRama_2", "Normal / Abierto", true, false, "N/A");
  CmdActualizar = toolButton(Frmbotones, "CmdActualizar", "Actualizar", false, false, "Actualizar");
  cmdClose = toolButton(Frmbotones, "cmdClose", "Cerrar", false, false, "Cerrar");
  for (auto* b : {ChkRama[0], ChkRama[1], ChkRama[2], CmdActualizar, cmdClose}) bl->addWidget(b);
  connect(cmdClose, &QToolButton::clicked, this,
          [this] { startup::guardSlot("cmdClose_Click", [this] { cmdClose_Click(); }); });
  return Frmbotones;
}

QWidget* frmDSH60::buildFilterFields(QWidget* central) {
  Frame1 = new QFrame(central);
  Frame1->setObjectName("Frame1");
  auto* fl = new QGridLayout(Frame1);
  fl->setContentsMargins(2, 0, 0, 0);
  fl->setVerticalSpacing(1);
  fl->setHorizontalSpacing(3);
  for (int i = 0; i < 9; ++i) {
    auto* e = new QLineEdit(Frame1);
    e->setObjectName(QString("txtFields_%1").arg(i));
    e->setProperty("DataField", kFilterFields[i].dataField);
    e->setProperty("Tag", kFilterFields[i].tag);
    e->installEventFilter(new TypingLimit(e, kFilterFields[i].maxLen));
    e->installEventFilter(this);  // focus colours, Enter
    // A paste may not go past the limit either; text set by the program may.
    connect(e, &QLineEdit::textEdited, e, [e, max = kFilterFields[i].maxLen](const QString& t) {
      if (t.size() > max) e->setText(t.left(max));
    });
    // A box never holds NUL (a paste may carry one): SQL text cannot.
    connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
      if (t.contains(QChar(0))) e->setText(QString(t).remove(QChar(0)));
    });
    // Wide enough for the values usually typed (a date, a code, an amount);
    // the room the window has to spare widens them.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(kFilterFields[i].widthSample) + 6);
    txtFields[size_t(i)] = e;
  }
  auto label = [&](const char* t) {
    auto* l = new QLabel(t, Frame1);
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  // First row: the period, the account and the lower amount; second row:
  // the voucher type, its number (branch, number, letter behind one
  // caption) and the upper amount.
  fl->addWidget(label("Fecha Desde"), 0, 0);
  fl->addWidget(txtFields[0], 0, 1);
  fl->addWidget(label("Hasta"), 0, 2);
  fl->addWidget(txtFields[1], 0, 3);
  fl->addWidget(label("Cuenta:"), 0, 4);
  fl->addWidget(txtFields[2], 0, 5);
  fl->addWidget(label("Importe Desde:"), 0, 6);
  fl->addWidget(txtFields[7], 0, 7);
  fl->addWidget(label("TC:"), 1, 0);
  fl->addWidget(txtFields[3], 1, 1);
  auto* nro = new QHBoxLayout;
  nro->setSpacing(1);
  nro->addWidget(txtFields[4], 4);
  nro->addWidget(txtFields[5], 8);
  nro->addWidget(txtFields[6], 1);
  fl->addWidget(label("Nro:"), 1, 2);
  fl->addLayout(nro, 1, 3, 1, 3);
  fl->addWidget(label("Importe Hasta:"), 1, 6);
  fl->addWidget(txtFields[8], 1, 7);
  chkResumido = new QCheckBox("Resumido", Frame1);
  chkResumido->setObjectName("chkResumido");
  ChkIVA = new QCheckBox("&Mostrar Columna libro de iva", Frame1);
  ChkIVA->setObjectName("ChkIVA");
  fl->addWidget(chkResumido, 2, 1);
  fl->addWidget(ChkIVA, 2, 3, 1, 3);
  connect(ChkIVA, &QCheckBox::clicked, this,
          [this] { startup::guardSlot("ChkIVA_Click", [this] { ChkIVA_Click(); }); });
  return Frame1;
}

void frmDSH60::buildTreeAndBrowser(QWidget* central) {
  // Tree, splitter bar and browser, placed side by side by the layout
  // arithmetic (the bar overlaps the tree's right edge).
  midPanel_ = new ResizeNotifier(central, [this] { applyLayout(); });
  midPanel_->setObjectName("midPanel");
  TreeV = new QTreeWidget(midPanel_);
  TreeV->setObjectName("TreeV");
  TreeV->setHeaderHidden(true);
  TreeV->setRootIsDecorated(true);
  connect(TreeV, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* it) { startup::guardSlot("TreeV_NodeClick", [&] { TreeV_NodeClick(it); }); });
  // A node reached with the arrow keys is shown as a clicked one is, so the
  // tree works without a mouse; the page runs from the event loop, outside
  // the tree's own key handling.
  TreeV->installEventFilter(this);
  connect(TreeV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
    if (!treeKeyDown_ || !it) return;
    const QString key = it->data(0, Qt::UserRole).toString();
    QTimer::singleShot(0, this, [this, key] {
      startup::guardSlot("TreeV_NodeClick", [&] { TreeV_NodeClick(itemByKey(TreeV, key)); });
    });
  });
  picNivel = new QFrame(midPanel_);
  picNivel->setObjectName("picNivel");
  picNivel->setCursor(Qt::SplitHCursor);
  picNivel->installEventFilter(this);
  browser_ = deps_.makeBrowser ? deps_.makeBrowser(midPanel_) : makeWebBrowser(midPanel_);
  // The browser layer guards both callbacks (a refused, reported navigation
  // when something unexpected escapes).
  browser_->onNavigate = [this](const QUrl& u, bool click) { return onNavigate(u, click); };
  browser_->onLoadFinished = [this](bool ok) { onLoadFinished(ok); };
  // A page too big for the browser is reported, and the view waits no more.
  announcePage_ = watchPageFailures(*browser_);
  browser_->widget()->setParent(midPanel_);
  picNivel->raise();
}

void frmDSH60::buildProgress(QWidget* central) {
  // Progress box and Cancel button, hidden until a page is written.
  Pic = new ProgressBox(central);
  Pic->setObjectName("Pic");
  Pic->hide();
  CmdCancelar = new QPushButton("&Cancelar", central);
  CmdCancelar->setObjectName("CmdCancelar");
  CmdCancelar->hide();
  connect(CmdCancelar, &QPushButton::clicked, this,
          [this] { startup::guardSlot("CmdCancelar_Click", [this] { cancelPage(); }); });
}

void frmDSH60::buildBottomFrame(QWidget* central) {
  // Bottom frame: units, cost centres, listing type.
  // The bottom frame's own caption ("Frame2") is covered by the three frames
  // it holds, so it is kept as the frame's title but not drawn.
  FrmPie = new QGroupBox(central);
  FrmPie->setObjectName("FrmPie");
  FrmPie->setWindowTitle("Frame2");
  FrmPie->setFlat(true);
  auto* pl = new QHBoxLayout(FrmPie);
  pl->setContentsMargins(0, 0, 0, 0);
  // A titled frame holding one multi-select list; the code tail at the end
  // of each item stays out of sight (no scroll bar, no elision).
  auto listFrame = [&](const char* frameName, const char* title, const char* listName, QGroupBox*& frame,
                       QListWidget*& list) {
    frame = new QGroupBox(title, FrmPie);
    frame->setObjectName(frameName);
    list = new QListWidget(frame);
    list->setObjectName(listName);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideNone);
    (new QVBoxLayout(frame))->addWidget(list);
  };
  listFrame("frmUnidadDeNegocio", "Unidad De Negocio", "lstUnidadNegocio", frmUnidadDeNegocio, lstUnidadNegocio);
  listFrame("frmCentroCostos", "Centro de Costos", "lstCentroCostos", frmCentroCostos, lstCentroCostos);
  frmOption = new QGroupBox("Tipo de Listado", FrmPie);
  frmOption->setObjectName("frmOption");
  auto* ol = new QVBoxLayout(frmOption);
  ol->setSpacing(0);
  tipoListadoGroup = new QButtonGroup(this);
  tipoListadoGroup->setExclusive(true);
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(kTiposListado[i], frmOption);
    r->setObjectName(QString("OptTipoListado_%1").arg(i));
    OptTipoListado[size_t(i)] = r;
    tipoListadoGroup->addButton(r, i);
    ol->addWidget(r);
  }
  OptTipoListado[0]->setChecked(true);
  pl->addWidget(frmUnidadDeNegocio, 1);
  pl->addWidget(frmCentroCostos, 1);
  pl->addWidget(frmOption, 1);
  FrmPie->setFixedHeight(frmOption->sizeHint().height());
}

void frmDSH60::buildStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  statusPanel = new QLabel(StatusBar1);
  statusPanel->setTextFormat(Qt::PlainText);
  StatusBar1->addWidget(statusPanel, 1);
  setStatusBar(StatusBar1);
}

void frmDSH60::connectCommands() {
  // F5 anywhere in the window, over the browser too, runs the lookup of the
  // current filter field.
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  f5->setContext(Qt::WindowShortcut);
  connect(f5, &QShortcut::activated, this,
          [this] { startup::guardSlot("ConsultaCampo", [this] { ConsultaCampo(); }); });
  // "Ampliar" is put down again after every click, so the pages asked for
  // from this window are always in next-level mode.
  for (int i = 0; i < 3; ++i)
    connect(ChkRama[size_t(i)], &QToolButton::clicked, this,
            [this, i] { startup::guardSlot("ChkRama_Click", [&] { ChkRama_Click(i); }); });
  connect(CmdActualizar, &QToolButton::clicked, this,
          [this] { startup::guardSlot("CmdActualizar_Click", [this] { CmdActualizar_Click(); }); });
}

report::ClassHTML& frmDSH60::writer() {
  if (!writer_) {
    writer_ = deps_.makeWriter ? deps_.makeWriter(this) : std::make_unique<report::ClassHTML>(this);
  }
  return *writer_;
}

QLineEdit* frmDSH60::field(const std::string& dataField) const {
  for (auto* e : txtFields)
    if (vb::EqualsCI(e->property("DataField").toString().toStdString(), dataField)) return e;
  return nullptr;
}

std::string frmDSH60::fieldText(const std::string& dataField) const {
  QLineEdit* e = field(dataField);
  return e ? e->text().toStdString() : std::string();
}

std::string frmDSH60::requiredFieldText(const std::string& dataField) const {
  QLineEdit* e = field(dataField);
  if (!e) throw vb::Error(9, vb::errorText(9));  // no box bound to the name
  return e->text().toStdString();
}

// The period of a page request, as the boxes hold it.
void frmDSH60::putDates(report::PageRequest& r) const {
  // The boxes show the locale's form; statements take day-first dates.
  r.FechaDesde = startup::sqlDateOfBox(requiredFieldText("fechaDesde"));
  r.FechaHasta = startup::sqlDateOfBox(requiredFieldText("fechaHasta"));
}

void frmDSH60::start() {
  load();
  initialise();
  show();
}

void frmDSH60::load() {
  int step = 0;
  // One trap for every step: a box naming the page file and folder, then
  // the error dialog; 4 runs the step again, 5 the next one, else stop here.
  platform::Trap trap([&](const vb::Error& e) {
    platform::ui().msgBox("Archivo temporal: " + pagePath_ + " Dir Temp: " + tempFolder_, 0,
                          platform::appTitle());
    return platform::actionFromAnswer(startup::gUtilidades().MostrarError(e, "LOAD"));
  });
  std::vector<std::function<void()>> steps = {
      [&] { tempFolder_ = platform::pageFolder(); },
      [&] { tempFolder_ = platform::normalizeFolder(tempFolder_); },
      [&] { pagePath_ = tempFolder_ + "DSH60.htm"; },
      [&] {
        if (deps_.iniciarAplicacion) deps_.iniciarAplicacion();
      },
      [&] { startup::AplicarSkin(*this); },
      [&] { startup::gUtilidades().ConfigurarFormulario(this); },
      [&] { startup::AplicarIconoForm(*this); },
      [&] { ArmarTreeVAutomatico(); },
      [&] { Generar("Ma_Cuentas"); },
      [&] { AsignarDatos(); },
      [&] { gatherSelections(unidades_, centros_); },
      [&] { writer().writeStyleCSS(tempFolder_); },
      [&] {
        PageAction::Scope scope(action_);
        runWrite(wholeChartRequest());
      },
  };
  for (step = 0; step < int(steps.size()); ++step)
    if (!trap(steps[size_t(step)])) return;
}

void frmDSH60::initialise() {
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    TreeV_NodeClick(TreeV->currentItem());
  });
}

report::PageRequest frmDSH60::wholeChartRequest() {
  report::PageRequest r = requestFor("Plan General de Cuentas", "", false);
  return r;
}

report::PageRequest frmDSH60::requestFor(const std::string& titulo, const std::string& cuenta, bool esHoja) {
  report::PageRequest r;
  r.TituloListado = ObtenerTituloListado();
  r.strNombreArchivo = pagePath_;
  r.Titulo = titulo;
  r.Cuenta = cuenta;
  r.EsHoja = esHoja;
  putDates(r);
  r.eTipoListado = tipoListado();
  // The arrays gathered by the caller just before (the lists select every
  // item when nothing was selected, but that request's array stays empty).
  r.eUnidadesNegocio = unidades_;
  r.eCentrosCostos = centros_;
  // ChkRama(1) is put down again after every click, so a page asked for here
  // is always in next-level mode.
  r.eNormal = ChkRama[1]->isChecked();
  r.eNiveles = chkResumido->isChecked() ? 4 : 6;
  return r;
}

report::ListingType frmDSH60::tipoListado() const {
  // The buttons are numbered as the types; none checked reads as the last.
  for (int i = 0; i < 3; ++i)
    if (OptTipoListado[size_t(i)]->isChecked()) return report::ListingType(i);
  return report::ListingType::ByUnitAndCentre;
}

std::string frmDSH60::ObtenerTituloListado() const {
  std::string t;
  for (int i = 0; i < 4; ++i)
    if (OptTipoListado[size_t(i)]->isChecked()) t = kTiposListado[i];
  return t;
}


void frmDSH60::ChkIVA_Click() { writer().ColIVA = ChkIVA->isChecked(); }

void frmDSH60::gatherSelections(std::vector<std::string>& units, std::vector<std::string>& centres) {
  // Fresh arrays per request: an empty selection leaves them untouched.
  units.clear();
  centres.clear();
  if (startup::ListaSeleccionados(*lstUnidadNegocio, units, 4, false) == 0)
    startup::MarcaLista(*lstUnidadNegocio, true, -1);
  if (startup::ListaSeleccionados(*lstCentroCostos, centres, 4, true) == 0)
    startup::MarcaLista(*lstCentroCostos, true, -1);
}

void frmDSH60::ArmarTreeVAutomatico() {
  std::string opcion;
  if (vb::Trim(startup::Cfg("PlanCuentas_ClyPr", nullptr, "DATOS")).empty())
    opcion = "NO";
  else
    opcion = startup::Cfg("PlanCuentas_ClyPr", nullptr, "DATOS");
  std::string sql =
      vb::EqualsCI(opcion, "NO")
          ? "SELECT CODIGO,DESCRIPCION FROM MA_Cuentas  with(nolock) WHERE DADA_DE_BAJA = 0 AND (TIPOVISTA "
            "<> 'CL' AND TIPOVISTA <> 'PR' OR TIPOVISTA IS NULL) ORDER BY codigo"
          : "SELECT CODIGO,DESCRIPCION FROM MA_Cuentas  with(nolock) WHERE DADA_DE_BAJA = 0 ORDER BY codigo";
  const platform::Trap::Handler report = [](const vb::Error& e) {
    return platform::actionFromAnswer(startup::MuestraError(e, std::nullopt, "ArmarTreeVAutomatico"));
  };
  platform::Trap trap(report);
  data::Recordset rs;
  data::DB_Dll& base = data::gBase();
  if (!trap([&] { base.AbrirRecordset(sql, rs, &base.gCnn(), 0, 1, -1, true); })) return;
  std::optional<bool> empty = trap.test([&] { return rs.BOF() && rs.EOF(); });
  if (!empty || *empty) return;  // no account: the tree is left as it is
  std::vector<AccountRow> rows;
  if (!trap([&] {
        rows.clear();  // a retry takes the rows again from the first
        for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext())
          rows.push_back({rs.Fields(0).Value(), rs.Fields(1).Value()});
      }))
    return;
  if (!trap([&] { base.CierraRecordset(rs); })) return;

  std::vector<TreeNode> nodes = placeAccounts(rows, report);
  TreeV->clear();
  std::unordered_map<std::string, QTreeWidgetItem*> items;
  for (const TreeNode& n : nodes) {
    QTreeWidgetItem* it = n.parentKey.empty() ? new QTreeWidgetItem(TreeV)
                                              : new QTreeWidgetItem(items.at(n.parentKey));
    it->setText(0, QString::fromStdString(n.text));
    it->setData(0, Qt::UserRole, QString::fromStdString(n.key));
    items.emplace(n.key, it);
  }
  QTreeWidgetItem* root = items.at(kRootKey);
  root->setExpanded(true);
  TreeV->setCurrentItem(root);
}

void frmDSH60::Generar(const std::string& tabla) {
  platform::Trap trap([](const vb::Error& e) {
    return platform::actionFromAnswer(startup::gUtilidades().MostrarError(e, "Generar"));
  });
  std::string sql = "SELECT top 1 * FROM " + tabla + " with(nolock) ";
  data::DB_Dll& base = data::gBase();
  if (!trap([&] { base.AbrirRecordset(sql, windowRs_, &base.gCnn(), 0, 1, -1, true); })) return;
  auto notBof = trap.test([&] { return !windowRs_.BOF(); });
  if (!notBof) return;
  if (*notBof) trap([&] { windowRs_.MoveFirst(); });
}

void frmDSH60::AsignarDatos() {
  platform::Trap trap([](const vb::Error& e) {
    int a = startup::gUtilidades().MostrarError(e, "AsignarDatos");
    return platform::actionFromAnswer(a);
  });
  data::DB_Dll& base = data::gBase();
  // Steps 1-3 (units) and 4-6 (cost centres): open, fill unless empty,
  // select every item and make item 0 current.
  auto fill = [&](std::string sql, QListWidget* list, std::string (*item)(const vb::Variant&, const vb::Variant&)) {
    if (!trap([&] { base.AbrirRecordset(sql, windowRs_, nullptr, 0, 1, -1, true); })) return false;
    auto bof = trap.test([&] { return windowRs_.BOF(); });
    if (!bof) return false;
    if (!*bof && !trap([&] {
          windowRs_.MoveFirst();
          list->clear();
          for (; !windowRs_.EOF(); windowRs_.MoveNext())
            list->addItem(QString::fromStdString(item(windowRs_["codigo"], windowRs_["descripcion"])));
        }))
      return false;
    return trap([&] { selectAll(list); });
  };
  if (!fill("select codigo, descripcion from V_TA_UNIDADNEGOCIO with(nolock) order by codigo", lstUnidadNegocio,
            unitItem))
    return;
  if (!fill("select codigo, descripcion from TA_CCOSTO  with(nolock) order by codigo", lstCentroCostos,
            costCentreItem))
    return;

  std::string sql = "select [FECHA DESDE] as FECHADESDE, [FECHA HASTA] as FECHAHASTA from MV_EJERCICIOS  with(nolock) "
        "where periodo='" +
        std::to_string(startup::gParametros.Periodo) + "'";
  if (!trap([&] { base.AbrirRecordset(sql, windowRs_, nullptr, 0, 1, -1, true); })) return;
  // The row is read without an end-of-file test: a period without a row
  // raises once per box.
  if (!trap([&] { field("FechaDesde")->setText(QString::fromStdString(vb::CStr(windowRs_["FECHADESDE"]))); }))
    return;
  trap([&] { field("FechaHasta")->setText(QString::fromStdString(vb::CStr(windowRs_["FECHAHASTA"]))); });
}

void frmDSH60::TreeV_NodeClick(QTreeWidgetItem* node) {
  if (shutDown_) return;  // queued behind the close: the connection is gone
  if (action_.busy()) {
    // Another action is between its decision and its page: this click runs after it.
    QString key = node ? node->data(0, Qt::UserRole).toString() : QString();
    action_.queue([this, key] { TreeV_NodeClick(itemByKey(TreeV, key)); });
    return;
  }
  PageAction::Scope scope(action_);
  // Every statement runs with errors ignored.
  platform::Trap ignored(platform::ignoreAll);
  std::string code;
  ignored([&] { code = node ? codeOfKey(node->data(0, Qt::UserRole).toString().toStdString()) : ""; });
  ignored([&] {
    if (node) TreeV->scrollToItem(node);
  });
  ignored([&] { gatherSelections(unidades_, centros_); });
  action_.handle(PageEvent::Query);
  // The title is kept as text: a lookup that gives Empty (no connection)
  // reads as "" and a Null fails to convert, so neither writes a page.
  std::string titulo;
  ignored([&] {
    titulo = vb::CStr(data::gBase().DatosTabla("MA_CUENTAS", code, "TITULO", "CODIGO", 8, "", true, false));
  });
  ignored([&] {
    std::optional<bool> esTitulo = vb::CBool(vb::Variant(titulo));
    if (!esTitulo) return;  // no account (the root): no page, the file is shown again
    if (!node) return;
    report::PageRequest r = requestFor(node->text(0).toStdString(), code, !*esTitulo);
    runWrite(r);
  });
  ignored([&] { MostrarPagina(pagePath_); });
}

void frmDSH60::runWrite(const report::PageRequest& r) {
  if (!datesAreValid()) return;  // the page shown stays
  struct Writing {
    const report::PageRequest*& request;
    const report::PageRequest* before;
    ~Writing() { request = before; }
  } writing{writing_, writing_};
  writing_ = &r;
  if (writer().writeHTML(r)) return;
  // A page is being written: this one is written and shown once the action returns.
  action_.queue([this, r] {
    PageAction::Scope scope(action_);
    runWrite(r);
    MostrarPagina(pagePath_);
  });
}

bool frmDSH60::datesAreValid() {
  for (const char* name : {"fechaDesde", "fechaHasta"}) {
    QLineEdit* e = field(name);
    if (!e) continue;
    const std::string text = vb::Trim(e->text().toStdString());
    // An empty box means no lower bound, or no dated row.
    if (text.empty() || startup::boxDateDayFirst(text)) continue;
    platform::ui().msgBox("La fecha ingresada no es valida: " + text, platform::mb::Information,
                          "Aviso al operador...");
    e->setFocus();
    return false;
  }
  return true;
}

void frmDSH60::MostrarPagina(const std::string& path) {
  if (path.empty()) return;
  action_.handle(PageEvent::Load);  // this display brings its own load
  if (announcePage_) announcePage_(path, pageShown_);
  browser_->show(path);
}

// ---------------------------------------------------------------- links
bool frmDSH60::onNavigate(const QUrl& url, bool /*userClick*/) {
  LinkRules rules(
      QUrl::fromLocalFile(QString::fromStdString(tempFolder_)).toString(QUrl::FullyEncoded).toStdString(),
      Origin::Main);
  LinkDecision d = rules.decide(url.toString(QUrl::FullyEncoded).toStdString());
  if (d.action == LinkAction::Load) {
    // A plain navigation (our own page): status words and the selection
    // step, each with errors ignored.
    statusPanel->setText(" Generando ...");
    platform::Trap ignored(platform::ignoreAll);
    std::vector<std::string> u, c;
    ignored([&] { gatherSelections(u, c); });
    statusPanel->setText(" Listo ...");
    return true;
  }
  // Decided at once; the work runs from the event loop. While another page
  // action is busy the link is dropped (the page may be half written).
  if (d.action != LinkAction::Refuse && !action_.busy())
    QTimer::singleShot(0, this, [this, d] { startup::guardSlot("wbExplorer_BeforeNavigate2", [&] { runLink(d); }); });
  return false;
}

void frmDSH60::onLoadFinished(bool ok) {
  // A stale load can arrive while a page action is busy (queries and the
  // writer let events run); the page action decides what it ends.
  action_.handle(ok ? PageEvent::Loaded : PageEvent::LoadFailed);
}

void frmDSH60::downloadComplete() { action_.handle(PageEvent::Elsewhere); }

void frmDSH60::cancelPage() {
  if (action_.handle(PageEvent::Cancel) & effect::kStopLoad) browser_->stop();
  Cancelado = action_.cancelFlag();
}

void frmDSH60::showActionState() {
  const bool on = action_.showsProgress();
  if (on == progressShown_) return;
  progressShown_ = on;
  if (on) {
    treeHadFocus_ = treeHadFocus_ || TreeV->hasFocus();
    placeProgress();
    Pic->show();
    Pic->raise();
    CmdCancelar->show();
    CmdCancelar->raise();
    TreeV->setEnabled(false);
    return;
  }
  Pic->hide();
  CmdCancelar->hide();
  TreeV->setEnabled(true);
  // Disabling the tree took the keyboard focus away from it.
  if (treeHadFocus_) {
    treeHadFocus_ = false;
    TreeV->setFocus(Qt::OtherFocusReason);
  }
}

// ---------------------------------------------------------------- commands
void frmDSH60::CmdActualizar_Click() {
  if (shutDown_) return;  // queued behind the close: the connection is gone
  if (action_.busy()) {
    // Runs once the page being written is done, reading the screen then.
    action_.queue([this] { CmdActualizar_Click(); });
    return;
  }
  PageAction::Scope scope(action_);
  report::PageRequest r;
  try {
    gatherSelections(unidades_, centros_);
    // The account any writer recorded last; the "Normal / Abierto" switch
    // and the voucher filters apply here only.
    r = requestFor(FTitulo, FCuenta, FEsHoja);
    r.eNormal = ChkRama[2]->isChecked();
    r.pTc = requiredFieldText("TC");
    r.pSuc = requiredFieldText("SUCURSAL");
    r.pNro = requiredFieldText("NUMERO");
    r.pLetra = requiredFieldText("LETRA");
    r.pImpDesde = requiredFieldText("IMPDESDE");
    r.pImpHasta = requiredFieldText("IMPHASTA");
  } catch (const vb::Error& e) {
    startup::MuestraError(e, std::nullopt, "CmdActualizar_Click");
    return;
  }
  runWrite(r);
  // Shown whatever the writer did: a cancelled or failed page shows what it holds.
  MostrarPagina(pagePath_);
}

void frmDSH60::ChkRama_Click(int index) {
  if (index == 0) {
    if (ChkRama[0]->isChecked())
      TreeV->expandAll();
    else
      TreeV->collapseAll();
  } else if (index == 1) {
    layout_.toggleTree();
    applyLayout();
    // The button always reads "down"; setChecked raises no click.
    ChkRama[1]->setChecked(true);
  }
}

void frmDSH60::cmdClose_Click() {
  if (action_.busy()) {
    action_.deferClose([this] { cmdClose_Click(); }, true);
    Cancelado = action_.cancelFlag();
    return;
  }
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    if (popUp_) popUp_->close();
  });
  // The voucher window is unloaded here; the others end with the program.
  ignored([&] {
    if (detailWindows_) detailWindows_->closeVoucher();
  });
  close();
}

bool frmDSH60::eventFilter(QObject* o, QEvent* e) {
  if (o == TreeV) {
    // Set for this key's own handling only: cleared once the tree is done with it.
    if (e->type() == QEvent::KeyPress) {
      treeKeyDown_ = true;
      QTimer::singleShot(0, this, [this] { treeKeyDown_ = false; });
    }
    return false;
  }
  if (o == picNivel) {
    if (e->type() == QEvent::MouseButtonPress) {
      layout_.press();
    } else if (e->type() == QEvent::MouseButtonRelease) {
      const double x = pxToTwips(int(static_cast<QMouseEvent*>(e)->position().x()), logicalDpiX());
      if (layout_.release(x)) applyLayout();
    }
    return false;
  }
  for (int i = 0; i < 9; ++i) {
    if (o != txtFields[size_t(i)]) continue;
    switch (e->type()) {
      case QEvent::FocusIn:
        startup::guardSlot("txtFields_GotFocus", [&] { txtFields_GotFocus(i); });
        break;
      case QEvent::FocusOut:
        startup::guardSlot("txtFields_LostFocus", [&] { txtFields_LostFocus(i); });
        break;
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
          const int shift = (k->modifiers() & Qt::ShiftModifier ? 1 : 0) |
                            (k->modifiers() & Qt::ControlModifier ? 2 : 0) |
                            (k->modifiers() & Qt::AltModifier ? 4 : 0);
          startup::guardSlot("txtFields_KeyDown", [&] { txtFields_KeyDown(i, kKeyEnter, shift); });
          return true;
        }
        break;
      }
      default:
        break;
    }
    return false;
  }
  return QMainWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------- IPageHost
bool frmDSH60::beginPage() {
  // The box starts empty before it is shown.
  if (action_.state() != PageState::Writing) Pic->reset();
  // A close of this window that arrived during the action's queries cancels
  // its page too (the pop-up's close cancels only the pop-up's own page).
  if (action_.handle(PageEvent::Write) & effect::kRefused) return false;
  Cancelado = action_.cancelFlag();
  return true;
}

void frmDSH60::recordPage(const std::string& cuenta, const std::string& titulo, bool esHoja) {
  FCuenta = cuenta;
  FTitulo = titulo;
  FEsHoja = esHoja;
  // Put in place in this view's page file: the page the browser is shown next.
  if (writing_) pageShown_ = {true, writing_->eTipoListado, report::listsMovements(*writing_), accountsBelow(cuenta)};
}

bool frmDSH60::accountsBelow(const std::string& cuenta) {
  const QTreeWidgetItem* node = itemByKey(TreeV, QString::fromStdString(std::string(kRootKey) + cuenta));
  return node && node->childCount() > 0;
}

bool frmDSH60::cancelled() { return Cancelado || action_.cancelFlag(); }

void frmDSH60::progress(double percent) { Pic->setPercent(percent); }

void frmDSH60::yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void frmDSH60::endPage() {
  // The file is complete (or cut): the box says so while the browser loads it.
  if (action_.handle(PageEvent::Written) & effect::kCompleteProgress) Pic->showComplete();
}

// ---------------------------------------------------------------- layout
void frmDSH60::placeProgress() {
  // Centred over the browser: the progress box (design width 5000 twips)
  // and the Cancel button below it.
  QWidget* b = browser_->widget();
  QWidget* c = centralWidget();
  QPoint origin = b->mapTo(c, QPoint(0, 0));
  const int w = 333, h = 24;
  int x = origin.x() + (b->width() - w) / 2;
  int y = origin.y() + (b->height() - h) / 2;
  Pic->setGeometry(x, y, w, h);
  CmdCancelar->adjustSize();
  CmdCancelar->move(x + (w - CmdCancelar->width()) / 2, y + h + 6);
}

LayoutInput frmDSH60::layoutInput() const {
  const double dpi = logicalDpiX();
  LayoutInput in;
  in.scaleWidth = pxToTwips(width(), dpi);
  in.scaleHeight = pxToTwips(height(), dpi);
  in.width = pxToTwips(frameGeometry().width(), dpi);
  in.unitFrameHeight = 1545;  // the business-unit frame's design height
  in.statusBarHeight = pxToTwips(StatusBar1->height(), dpi);
  return in;
}

void frmDSH60::applyLayout() {
  if (!midPanel_) return;
  const double dpi = logicalDpiX();
  const int offset = midPanel_->mapTo(this, QPoint(0, 0)).x();
  const int pw = midPanel_->width(), ph = midPanel_->height();
  auto place = [&](QWidget* w, const TwipsRect& r) {
    int x = std::clamp(twipsToPx(r.left, dpi) - offset, 0, pw);
    int wd = std::clamp(twipsToPx(r.width, dpi), 0, pw - x);
    w->setGeometry(x, 0, wd, ph);
  };
  place(TreeV, layout_.tree);
  place(picNivel, layout_.bar);
  place(browser_->widget(), layout_.browser);
  TreeV->setVisible(!layout_.treeHidden());
  picNivel->raise();
  if (!Pic->isHidden()) placeProgress();
}

void frmDSH60::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // Every resize shows the tree again at a third of the width.
  layout_.resize(layoutInput());
  applyLayout();
}

void frmDSH60::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  layout_.resize(layoutInput());
  applyLayout();
}

bool frmDSH60::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && writer_) writer_->ColIVA = ChkIVA->isChecked();
  return QMainWindow::event(e);
}

void frmDSH60::closeEvent(QCloseEvent* e) {
  if (action_.busy()) {
    // Closing mid-page cancels it and closes once the action has returned,
    // so the connection is never released under the writer.
    action_.deferClose([this] { close(); }, true);
    Cancelado = action_.cancelFlag();
    e->ignore();
    return;
  }
  if (!shutDown_ && detailWindows_ && detailWindows_->writing()) {
    // A document window opened from another one writes its page outside
    // this window's gate: close once it is done, never under its queries.
    QTimer::singleShot(50, this, [this] { close(); });
    e->ignore();
    return;
  }
  if (!shutDown_) {
    shutDown_ = true;
    // The shutdown's statements each run with errors ignored, in their order:
    // the start-up's counterpart first, then the window recordset.
    startup::guardSlot("Form_Unload", [this] {
      platform::Trap ignored(platform::ignoreAll);
      ignored([this] {
        if (deps_.finalizarAplicacion) deps_.finalizarAplicacion();
      });
      ignored([this] {
        if (windowRs_.isOpen()) windowRs_.Close();
      });
    });
  }
  e->accept();
}

}  // namespace dashboard
