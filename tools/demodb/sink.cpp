/*
 * Turns data-layer values into text or Null and feeds rows to a Connection, joining consecutive
 * inserts into one multi-row INSERT. Exec, query, begin and commit each flush the pending batch
 * first, so statements reach the connection in call order.
 */
#include "sink.h"

#include <cstdio>

#include "platform/text.h"

namespace demodb {

// Null and Empty become Null, and so does any kind not listed below.
Val textOf(const vb::Variant& v) {
  const auto& s = v.storage();
  if (std::holds_alternative<vb::Null>(s) || std::holds_alternative<vb::Empty>(s)) return std::nullopt;
  if (auto p = std::get_if<std::string>(&s)) return *p;
  if (auto p = std::get_if<int64_t>(&s)) return std::to_string(*p);
  if (auto p = std::get_if<bool>(&s)) return std::string(*p ? "1" : "0");
  if (auto p = std::get_if<vb::Currency>(&s)) return p->plain();
  // Doubles are rendered through Currency, like money values.
  if (auto p = std::get_if<double>(&s)) return vb::Currency::fromDouble(*p).plain();
  if (auto p = std::get_if<vb::Date>(&s)) return p->iso();
  return std::nullopt;
}

CnSink::~CnSink() {
  // Errors from the final flush are swallowed, since a destructor must not throw.
  try { flush(); } catch (...) {}
}

void CnSink::exec(const std::string& sql) {
  flush();
  cn_.Execute(sql);
}

void CnSink::insert(const std::string& table, const std::vector<std::string>& cols,
                    const std::vector<Val>& row) {
  std::string head = "INSERT INTO " + table + " (";
  for (size_t i = 0; i < cols.size(); ++i) head += (i ? "," : "") + cols[i];
  head += ") VALUES ";
  // A new batch starts when the table or column list changes, or after 200 rows: the 201st row for
  // the same table flushes the first 200.
  if (head != pendingHead_ || pendingRows_ >= 200) {
    flush();
    pendingHead_ = head;
    pendingSql_ = head;
  } else {
    pendingSql_ += ",";
  }
  pendingSql_ += "(";
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) pendingSql_ += ",";
    pendingSql_ += row[i] ? "'" + platform::sqlQuote(*row[i]) + "'" : std::string("NULL");
  }
  pendingSql_ += ")";
  ++pendingRows_;
}

void CnSink::flush() {
  if (pendingRows_ == 0) return;
  std::string sql;
  // The batch is cleared before Execute, so a failing statement leaves nothing pending to resend.
  sql.swap(pendingSql_);
  pendingRows_ = 0;
  pendingHead_.clear();
  cn_.Execute(sql);
}

std::vector<std::vector<Val>> CnSink::query(const std::string& sql) {
  flush();
  data::ResultSet rs = cn_.query(sql);
  std::vector<std::vector<Val>> out;
  out.reserve(rs.rows.size());
  for (auto& r : rs.rows) {
    std::vector<Val> row;
    row.reserve(r.size());
    for (auto& v : r) row.push_back(textOf(v));
    out.push_back(std::move(row));
  }
  return out;
}

void CnSink::begin() { flush(); cn_.BeginTrans(); }
void CnSink::commit() { flush(); cn_.CommitTrans(); }

}  // namespace demodb
