// The grid picker's F5 filter puts typed texts into a statement. Input: one
// flag byte (LIKE form, which statement), then texts separated by 0x01: the
// first is any statement, the others are box texts (one starting with 0x02
// clicks the date column first).
// Invariants: on any statement that scans cleanly, the filtered statement is
// exactly its head, the picker's conditions, its tail, each typed text one
// literal that reads back as the text (wildcards only where the picker puts
// them); on a fixture, the real picker never reports an error and lists only
// rows of its own table.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "data/sqlite_backend.h"
#include "lookup/grid_picker.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/globals.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// False when `s` ends inside a literal, a name or a comment: such a
// statement is broken before any filter.
bool closedCleanly(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'' || c == '"' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= s.size()) return false;
        if (s[j] == close) {
          if (j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
          }
          break;
        }
      }
      i = j + 1;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      const size_t e = s.find_first_of("\r\n", i);
      if (e == std::string::npos) return false;
      i = e;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      int depth = 1;  // nested, as the server reads them
      for (i += 2; depth > 0; ++i) {
        if (i + 1 >= s.size()) return false;
        if (s[i] == '/' && s[i + 1] == '*') {
          ++depth;
          ++i;
        } else if (s[i] == '*' && s[i + 1] == '/') {
          --depth;
          ++i;
        }
      }
    } else {
      ++i;
    }
  }
  return true;
}

// A LIKE literal as the server reads it: characters, and -1 for "%".
std::vector<int> readPattern(const std::string& lit) {
  std::vector<int> out;
  for (size_t i = 0; i < lit.size(); ++i) {
    const char c = lit[i];
    if (c == '\'') {
      check(i + 1 < lit.size() && lit[i + 1] == '\'');  // never a lone quote
      out.push_back('\'');
      ++i;
    } else if (c == '[') {
      check(i + 2 < lit.size() && lit[i + 2] == ']');
      out.push_back((unsigned char)lit[i + 1]);
      i += 2;
    } else if (c == '%') {
      out.push_back(-1);
    } else {
      check(c != '_' && c != '\0');  // "_" only in brackets; no NUL
      out.push_back((unsigned char)c);
    }
  }
  return out;
}

std::vector<int> wanted(const std::string& typed, bool like) {
  std::vector<int> out;
  if (like) out.push_back(-1);
  for (char c : typed) {
    if (c == '\0') continue;
    if ((like && c == ' ') || (!like && c == '*')) out.push_back(-1);
    else out.push_back((unsigned char)c);
  }
  out.push_back(-1);
  return out;
}

void pureCheck(const std::string& sql, const std::vector<std::string>& texts, bool like) {
  if (sql.find('\0') != std::string::npos) return;
  lookup::ServerFilter f;
  try {
    f = lookup::cutStatement(sql);
  } catch (const vb::Error&) {
    return;  // a q'...' read two ways: refused before any filter
  }
  const lookup::ServerFilter first = f;
  check(first.head + first.tail == sql);
  if (!closedCleanly(first.head)) return;
  std::string done = first.head;
  bool where = first.hasWhere;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string campo = i % 3 == 2 ? "A]B C" : "CAMPO" + std::to_string(i);
    const std::string ref = i % 3 == 2 ? "[A]]B C]" : campo;
    std::string t = texts[i];
    const std::string r = lookup::filtroServidor(f, campo, t, like);
    const std::string open = done + (where ? " and " : " where ") + first.prefix + ref + " like '";
    check(r.compare(0, open.size(), open) == 0);
    const std::string close = "' " + first.tail;
    check(r.size() >= open.size() + close.size());
    check(r.compare(r.size() - close.size(), close.size(), close) == 0);
    const std::string lit = r.substr(open.size(), r.size() - open.size() - close.size());
    check(readPattern(lit) == wanted(texts[i], like));
    done = r.substr(0, r.size() - first.tail.size());
    where = true;
  }
}

struct Fixture {
  std::set<std::string> codes;
  platform::ScriptedUi ui;
};

Fixture& fixture() {
  static std::unique_ptr<Fixture> fx = [] {
    auto f = std::make_unique<Fixture>();
    const std::string folder = "/tmp/dsh60-fuzz-filter-" + std::to_string(getpid()) + "/";
    platform::setDataFolder(folder);
    const std::string path = platform::dataFolder() + "PICK.sqlite";
    std::remove(path.c_str());
    data::createSqliteDatabase(path);
    data::DB_Dll& b = data::gBase();
    b.gServidor = "(sqlite)";
    b.gDBName = b.gUsuario = b.gUserPassWord = "PICK";
    if (!b.OpenServerADODB("", false, false, false)) __builtin_trap();
    long n = 0;
    auto run = [&](std::string s) { b.EjecutaConsultaSQL(s, n); };
    run("CREATE TABLE T (CODIGO VARCHAR(20) COLLATE TSQL_CI, DESCRIPCION VARCHAR(60) COLLATE TSQL_CI, FECHA DATETIME)");
    run("CREATE TABLE SECRETO (NOMBRE VARCHAR(20), CLAVE VARCHAR(20))");
    const char* rows[][2] = {{"1", "Caja"}, {"11", "Caja chica"}, {"2", "Banco 'Sur'"}, {"A_1", "order by x"},
                             {"A%2", "100% [bruto]"}, {"--", "/* nota */"}};
    for (auto& r : rows) {
      run("INSERT INTO T VALUES ('" + platform::sqlQuote(r[0]) + "', '" + platform::sqlQuote(r[1]) +
          "', '2024-01-02 00:00:00')");
      f->codes.insert(r[0]);
    }
    run("INSERT INTO SECRETO VALUES ('ADMIN', 'clave'), ('1', 'Caja')");
    f->ui.onFailure = [](const std::string&) { __builtin_trap(); };
    platform::setUi(&f->ui);
    return f;
  }();
  return *fx;
}

// The picker's own statements; the code column, the columns a box may filter.
struct Statement {
  const char* sql;
  int codeColumn, boxes;
};
const Statement kStatements[] = {
    {"SELECT DESCRIPCION, CODIGO FROM T  with(nolock)  ORDER BY DESCRIPCION", 1, 2},
    {"SELECT CODIGO, DESCRIPCION, FECHA FROM T WHERE DESCRIPCION <> 'x order by y' ORDER BY CODIGO", 0, 2},
    {"SELECT CODIGO, COUNT(*) AS N FROM T GROUP BY CODIGO ORDER BY CODIGO", 0, 1},
    {"SELECT TOP 100 CODIGO, DESCRIPCION, FECHA FROM T WHERE CODIGO IN (SELECT CODIGO FROM T ORDER BY CODIGO)", 0, 2},
    {"SELECT [CODIGO], DESCRIPCION FROM T /* order by */ -- group by\r\n", 0, 2},
    {"SELECT CODIGO, DESCRIPCION, FECHA FROM T", 0, 2},
};

void dbCheck(const Statement& st, const std::vector<std::string>& texts, bool like) {
  Fixture& fx = fixture();
  lookup::GridPicker g;
  g.SQL = st.sql;
  g.CfgUsaConsultaLIKE = like;
  g.Load();
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string t = texts[i];
    if (!t.empty() && t[0] == '\x02') {
      t.erase(0, 1);
      if (g.columns.size() > 2) g.ColumnClick(2);
    }
    const int box = int(i % size_t(st.boxes));
    g.boxes[size_t(box)] = t;
    g.FiltrarServidor(box);
  }
  for (const auto& r : g.rows) check(fx.codes.count(r.cells.at(size_t(st.codeColumn))) == 1);
  check(fx.ui.ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool like = data[0] & 1;
  const Statement& st = kStatements[(data[0] >> 1) % (sizeof kStatements / sizeof kStatements[0])];
  std::vector<std::string> parts(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0x01) parts.emplace_back();
    else parts.back() += char(data[i]);
  }
  const std::vector<std::string> texts(parts.begin() + 1, parts.end());
  pureCheck(parts[0], texts, like);
  if (size <= 4096 && texts.size() <= 8) dbCheck(st, texts, like);
  return 0;
}
