#pragma once
// A back end that wraps a real one and fails on request, for tests and
// tools that need a lost link or a refused open without a broken server.
//
//   auto faults = std::make_shared<data::FaultControl>();
//   data::installFaultBackend(faults);    // every Connection opened from now on
//   faults->failNextCalls(2);             // the next two calls: lost link
//   ...
//   data::installFaultBackend(nullptr);   // back to plain back ends

#include <memory>
#include <mutex>

#include "data/connection.h"

namespace data {

class FaultControl {
 public:
  // The next `n` calls (run, transactions, catalog, insert/update, ...) fail
  // as a lost link: E_FAIL, first entry native 11, SQLState "08S01".
  void failNextCalls(int n) { std::lock_guard l(m_); failCalls_ = n; }
  // The next `n` opens fail (E_FAIL, SQLState "08001") before reaching the real back end.
  void failNextOpens(int n = 1) { std::lock_guard l(m_); failOpens_ = n; }
  // While down, every open and call fails; up again restores normal service.
  void setDown(bool down) { std::lock_guard l(m_); down_ = down; }
  void reset() { std::lock_guard l(m_); failCalls_ = failOpens_ = 0; down_ = false; opens_ = runs_ = calls_ = 0; }

  int opens() const { std::lock_guard l(m_); return opens_; }       // open attempts
  int runs() const { std::lock_guard l(m_); return runs_; }         // run() attempts
  int calls() const { std::lock_guard l(m_); return calls_; }       // every call but open/close
  int pendingCallFailures() const { std::lock_guard l(m_); return failCalls_; }

  // Used by the back end.
  bool takeOpen();   // counts; true when this open must fail
  bool takeCall(bool isRun);  // counts; true when this call must fail

 private:
  mutable std::mutex m_;
  int failCalls_ = 0, failOpens_ = 0;
  bool down_ = false;
  int opens_ = 0, runs_ = 0, calls_ = 0;
};

// The lost-link failure the fault back end raises.
DbFailure lostLinkFailure();

class FaultBackend final : public Backend {
 public:
  FaultBackend(std::unique_ptr<Backend> inner, std::shared_ptr<FaultControl> control)
      : inner_(std::move(inner)), control_(std::move(control)) {}
  void open(const BackendSpec& spec) override;
  void close() override { inner_->close(); }
  bool isOpen() const override { return inner_->isOpen(); }
  std::vector<ResultSet> run(const std::string& sql, long& affected) override;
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
  Backend& inner() { return *inner_; }

 private:
  void check(bool isRun = false);
  std::unique_ptr<Backend> inner_;
  std::shared_ptr<FaultControl> control_;
};

// Wraps every back end opened from now on (nullptr removes the wrapper).
void installFaultBackend(std::shared_ptr<FaultControl> control);

}  // namespace data
