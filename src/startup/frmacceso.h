#pragma once
// "Control de Acceso": the login and connection dialog. A thin Qt shell over
// AccesoLogic; a fresh dialog is built for every show.

#include <QDialog>

#include "data/db_dll.h"
#include "startup/login_logic.h"

class QLineEdit;
class QListWidget;
class QComboBox;
class QPushButton;
class QGroupBox;
class QLayout;

namespace startup {

class frmAcceso : public QDialog {
  Q_OBJECT
 public:
  frmAcceso();
  AccesoLogic& logic() { return logic_; }
  // Callers write the boxes after the load (which applied the first
  // registered entry): their current values win, and an empty database or
  // server brings that box's hint back.
  void fill(const data::LoginRequest& req);
  data::LoginResult result() const;

 public slots:
  void reject() override;  // Esc and the close box act as "Cancelar"

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Parts of the dialog, built and wired once by the constructor.
  QLayout* titleBand();
  QGroupBox* authenticationFrame();
  QLayout* connectionsPanel();
  void arrange(QGroupBox* frame, QLayout* right);
  void orderTabs();
  void wireLogic();    // logic -> widgets
  void wireWidgets();  // widgets -> logic
  void filterEvent(QObject* o, QEvent* e);
  void syncBox(AccesoLogic::Box b);
  void syncList();
  void focusTo(AccesoLogic::Focus f);
  AccesoLogic logic_;
  QLineEdit* boxes_[AccesoLogic::BoxCount] = {};
  QComboBox* cbo_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* aceptar_ = nullptr;
  QPushButton* cancelar_ = nullptr;
  QPushButton* registrar_ = nullptr;
  QPushButton* acceso_ = nullptr;
};

// The data layer's login-dialog seam, showing a fresh frmAcceso each time.
class QtLoginDialog : public data::LoginDialog {
 public:
  data::LoginResult show(const data::LoginRequest& req) override;
};

}  // namespace startup
