#pragma once
// State of one writeHTML call, shared by the frame and the mode bodies:
// the open page file, the request, the voucher filter text, the recordset
// of the call and the "Generar" error trap. Internal to the page writer.

#undef EOF  // the C macro would hide Recordset::EOF

#include <string>
#include <string_view>

#include "data/connection.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/page_file.h"

namespace report {

// Thrown to leave writeHTML: cancel exit, or the error dialog said leave.
struct PageCancelled {};
struct PageLeft {};

class PageContext {
 public:
  PageContext(ClassHTML& writer, const PageRequest& request, IPageHost& pageHost)
      : html(writer), r(request), host(pageHost) {}

  ClassHTML& html;
  const PageRequest& r;
  IPageHost& host;
  PageFile file;
  std::string filtroCpte;   // voucher filter text, "" without filter
  data::Recordset rs;       // the one recordset of the call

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
  void open(std::string sql);   // AbrirRecordset on the shared connection
  void checkCancel() {
    if (host.cancelled()) throw PageCancelled{};
  }
  void progressRs();                      // AbsolutePosition*100 / RecordCount
  void progressIndex(size_t i, size_t ubound);  // i*100 / ubound (1 when 0)
  // The standard loop step: cancel, progress, yield.
  void loopStepRs() {
    checkCancel();
    step([&] { progressRs(); });
    host.yield();
  }

  // Field text: Null gives "".
  std::string text(std::string_view field);
  vb::Variant value(std::string_view field) { return rs[field]; }

 private:
  // true: run again; false: go on. Throws PageLeft to leave.
  bool onError(const vb::Error& e);
};

// Shared pieces of the bodies.
std::string sqlText(std::string_view v);     // platform::sqlQuote
std::string html(std::string_view v);        // platform::htmlText
std::string plainText(const vb::Variant& v); // default text of a number ("1234,5"); Null ""
vb::Variant absValue(const vb::Variant& v);
int signOf(const vb::Variant& v);            // -1, 0, 1; Null 0
std::string marker(int sign);                // "(D) ", "(H) ", ""
std::string formatted(const vb::Variant& v); // FmtMoneda of the absolute value, -1 decimals
std::string unitFilter(const std::string& word, const PageRequest& r, bool nulls);
// "<TABLE ...><A HREF=CUENTA_<code>> <font color=white><Titulo></a></td><TD ALIGN=right ><tail></td></TR></TABLE>&nbsp"
std::string accountBand(const std::string& code, const std::string& titulo, const std::string& tail);

void writeMovementsBody(PageContext& c);   // movements, types 0 and 1
// Counts the movements first; over the writer's bound, asks whether to go on.
bool confirmMovementCount(PageContext& c);
void writeNextLevelBody(PageContext& c);   // next level, types 0 and 1

}  // namespace report
