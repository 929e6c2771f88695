#pragma once
// How a page writer runs its statements: each under the "Generar" trap of
// the page file.

#include <string_view>

#include "platform/vb.h"
#include "report/page_file.h"

namespace report {

// Thrown to leave a page when the error dialog said leave.
struct PageLeft {};

// The page file and the "Generar" trap every page writer runs its
// statements under: on an error the file is closed, then the dialog decides
// (4 runs the statement again, 5 goes on, anything else leaves the page).
class PageSteps {
 public:
  PageFile file;

  // Runs one statement under the "Generar" trap: on an error the page file
  // is closed, then the dialog decides (4 again, 5 next, else leave).
  template <class F>
  void step(F&& f) {
    for (;;) {
      try {
        f();
        return;
      } catch (const vb::Error& e) {
        if (onError(e)) continue;
        return;
      }
    }
  }
  // A loop or branch test under the trap; a test that fails under "next" is true.
  template <class F>
  bool test(F&& f) {
    for (;;) {
      try {
        return bool(f());
      } catch (const vb::Error& e) {
        if (onError(e)) continue;
        return true;
      }
    }
  }
  void line(std::string_view text) {
    step([&] { file.writeLine(text); });
  }
 private:
  // true: run again; false: go on. Throws PageLeft to leave.
  bool onError(const vb::Error& e);
};

}  // namespace report
