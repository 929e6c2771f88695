/*
 * Implements the ADO-shaped Connection, Recordset and Field over one Backend. Open picks a back
 * end from the connection string, lets the test wrapper wrap it and opens it. Later calls that
 * reach the back end go through reach, which checks the link, clears Errors, counts the statement
 * and turns a DbFailure into vb::Error through fail. A Recordset holds one fully read ResultSet
 * and a row position. Field writes gather in pending lists until Update sends them through
 * insertRow or updateRow and copies them into the held rows; moving or AddNew commits a pending
 * edit first.
 */
#include "data/connection.h"

#include <algorithm>
#include <type_traits>

#include "data/backends.h"
#include "data/connection_string.h"
#include "data/sqlite_dialect.h"

namespace data {
namespace {

const char* kConnSource = "ADODB.Connection";
const char* kRsSource = "ADODB.Recordset";
// Raised for every value a field refuses; convertForField lets it through unchanged and maps any
// other conversion error onto it.
constexpr int32_t kMultipleStep = -2147217887;  // &H80040E21, a value the field cannot take
// Also reused as the number OpenSchema raises for a schema it does not support, with a different
// text.
constexpr int32_t kNotUpdatable = 3251;

// Process-wide wrapper that Open applies to each new back end; it stays empty until
// setBackendWrapper is called.
Connection::BackendWrapper& wrapper() {
  static Connection::BackendWrapper w;
  return w;
}

// Object-state errors carry ADO's text for the known numbers and an empty text otherwise; Errors
// is not touched.
[[noreturn]] void raiseState(int32_t number, const char* source) {
  const char* text = "";
  switch (number) {
    case vb::err::ObjectClosed: text = "Operation is not allowed when the object is closed."; break;
    case vb::err::ObjectOpen: text = "Operation is not allowed when the object is open."; break;
    case vb::err::ConnectionClosed:
      text = "The connection cannot be used to perform this operation. It is either closed or invalid in this context.";
      break;
    case vb::err::NoCurrentRecord:
      text = "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.";
      break;
    case vb::err::OperationNotAllowedInContext: text = "Operation is not allowed in this context."; break;
    case vb::err::ItemNotFound:
      text = "Item cannot be found in the collection corresponding to the requested name or ordinal.";
      break;
    case kNotUpdatable:
      text = "Current Recordset does not support updating. This may be a limitation of the provider, or of the selected locktype.";
      break;
    default: break;
  }
  throw vb::Error(number, text, source);
}

[[noreturn]] void raiseMultipleStep() {
  throw vb::Error(kMultipleStep, "Multiple-step operation generated errors. Check each status value.", kRsSource);
}

// Character types whose defined size limits what convertForField accepts.
bool isTextType(int t) {
  return t == ado::VarChar || t == ado::Char || t == ado::LongVarChar || t == ado::WChar || t == ado::VarWChar ||
         t == ado::LongVarWChar;
}

// What a field of type `type` stores when given `v` (the provider's conversion).
vb::Variant convertForField(const Column& col, const vb::Variant& v) {
  // Null and Empty both store as Null, whatever the field type.
  if (v.isNull() || v.isEmpty()) return vb::Null{};
  try {
    switch (col.type) {
      case ado::DBTimeStamp:
      case ado::Date: {
        if (v.isDate()) return v;
        if (v.isString()) {
          std::string t = vb::Trim(v.get<std::string>());
          // A day-first text is tried as ISO first; when dayFirstToIso yields nothing the trimmed
          // text is parsed as it is, then through CDate.
          std::string iso = dayFirstToIso(t);
          if (auto d = vb::Date::parseIso(iso.empty() ? t : iso)) return *d;
          if (auto d = vb::CDate(vb::Variant(t))) return *d;
          raiseMultipleStep();
        }
        // A number is read as a serial day number.
        if (v.isNumber()) return vb::Date::fromSerial(vb::CDbl(v));
        raiseMultipleStep();
      }
      case ado::Boolean: {
        if (v.isBool()) return v;
        if (auto b = vb::CBool(v)) return *b;
        raiseMultipleStep();
      }
      case ado::Currency:
      case ado::Numeric:
      case ado::Decimal:
        return vb::CCur(v);
      case ado::Integer:
      case ado::SmallInt:
      case ado::TinyInt:
        if (v.isInteger()) return v;
        return int64_t(vb::CLng(v));
      case ado::BigInt:
        if (v.isInteger()) return v;
        // BigInt goes through a double and roundHalfEven rather than CLng.
        return int64_t(vb::roundHalfEven(vb::CDbl(v)));
      case ado::Double:
      case ado::Single:
        return vb::CDbl(v);
      default:
        break;
    }
    // Every other type stores text. The length limit skips LongVarChar and a definedSize of 0: a
    // VarChar of size 10 given 11 characters raises the multiple-step error.
    std::string s = v.isString() ? v.get<std::string>() : vb::CStr(v);
    if (isTextType(col.type) && col.type != ado::LongVarChar && col.definedSize > 0 &&
        vb::Len(s) > size_t(col.definedSize))
      raiseMultipleStep();
    return s;
  } catch (const vb::Error& e) {
    if (e.number == kMultipleStep) throw;
    raiseMultipleStep();
  }
}

}  // namespace

// ---------------------------------------------------------------- Connection
Connection::Connection() = default;

// Close errors are swallowed so the destructor never throws.
Connection::~Connection() {
  if (backend_) {
    try {
      backend_->close();
    } catch (...) {
    }
  }
}

void Connection::setBackendWrapper(BackendWrapper w) { wrapper() = std::move(w); }

int Connection::State() const {
  return backend_ && backend_->isOpen() ? ado::adStateOpen : ado::adStateClosed;
}

void Connection::fail(const DbFailure& failure, const std::string& source) {
  // A lost link leads, whatever came before it in the batch: the recovery of
  // the callers looks for E_FAIL with native 11 in the first entry.
  DbFailure f = failure;
  // The first entry with native 11 and E_FAIL is moved to the front, keeping the order of the
  // rest: [A, lost, B] becomes [lost, A, B].
  auto lost = std::find_if(f.entries.begin(), f.entries.end(), [](const ErrorEntry& e) {
    return e.nativeError == 11 && e.number == vb::err::E_FAIL;
  });
  if (lost != f.entries.end()) {
    std::rotate(f.entries.begin(), lost, lost + 1);
    f.number = vb::err::E_FAIL;
  }
  // Entries are appended; callers clear Errors beforehand.
  for (const ErrorEntry& e : f.entries) errors_.Add(e);
  int32_t number = f.number;
  std::string text = "Unspecified error";
  std::string src = source;
  if (!f.entries.empty()) {
    const ErrorEntry& first = f.entries.front();
    // A connection-level failure stays E_FAIL; otherwise the first entry's
    // number, as the provider reports it (a duplicate key is &H80040E2F).
    if (first.number != 0 && number != vb::err::E_FAIL) number = first.number;
    if (!first.description.empty()) text = first.description;
    if (!first.source.empty()) src = first.source;
  }
  throw vb::Error(number, text, src);
}

void Connection::Open(const std::string& connectionString, const std::string& user,
                      const std::string& password) {
  // Opening an open connection raises before anything changes, so the current back end stays
  // usable.
  if (isOpen()) raiseState(vb::err::ObjectOpen, kConnSource);
  // An empty argument reopens with the stored ConnectionString.
  if (!connectionString.empty()) ConnectionString = connectionString;
  errors_.Clear();
  // The old back end is dropped first, so any failure below leaves the connection closed.
  backend_.reset();
  try {
    BackendTarget target = backendTargetFor(ConnectionString, user, password);
    std::unique_ptr<Backend> be = makeBackend(target);
    if (wrapper()) be = wrapper()(std::move(be));
    be->setCommandTimeout(CommandTimeout);
    be->open(target);
    backend_ = std::move(be);
  } catch (const DbFailure& f) {
    // Only a DbFailure becomes a filled Errors and vb::Error; other exceptions pass through
    // unchanged.
    backend_.reset();
    fail(f, kConnSource);
  }
  // Reached only after a successful open; a DATABASE key wins over INITIALCATALOG.
  auto keys = parseConnectionString(ConnectionString);
  DefaultDatabase = keys.count("DATABASE") ? keys["DATABASE"] : keys["INITIALCATALOG"];
  Provider = keys["PROVIDER"];
}

void Connection::Close() {
  if (!isOpen()) raiseState(vb::err::ObjectClosed, kConnSource);
  backend_->close();
  backend_.reset();
}

namespace {
// Shared frame of every call that reaches the back end.
template <class F>
auto reach(Connection& cn, Backend* be, F&& f) -> decltype(f()) {
  // Order matters: the link is checked before Errors is cleared, so a state error keeps the
  // previous diagnostics.
  if (!cn.isOpen()) raiseState(vb::err::ConnectionClosed, kConnSource);
  cn.errors().Clear();
  // The statement is counted even when it then fails.
  cn.countStatement();
  be->setCommandTimeout(cn.CommandTimeout);
  try {
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      // Warnings are collected only after success; on failure fail throws, so the function never
      // falls off its end.
      for (ErrorEntry& w : be->takeWarnings()) cn.errors().Add(std::move(w));
    } else {
      auto result = f();
      for (ErrorEntry& w : be->takeWarnings()) cn.errors().Add(std::move(w));
      return result;
    }
  } catch (const DbFailure& fl) {
    cn.fail(fl, kConnSource);
  }
}
}  // namespace

void Connection::Execute(const std::string& sql, long* recordsAffected) {
  // Any result the text returns is opened on a local recordset and dropped with it.
  Recordset discarded;
  Execute(sql, recordsAffected, discarded);
}

void Connection::Execute(const std::string& sql, long* recordsAffected, Recordset& rows) {
  // Close raises while an edit is pending on rows, so Execute then fails before running anything.
  if (rows.isOpen()) rows.Close();
  rows.Source = sql;
  long affected = 0;
  if (recordsAffected) *recordsAffected = 0;
  std::vector<ResultSet> results;
  try {
    results = reach(*this, backend_.get(), [&] { return backend_->run(sql, affected); });
  } catch (...) {
    // On failure the caller still gets the rows counted before it.
    if (recordsAffected) *recordsAffected = affected;
    throw;
  }
  if (recordsAffected) *recordsAffected = affected;
  rows.attach(*this, std::move(results));
}

ResultSet Connection::query(const std::string& sql) {
  long affected = 0;
  auto results = reach(*this, backend_.get(), [&] { return backend_->run(sql, affected); });
  // A text that returns no result set yields an empty ResultSet.
  return results.empty() ? ResultSet{} : std::move(results.front());
}

void Connection::BeginTrans() { reach(*this, backend_.get(), [&] { backend_->beginTrans(); }); }
void Connection::CommitTrans() { reach(*this, backend_.get(), [&] { backend_->commitTrans(); }); }
void Connection::RollbackTrans() { reach(*this, backend_.get(), [&] { backend_->rollbackTrans(); }); }

ResultSet Connection::OpenSchema(int schema, const std::string& table) {
  // Only the two catalog kinds the Backend offers are supported.
  if (schema != ado::adSchemaTables && schema != ado::adSchemaColumns)
    throw vb::Error(kNotUpdatable, "Object or provider is not capable of performing requested operation.",
                    kConnSource);
  return reach(*this, backend_.get(), [&] {
    return schema == ado::adSchemaTables ? backend_->tables() : backend_->columns(table);
  });
}

// Unlike reach, this neither counts a statement nor collects warnings.
int64_t Connection::lastInsertId() {
  if (!isOpen()) raiseState(vb::err::ConnectionClosed, kConnSource);
  errors_.Clear();
  try {
    return backend_->lastInsertId();
  } catch (const DbFailure& f) {
    fail(f, kConnSource);
  }
}

// Both calls do nothing on a closed connection.
void Connection::upgradeFileOrder() {
  if (isOpen()) backend_->upgradeFileOrder();
}

void Connection::useWriteAheadLog() {
  if (isOpen()) backend_->useWriteAheadLog();
}

// ---------------------------------------------------------------- Recordset
void Recordset::requireOpen() const {
  if (!open_) raiseState(vb::err::ObjectClosed, kRsSource);
}

void Recordset::requireCurrent() const {
  requireOpen();
  // Current means 0 <= pos_ < row count: BOF (-1) and EOF (row count) both raise 3021.
  if (pos_ < 0 || pos_ >= long(rs_.rows.size())) raiseState(vb::err::NoCurrentRecord, kRsSource);
}

void Recordset::Open(const std::string& sql, Connection& cn, int cursorType, int lockType) {
  if (open_) raiseState(vb::err::ObjectOpen, kRsSource);
  CursorType = cursorType;
  LockType = lockType;
  Source = sql;
  long affected = 0;
  // Any lock type other than read-only goes through runForUpdate, so the back end can keep the row
  // identities Update needs.
  const bool forUpdate = lockType != ado::adLockReadOnly;
  attach(cn, reach(cn, cn.backend(), [&] {
    return forUpdate ? cn.backend()->runForUpdate(sql, affected) : cn.backend()->run(sql, affected);
  }));
}

void Recordset::attach(Connection& cn, std::vector<ResultSet> results) {
  cn_ = &cn;
  // A weak copy of the connection's life token lets Update detect a destroyed connection.
  cnLife_ = cn.life_;
  editMode_ = EditMode::None;
  pendingCols_.clear();
  pendingValues_.clear();
  // Execute and Open only attach to a closed recordset, so a text without rows leaves it closed.
  if (results.empty()) return;  // a statement without rows leaves the recordset closed
  rs_ = std::move(results.front());
  // With no rows, position 0 already counts as both BOF and EOF.
  pos_ = 0;
  open_ = true;
}

void Recordset::Close() {
  requireOpen();
  if (editMode_ != EditMode::None) raiseState(vb::err::OperationNotAllowedInContext, kRsSource);
  open_ = false;
  rs_ = ResultSet{};
  pos_ = 0;
}

bool Recordset::BOF() const {
  requireOpen();
  return rs_.rows.empty() || pos_ < 0;
}

bool Recordset::EOF() const {
  requireOpen();
  return rs_.rows.empty() || pos_ >= long(rs_.rows.size());
}

long Recordset::RecordCount() const {
  requireOpen();
  return long(rs_.rows.size());
}

long Recordset::AbsolutePosition() const {
  requireOpen();
  if (rs_.rows.empty()) return -1;                  // adPosUnknown
  // Row index 0 reports position 1; a recordset with no rows reports -1 before BOF and EOF are
  // checked.
  if (pos_ < 0) return -2;                          // adPosBOF
  if (pos_ >= long(rs_.rows.size())) return -3;     // adPosEOF
  return pos_ + 1;
}

void Recordset::MoveFirst() {
  requireOpen();
  // MoveFirst and MoveLast never raise on an empty result; MoveLast leaves pos_ at 0 there.
  if (editMode_ != EditMode::None) Update();
  pos_ = 0;
}

void Recordset::MoveLast() {
  requireOpen();
  if (editMode_ != EditMode::None) Update();
  pos_ = rs_.rows.empty() ? 0 : long(rs_.rows.size()) - 1;
}

void Recordset::MoveNext() {
  // From the last row MoveNext reaches EOF (pos_ equals the row count); only a further call
  // raises.
  if (EOF()) raiseState(vb::err::NoCurrentRecord, kRsSource);
  if (editMode_ != EditMode::None) Update();
  ++pos_;
}

void Recordset::MovePrevious() {
  // From row 0 MovePrevious reaches BOF (pos_ -1).
  if (BOF()) raiseState(vb::err::NoCurrentRecord, kRsSource);
  if (editMode_ != EditMode::None) Update();
  --pos_;
}

int Recordset::FieldCount() const {
  requireOpen();
  return int(rs_.columns.size());
}

Field Recordset::Fields(int index) {
  requireOpen();
  if (index < 0 || index >= int(rs_.columns.size())) raiseState(vb::err::ItemNotFound, kRsSource);
  // Field points into rs_.columns, so it is usable only while this recordset keeps the same
  // result; Close and attach replace it.
  return Field(this, &rs_.columns[size_t(index)], index);
}

Field Recordset::Fields(std::string_view name) {
  requireOpen();
  for (size_t i = 0; i < rs_.columns.size(); ++i)
    if (vb::EqualsCI(rs_.columns[i].name, name)) return Field(this, &rs_.columns[i], int(i));
  raiseState(vb::err::ItemNotFound, kRsSource);
}

bool Recordset::hasField(std::string_view name) const {
  // Unlike Fields, a closed recordset reports false instead of raising.
  if (!open_) return false;
  for (const Column& c : rs_.columns)
    if (vb::EqualsCI(c.name, name)) return true;
  return false;
}

void Recordset::AddNew() {
  requireOpen();
  // A pending edit or addition is written before the new row starts.
  if (editMode_ != EditMode::None) Update();
  editMode_ = EditMode::Add;
  pendingCols_.clear();
  pendingValues_.clear();
}

void Recordset::CancelUpdate() {
  requireOpen();
  editMode_ = EditMode::None;
  pendingCols_.clear();
  pendingValues_.clear();
}

void Recordset::Update() {
  requireOpen();
  if (editMode_ == EditMode::None) return;
  // A result without one source table cannot be written; this is checked before the connection.
  if (rs_.table.empty()) raiseState(kNotUpdatable, kRsSource);
  if (!cn_ || cnLife_.expired()) raiseState(vb::err::ConnectionClosed, kRsSource);
  std::vector<std::string> cols;
  std::vector<size_t> idx;
  // Pending names came from Field, so each matches a column exactly; the source column's own name
  // is written when known.
  for (const std::string& n : pendingCols_) {
    for (size_t i = 0; i < rs_.columns.size(); ++i) {
      if (rs_.columns[i].name == n) {
        idx.push_back(i);
        cols.push_back(rs_.columns[i].baseName.empty() ? n : rs_.columns[i].baseName);
        break;
      }
    }
  }
  Connection& cn = *cn_;
  if (editMode_ == EditMode::Add) {
    // Insert and id read share one reach, counted as one statement.
    int64_t id = reach(cn, cn.backend(), [&] {
      cn.backend()->insertRow(rs_.table, cols, pendingValues_);
      return cn.backend()->lastInsertId();
    });
    // The held copy has Null for every column not set, not any default the database filled in.
    std::vector<vb::Variant> row(rs_.columns.size(), vb::Variant(vb::Null{}));
    for (size_t k = 0; k < idx.size(); ++k) row[idx[k]] = pendingValues_[k];
    // Row ids are extended only while they are still in step with the rows.
    bool keepIds = rs_.rowids.size() == rs_.rows.size();
    rs_.rows.push_back(std::move(row));
    if (keepIds) rs_.rowids.push_back(id);
    pos_ = long(rs_.rows.size()) - 1;
  } else {
    // The back end gets the whole source and the row index, so it can find the row again by rowid
    // or key.
    size_t row = size_t(pos_);
    reach(cn, cn.backend(), [&] { cn.backend()->updateRow(rs_.table, rs_, row, cols, pendingValues_); });
    // The held row changes only after the write succeeded; a failed write throws from reach and
    // leaves the edit pending.
    for (size_t k = 0; k < idx.size(); ++k) rs_.rows[row][idx[k]] = pendingValues_[k];
  }
  editMode_ = EditMode::None;
  pendingCols_.clear();
  pendingValues_.clear();
}

// ---------------------------------------------------------------- Field
vb::Variant Field::Value() const {
  rs_->requireOpen();
  // During an edit a pending value wins; an added row reads Null for unset fields without needing
  // a current record.
  if (rs_->editMode_ != Recordset::EditMode::None) {
    for (size_t i = 0; i < rs_->pendingCols_.size(); ++i)
      if (rs_->pendingCols_[i] == col_->name) return rs_->pendingValues_[i];
    if (rs_->editMode_ == Recordset::EditMode::Add) return vb::Null{};
  }
  rs_->requireCurrent();
  return rs_->rs_.rows[size_t(rs_->pos_)][size_t(index_)];
}

void Field::setValue(const vb::Variant& v) {
  rs_->requireOpen();
  // The first write on a current row starts an Edit; this happens before conversion, so a refused
  // first value still leaves the record in Edit mode.
  if (rs_->editMode_ == Recordset::EditMode::None) {
    rs_->requireCurrent();
    rs_->editMode_ = Recordset::EditMode::Edit;
  }
  vb::Variant stored = convertForField(*col_, v);  // a refused value leaves the others pending
  // A second write to the same column replaces its pending value in place, keeping the order of
  // first assignment.
  for (size_t i = 0; i < rs_->pendingCols_.size(); ++i) {
    if (rs_->pendingCols_[i] == col_->name) {
      rs_->pendingValues_[i] = stored;
      return;
    }
  }
  rs_->pendingCols_.push_back(col_->name);
  rs_->pendingValues_.push_back(stored);
}

}  // namespace data
