// The Qt dialogs: buttons from the style number, answer codes (OK 1 .. No 7), plain
// text with every kind of line break shown as one break.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/ui.h"

using namespace platform;

namespace {

struct Seen {
  QString text;
  QStringList buttons;
  Qt::TextFormat format = Qt::AutoText;
};

// Presses the button with `caption` on the next message box and reports what it showed.
int answerNextBox(int style, const std::string& prompt, const QString& caption, Seen& seen) {
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.text = box->text();
    seen.format = box->textFormat();
    for (QAbstractButton* b : box->buttons()) {
      seen.buttons << b->text();
      if (b->text() == caption) QTimer::singleShot(0, b, &QAbstractButton::click);
    }
  });
  return QtUi().msgBox(prompt, style, "Titulo");
}

}  // namespace

TEST(QtUi, MessageBoxButtonsAnswersAndText) {
  int argc = 1;
  char name[] = "qt_ui";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  struct Case { int style; const char* press; int want; int buttons; };
  const Case cases[] = {
      {mb::OKOnly, "Aceptar", mb::OK, 1},
      {mb::YesNo | mb::Critical, "No", mb::No, 2},
      {mb::AbortRetryIgnore | mb::Critical, "Reintentar", mb::Retry, 3},
      {mb::AbortRetryIgnore, "Omitir", mb::Ignore, 3},
      {mb::YesNoCancel, "Cancelar", mb::Cancel, 3},
      {mb::RetryCancel, "Reintentar", mb::Retry, 2},
  };
  for (const auto& c : cases) {
    Seen seen;
    EXPECT_EQ(answerNextBox(c.style, "uno\rdos\r\ntres\n<b>cuatro</b>", c.press, seen), c.want)
        << c.press;
    EXPECT_EQ(seen.buttons.size(), c.buttons);
    EXPECT_EQ(seen.text, "uno\ndos\ntres\n<b>cuatro</b>");
    EXPECT_EQ(seen.format, Qt::PlainText);
  }
}
