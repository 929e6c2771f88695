#pragma once
// Where the generator writes: a raw handle (bulk builds) or one of our
// Connections (fixture lines added by tests). Values are text or Null.

#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "raw_db.h"

namespace demodb {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void exec(const std::string& sql) = 0;
  virtual void insert(const std::string& table, const std::vector<std::string>& cols,
                      const std::vector<Val>& row) = 0;
  virtual std::vector<std::vector<Val>> query(const std::string& sql) = 0;
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void flush() {}
};

class RawSink : public Sink {
 public:
  explicit RawSink(RawDb& db) : db_(db) {}
  void exec(const std::string& sql) override { db_.exec(sql); }
  void insert(const std::string& table, const std::vector<std::string>& cols,
              const std::vector<Val>& row) override { db_.insert(table, cols, row); }
  std::vector<std::vector<Val>> query(const std::string& sql) override { return db_.query(sql); }
  void begin() override { db_.exec("BEGIN"); }
  void commit() override { db_.exec("COMMIT"); }

 private:
  RawDb& db_;
};

// Rows become multi-row INSERT statements of literals (quotes doubled).
class CnSink : public Sink {
 public:
  explicit CnSink(data::Connection& cn) : cn_(cn) {}
  ~CnSink() override;
  void exec(const std::string& sql) override;
  void insert(const std::string& table, const std::vector<std::string>& cols,
              const std::vector<Val>& row) override;
  std::vector<std::vector<Val>> query(const std::string& sql) override;
  void begin() override;
  void commit() override;
  void flush() override;

 private:
  data::Connection& cn_;
  std::string pendingHead_;
  std::string pendingSql_;
  int pendingRows_ = 0;
};

// Text of a value as the data layer returned it (money and dates exact).
Val textOf(const vb::Variant& v);

}  // namespace demodb
