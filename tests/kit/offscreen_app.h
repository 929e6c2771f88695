#pragma once
// The application object of the offscreen window tests, and a short run of
// the event loop for the work a window queues.

#include <QApplication>
#include <QCoreApplication>

namespace kit {

// One application for the whole test program, made on first use.
inline void ensureApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

inline void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace kit
