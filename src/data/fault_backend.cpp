/*
 * Fault injection back end: FaultBackend forwards each call to the wrapped back end after asking a
 * shared FaultControl whether that call must fail. The control keeps separate budgets for opens
 * and other calls, plus a down switch that fails both, all under its mutex so tests can arm
 * failures from another thread. installFaultBackend registers a Connection wrapper that wraps each
 * back end created afterwards.
 */
#include "data/fault_backend.h"

namespace data {

// Every attempt is counted, even while down; being down does not use up failOpens_, so
// failNextOpens(2) fails exactly the next two opens taken while up.
bool FaultControl::takeOpen() {
  std::lock_guard l(m_);
  ++opens_;
  if (down_) return true;
  if (failOpens_ > 0) {
    --failOpens_;
    return true;
  }
  return false;
}

bool FaultControl::takeCall(bool isRun) {
  std::lock_guard l(m_);
  ++calls_;
  if (isRun) ++runs_;
  if (down_) return true;
  if (failCalls_ > 0) {
    --failCalls_;
    return true;
  }
  return false;
}

// The native 11 in the first entry is the code EjecutaConsultaSQL treats as a lost connection to
// recover.
DbFailure lostLinkFailure() {
  DbFailure f;
  f.number = vb::err::E_FAIL;
  f.entries.push_back({vb::err::E_FAIL, "[DBNETLIB][ConnectionWrite (send()).]General network error. Check your network documentation.",
                       "dsh60 Fault", "08S01", 11});
  return f;
}

void FaultBackend::open(const BackendSpec& spec) {
  if (control_->takeOpen()) {
    DbFailure f;
    f.number = vb::err::E_FAIL;
    f.entries.push_back({vb::err::E_FAIL, "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.",
                         "dsh60 Fault", "08001", 17});
    throw f;
  }
  inner_->open(spec);
}

// close, isOpen and setCommandTimeout bypass this check, so they never fail on request.
void FaultBackend::check(bool isRun) {
  if (control_->takeCall(isRun)) throw lostLinkFailure();
}

std::vector<ResultSet> FaultBackend::run(const std::string& sql, long& affected) {
  check(true);
  return inner_->run(sql, affected);
}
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
  // Each wrapped back end shares the same control, so one failure budget spans all connections.
  Connection::setBackendWrapper([control](std::unique_ptr<Backend> inner) -> std::unique_ptr<Backend> {
    return std::make_unique<FaultBackend>(std::move(inner), control);
  });
}

}  // namespace data
