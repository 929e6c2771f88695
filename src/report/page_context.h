#pragma once
// State of one writeHTML call, shared by the frame and the mode bodies:
// the open page file, the request, the voucher filter text, the recordset
// of the call and the "Generar" error trap. Internal to the page writer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/connection.h"
#include "platform/vb.h"
#include "report/page_steps.h"
#include "report/cell_source.h"
#include "report/class_html.h"
#include "report/link_parser.h"
#include "report/page_file.h"

namespace report {

// Thrown to leave writeHTML on a cancel (PageLeft, page_steps.h, when the error dialog said leave).
struct PageCancelled {};

class PageContext : public PageSteps {
 public:
  PageContext(ClassHTML& writer, const PageRequest& request, IPageHost& pageHost)
      : html(writer), r(request), host(pageHost) {}

  ClassHTML& html;
  const PageRequest& r;
  IPageHost& host;
  std::string filtroCpte;   // voucher filter text, "" without filter
  data::Recordset rs;       // the one recordset of the call
  std::unique_ptr<CellSource> cellSource;  // balance cells and lookups of the page
  // A movements page's size forecast and the lines it counted (-1: not counted).
  double estimatedBytes = 0;
  long countedLines = -1;
  double lastPercent = 0;  // the progress last drawn

  void open(std::string sql);   // AbrirRecordset on the shared connection
  void open(std::string sql, data::Recordset& target);  // the same on another recordset
  CellSource& cells() { return *cellSource; }
  // Code length of the first level, from the page's layout.
  int firstLevelLength();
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
  // The step of a loop over rows held in memory: yield, cancel, progress.
  void loopStepIndex(size_t i, size_t ubound) {
    host.yield();
    checkCancel();
    step([&] { progressIndex(i, ubound); });
  }

  // Field text: Null gives "".
  std::string text(std::string_view field);
  vb::Variant value(std::string_view field) { return rs[field]; }
};

// The fields of one open recordset read by position in a row loop: each
// name is looked up on its first use (raising 3265 when absent, as a read
// by name does), then its position is kept for the following rows.
class RowFields {
 public:
  explicit RowFields(data::Recordset& rs) : rs_(rs) {}
  vb::Variant value(std::string_view field) { return rs_.Fields(at(field)).Value(); }
  std::string text(std::string_view field);  // Null gives ""

 private:
  int at(std::string_view field) {
    for (const auto& [name, i] : known_)
      if (name.data() == field.data() && name.size() == field.size()) return i;
    const std::string found = rs_.Fields(field).Name();
    int i = 0;
    while (rs_.Fields(i).Name() != found) ++i;
    known_.emplace_back(field, i);
    return i;
  }
  data::Recordset& rs_;
  std::vector<std::pair<std::string_view, int>> known_;
};

// Shared pieces of the bodies.
// The loop steps of a list of `n` entries read at once: the window gets its
// turn and a cancel is honoured per entry, as when read record by record.
void listSteps(PageContext& c, size_t n);
std::string sqlText(std::string_view v);     // platform::sqlQuote
std::string likeCode(std::string_view v);    // platform::likeText: a code as the start of a LIKE pattern
std::string html(std::string_view v);        // platform::htmlText
std::string plainText(const vb::Variant& v); // default text of a number ("1234,5"); Null ""
vb::Variant absValue(const vb::Variant& v);
// The voucher link fields of a movement row (a PageContext on its recordset
// or RowFields): type trimmed, branch, number and letter as stored, and the
// row's account; the page account and concept are the long form's to add.
template <class Row>
VoucherLinkFields voucherFields(Row& row) {
  VoucherLinkFields f;
  f.tc = vb::Trim(row.text("TC"));
  f.sucursal = row.text("Sucursal");
  f.numero = row.text("Numero");
  f.letra = row.text("Letra");
  f.cuentaFiltro = row.text("Cuenta");
  return f;
}
int signOf(const vb::Variant& v);            // -1, 0, 1; Null 0
std::string marker(int sign);                // "(D) ", "(H) ", ""
std::string formatted(const vb::Variant& v); // FmtMoneda of the absolute value, -1 decimals
std::string unitFilter(const std::string& word, const PageRequest& r, bool nulls);
std::string centreFilter(const std::string& word, const PageRequest& r, bool nulls);
// The unit selection with nulls as one `in` list ("(unegocio in (...) or
// unegocio is null)"): one search per row where the OR form compares each
// value; "1=1" without a selection, the OR form beyond 500 values.
std::string unitInFilter(const PageRequest& r);
// " and (fecha<='<hasta>' or Fecha is null) and (fecha>='<desde>' or Fecha is null)"
std::string periodoFecha(const PageRequest& r);
// " and" + gap + "(Fecha <= '<hasta>' or Fecha is null ) and (Fecha >= '<desde>' or Fecha is null )"
std::string periodoSaldo(const PageRequest& r, const std::string& gap);
// A list read from the database, entry AbsolutePosition - 1 from `field`,
// with the loop step per record; nullopt when the query returns no record.
std::optional<std::vector<std::string>> recordList(PageContext& c, const std::string& sql, const std::string& field);
// The same, or a copy of the selection when the query returns no record.
std::vector<std::string> recordList(PageContext& c, const std::string& sql, const std::string& field,
                                    const std::vector<std::string>& seleccion);
// The account band of a balance query: its Saldo (0 without a row) with
// the marker, linked one level up. When that is 0 and `whenZero` is given,
// the band shows the Saldo of `whenZero` instead.
void balanceBand(PageContext& c, const std::string& sql, const std::string& whenZero = "");
// The same for a sum already read.
void balanceBand(PageContext& c, const vb::Variant& saldo);
// The band's writing: `read` (under the trap) sets the sum `b`.
void balanceBand(PageContext& c, const std::function<void()>& read, vb::Variant& b,
                 const std::string& whenZero = "");
// The account's own balance in the period for the units of `unitFilter`
// (the band of the movements pages of listing types 0 and 1).
std::string ownBalanceSql(const PageRequest& r, const std::string& unitFilter);
// Cost-centre codes with their TA_CCosto descriptions.
std::vector<std::pair<std::string, std::string>> centreNames(PageContext& c, const std::vector<std::string>& codes,
                                                             bool nolock);
// Marker and absolute-total cells (class `cls`) of a balance kept as text,
// read back as a number in the user's locale.
std::string balanceTextCells(const std::string& saldo, const std::string& cls);
// The head of a balance table: "Cuenta", "Descripcion", a caption per
// column, the marker's and "Saldo"; `rowStart` opens its row.
void balanceHead(PageContext& c, const std::vector<std::string>& columns, std::string_view rowStart = "<TR> ");
// An account row of a next-level table; its balance is the default text
// of the value read.
struct AccountRow {
  std::string codigo, descripcion, saldo;
};
// The account rows of a next-level table, then "</TABLE>". The cells are
// read for `scope` with the rows' accounts added; each row is the loop
// step, "<TR>", the code (linked to reload the page), the description,
// `cell` per column, and `end`, which adds the balance and writes the row.
void writeAccountRows(PageContext& c, CellScope scope, const std::vector<AccountRow>& filas,
                      const std::vector<std::string>& columns,
                      const std::function<std::string(const AccountRow&, const std::string&)>& cell,
                      const std::function<void(const AccountRow&, std::string&)>& end);
// One shaded row per cost centre under an account: the centre, its
// description and one cell per unit, then two empty cells.
void writeCentreSubRows(PageContext& c, const std::string& code, const std::vector<std::string>& units,
                        const std::vector<std::pair<std::string, std::string>>& centres);
// "<TABLE ...><A HREF=CUENTA_<code>> <font color=white><Titulo></a></td><TD ALIGN=right ><tail></td></TR></TABLE>&nbsp"
std::string accountBand(const std::string& code, const std::string& titulo, const std::string& tail);

void writeMovementsBody(PageContext& c);   // movements, types 0 and 1
// Estimates the movements page from one count of its lines; over the
// writer's refusal bound, says so and declines; over its question bound,
// asks whether to go on (any listing type).
bool confirmPageSize(PageContext& c);
// The notice for a page its file dropped at the byte bound (`held`: the
// bytes written by then): the size, forecast from the progress.
void tellPageTooLarge(PageContext& c, uint64_t held);
void writeNextLevelBody(PageContext& c);   // next level, types 0 and 1
void writeAllLevelsBody(PageContext& c);   // all levels, types 0 to 3
void writeCentreMovementsBody(PageContext& c);  // movements, types 2 and 3
void writeCentreNextLevelBody(PageContext& c);  // next level, types 2 and 3

}  // namespace report
