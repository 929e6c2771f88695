#pragma once
// Our own small ADO-shaped data access: a Connection over one back end
// (SQLite, ODBC, or a test wrapper) and a materialised Recordset.
//
// The logical connection string stays in the ADO form the program builds
// ("PROVIDER=SQLOLEDB;Server=...;Database =...;UId=...;Pwd=...;"); the
// translator (connection_string.h) turns it into a back end.
//
// Errors: every call that reaches the back end clears Errors first, then
// fills it: with every diagnostic of a failure, or with the warnings of a call
// that succeeded. A failure raises vb::Error after filling Errors: E_FAIL for
// a lost link (its entry first, native 11) or an open that failed, else the
// first entry's number (&H80040E14 refused statement, &H80040E2F integrity).
// Object-state errors (3704, 3709, 3219, 3021) leave Errors alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vb.h"

// The recordset keeps ADO's EOF() member name; the C library's EOF macro
// would turn every `rs.EOF()` into nonsense, so it is retired here (stdio's
// include guard keeps it from coming back). Use std::char_traits<char>::eof().
#include <cstdio>
#ifdef EOF
#undef EOF
#endif

namespace data {

// ADO data type numbers reported by Field::Type.
namespace ado {
constexpr int SmallInt = 2, Integer = 3, Single = 4, Double = 5, Currency = 6, Date = 7,
              Boolean = 11, Variant = 12, TinyInt = 16, BigInt = 20, Numeric = 131,
              DBTimeStamp = 135, Char = 129, VarChar = 200, LongVarChar = 201, WChar = 130,
              VarWChar = 202, LongVarWChar = 203, Guid = 72, Decimal = 14;
// Cursor and lock types (kept for callers; all recordsets are materialised).
constexpr int adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3;
constexpr int adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3;
constexpr int adStateClosed = 0, adStateOpen = 1;
constexpr int adSchemaTables = 20, adSchemaColumns = 4;
constexpr int adXactReadUncommitted = 256;
}  // namespace ado

// One entry of the Errors collection.
struct ErrorEntry {
  int32_t number = 0;          // ADO/OLE DB number (E_FAIL, &H80040E14, ...)
  std::string description;
  std::string source;
  std::string sqlState;        // "08001", "23000", "42000", ...
  int32_t nativeError = 0;     // SQL Server numbers: 11 lost link, 2627/2601 duplicate,
                               // 547 reference, 515 null, 8152 truncation, 18456 login
};

class Errors {
 public:
  int Count() const { return int(items_.size()); }
  const ErrorEntry& Item(int i) const { return items_.at(size_t(i)); }
  const ErrorEntry& operator()(int i) const { return Item(i); }
  void Clear() { items_.clear(); }
  void Add(ErrorEntry e) { items_.push_back(std::move(e)); }
  const std::vector<ErrorEntry>& all() const { return items_; }

 private:
  std::vector<ErrorEntry> items_;
};

struct Column {
  std::string name;
  int type = ado::VarChar;   // ADO type number
  int definedSize = 0;
  std::string baseName;      // the source column's own name (for writing), "" when an expression
};

// A fully read result: exact row count, values as Variants (Null distinct
// from ""). `table` names the single source table when the statement reads
// one table (for AddNew/Update); `rowids` identify its rows on SQLite.
struct ResultSet {
  std::vector<Column> columns;
  std::vector<std::vector<vb::Variant>> rows;
  std::string table;
  std::vector<int64_t> rowids;
};

// Raised by back ends: the entries go into Errors, `number` is what the
// Connection raises after filling them.
struct DbFailure {
  int32_t number = vb::err::E_FAIL;
  std::vector<ErrorEntry> entries;
};

// What a back end needs to open.
struct BackendTarget {
  enum class Kind { SQLite, Odbc } kind = Kind::SQLite;
  std::string path;          // SQLite: the database file
  std::string odbc;          // ODBC: the driver connection string
  bool oracle = false;
  bool mustExist = true;     // SQLite: never create a new empty database
  bool jet = false;          // SQLite file named by a Jet "Data Source" (Jet error states)
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void open(const BackendTarget& target) = 0;  // throws DbFailure
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Runs a statement or batch; returns every result set it produced and adds
  // the records affected. Throws DbFailure with every diagnostic.
  virtual std::vector<ResultSet> run(const std::string& sql, long& affected) = 0;
  // The same for a recordset that may be updated: a back end that needs more
  // to find a row again (SQLite's rowid) reads it only here.
  virtual std::vector<ResultSet> runForUpdate(const std::string& sql, long& affected) { return run(sql, affected); }
  virtual void beginTrans() = 0;
  virtual void commitTrans() = 0;
  virtual void rollbackTrans() = 0;
  // Catalog: TABLE_NAME (+ TABLE_TYPE) of every table and view; COLUMN_NAME of a table.
  virtual ResultSet tables() = 0;
  virtual ResultSet columns(const std::string& table) = 0;
  virtual int64_t lastInsertId() = 0;
  // Writes one row of a one-table source: insert, or update of rowid/key.
  virtual void insertRow(const std::string& table, const std::vector<std::string>& cols,
                         const std::vector<vb::Variant>& values) = 0;
  virtual void updateRow(const std::string& table, const ResultSet& source, size_t row,
                         const std::vector<std::string>& cols,
                         const std::vector<vb::Variant>& values) = 0;
  virtual void setCommandTimeout(int /*seconds*/) {}
  // An embedded file of ours whose indexes were built in an older order of
  // the collation has them rebuilt; nothing on a server.
  virtual void upgradeFileOrder() {}
  // An embedded file of ours goes over to SQLite's write-ahead log, where
  // reads never block another connection's commit; nothing on a server.
  virtual void useWriteAheadLog() {}
  // Warnings of the last call that succeeded (ODBC's success with info, such
  // as SQL Server's truncation notice 8152); handed over once.
  virtual std::vector<ErrorEntry> takeWarnings() { return {}; }
};

class Recordset;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens with the given (or the stored) ADO connection string. `user` and
  // `password` are used only when the string has none. Raises vb::Error.
  void Open(const std::string& connectionString = {}, const std::string& user = {},
            const std::string& password = {});
  void Close();                 // raises 3704 when already closed
  int State() const;            // ado::adStateClosed / adStateOpen
  bool isOpen() const { return State() == ado::adStateOpen; }

  // Runs a statement or batch; raises vb::Error after filling Errors.
  void Execute(const std::string& sql, long* recordsAffected = nullptr);
  // The same, opening `rows` on the first result the text returns (left
  // closed when it returns none), as ADO's Execute returning a recordset.
  void Execute(const std::string& sql, long* recordsAffected, Recordset& rows);
  // Runs a query and returns its first result.
  ResultSet query(const std::string& sql);
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  // adSchemaTables (TABLE_NAME, TABLE_TYPE) or adSchemaColumns (COLUMN_NAME) of `table`.
  ResultSet OpenSchema(int schema, const std::string& table = {});
  int64_t lastInsertId();
  // Rebuilds the indexes of an embedded file of ours that were built in an
  // older order of the collation; only once the user is known, as it writes.
  void upgradeFileOrder();
  // Switches an embedded file of ours to the write-ahead log (left beside
  // it: <file>-wal and <file>-shm while open); only once the user is known.
  void useWriteAheadLog();

  Errors& errors() { return errors_; }
  const Errors& errors() const { return errors_; }

  std::string ConnectionString;
  int CommandTimeout = 30;
  int ConnectionTimeout = 15;
  int CursorLocation = 2;
  int IsolationLevel = 4096;
  std::string DefaultDatabase;
  std::string Provider;

  // Statements sent to the back end since the counter was last reset.
  long statementCount() const { return statements_; }
  void resetStatementCount() { statements_ = 0; }

  Backend* backend() { return backend_.get(); }
  // Internal: used by Recordset.
  void countStatement() { ++statements_; }
  [[noreturn]] void fail(const DbFailure& f, const std::string& source);

  // Tests wrap every new back end (fault injection, recording).
  using BackendWrapper = std::function<std::unique_ptr<Backend>(std::unique_ptr<Backend>)>;
  static void setBackendWrapper(BackendWrapper w);

 private:
  friend class Recordset;
  std::unique_ptr<Backend> backend_;
  Errors errors_;
  long statements_ = 0;
  // Recordsets keep a weak hold on this: one that outlives its connection
  // reports a closed connection instead of reaching freed memory.
  std::shared_ptr<const char> life_ = std::make_shared<const char>('\0');
};

class Field {
 public:
  const std::string& Name() const { return col_->name; }
  int Type() const { return col_->type; }
  int DefinedSize() const { return col_->definedSize; }
  // Raises 3021 at BOF/EOF, 3704 when the recordset is closed.
  vb::Variant Value() const;
  void setValue(const vb::Variant& v);
  operator vb::Variant() const { return Value(); }

 private:
  friend class Recordset;
  Field(Recordset* rs, const Column* col, int index) : rs_(rs), col_(col), index_(index) {}
  Recordset* rs_;
  const Column* col_;
  int index_;
};

class Recordset {
 public:
  Recordset() = default;
  // Opens a query on the connection (cursor and lock types kept for callers).
  void Open(const std::string& sql, Connection& cn, int cursorType = ado::adOpenForwardOnly,
            int lockType = ado::adLockReadOnly);
  void Close();                 // raises 3704 when closed
  int State() const { return open_ ? ado::adStateOpen : ado::adStateClosed; }
  bool isOpen() const { return open_; }

  bool BOF() const;             // raise 3704 when closed
  bool EOF() const;
  long RecordCount() const;     // exact; -1 never
  long AbsolutePosition() const;  // 1-based; negative at BOF/EOF as ADO
  void MoveFirst();
  void MoveNext();
  void MovePrevious();
  void MoveLast();

  int FieldCount() const;
  Field Fields(int index);
  Field Fields(std::string_view name);   // without regard to case; 3265 when absent
  vb::Variant operator[](std::string_view name) { return Fields(name).Value(); }
  bool hasField(std::string_view name) const;

  // Writing through a one-table source.
  void AddNew();
  void Update();
  void CancelUpdate();
  bool editing() const { return editMode_ != EditMode::None; }

  int CursorType = ado::adOpenForwardOnly;
  int LockType = ado::adLockReadOnly;
  std::string Source;
  const ResultSet& result() const { return rs_; }

 private:
  friend class Field;
  friend class Connection;
  enum class EditMode { None, Add, Edit };
  void attach(Connection& cn, std::vector<ResultSet> results);
  void requireOpen() const;
  void requireCurrent() const;
  Connection* cn_ = nullptr;
  std::weak_ptr<const char> cnLife_;
  ResultSet rs_;
  long pos_ = 0;  // 0-based row index; rows.size() means EOF, -1 means BOF
  bool open_ = false;
  EditMode editMode_ = EditMode::None;
  std::vector<std::string> pendingCols_;
  std::vector<vb::Variant> pendingValues_;
};

}  // namespace data
