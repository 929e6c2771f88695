// The last-resort catch around event-loop handlers: every kind of failure is
// reported once with an OK-only box and the loop goes on; a program end is
// never swallowed.

#include "startup/slot_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/ui.h"

namespace {

TEST(SlotGuard, ReportsEveryFailureAndLetsAProgramEndThrough) {
  platform::setExeName("dsh60");
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string message;  // "" = no dialog
  };
  // Every reported failure is expected as one box with an OK button and the critical icon.
  const int okCritical = platform::mb::OKOnly | platform::mb::Critical;
  // The codes traced: a raised error keeps its own number (75); bad_alloc becomes 7; a standard
  // exception becomes 51 with its what() text; a non-standard throw becomes 51 with no text.
  const Case cases[] = {
      {"runs quietly", [] {}, ""},
      {"our error", [] { vb::raise(75, "Path/File access error", "dsh60"); },
       "Ha ocurrido el Siguiente Error (75) Path/File access error"},
      {"out of memory", [] { throw std::bad_alloc(); }, "Ha ocurrido el Siguiente Error (7) Out of memory"},
      {"library failure", [] { throw std::out_of_range("vector"); },
       "Ha ocurrido el Siguiente Error (51) Internal error: vector"},
      {"anything else", [] { throw 42; }, "Ha ocurrido el Siguiente Error (51) Internal error"},
  };
  for (const Case& c : cases) {
    // Each case gets its own scripted Ui, so an unmet expectation from one case cannot carry over
    // into the next.
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    // The quiet case registers no box at all.
    if (!c.message.empty()) ui.expectMsgBox(platform::mb::OK, c.message, okCritical);
    EXPECT_NO_THROW(startup::guardSlot("frmAcceso.Test", c.body)) << c.name;
    EXPECT_TRUE(ui.ok()) << c.name << ": " << ui.failures();
  }

  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  // A program end thrown inside the body must leave the guard as ProgramEnded, with no box shown.
  EXPECT_THROW(startup::guardSlot("frmAcceso.Test",
                                  [] { platform::Terminator::endNow(platform::EndReason::LoginCancelled); }),
               platform::ProgramEnded);
  EXPECT_TRUE(ui.shown.empty());
}

}  // namespace
