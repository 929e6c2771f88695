// DB_Dll: instances, globals, the error report and the text rewriting entry points.
#include "data/db_dll.h"

#include "data/data_error_log.h"
#include "data/security_views.h"
#include "data/session.h"
#include "data/sql_values.h"
#include "platform/folders.h"

namespace data {

namespace {
// The installed dialog is not owned here and stays null until setLoginDialog.
LoginDialog* gLoginDialog = nullptr;

// Index 0 is gBase, 1 gBaseEstadisticas and 2 gBaseR; any other index is out of range.
std::unique_ptr<DB_Dll>& slot(int i) {
  static std::unique_ptr<DB_Dll> slots[3];
  return slots[i];
}
DB_Dll& instance(int i) {
  auto& p = slot(i);
  // After releaseGlobals a call yields a fresh instance with default fields, not the earlier
  // connection.
  if (!p) p = std::make_unique<DB_Dll>();  // recreated when touched after release
  return *p;
}
}  // namespace

void setLoginDialog(LoginDialog* d) { gLoginDialog = d; }
LoginDialog* loginDialog() { return gLoginDialog; }

DB_Dll& gBase() { return instance(0); }
DB_Dll& gBaseEstadisticas() { return instance(1); }
DB_Dll& gBaseR() { return instance(2); }
// Destroys the instances, so references returned earlier by gBase and the others dangle.
void releaseGlobals() {
  for (int i = 0; i < 3; ++i) slot(i).reset();
}

void closeSharedConnections() {
  for (int i = 0; i < 3; ++i) {
    // Reads the slot directly rather than through instance(), so released or never-made instances
    // are skipped, not created.
    DB_Dll* db = slot(i).get();
    if (!db || !db->gCnn().isOpen()) continue;
    try {
      db->gCnn().Close();
    } catch (const vb::Error&) {
    }
    // Cleared even when Close threw.
    db->gOpenFlag = false;
  }
}

DB_Dll::DB_Dll() = default;
DB_Dll::~DB_Dll() = default;

Connection& DB_Dll::gCnn() {
  if (!cnn_) cnn_ = std::make_unique<Connection>();
  return *cnn_;
}

std::string DB_Dll::ArchivoErrores() const { return gLogErr; }
void DB_Dll::setArchivoErrores(const std::string& path) { gLogErr = path; }

// An empty gLogErr uses the data folder's KVERR.LOG. If building that path throws, logPath stays
// empty.
int DB_Dll::TratamientoErrores(const vb::Error& e, int Botones, const std::string& Rutina) {
  ErrorReportStyle style;
  try {
    style.logPath = gLogErr.empty() ? defaultDataErrorLog() : gLogErr;
  } catch (const std::exception&) {
  }
  style.titleSuffix = " Aviso al operador!!! - 5 ";
  style.openLogFirst = false;
  return reportError(e, Botones, Rutina, style);
}

std::string DB_Dll::SS_TSinonimos(const std::string& sql) {
  // The rewrite depends on this instance's gEsAdmin and the running executable's name.
  return ssTSinonimos(sql, gEsAdmin, gConfidencialidad, platform::exeName());
}

bool DB_Dll::adodate(int t) { return data::adodate(t); }
bool DB_Dll::ADOText(int t) { return data::ADOText(t); }
bool DB_Dll::ADONumeric(int t) { return data::ADONumeric(t); }
bool DB_Dll::ADOCurrency(int t) { return data::ADOCurrency(t); }
bool DB_Dll::ADOBoolean(int t) { return data::ADOBoolean(t); }
std::string DB_Dll::ADOComilla(int t) { return data::ADOComilla(t); }
std::string DB_Dll::SQLValue(const vb::Variant& v, const std::string& t) { return data::SQLValue(v, t); }
// Forwards to the same function as SQLValue.
std::string DB_Dll::SQLValue2(const vb::Variant& v, const std::string& t) { return data::SQLValue(v, t); }
std::string DB_Dll::stSTF(std::string& n, bool p) { return data::stSTF(n, p); }
std::string DB_Dll::AddBrackets(const std::string& n) { return data::AddBrackets(n); }
std::string DB_Dll::StripConnect(const std::string& n) { return data::StripConnect(n); }
std::string DB_Dll::StripBrackets(const std::string& n) { return data::StripBrackets(n); }
std::string DB_Dll::StripOwner(std::string& n) { return data::StripOwner(n); }
std::string DB_Dll::StripFileName(const std::string& n) { return data::StripFileName(n); }

}  // namespace data
