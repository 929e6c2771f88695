/*
 * Wraps a real database back end so tests can make opens and calls fail on demand. FaultControl is
 * shared, guarded by one mutex, and holds the counters, recorded texts and failure plan.
 * FaultBackend asks it before each operation and either throws the matching DbFailure or forwards
 * to the inner back end. installFaultBackend sets a Connection-wide wrapper, so every back end
 * created afterwards wraps the same control. Warnings queued on the control are picked up only
 * after a run reaches the inner back end and returns.
 */
#include "data/fault_backend.h"

#include <utility>

namespace data {

// Returns true when this open must fail. The target is counted and recorded even then. A planned
// outcome wins over both the down state and the countdown: plan entry true means success, so the
// result is its negation. A planned open never consumes failOpens_.
bool FaultControl::takeOpen(const std::string& target) {
  std::lock_guard l(m_);
  ++opens_;
  openTargets_.push_back(target);
  if (!openPlan_.empty()) {
    bool ok = openPlan_.front();
    openPlan_.pop_front();
    return !ok;
  }
  if (down_) return true;
  if (failOpens_ > 0) {
    --failOpens_;
    return true;
  }
  return false;
}

// Every call is counted, but only runs are counted in runs_ and have their text recorded. The text
// is recorded even when the call then fails.
bool FaultControl::takeCall(bool isRun, const std::string& sql) {
  std::lock_guard l(m_);
  ++calls_;
  if (isRun) {
    ++runs_;
    statements_.push_back(sql);
  }
  if (down_) return true;
  if (failCalls_ > 0) {
    --failCalls_;
    return true;
  }
  return false;
}

DbFailure FaultControl::openFailure() const {
  std::lock_guard l(m_);
  DbFailure f;
  f.number = vb::err::E_FAIL;
  // With entries turned off, the failure carries only its number and an empty entry list.
  if (openEntries_)
    f.entries.push_back({vb::err::E_FAIL, openDescription_, "dsh60 Fault", openState_, openNative_});
  return f;
}

// The native code is copied under the lock, then released before building the failure. Native 11
// gives the lost-link failure. 8152 gives the truncation text with SQLState 22001. Any other
// number gives a refused statement with 42000.
DbFailure FaultControl::callFailure() const {
  int32_t native;
  {
    std::lock_guard l(m_);
    native = callNative_;
  }
  if (native == 11) return lostLinkFailure();
  DbFailure f;
  f.number = vb::err::DB_E_ERRORSINCOMMAND;
  f.entries.push_back({vb::err::DB_E_ERRORSINCOMMAND,
                       native == 8152 ? "String or binary data would be truncated." : "Statement refused.",
                       "dsh60 Fault", native == 8152 ? "22001" : "42000", native});
  return f;
}

std::vector<ErrorEntry> FaultControl::takeWarnings() {
  std::lock_guard l(m_);
  // The queue is swapped with an empty one, so each warning is handed out once.
  return std::exchange(warnings_, {});
}

DbFailure lostLinkFailure() {
  DbFailure f;
  f.number = vb::err::E_FAIL;
  f.entries.push_back({vb::err::E_FAIL, "[DBNETLIB][ConnectionWrite (send()).]General network error. Check your network documentation.",
                       "dsh60 Fault", "08S01", 11});
  return f;
}

void FaultBackend::open(const BackendTarget& target) {
  // An open reports its file path, or the ODBC string when the path is empty. The throw comes
  // before the inner open, so a failed open never reaches the real back end.
  if (control_->takeOpen(target.path.empty() ? target.odbc : target.path)) throw control_->openFailure();
  inner_->open(target);
}

void FaultBackend::check(bool isRun, const std::string& sql) {
  if (control_->takeCall(isRun, sql)) throw control_->callFailure();
}

std::vector<ResultSet> FaultBackend::run(const std::string& sql, long& affected) {
  check(true, sql);
  auto results = inner_->run(sql, affected);
  // Warnings are held here until takeWarnings is called, and only when the inner run returned
  // normally.
  pending_ = control_->takeWarnings();
  return results;
}

std::vector<ResultSet> FaultBackend::runForUpdate(const std::string& sql, long& affected) {
  check(true, sql);
  auto results = inner_->runForUpdate(sql, affected);
  pending_ = control_->takeWarnings();
  return results;
}

std::vector<ErrorEntry> FaultBackend::takeWarnings() {
  // The inner back end's own warnings come first, followed by those the control added.
  std::vector<ErrorEntry> out = inner_->takeWarnings();
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
  return out;
}

// Calls with default arguments count toward calls() but not runs().
void FaultBackend::beginTrans() { check(); inner_->beginTrans(); }
void FaultBackend::commitTrans() { check(); inner_->commitTrans(); }
void FaultBackend::rollbackTrans() { check(); inner_->rollbackTrans(); }
ResultSet FaultBackend::tables() { check(); return inner_->tables(); }
ResultSet FaultBackend::columns(const std::string& table) { check(); return inner_->columns(table); }
int64_t FaultBackend::lastInsertId() { check(); return inner_->lastInsertId(); }
void FaultBackend::insertRow(const std::string& table, const std::vector<std::string>& cols,
                             const std::vector<vb::Variant>& values) {
  check();
  inner_->insertRow(table, cols, values);
}
void FaultBackend::updateRow(const std::string& table, const ResultSet& source, size_t row,
                             const std::vector<std::string>& cols, const std::vector<vb::Variant>& values) {
  check();
  inner_->updateRow(table, source, row, cols, values);
}

void installFaultBackend(std::shared_ptr<FaultControl> control) {
  if (!control) {
    Connection::setBackendWrapper(nullptr);
    return;
  }
  // The lambda holds its own shared_ptr to the control, so the control lives as long as the
  // wrapper stays installed.
  Connection::setBackendWrapper([control](std::unique_ptr<Backend> inner) -> std::unique_ptr<Backend> {
    return std::make_unique<FaultBackend>(std::move(inner), control);
  });
}

}  // namespace data
