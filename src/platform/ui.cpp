/*
 * Sends message boxes, input boxes and file-open dialogs to the installed Ui, or to a
 * function-static QtUi when none is installed, and implements the Qt versions. QtUi turns the
 * numeric message-box style into a button list, an icon and a default button. It shows the prompt
 * as plain text with line breaks made uniform, then maps the Qt button pressed back to its numeric
 * answer. Without a QApplication, msgBox prints to stderr and returns the default button's code,
 * and the other dialogs return nullopt. The application title is shared global state, used
 * whenever a caller passes an empty title.
 */
#include "platform/ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <cstdio>
#include <vector>

#include "platform/folders.h"

namespace platform {

namespace {

// Set by setUi; while null, ui() hands out the built-in QtUi.
Ui* gInstalled = nullptr;
// Empty until setAppTitle is called; appTitle then falls back to exeName().
std::string gTitle;

// CR LF, a lone CR and a lone LF all become one line break.
QString plainLines(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      // Skipping the LF that follows a CR makes CR LF one break rather than two.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return QString::fromStdString(out);
}

QString titleOr(const std::string& t) { return QString::fromStdString(t.empty() ? appTitle() : t); }

// A plain QCoreApplication, or no application at all, cannot show widgets, so each dialog falls
// back to its answer for running without a GUI.
bool haveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

std::vector<int> buttonsOf(int style) {
  // Only the low three bits pick the button set; values 0, 6 and 7 all give a single OK.
  switch (style & 7) {
    case mb::OKCancel: return {mb::OK, mb::Cancel};
    case mb::AbortRetryIgnore: return {mb::Abort, mb::Retry, mb::Ignore};
    case mb::YesNoCancel: return {mb::Yes, mb::No, mb::Cancel};
    case mb::YesNo: return {mb::Yes, mb::No};
    case mb::RetryCancel: return {mb::Retry, mb::Cancel};
    default: return {mb::OK};
  }
}

QMessageBox::StandardButton qtButton(int code) {
  switch (code) {
    case mb::OK: return QMessageBox::Ok;
    case mb::Cancel: return QMessageBox::Cancel;
    case mb::Abort: return QMessageBox::Abort;
    case mb::Retry: return QMessageBox::Retry;
    case mb::Ignore: return QMessageBox::Ignore;
    case mb::Yes: return QMessageBox::Yes;
    case mb::No: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

// The callers' filter "Text|*.a;*.b|Other|*.c" -> Qt's "Text (*.a *.b);;Other (*.c)".
QString qtFilter(const std::string& filter) {
  // A filter without a bar goes to Qt unchanged.
  if (filter.find('|') == std::string::npos) return QString::fromStdString(filter);
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Parts are taken in label and pattern pairs, so "Text|*.a;*.b" gives "Text (*.a *.b)". A
  // trailing label without a pattern is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(';', ' ');
    out << parts[i] + " (" + pattern + ")";
  }
  return out.join(";;");
}

}  // namespace

Ui& ui() {
  // Function-static, so the default QtUi is built on first use. An installed Ui takes precedence
  // on every call.
  static QtUi qtUi;
  return gInstalled ? *gInstalled : qtUi;
}

void setUi(Ui* u) { gInstalled = u; }
Ui* installedUi() { return gInstalled; }

std::string appTitle() { return gTitle.empty() ? exeName() : gTitle; }
void setAppTitle(const std::string& t) { gTitle = t; }

int QtUi::msgBox(const std::string& prompt, int style, const std::string& title) {
  const std::vector<int> codes = buttonsOf(style);
  // Bits 0x100 and 0x200 make the second or third button the default. Style 0x103 is YesNoCancel
  // with default No. A default past the end of the set, such as 0x200 with OKCancel, falls back to
  // the first button.
  int defIndex = (style & 0x300) == 0x100 ? 1 : (style & 0x300) == 0x200 ? 2 : 0;
  if (defIndex >= int(codes.size())) defIndex = 0;
  if (!haveWidgets()) {
    std::fprintf(stderr, "%s: %s\n", titleOr(title).toLocal8Bit().constData(),
                 plainLines(prompt).toLocal8Bit().constData());
    // Without widgets the answer is the default button's code: OK for style 0, Yes for style 4.
    return codes[size_t(defIndex)];
  }
  QMessageBox box;
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(titleOr(title));
  box.setText(plainLines(prompt));
  // Bits 0x70 hold the icon number; any value not listed shows no icon.
  switch (style & 0x70) {
    case mb::Critical: box.setIcon(QMessageBox::Critical); break;
    case mb::Question: box.setIcon(QMessageBox::Question); break;
    case mb::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case mb::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon);
  }
  QMessageBox::StandardButtons set;
  for (int c : codes) set |= qtButton(c);
  box.setStandardButtons(set);
  // The captions the suite's users know, whatever Qt translation is loaded.
  for (int c : codes) {
    static const char* const names[] = {"", "Aceptar", "Cancelar", "Anular", "Reintentar",
                                        "Omitir", "Sí", "No"};
    // The caption table is indexed by answer code, and buttonsOf yields only codes 1..7, so index
    // 0 is never used.
    if (QAbstractButton* b = box.button(qtButton(c))) b->setText(QString::fromUtf8(names[c]));
  }
  // The default button is the one picked from bits 0x300 above, so pressing Enter gives the same
  // answer as the no-GUI path.
  box.setDefaultButton(qtButton(codes[size_t(defIndex)]));
  int r = box.exec();
  // exec returns the StandardButton value pressed, which is matched back to its answer code.
  for (int c : codes)
    if (r == qtButton(c)) return c;
  // Closed from the title bar: Cancel when there is one, else the only button.
  for (int c : codes)
    if (c == mb::Cancel) return c;
  // With no Cancel in the set, a one-button box answers that button and any other answers its last
  // button, so AbortRetryIgnore gives Ignore.
  return codes.size() == 1 ? codes[0] : codes.back();
}

std::optional<std::string> QtUi::inputBox(const std::string& prompt, const std::string& title,
                                          const std::string& def) {
  // Without widgets there is no way to ask, so the call reads as cancelled.
  if (!haveWidgets()) return std::nullopt;
  QInputDialog dlg;
  dlg.setWindowTitle(titleOr(title));
  dlg.setInputMode(QInputDialog::TextInput);
  dlg.setLabelText(plainLines(prompt));
  // The prompt may carry data: never let it read as rich text.
  for (QLabel* l : dlg.findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
  dlg.setTextValue(QString::fromStdString(def));
  // Cancel, Escape or closing the window give nullopt. An accepted empty text comes back as an
  // empty string.
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.textValue().toStdString();
}

std::optional<std::string> QtUi::openFile(const std::string& title, const std::string& filter,
                                          const std::string& folder) {
  if (!haveWidgets()) return std::nullopt;
  QString r = QFileDialog::getOpenFileName(nullptr, titleOr(title), QString::fromStdString(folder),
                                           qtFilter(filter));
  // Qt reports a cancelled file dialog as an empty string, which becomes nullopt here.
  if (r.isEmpty()) return std::nullopt;
  return r.toStdString();
}

}  // namespace platform
