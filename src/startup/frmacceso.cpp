/*
 * Builds the Qt login dialog and connects it to an AccesoLogic instance that holds the box texts,
 * hint state, connection list and focus requests. Widgets are created first. Then logic callbacks
 * push state into them (syncBox, syncList, focusTo, hide), while widget signals and the event
 * filter push user actions into the logic, each wrapped by guardSlot. QtLoginDialog::show runs one
 * dialog modally, prefilled from the request, and returns what the logic holds once exec returns.
 */
#include "startup/frmacceso.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "startup/launch.h"
#include "startup/shortcut.h"
#include "startup/slot_guard.h"

namespace startup {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* button(const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(name);
  // No default button: Enter only moves the focus.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}
QLabel* label(const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text));
  l->setObjectName(name);
  return l;
}
}  // namespace

frmAcceso::frmAcceso() : QDialog(nullptr) {
  setObjectName("frmAcceso");
  setWindowTitle(QString::fromUtf8("Control de Acceso"));
  setModal(true);

  // Order matters: the widgets must exist before wireLogic's callbacks can touch them, and
  // Form_Load runs only after both wirings so the state it sets reaches the widgets.
  QGroupBox* frame = authenticationFrame();
  QLayout* right = connectionsPanel();
  aceptar_ = button("bcAceptar", "Conectar");
  cancelar_ = button("bcCancelar", "Cancelar");
  arrange(frame, right);
  orderTabs();
  wireLogic();
  wireWidgets();

  logic_.Form_Load();
  adjustSize();
  // The size is fixed once the layout has settled, and the dialog is then centred on its screen.
  setFixedSize(size());
  // Centring uses the screen the dialog is on; without one, the dialog stays where Qt places it.
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
}

// The title band: the dialog's name, the product and its web address.
QLayout* frmAcceso::titleBand() {
  auto* title = label("Label1_2", "Control de Acceso");
  QFont f = title->font();
  f.setPointSize(f.pointSize() + 4);
  f.setBold(true);
  title->setFont(f);
  auto* producto = label("Label7", "ZELT NET");
  auto* web = label("Label8", AccesoLogic::kWebAddress);
  web->setCursor(Qt::PointingHandCursor);
  // Clicks on the web label reach filterEvent, which recognises the label by the object name
  // Label8.
  web->installEventFilter(this);
  auto* line = new QFrame;
  line->setObjectName("Line1");
  line->setFrameShape(QFrame::HLine);

  auto* top = new QVBoxLayout;
  auto* band = new QHBoxLayout;
  band->addWidget(title);
  band->addStretch();
  auto* brand = new QVBoxLayout;
  brand->addWidget(producto, 0, Qt::AlignRight);
  brand->addWidget(web, 0, Qt::AlignRight);
  band->addLayout(brand);
  top->addLayout(band);
  top->addWidget(line);
  return top;
}

// The authentication frame: user, password, database, server, platform and port.
QGroupBox* frmAcceso::authenticationFrame() {
  auto* frame = new QGroupBox;
  frame->setObjectName("framAcceso");
  auto* grid = new QGridLayout(frame);
  // The frame's heading sits on its top edge; the rows stay packed under it
  // however tall the list beside the frame makes it.
  auto* heading = label("Label1_0", "AUTENTICACION");
  QFont hf = heading->font();
  hf.setBold(true);
  heading->setFont(hf);
  grid->addWidget(heading, 0, 0, 1, 3, Qt::AlignTop);
  // Row 6 is empty and takes all the stretch, keeping rows 1 to 5 packed under the heading.
  grid->setRowStretch(6, 1);
  // names and tips are indexed by the Box value, so they must stay in the same order as
  // AccesoLogic::Box.
  const char* names[] = {"TxtUserId", "TxtUserPassword", "TxtDbName", "TxtServidor", "TxtPuerto"};
  const char* tips[] = {"Ingrese el nombre de usuario", "Ingrese la contraseña",
                        "ingrese el nombre de la base de datos", "ingrese el nombre del servidor e instancia",
                        "Ingrese el Puerto "};
  for (int i = 0; i < AccesoLogic::BoxCount; ++i) {
    boxes_[i] = new QLineEdit;
    boxes_[i]->setObjectName(names[i]);
    boxes_[i]->setToolTip(QString::fromUtf8(tips[i]));
    boxes_[i]->installEventFilter(this);
  }
  boxes_[AccesoLogic::TxtUserPassword]->setEchoMode(QLineEdit::Password);
  boxes_[AccesoLogic::TxtUserPassword]->setStyleSheet("lineedit-password-character: 42");
  // Wide enough for the longest hint, so a box showing its hint reads whole.
  const QString widest = q(AccesoLogic::hintOf(AccesoLogic::TxtServidor)) + "MM";
  // The port box is left out and keeps its own width.
  for (auto b : {AccesoLogic::TxtUserId, AccesoLogic::TxtUserPassword, AccesoLogic::TxtDbName,
                 AccesoLogic::TxtServidor})
    boxes_[b]->setMinimumWidth(boxes_[b]->fontMetrics().horizontalAdvance(widest));
  // The port box is synced from the logic at once, before Form_Load runs.
  syncBox(AccesoLogic::TxtPuerto);
  grid->addWidget(label("Label2", "Usuario"), 1, 0);
  grid->addWidget(boxes_[AccesoLogic::TxtUserId], 1, 1, 1, 2);
  grid->addWidget(label("Label3", "Contraseña"), 2, 0);
  grid->addWidget(boxes_[AccesoLogic::TxtUserPassword], 2, 1, 1, 2);
  grid->addWidget(label("Label4", "Base de datos"), 3, 0);
  grid->addWidget(boxes_[AccesoLogic::TxtDbName], 3, 1, 1, 2);
  grid->addWidget(label("Label5", "Servidor"), 4, 0);
  grid->addWidget(boxes_[AccesoLogic::TxtServidor], 4, 1, 1, 2);
  grid->addWidget(label("Label6", "Plataforma"), 5, 0);
  cbo_ = new QComboBox;
  cbo_->setObjectName("CboPlataformaDB");
  cbo_->addItems({"SQL Server", "ORACLE"});
  grid->addWidget(cbo_, 5, 1);
  grid->addWidget(boxes_[AccesoLogic::TxtPuerto], 5, 2);

  return frame;
}

// The registered connections and the buttons that act on them.
QLayout* frmAcceso::connectionsPanel() {
  list_ = new QListWidget;
  list_->setObjectName("lstBases");
  list_->installEventFilter(this);
  registrar_ = button("CmdRegistrar", "Registrar");
  acceso_ = button("CmdLineaComando", "Crear Acceso Directo");
  auto* right = new QVBoxLayout;
  right->addWidget(label("Label1_1", "Conexiones registradas"));
  right->addWidget(list_);
  auto* rb = new QHBoxLayout;
  rb->addWidget(registrar_);
  rb->addWidget(acceso_);
  right->addLayout(rb);

  return right;
}

// Title band over the frame and the list, the two buttons under them.
void frmAcceso::arrange(QGroupBox* frame, QLayout* right) {
  auto* top = new QVBoxLayout(this);
  top->addLayout(titleBand());
  auto* middle = new QHBoxLayout;
  middle->addWidget(frame);
  middle->addLayout(right);
  top->addLayout(middle);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(aceptar_);
  bottom->addWidget(cancelar_);
  top->addLayout(bottom);
}

void frmAcceso::orderTabs() {
  QWidget* order[] = {boxes_[AccesoLogic::TxtUserId], boxes_[AccesoLogic::TxtUserPassword],
                      boxes_[AccesoLogic::TxtDbName], boxes_[AccesoLogic::TxtServidor], cbo_, aceptar_,
                      cancelar_, list_, registrar_, boxes_[AccesoLogic::TxtPuerto], acceso_};
  // Each widget is chained to the next; the port box comes after Registrar, away from the other
  // boxes.
  for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);

}

void frmAcceso::wireLogic() {
  // Logic -> widgets.
  logic_.onBoxChanged = [this](AccesoLogic::Box b) { syncBox(b); };
  logic_.onListChanged = [this] { syncList(); };
  logic_.onFocus = [this](AccesoLogic::Focus fo) { focusTo(fo); };
  logic_.onHide = [this] { hide(); };
  // QWidget's own: QDialog's would end the modal session this window is in.
  logic_.onAside = [this](bool aside) {
    // Coming back, the window is raised and activated so that it returns in front.
    QWidget::setVisible(!aside);
    if (!aside) {
      raise();
      activateWindow();
    }
  };
  logic_.abrirDocumento = [](const std::string& url) { AbrirDocumento(url, true); };
  // The shortcut is built from the logic's current server, database and user texts, not from the
  // widgets.
  logic_.crearAccesoDirecto = [this] {
    CrearAccesoDirecto(logic_.text(AccesoLogic::TxtServidor), logic_.text(AccesoLogic::TxtDbName),
                       logic_.text(AccesoLogic::TxtUserId));
  };
}

void frmAcceso::wireWidgets() {
  // Widgets -> logic. textEdited only fires for the user's typing. Every
  // handler runs under the last-resort catch.
  for (int i = 0; i < AccesoLogic::BoxCount; ++i) {
    auto b = AccesoLogic::Box(i);
    // Only typing reaches the logic; texts set by syncBox do not come back as edits.
    connect(boxes_[i], &QLineEdit::textEdited, this, [this, b](const QString& t) {
      guardSlot("frmAcceso.Txt_Change", [&] { logic_.setText(b, t.toStdString()); });
    });
  }
  // The platform choice is stored directly, outside guardSlot.
  connect(cbo_, &QComboBox::currentIndexChanged, this, [this](int i) { logic_.plataforma = i; });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int r) {
    guardSlot("frmAcceso.lstBases_Click", [&] { logic_.selectEntry(r); });
  });
  // itemClicked also applies the entry when the clicked row is already current, a case
  // currentRowChanged would not report.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
    guardSlot("frmAcceso.lstBases_Click", [&] { logic_.selectEntry(list_->row(it)); });
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
    guardSlot("frmAcceso.lstBases_DblClick", [&] { logic_.doubleClickEntry(list_->row(it)); });
  });
  connect(aceptar_, &QPushButton::clicked, this, [this] {
    guardSlot("frmAcceso.bcAceptar_Click", [&] {
      logic_.bcAceptar_Click();
      // The dialog closes only when the logic's hidden flag is set after the click; otherwise it
      // stays open.
      if (logic_.hidden) accept();
    });
  });
  // Cancel goes through the overridden reject, so Escape and the button run the same logic.
  connect(cancelar_, &QPushButton::clicked, this, [this] { reject(); });
  connect(registrar_, &QPushButton::clicked, this, [this] {
    guardSlot("frmAcceso.CmdRegistrar_Click", [&] { logic_.CmdRegistrar_Click(); });
  });
  connect(acceso_, &QPushButton::clicked, this, [this] {
    guardSlot("frmAcceso.CmdLineaComando_Click", [&] { logic_.CmdLineaComando_Click(); });
  });
}

void frmAcceso::fill(const data::LoginRequest& req) {
  // The texts are set in the logic rather than in the widgets; the logic owns what result() later
  // reads.
  logic_.setText(AccesoLogic::TxtDbName, req.dbName);
  logic_.setText(AccesoLogic::TxtServidor, req.servidor);
  logic_.setText(AccesoLogic::TxtUserId, req.usuario);
  logic_.setText(AccesoLogic::TxtUserPassword, req.password);
  // setCurrentIndex(0) emits nothing when the index is already 0, so plataforma is set directly as
  // well.
  cbo_->setCurrentIndex(0);
  logic_.plataforma = 0;
}

data::LoginResult frmAcceso::result() const {
  data::LoginResult r;
  r.aceptar = logic_.Aceptar;
  r.TxtServidor = logic_.text(AccesoLogic::TxtServidor);
  r.TxtDbName = logic_.text(AccesoLogic::TxtDbName);
  r.TxtUserId = logic_.text(AccesoLogic::TxtUserId);
  r.TxtUserPassword = logic_.text(AccesoLogic::TxtUserPassword);
  r.CboPlataformaDB = logic_.plataforma;
  return r;
}

void frmAcceso::reject() {
  // The logic's cancel runs before the dialog closes, under the last-resort catch.
  guardSlot("frmAcceso.bcCancelar_Click", [&] { logic_.bcCancelar_Click(); });
  QDialog::reject();
}

bool frmAcceso::eventFilter(QObject* o, QEvent* e) {
  guardSlot("frmAcceso.KeyPress", [&] { filterEvent(o, e); });
  // The filter never consumes an event: it only observes and adjusts, and Qt then delivers the
  // event as usual.
  return QDialog::eventFilter(o, e);
}

void frmAcceso::filterEvent(QObject* o, QEvent* e) {
  // A box showing its hint: the hint is no value. A click would put the
  // cursor inside it (the typed text would join the hint), so the hint is
  // selected again after the press; typing replaces it.
  for (int i = 0; i < AccesoLogic::BoxCount; ++i) {
    if (o != boxes_[i]) continue;
    const std::string hint = AccesoLogic::hintOf(AccesoLogic::Box(i));
    // Only a box currently showing its own hint is treated; once its text differs from the hint,
    // it is left alone.
    if (hint.empty() || boxes_[i]->text().toStdString() != hint) break;
    QLineEdit* box = boxes_[i];
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
        e->type() == QEvent::MouseButtonDblClick) {
      // The call is queued so it runs after the line edit has handled the press and placed the
      // cursor; the text is rechecked because it may have changed in the meantime.
      QMetaObject::invokeMethod(
          this, [box, hint] { if (box->text().toStdString() == hint) box->selectAll(); }, Qt::QueuedConnection);
    } else if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // A printable key selects the hint first so the character replaces it; navigation keys leave
      // it as it is.
      if (!k->text().isEmpty() && k->text().at(0).isPrint()) box->selectAll();
    }
    break;
  }
  if (e->type() == QEvent::KeyPress) {
    // Enter in any of the boxes is handed to keyReturn together with that box.
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      for (int i = 0; i < AccesoLogic::BoxCount; ++i)
        if (o == boxes_[i]) logic_.keyReturn(AccesoLogic::Box(i));
    }
    if (o == list_) {
      // Any key in the list applies the entry, after the list has moved.
      QMetaObject::invokeMethod(
          this,
          [this] { guardSlot("frmAcceso.lstBases_KeyUp", [&] { logic_.selectEntry(list_->currentRow()); }); },
          Qt::QueuedConnection);
    }
  } else if (e->type() == QEvent::FocusIn && o == boxes_[AccesoLogic::TxtUserId]) {
    // Focus entering the user box is the only FocusIn passed on.
    logic_.focusIn(AccesoLogic::TxtUserId);
  } else if (e->type() == QEvent::MouseButtonRelease && o->objectName() == "Label8") {
    logic_.Label8_Click();
  }
}

void frmAcceso::syncBox(AccesoLogic::Box b) {
  QLineEdit* w = boxes_[b];
  const AccesoLogic::BoxState& s = logic_.box(b);
  QSignalBlocker block(w);
  // The text is replaced only when it differs, so the cursor and selection are kept otherwise; the
  // blocker stops the widget's signals while it changes.
  if (w->text().toStdString() != s.text) w->setText(q(s.text));
  if (s.hintColour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, QColor(2, 0, 0));
    w->setPalette(p);
  }
  // A zero length leaves the widget's own cursor and selection as they are.
  if (s.selLength > 0) w->setSelection(s.selStart, s.selLength);
}

void frmAcceso::syncList() {
  QSignalBlocker block(list_);
  bool same = list_->count() == int(logic_.lista.size());
  for (int i = 0; same && i < list_->count(); ++i)
    same = list_->item(i)->text() == q(logic_.lista[size_t(i)]);
  // The list is rebuilt only when its texts differ, so an unchanged list keeps its scroll
  // position.
  if (!same) {
    list_->clear();
    for (const auto& k : logic_.lista) list_->addItem(q(k));
  }
  // Under the blocker, setting the row does not emit currentRowChanged, so selectEntry is not
  // re-entered.
  list_->setCurrentRow(logic_.listIndex);
}

void frmAcceso::focusTo(AccesoLogic::Focus fo) {
  using F = AccesoLogic::Focus;
  switch (fo) {
    case F::TxtUserId: boxes_[AccesoLogic::TxtUserId]->setFocus(); break;
    case F::TxtUserPassword: boxes_[AccesoLogic::TxtUserPassword]->setFocus(); break;
    case F::TxtDbName: boxes_[AccesoLogic::TxtDbName]->setFocus(); break;
    case F::TxtServidor: boxes_[AccesoLogic::TxtServidor]->setFocus(); break;
    case F::bcAceptar: aceptar_->setFocus(); break;
    // Other focus targets are ignored here.
    default: break;
  }
}

data::LoginResult QtLoginDialog::show(const data::LoginRequest& req) {
  frmAcceso dlg;
  dlg.fill(req);
  // exec blocks until accept or reject; the result is read from the logic afterwards, while the
  // dialog still exists.
  dlg.exec();
  return dlg.result();
}

}  // namespace startup
