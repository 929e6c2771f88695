#pragma once
// Writing helpers shared by the demo generator and the fixtures: accounts,
// balanced entries with their cost-centre splits, voucher headers, and the
// configuration rows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "money.h"
#include "sink.h"

namespace demodb {

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [lo, hi]
  int64_t range(int64_t lo, int64_t hi) { return lo + int64_t(next() % uint64_t(hi - lo + 1)); }
  bool chance(int percent) { return range(1, 100) <= percent; }

 private:
  uint64_t s_;
};

struct Ymd {
  int y = 2024, m = 1, d = 1;
  std::string iso() const;       // 'YYYY-MM-DD 00:00:00'
  Ymd plusDays(int n) const;
};

std::string pad(long n, int width);  // zero-filled

struct SplitShare {
  std::string ccosto;
  Raw porcentaje = 0;   // in ten-thousandths of a percent unit (60 -> 600000)
  Raw importe = 0;
};

struct EntryLine {
  std::string cuenta;
  char dh = 'D';
  std::optional<Raw> importe;   // nullopt only in fault rows
  std::string detalle;
  std::map<std::string, Val> extra;   // other MV_ASIENTOS columns by name
  std::vector<SplitShare> splits;
  std::optional<std::string> debeHaberText;  // fault rows: a side other than D/H
};

struct EntryHead {
  int periodo = 2024;
  int mes = 1;
  int numero = 0;              // 0: next number of the year
  std::string tipoReg = "DI";
  std::optional<Ymd> fecha;    // nullopt: undated
  std::string tc = "AS", sucursal = "0001", numero8 = "00000001", letra = "A";
  Val unegocio;
  Val cabCuenta;
};

class Writer {
 public:
  explicit Writer(Sink& db) : db_(db) {}
  Sink& db() { return db_; }

  void account(const std::string& code, const std::string& desc, std::optional<int> titulo,
               const std::string& tipoVista = {}, bool baja = false, const Val& codigoOpcional = {});
  // Writes a balanced entry (checked; unbalanced only with allowUnbalanced)
  // and returns its number.
  int entry(EntryHead h, const std::vector<EntryLine>& lines, bool allowUnbalanced = false);
  void config(const std::string& grupo, const std::string& clave, const Val& valor);
  void row(const std::string& table, const std::vector<std::string>& cols, const std::vector<Val>& vals) {
    db_.insert(table, cols, vals);
  }
  // Splits `amount` by percentages (whole percents); the last share takes the rest.
  static std::vector<SplitShare> split(Raw amount, const std::vector<std::pair<std::string, int>>& parts);

  long lines() const { return lines_; }
  long accounts() const { return accounts_; }
  std::map<std::string, int> accountTitulo;   // code -> TITULO (-1 Null)

 private:
  Sink& db_;
  std::map<int, int> nextNumber_;
  long lines_ = 0, accounts_ = 0;
};

// The main database's configuration keys (group DATOS).
void writeMainConfig(Writer& w, bool confidencialidad);
void writeStatsConfig(Writer& w, bool timeoutRow);
void writeUsers(Writer& w);
void writeCodeTables(Writer& w);   // units, centres, voucher types, banks, menu, lookups
void writeFiscalYears(Writer& w, bool with2024);
// The lookup pickers' rows (lookups.cpp); the demo passes true (it has
// families 01 and 0101 already).
void writeLookupRows(Writer& w, bool withDemoFamilies);

}  // namespace demodb
