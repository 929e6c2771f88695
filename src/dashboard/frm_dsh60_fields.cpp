// The main window's filter boxes: focus colours, Enter and the check of a
// box, and F5's lookup through the lookup service.

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "dashboard/account_title.h"
#include "dashboard/filter_fields.h"
#include "dashboard/frm_dsh60.h"
#include "platform/twips.h"
#include "details/detail_windows.h"
#include "data/db_dll.h"
#include "lookup/lookup_service.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "platform/zeltnet.h"
#include "startup/error_report.h"
#include "startup/globals.h"
#include "startup/params.h"
#include "startup/utilities.h"

namespace dashboard {
namespace {

// Configuration colours are Windows BGR values.
QColor fromBGR(int32_t c) { return QColor::fromRgb(QRgb(platform::rgbFromBgr(c & 0xFFFFFF))); }

void setBoxColours(QLineEdit* box, const QColor& back, const QColor& fore) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, back);
  p.setColor(QPalette::Text, fore);
  box->setPalette(p);
}
}  // namespace

void frmDSH60::txtFields_GotFocus(int index) {
  QLineEdit* box = txtFields[size_t(index)];
  setBoxColours(box, fromBGR(startup::gParametros.CFondo), fromBGR(startup::gParametros.CLetra));
  currentField_ = index;
  // After the event: a mouse click would clear a selection made now.
  QPointer<QLineEdit> p(box);
  QTimer::singleShot(0, box, [p] {
    if (p) p->setSelection(0, int(QString::fromStdString(vb::Trim(p->text().toStdString())).size()));
  });
}

void frmDSH60::txtFields_LostFocus(int index) {
  setBoxColours(txtFields[size_t(index)], Qt::white, Qt::black);
}

void frmDSH60::txtFields_KeyDown(int index, int keyCode, int /*shift*/) {
  const zeltnet::clsCampos campos;
  if (!campos.EsTeclaConfirmar(keyCode)) return;
  QLineEdit* box = txtFields[size_t(index)];
  CampoValida(box);
  if (invalid_) return;
  // The focus moves on from the confirmed box, also when F5 was pressed
  // over the browser.
  if (QApplication::focusWidget() != box && box->isVisible()) box->setFocus(Qt::OtherFocusReason);
  campos.MoverFoco(keyCode);
}

void frmDSH60::CampoValida(QLineEdit* texto) {
  invalid_ = false;
  // The check's queries let events run: under the gate a close waits until
  // the check (and its page) is done. Entered during another action, the
  // box is checked and the page left alone.
  const bool free = !action_.busy();
  PageAction::Scope scope(action_);
  platform::Trap trap([](const vb::Error& e) {
    startup::MuestraError(e, std::nullopt, "CampoValida");
    return platform::Action::Leave;
  });
  const std::string dataField = texto->property("DataField").toString().toStdString();
  std::string v = vb::Trim(texto->text().toStdString());
  auto notice = [&] {
    if (!invalid_) return;
    platform::ui().msgBox(mensaje_, platform::mb::Information, "Aviso al operador...");
    mensaje_.clear();
  };
  if (auto padded = paddedFieldText(dataField, texto->text().toStdString())) {
    texto->setText(QString::fromStdString(*padded));
    return;
  }
  if (!vb::EqualsCI(dataField, "CUENTA")) return;
  data::Recordset rs;
  if (!v.empty()) {
    bool found = false, opcional = false;
    if (!trap([&] { found = startup::ExisteCuenta(v, &rs, true, opcional); })) return;
    if (!found) {
      mensaje_ = "La cuenta ingresada es inexistente.";
      invalid_ = true;
      notice();
      return;
    }
    texto->setText(QString::fromStdString(v));  // the main code of what was typed
  }
  if (!trap([&] {
        gatherSelections(unidades_, centros_);
        std::optional<AccountTitle> t = lookUpTitle(checkTitleQuery(v), v, rs);
        if (t && ChkRama[1]->isChecked() && free) {
          runWrite(requestFor(t->titulo, v, t->esHoja));
          MostrarPagina(pagePath_);
          // A page not written (declined for its size, answered No, bad
          // dates) leaves the last one on screen: the box names its account.
          if (!vb::EqualsCI(FCuenta, v)) texto->setText(QString::fromStdString(FCuenta));
        }
      }))
    return;
  if (QLineEdit* c = field("cuenta")) c->setFocus(Qt::OtherFocusReason);
}

void frmDSH60::ConsultaCampo() {
  // The pickers are modal: never over a page being written, this window's or
  // a document window's (whose queries let this window's events run).
  if (action_.busy() || (detailWindows_ && detailWindows_->writing())) return;
  platform::Trap trap([](const vb::Error& e) {
    startup::MuestraError(e, std::nullopt, "ConsultaCampo");
    return platform::Action::Leave;
  });
  const int index = currentField_;
  QLineEdit* box = txtFields[size_t(index)];
  const std::string tag = box->property("Tag").toString().toStdString();
  const LookupKind kind = lookupKind(tag);
  if (kind == LookupKind::None) return;
  std::string result;
  bool apply = false;  // nothing to take when the service is missing or the table has no key
  // The pickers query the book and run modally: a close meanwhile waits for
  // them. The gate is free again for the check that follows.
  std::optional<PageAction::Scope> scope(std::in_place, action_);
  if (!trap([&] {
        lookup::ILookupService* svc = kind == LookupKind::Date ? nullptr : lookupService();
        if (kind != LookupKind::Date && !svc) return;
        switch (kind) {
          case LookupKind::Accounts: {
            result = vb::Trim(box->text().toStdString());
            std::string chosen = svc->search("MA_CUENTAS", "codigo");
            if (!chosen.empty()) result = chosen;
            break;
          }
          case LookupKind::VoucherTypes: {
            std::string chosen = svc->search(kVoucherTypesLookupSql, "CODIGO");
            if (!chosen.empty()) result = vb::Trim(chosen);
            break;
          }
          case LookupKind::Vouchers: {
            // The chosen row fills the type, branch and letter beside the
            // number; Cancel leaves every box as it was.
            auto v = svc->pickVoucher();
            if (!v) return;
            const std::pair<const char*, std::string> boxes[] = {
                {"TC", v->tc}, {"SUCURSAL", v->sucursal}, {"NUMERO", v->numero}, {"LETRA", v->letra}};
            for (const auto& [name, value] : boxes) {
              QLineEdit* f = field(name);
              if (f == box) result = value;  // set below, then checked as typed
              else if (f) f->setText(QString::fromStdString(paddedFieldText(name, value).value_or(value)));
            }
            break;
          }
          case LookupKind::Date:
            startup::gUtilidades().AjustarTexto(result);
            break;
          case LookupKind::Resolve: {
            std::optional<std::string> key = svc->resolve(tag);
            if (!key) return;  // no key column: nothing was run, nothing changes
            result = *key;
            break;
          }
          case LookupKind::None:
            return;
        }
        apply = true;
      }))
    return;
  scope.reset();
  if (!apply) return;
  box->setText(QString::fromStdString(vb::Trim(result)));
  txtFields_KeyDown(index, kKeyEnter, 0);
}

}  // namespace dashboard
