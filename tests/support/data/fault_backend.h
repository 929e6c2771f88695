#pragma once
// A back end that wraps a real one and fails on request, for tests that
// need a lost link or a refused open without a broken server.
//
//   auto faults = std::make_shared<data::FaultControl>();
//   data::installFaultBackend(faults);    // every Connection opened from now on
//   faults->failNextCalls(2);             // the next two calls: lost link
//   ...
//   data::installFaultBackend(nullptr);   // back to plain back ends

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/connection.h"

namespace data {

class FaultControl {
 public:
  // The next `n` calls (run, transactions, catalog, insert/update, ...) fail,
  // by default as a lost link: E_FAIL, first entry native 11, SQLState "08S01".
  void failNextCalls(int n) { std::lock_guard l(m_); failCalls_ = n; }
  // The next `n` opens fail (E_FAIL, native 17, SQLState "08001" unless set
  // otherwise) before reaching the real back end.
  void failNextOpens(int n = 1) { std::lock_guard l(m_); failOpens_ = n; }
  // While down, every open and call fails; up again restores normal service.
  void setDown(bool down) { std::lock_guard l(m_); down_ = down; }
  // Outcomes of the next opens, in order (false fails as above); consulted first.
  void planOpens(std::vector<bool> outcomes) {
    std::lock_guard l(m_);
    openPlan_.assign(outcomes.begin(), outcomes.end());
  }
  // SQLState of the failed opens, and whether they leave any error entry at
  // all; native error and description of that entry, when given.
  void setOpenFailure(std::string sqlState, bool withEntries = true, int32_t native = kOpenNative,
                      std::string description = kOpenDescription) {
    std::lock_guard l(m_);
    openState_ = std::move(sqlState);
    openEntries_ = withEntries;
    openNative_ = native;
    openDescription_ = std::move(description);
  }
  // Native error of the failing calls: 11 is a lost link; any other number is
  // a statement the server refused (&H80040E14 with that native error).
  void setCallFailureNative(int32_t native) { std::lock_guard l(m_); callNative_ = native; }
  // The next run that succeeds also leaves these warnings (success with info).
  void warnOnNextRun(std::vector<ErrorEntry> warnings) { std::lock_guard l(m_); warnings_ = std::move(warnings); }
  void reset() {
    std::lock_guard l(m_);
    failCalls_ = failOpens_ = 0;
    down_ = false;
    opens_ = runs_ = calls_ = 0;
    openPlan_.clear();
    openState_ = "08001";
    openEntries_ = true;
    openNative_ = kOpenNative;
    openDescription_ = kOpenDescription;
    callNative_ = 11;
    warnings_.clear();
    statements_.clear();
    openTargets_.clear();
  }

  int opens() const { std::lock_guard l(m_); return opens_; }       // open attempts
  int runs() const { std::lock_guard l(m_); return runs_; }         // run() attempts
  int calls() const { std::lock_guard l(m_); return calls_; }       // every call but open/close
  int pendingCallFailures() const { std::lock_guard l(m_); return failCalls_; }
  // Every text given to run(), and the file or ODBC string of every open, in order.
  std::vector<std::string> statements() const { std::lock_guard l(m_); return statements_; }
  void clearStatements() { std::lock_guard l(m_); statements_.clear(); }
  std::vector<std::string> openTargets() const { std::lock_guard l(m_); return openTargets_; }

  // Used by the back end.
  bool takeOpen(const std::string& target);  // counts; true when this open must fail
  bool takeCall(bool isRun, const std::string& sql = {});  // counts; true when this call must fail
  DbFailure openFailure() const;
  DbFailure callFailure() const;
  std::vector<ErrorEntry> takeWarnings();

 private:
  mutable std::mutex m_;
  int failCalls_ = 0, failOpens_ = 0;
  bool down_ = false;
  int opens_ = 0, runs_ = 0, calls_ = 0;
  std::deque<bool> openPlan_;
  static constexpr int32_t kOpenNative = 17;
  static constexpr const char* kOpenDescription =
      "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.";
  std::string openState_ = "08001";
  bool openEntries_ = true;
  int32_t openNative_ = kOpenNative;
  std::string openDescription_ = kOpenDescription;
  int32_t callNative_ = 11;
  std::vector<ErrorEntry> warnings_;
  std::vector<std::string> statements_, openTargets_;
};

// The lost-link failure the fault back end raises.
DbFailure lostLinkFailure();

class FaultBackend final : public Backend {
 public:
  FaultBackend(std::unique_ptr<Backend> inner, std::shared_ptr<FaultControl> control)
      : inner_(std::move(inner)), control_(std::move(control)) {}
  void open(const BackendTarget& target) override;
  void close() override { inner_->close(); }
  bool isOpen() const override { return inner_->isOpen(); }
  std::vector<ResultSet> run(const std::string& sql, long& affected) override;
  std::vector<ResultSet> runForUpdate(const std::string& sql, long& affected) override;
  void beginTrans() override;
  void commitTrans() override;
  void rollbackTrans() override;
  ResultSet tables() override;
  ResultSet columns(const std::string& table) override;
  int64_t lastInsertId() override;
  void insertRow(const std::string& table, const std::vector<std::string>& cols,
                 const std::vector<vb::Variant>& values) override;
  void updateRow(const std::string& table, const ResultSet& source, size_t row,
                 const std::vector<std::string>& cols, const std::vector<vb::Variant>& values) override;
  void setCommandTimeout(int seconds) override { inner_->setCommandTimeout(seconds); }
  std::vector<ErrorEntry> takeWarnings() override;
  Backend& inner() { return *inner_; }

 private:
  void check(bool isRun = false, const std::string& sql = {});
  std::unique_ptr<Backend> inner_;
  std::shared_ptr<FaultControl> control_;
  std::vector<ErrorEntry> pending_;
};

// Wraps every back end opened from now on (nullptr removes the wrapper).
void installFaultBackend(std::shared_ptr<FaultControl> control);

}  // namespace data
