/*
 * Qt windows for the two pickers, which hold all lookup state while these dialogs only show it and
 * forward events. GridModel presents the grid picker's rows to a QTableView without copying them.
 * Lib_FrmCons3 keeps one search box above each column, waits kDebounceMs after typing before
 * passing box text to the picker, and routes buttons and keys to picker calls; after each call it
 * refreshes the model, boxes, widths and selection. Column widths travel between picker and view
 * in twips at the window's DPI. Lib_FrmCons3Tree rebuilds a QTreeWidget from the tree picker's
 * flat node list. DialogRunner opens both dialogs modally, and every handler runs inside
 * startup::guardSlot under a name.
 */
#include "lookup/frm_cons3.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "lookup/grid_layout.h"
#include "lookup/grid_picker.h"
#include "lookup/key_map.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/tree_picker.h"
#include "startup/slot_guard.h"

namespace lookup {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
// Without a widget, 96 dpi is assumed for twip conversions.
double dpiOf(const QWidget* w) { return w ? w->logicalDpiX() : 96.0; }
const char* kTip = "F5 realiza nueva busqueda";
}  // namespace

// ---------------------------------------------------------------- model

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(p_.rows.size()); }
// A flat table: child indexes have neither rows nor columns.
int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(p_.columns.size());
}

QVariant GridModel::data(const QModelIndex& i, int role) const {
  // Rows beyond the picker's list, e.g. during a reset, show nothing.
  if (!i.isValid() || size_t(i.row()) >= p_.rows.size()) return {};
  const GridRow& r = p_.rows[size_t(i.row())];
  switch (role) {
    case Qt::DisplayRole:
      // A row with fewer cells than columns shows blanks in the missing ones.
      return size_t(i.column()) < r.cells.size() ? q(r.cells[size_t(i.column())]) : QString();
    case Qt::CheckStateRole:
      // Only column 0 carries the check box, and only when the picker asks for check boxes.
      if (p_.CheckBoxes && i.column() == 0) return r.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::ForegroundRole:
      // A negative colour keeps the view's default text colour; other values are read as a QRgb.
      if (r.colour >= 0) return QColor(QRgb(r.colour));
      return {};
    default:
      return {};
  }
}

bool GridModel::setData(const QModelIndex& i, const QVariant& v, int role) {
  // Only the check state can be written; the new state goes straight into the picker's row, and
  // other roles are refused.
  if (role != Qt::CheckStateRole || !i.isValid() || size_t(i.row()) >= p_.rows.size()) return false;
  p_.rows[size_t(i.row())].checked = v.toInt() == Qt::Checked;
  emit dataChanged(i, i, {role});
  return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& i) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (p_.CheckBoxes && i.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant GridModel::headerData(int s, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && size_t(s) < p_.columns.size())
    return q(p_.columns[size_t(s)].caption);
  return {};
}

// ---------------------------------------------------------------- grid dialog

Lib_FrmCons3::Lib_FrmCons3(GridPicker& picker, QWidget* parent) : QDialog(parent), p_(picker) {
  // The object names below let callers find widgets through button() and findChild.
  setWindowTitle(q(p_.Caption));
  auto* top = new QHBoxLayout;
  label_ = new QLabel("CONSULTA", this);
  label_->setObjectName("Label1");
  nuevo_ = new QPushButton("N&uevo", this);
  nuevo_->setObjectName("CmdNuevo");
  top->addWidget(label_, 1);
  top->addWidget(nuevo_);

  strip_ = new QWidget(this);
  strip_->setObjectName("picFields");
  view_ = new QTableView(this);
  view_->setObjectName("ListView1");
  model_ = new GridModel(p_, this);
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->setWordWrap(false);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  QFont f = view_->font();
  f.setBold(true);
  f.setPointSize(10);
  view_->setFont(f);
  view_->horizontalHeader()->setSectionsClickable(true);
  view_->horizontalHeader()->setHighlightSections(false);

  frame_ = new QWidget(this);
  frame_->setObjectName("Frame1");
  aceptar_ = new QPushButton("&Aceptar", frame_);
  aceptar_->setObjectName("CmdAceptar");
  cancelar_ = new QPushButton("&Cancelar", frame_);
  cancelar_->setObjectName("CmdCancelar");
  nueva_ = new QPushButton("&Nueva Busqueda", frame_);
  nueva_->setObjectName("CmdNueva");
  todos_ = new QPushButton("&Marcar", frame_);
  todos_->setObjectName("CmdTodos");
  // The button bar keeps one button height plus a 12 px margin; layoutFrame places the buttons
  // inside it.
  frame_->setFixedHeight(aceptar_->sizeHint().height() + 12);
  for (QPushButton* b : {aceptar_, cancelar_, nueva_, nuevo_, todos_}) {
    // Enter in a search box must never press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addWidget(strip_);
  lay->addWidget(view_, 1);
  lay->addWidget(frame_);

  // Each edit restarts this single-shot timer, so the search runs once, 150 ms after the last
  // keystroke.
  debounce_.setSingleShot(true);
  debounce_.setInterval(kDebounceMs);
  connect(&debounce_, &QTimer::timeout, this, [this] { startup::guardSlot("CmbSearch_Change", [this] { flush(); }); });

  connect(aceptar_, &QPushButton::clicked, this, [this] {
    startup::guardSlot("CmdAceptar_Click", [this] {
      // Waiting typing is searched before accepting, so the picker accepts against the current
      // filter.
      flush();
      p_.CmdAceptar();
      afterAccept();
    });
  });
  connect(view_, &QTableView::doubleClicked, this, [this] {
    startup::guardSlot("ListView1_DblClick", [this] {
      p_.CmdAceptar();
      afterAccept();
    });
  });
  connect(cancelar_, &QPushButton::clicked, this, [this] { startup::guardSlot("CmdCancelar_Click", [this] { reject(); }); });
  connect(nueva_, &QPushButton::clicked, this, [this] {
    startup::guardSlot("CmdNueva_Click", [this] {
      flush();
      // Widths are saved first so refresh reapplies the user's widths instead of the old ones.
      storeWidths();
      p_.CmdNueva();
      refresh();
      if (box(0)) box(0)->setFocus();
    });
  });
  connect(nuevo_, &QPushButton::clicked, this, [this] { startup::guardSlot("CmdNuevo_Click", [this] { p_.CmdNuevo(); }); });
  connect(todos_, &QPushButton::clicked, this, [this] {
    startup::guardSlot("CmdTodos_Click", [this] {
      p_.CmdTodos();
      // Marking changes the check of many rows at once, so every row is re-read.
      model_->reset();
      syncSelection();
    });
  });
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
    startup::guardSlot("ListView1_ColumnClick", [this, c] {
      flush();
      storeWidths();
      p_.ColumnClick(c);
      refresh();
      view_->horizontalHeader()->setSortIndicatorShown(true);
      // A picker sortOrder of 2 is drawn as descending; any other value is drawn as ascending.
      view_->horizontalHeader()->setSortIndicator(c, p_.sortOrder == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
  });
  // Resizing or scrolling columns moves the boxes to stay over them.
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this] { startup::guardSlot("Form_Resize", [this] { placeBoxes(); }); });
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { startup::guardSlot("HScroll1_Change", [this] { placeBoxes(); }); });

  // Filters only the children that exist now; search boxes made later by refresh are watched where
  // they are created.
  for (QWidget* w : findChildren<QWidget*>()) watch(w);
  // The viewport is filtered too, since eventFilter treats keys reaching it like keys on the view.
  view_->viewport()->installEventFilter(this);
  refresh(true);
  // The first search box starts with the focus, as after "Nueva Busqueda",
  // so typing searches at once (otherwise the first button would take it).
  if (box(0)) box(0)->setFocus();
}

QPushButton* Lib_FrmCons3::button(const QString& name) const { return findChild<QPushButton*>(name); }

void Lib_FrmCons3::watch(QWidget* w) { w->installEventFilter(this); }

// -1 for any object that is not a search box.
int Lib_FrmCons3::boxIndex(QObject* o) const {
  for (size_t i = 0; i < boxes_.size(); ++i)
    if (boxes_[i] == o) return int(i);
  return -1;
}

void Lib_FrmCons3::flush() {
  // pending_ is -1 when no typing waits.
  if (pending_ < 0) return;
  debounce_.stop();
  const int i = pending_;
  // The index is cleared before the picker call so a nested flush finds nothing to do.
  pending_ = -1;
  if (QLineEdit* b = box(i)) p_.setBox(i, b->text().toStdString());
  syncSelection();
}

void Lib_FrmCons3::storeWidths() {
  // Pixel widths become twips at the current DPI; columns the header does not have yet keep their
  // stored width.
  const double dpi = dpiOf(this);
  for (size_t i = 0; i < p_.columns.size(); ++i)
    if (int(i) < view_->horizontalHeader()->count())
      p_.columns[i].width = pxToTwips(view_->horizontalHeader()->sectionSize(int(i)), dpi);
}

void Lib_FrmCons3::refresh(bool sizeWindow) {
  setWindowTitle(q(p_.Caption));
  nueva_->setVisible(p_.CmdNuevaVisible);
  model_->reset();
  const double dpi = dpiOf(this);
  // Boxes are made on demand and kept; each stands over its column.
  while (boxes_.size() < p_.columns.size()) {
    auto* b = new QLineEdit(strip_);
    const int i = int(boxes_.size());
    b->setObjectName(QString("CmbSearch%1").arg(i));
    b->setToolTip(kTip);
    // textEdited fires only for the user's typing, so the setText calls in refresh never start a
    // search.
    connect(b, &QLineEdit::textEdited, this, [this, i](const QString&) {
      startup::guardSlot("CmbSearch_Change", [this, i] {
        // Only the most recently edited box is kept as pending.
        pending_ = i;
        debounce_.start();
      });
    });
    watch(b);
    boxes_.push_back(b);
  }
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const bool used = i < p_.columns.size();
    boxes_[i]->setVisible(used);
    boxes_[i]->setProperty("field", used ? q(p_.columns[i].field) : QString());
    const QString t = i < p_.boxes.size() ? q(p_.boxes[i]) : QString();
    // Text is rewritten only when it differs, so a box already showing the picker's text keeps its
    // cursor.
    if (boxes_[i]->text() != t) boxes_[i]->setText(t);
  }
  // With no boxes the strip takes no height.
  strip_->setFixedHeight(boxes_.empty() ? 0 : boxes_[0]->sizeHint().height());
  for (size_t i = 0; i < p_.columns.size(); ++i)
    view_->setColumnWidth(int(i), twipsToPx(p_.columns[i].width, dpi));
  if (sizeWindow) {
    const int w = twipsToPx(p_.windowWidth, dpi);
    // Window width comes from twips, a twip being 1/1440 inch: 6000 twips at 96 dpi is 400 px;
    // size never drops below 320 by 420.
    resize(std::max(w, 320), std::max(height(), 420));
  }
  placeBoxes();
  syncSelection();
}

void Lib_FrmCons3::placeBoxes() {
  QHeaderView* h = view_->horizontalHeader();
  // Moves from the view's coordinates to the strip's, past the view's frame.
  const int x0 = view_->frameWidth() + view_->x() - strip_->x();
  // 50 twips of each column are left free, about 3 px at 96 dpi, so boxes do not touch.
  const int margin = twipsToPx(50, dpiOf(this));
  for (size_t i = 0; i < boxes_.size() && int(i) < h->count(); ++i) {
    // sectionViewportPosition already accounts for horizontal scrolling, so scrolled-off columns
    // get boxes outside the strip.
    const int x = x0 + h->sectionViewportPosition(int(i));
    boxes_[i]->setGeometry(x, 0, std::max(0, h->sectionSize(int(i)) - margin), strip_->height());
  }
}

void Lib_FrmCons3::syncSelection() {
  // Guards against re-entry while the selection is being set from the picker.
  if (syncing_) return;
  syncing_ = true;
  if (p_.selected >= 0 && p_.selected < int(p_.rows.size())) {
    const QModelIndex i = model_->index(p_.selected, 0);
    view_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(i);
  } else {
    view_->selectionModel()->clearSelection();
  }
  syncing_ = false;
  // The selection model is connected once, marked by a dynamic property; a model reset keeps the
  // same selection model.
  if (!view_->selectionModel()->property("wired").toBool()) {
    view_->selectionModel()->setProperty("wired", true);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
              startup::guardSlot("ListView1_ItemClick", [this, &cur] {
                // User moves write the row back to the picker, or -1 when no row is current; moves
                // made by syncSelection are ignored.
                if (!syncing_) p_.selected = cur.isValid() ? cur.row() : -1;
              });
            });
  }
}

void Lib_FrmCons3::afterAccept() {
  // The dialog closes only when the picker has cleared visible; otherwise it stays open after
  // Aceptar.
  if (!p_.visible) {
    storeWidths();
    QDialog::accept();
  }
}

void Lib_FrmCons3::reject() {
  // Typing still waiting is dropped, so no search runs after cancelling.
  debounce_.stop();
  startup::guardSlot("CmdCancelar_Click", [this] {
    p_.CmdCancelar();
    storeWidths();
  });
  QDialog::reject();
}

void Lib_FrmCons3::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  startup::guardSlot("Form_Resize", [this] { layoutFrame(); });
}

void Lib_FrmCons3::layoutFrame() {
  const double dpi = dpiOf(this);
  // Positions come from layoutButtons in twips; each button is given its natural width plus 24 px.
  const auto b = layoutButtons(pxToTwips(frame_->width(), dpi), pxToTwips(aceptar_->sizeHint().width() + 24, dpi),
                               pxToTwips(cancelar_->sizeHint().width() + 24, dpi), p_.CmdNuevaVisible);
  const int y = 6;
  aceptar_->setGeometry(twipsToPx(b.aceptarLeft, dpi), y, twipsToPx(b.aceptarWidth, dpi), aceptar_->sizeHint().height());
  cancelar_->setGeometry(twipsToPx(b.cancelarLeft, dpi), y, twipsToPx(b.cancelarWidth, dpi),
                         cancelar_->sizeHint().height());
  nueva_->setGeometry(twipsToPx(b.nuevaLeft, dpi), y, nueva_->sizeHint().width(), nueva_->sizeHint().height());
  // "Marcar" only matters with check boxes; it sits beside Aceptar.
  todos_->setVisible(p_.CheckBoxes);
  todos_->setGeometry(aceptar_->geometry().right() + 8, y, todos_->sizeHint().width(), todos_->sizeHint().height());
  placeBoxes();
}

bool Lib_FrmCons3::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
    startup::guardSlot(e->type() == QEvent::FocusIn ? "CmbSearch_GotFocus" : "CmbSearch_LostFocus", [&] {
      const int i = boxIndex(o);
      // Focus changes on anything other than a search box are ignored.
      if (i < 0) return;
      if (e->type() == QEvent::FocusIn) {
        p_.boxFocused(i);
        // The focused box is highlighted and set back to white on leaving; leaving also searches
        // any typing still waiting.
        boxes_[size_t(i)]->setStyleSheet("background-color: #00FFFF;");
      } else {
        boxes_[size_t(i)]->setStyleSheet("background-color: #FFFFFF;");
        flush();
      }
    });
  }
  // Everything except key presses goes to the default handling.
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  auto* ke = static_cast<QKeyEvent*>(e);
  const WindowsKey k = mapKey(*ke);
  bool handled = false;
  startup::guardSlot("Form_KeyDown", [&] {
    // F12 reaches the window first, wherever the focus is.
    if (k.code == kKeyF12 && p_.FormKeyDown(kKeyF12)) {
      handled = true;
      return;
    }
    const int bi = boxIndex(o);
    if (bi >= 0) {
      if (k.code == kKeyF5) {
        flush();
        // The box text goes into the picker directly as well, so the server filter uses it even
        // when no edit was pending.
        p_.boxes[size_t(bi)] = boxes_[size_t(bi)]->text().toStdString();
        storeWidths();
        p_.FiltrarServidor(bi);
        refresh();
        handled = true;
      } else if (k.code == kKeyEnter) {
        flush();
        handled = true;  // Enter searches at once; it never accepts
      } else if (movesInList(k.code)) {
        flush();
        view_->setFocus();
        handled = true;
      }
      // Other keys in a box fall through to the line edit, which types them.
      return;
    }
    // From here on only keys on the list are handled.
    if (o != view_ && o != view_->viewport()) return;
    if (k.code == kKeySpace && p_.CheckBoxes) return;  // the view flips the focused row
    if (k.code == 0) {
      // No Windows key code: nothing to do, and no search by the view's own rules.
      handled = !ke->text().isEmpty() && ke->text().at(0).isPrint();
      return;
    }
    // Tab, Esc and the navigation keys keep the view's default behaviour.
    if (k.code == kKeyTab || k.code == kKeyEsc || (k.code >= kKeyPageUp && k.code <= kKeyDown)) return;
    flush();
    const KeyResult r = p_.ListKeyDown(k.code, k.shift);
    // Typed keys count as handled even when the picker returns None, again keeping them from the
    // table's own search.
    handled = r != KeyResult::None || (k.code >= kKeyTypedFirst && k.code <= kKeyTypedLast);
    if (r == KeyResult::Accept) afterAccept();
    else if (r == KeyResult::FocusBox) {
      // Typing in the list moves to the picker's search box, with the picker's text and the cursor
      // at the end.
      QLineEdit* b = box(p_.mIndiceBusqueda);
      if (b) {
        b->setText(q(p_.boxes[size_t(p_.mIndiceBusqueda)]));
        b->setFocus();
        b->setCursorPosition(b->text().size());
      }
      syncSelection();
    } else if (r == KeyResult::Consumed) {
      model_->reset();
      syncSelection();
    }
  });
  // Unhandled keys go on to the default filtering.
  return handled || QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- tree dialog

Lib_FrmCons3Tree::Lib_FrmCons3Tree(TreePicker& picker, QWidget* parent) : QDialog(parent), p_(picker) {
  setWindowTitle("Consulta...");
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("TreeV");
  tree_->setHeaderHidden(true);
  box_ = new QLineEdit(this);
  box_->setObjectName("CmbSearch0");
  box_->setToolTip(kTip);
  auto* aceptar = new QPushButton("&Aceptar", this);
  aceptar->setObjectName("CmdAceptar");
  auto* cancelar = new QPushButton("&Cancelar", this);
  cancelar->setObjectName("CmdCancelar");
  auto* nueva = new QPushButton("&Nueva Busqueda", this);
  nueva->setObjectName("CmdNueva");
  // None of the buttons takes Enter from the search box.
  for (QPushButton* b : {aceptar, cancelar, nueva}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(aceptar);
  buttons->addStretch();
  buttons->addWidget(cancelar);
  buttons->addStretch();
  buttons->addWidget(nueva);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(box_);
  lay->addWidget(tree_, 1);
  lay->addLayout(buttons);
  box_->installEventFilter(this);
  // Shared by the button and double-click; it closes only when the picker has cleared visible.
  auto accept = [this] {
    startup::guardSlot("CmdAceptar_Click", [this] {
      p_.CmdAceptar();
      if (!p_.visible) QDialog::accept();
    });
  };
  connect(aceptar, &QPushButton::clicked, this, accept);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, accept);
  connect(cancelar, &QPushButton::clicked, this, [this] { startup::guardSlot("CmdCancelar_Click", [this] { reject(); }); });
  connect(nueva, &QPushButton::clicked, this, [this] {
    startup::guardSlot("CmdNueva_Click", [this] {
      // Ignored while the picker is loading.
      if (p_.loading) return;  // the tree shown is being replaced
      p_.CmdNueva();
      refresh();
    });
  });
  // textChanged also fires for programmatic changes; the F5 handler blocks signals while clearing
  // the box so no search runs then.
  connect(box_, &QLineEdit::textChanged, this, [this](const QString& t) {
    startup::guardSlot("CmbSearch_Change", [this, &t] {
      p_.search(t.toStdString());
      // A selected value of -1 turns into a huge size_t and is skipped, so an unmatched search
      // leaves the current node where it is.
      if (size_t(p_.selected) < items_.size()) {
        tree_->setCurrentItem(items_[size_t(p_.selected)]);
        tree_->scrollToItem(items_[size_t(p_.selected)]);
      }
    });
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
    startup::guardSlot("TreeV_NodeClick", [this, cur] {
      if (p_.loading) return;  // a node of the old tree: its index means nothing in the new one
      // Maps the item back to its index in items_, which matches the picker's node list.
      for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == cur) p_.selected = int(i);
    });
  });
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int) {
    startup::guardSlot("TreeV_NodeCheck", [this, it] {
      // Check changes made while building or syncing are ignored.
      if (building_) return;
      for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == it) p_.check(int(i), it->checkState(0) == Qt::Checked);
      // Every box is redrawn from the picker's state after the change.
      syncChecks();
    });
  });
  resize(480, 520);
  refresh();
}

void Lib_FrmCons3Tree::refresh() {
  building_ = true;
  // Signals are blocked and building_ set so rebuilding reports no clicks or checks to the picker.
  QSignalBlocker block(tree_);
  tree_->clear();
  items_.clear();
  for (size_t i = 0; i < p_.nodes.size(); ++i) {
    const TreeNode& n = p_.nodes[i];
    // A node's parent must come earlier in the list than the node itself, since its item must
    // already exist in items_.
    QTreeWidgetItem* it = n.parent < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items_[size_t(n.parent)]);
    it->setText(0, q(n.text));
    // Each node's own box: no automatic tri-state from the children.
    Qt::ItemFlags f = it->flags() & ~Qt::ItemIsAutoTristate;
    if (p_.CheckBoxes) {
      f |= Qt::ItemIsUserCheckable;
      it->setCheckState(0, n.checked ? Qt::Checked : Qt::Unchecked);
    }
    it->setFlags(f);
    items_.push_back(it);
  }
  if (!items_.empty()) {
    items_[0]->setExpanded(true);
    // A negative selected value selects the first node.
    tree_->setCurrentItem(items_[size_t(std::max(0, p_.selected))]);
  }
  building_ = false;
}

void Lib_FrmCons3Tree::syncChecks() {
  building_ = true;
  QSignalBlocker block(tree_);
  // Only nodes present in both lists are updated.
  for (size_t i = 0; i < items_.size() && i < p_.nodes.size(); ++i)
    items_[i]->setCheckState(0, p_.nodes[i].checked ? Qt::Checked : Qt::Unchecked);
  building_ = false;
}

void Lib_FrmCons3Tree::reject() {
  startup::guardSlot("CmdCancelar_Click", [this] { p_.CmdCancelar(); });
  QDialog::reject();
}

bool Lib_FrmCons3Tree::eventFilter(QObject* o, QEvent* e) {
  if (o == box_ && e->type() == QEvent::KeyPress) {
    const WindowsKey k = mapKey(*static_cast<QKeyEvent*>(e));
    if (k.code == kKeyF5) {
      // F5 during loading is swallowed without filtering.
      if (p_.loading) return true;
      startup::guardSlot("CmbSearch_KeyDown", [this] {
        const std::string t = box_->text().toStdString();
        {
          // Cleared without signals so the emptied box does not search the tree being replaced.
          QSignalBlocker b(box_);
          box_->clear();
        }
        p_.filtrar(t);
        refresh();
      });
      return true;
    }
    // Arrow and page keys move focus into the tree instead of the box.
    if (movesInList(k.code)) {
      startup::guardSlot("CmbSearch_KeyDown", [this] { tree_->setFocus(); });
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- production runner

namespace {
class DialogRunner : public IPickerRunner {
 public:
  // Measuring is done here, outside the dialog, so the picker can size columns before the window
  // exists.
  void prepareGrid(GridPicker& g) override {
    // Column widths are counted in "X" of the window's font.
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // The metrics and DPI are captured by value, so the function stays usable after this call; it
    // returns the width of n capital X characters in twips.
    g.xWidth = [fm, dpi](int n) { return pxToTwips(fm.horizontalAdvance(QString(n, 'X')), dpi); };
    // Without a screen, screenWidth keeps the picker's own value.
    if (screen) g.screenWidth = pxToTwips(screen->availableGeometry().width(), dpi);
  }
  void runGrid(GridPicker& g) override {
    Lib_FrmCons3 dlg(g, QApplication::activeWindow());
    // exec blocks until the dialog closes; the picker holds the result.
    dlg.exec();
  }
  void runTree(TreePicker& t) override {
    Lib_FrmCons3Tree dlg(t, QApplication::activeWindow());
    dlg.exec();
  }
};
}  // namespace

std::unique_ptr<IPickerRunner> makeDialogRunner() { return std::make_unique<DialogRunner>(); }

}  // namespace lookup
