// BASES.TXT: the comma reader on fixture bytes, key lookup, and the exact
// bytes the appender writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "platform/vb.h"
#include "startup/bases_file.h"
#include "startup/globals.h"

namespace {

// Reads in binary so that CR and LF bytes are compared exactly.
std::string readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The temporary stream truncates the file and writes raw bytes, without newline translation.
void writeAll(const std::string& p, const std::string& b) { std::ofstream(p, std::ios::binary) << b; }

// Each record has five comma fields: key, database, a third field, password and server. Two
// records are ended by CR LF or by a lone CR; the last one may lack a break. A blank key is parsed
// but not listed. Duplicate keys are both listed, but lookup returns the first. Lookup trims the
// key (" EMP1 / S " finds "EMP1 / S") but compares case-sensitively.
TEST(BasesFile, ParseTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> list;
    std::string lookup;         // key looked up
    std::string server, db;     // found record ("" when none)
  };
  const std::vector<Case> cases = {
      {"two records", "EMP1 / SRV01,Emp1,Emp1,P1,SRV01\r\nEMP2 / SRV02,Emp2,Emp2,P2,SRV02:1500\r\n",
       {"EMP1 / SRV01", "EMP2 / SRV02"}, "EMP2 / SRV02", "SRV02:1500", "Emp2"},
      {"lone CR before a record", "EMP1 / S,Emp1,U,P,S\rEMP2 / S,Emp2,U,P,S\r\n", {"EMP1 / S", "EMP2 / S"},
       "EMP2 / S", "S", "Emp2"},
      {"no final break", "EMP1 / S,Emp1,U,P,S", {"EMP1 / S"}, " EMP1 / S ", "S", "Emp1"},
      {"blank key not listed", " ,X,U,P,S\r\nEMP1 / S,Emp1,U,P,S\r\n", {"EMP1 / S"}, "EMP1 / S", "S", "Emp1"},
      {"duplicate key: first wins", "K,A,U,P,S1\r\nK,B,U,P,S2\r\n", {"K", "K"}, "K", "S1", "A"},
      {"key compare is case-sensitive", "EMP1 / S,Emp1,U,P,S\r\n", {"EMP1 / S"}, "emp1 / s", "", ""},
      {"empty file", "", {}, "K", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recs = startup::parseBases(c.bytes);
    EXPECT_EQ(startup::clavesListables(recs), c.list);
    auto r = startup::buscarBase(recs, c.lookup);
    EXPECT_EQ(r ? r->servidor : "", c.server);
    EXPECT_EQ(r ? r->dbName : "", c.db);
  }
}

// The key is the trimmed, upper-cased name and server joined by " / ", with ":port" dropped:
// "srv01\inst:1500" gives "SRV01\INST".
TEST(BasesFile, KeyRule) {
  EXPECT_EQ(startup::claveConexion(" Empresa ", "srv01\\inst:1500"), "EMPRESA / SRV01\\INST");
  EXPECT_EQ(startup::claveConexion("demo", "(sqlite)"), "DEMO / (SQLITE)");
}

// Arguments are trimmed before writing; the fourth one is stored through Encriptar. The appender
// adds the record plus CR LF. After a final piece without a break, it inserts only a CR, which the
// parser accepts as a lone CR. A blank trailing piece is kept, and the record follows it directly.
TEST(BasesFile, AppenderBytes) {
  const std::string rec = "EMP1 / S,Emp1,Emp1," + startup::Encriptar("Emp1") + ",S";
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string after;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, rec + "\r\n"},
      {"empty file", "", rec + "\r\n"},
      {"ends with CR LF", "A,B,C,D,E\r\n", "A,B,C,D,E\r\n" + rec + "\r\n"},
      {"no final break", "A,B,C,D,E", "A,B,C,D,E\r" + rec + "\r\n"},
      {"blank last piece", "A,B,C,D,E\r\n   ", "A,B,C,D,E\r\n   " + rec + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = platform::joinPath(platform::dataFolder(), "BASES.TXT");
    // Each case reuses the path, so the old file is removed first; the "no file" case needs it
    // absent.
    std::filesystem::remove(path);
    if (c.before) writeAll(path, *c.before);
    startup::AgregarConexionBasesTxt(path, " EMP1 / S ", "Emp1 ", "Emp1", "Emp1", " S", false);
    EXPECT_EQ(readAll(path), c.after);
    // What the appender wrote reads back as the record.
    auto r = startup::buscarBase(startup::parseBases(readAll(path)), "EMP1 / S");
    ASSERT_TRUE(r);
    EXPECT_EQ(startup::Desencriptar(r->password), "Emp1");
  }
}

// A comma, double quote, CR or LF in any field raises error 5 before anything is written, so the
// file keeps its original bytes.
TEST(BasesFile, AppenderRefusesFieldsThatBreakTheFormat) {
  const std::string path = platform::joinPath(platform::dataFolder(), "BASES.TXT");
  writeAll(path, "A,B,C,D,E\r\n");
  struct Case {
    std::string clave, db, srv;
  };
  const std::vector<Case> cases = {
      {"K", "D", "host,1433"}, {"K", "D", "a\"b"}, {"K", "D", "x\ry"}, {"K", "D", "x\ny"},
      {"EMP,1 / S", "Emp,1", "S"},
  };
  for (const Case& c : cases) {
    try {
      startup::AgregarConexionBasesTxt(path, c.clave, c.db, c.db, "D", c.srv, false);
      ADD_FAILURE() << "accepted " << c.clave << " " << c.srv;
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number, 5);
      EXPECT_EQ(e.description, "Los datos de la conexión no pueden contener comas, comillas ni saltos de línea.");
    }
  }
  EXPECT_EQ(readAll(path), "A,B,C,D,E\r\n");
}

// With the last flag true, the server field gets a '#' prefix. Accented letters are written as
// single Latin-1 bytes (Ñ as 0xD1) and still match a lookup by "AÑO / S".
TEST(BasesFile, OracleFlagAndAccents) {
  const std::string path = platform::joinPath(platform::dataFolder(), "b.txt");
  startup::AgregarConexionBasesTxt(path, "AÑO / S", "Año", "Año", "x", "S", true);
  const std::string bytes = readAll(path);
  EXPECT_EQ(bytes.substr(0, 8), "A\xD1O / S,");
  EXPECT_EQ(bytes.substr(bytes.size() - 5), ",#S\r\n");
  auto r = startup::buscarBase(startup::parseBases(bytes), "AÑO / S");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dbName, "Año");
}

// A missing file reads as no records, while a path that exists but cannot be read as a file, here
// a directory, raises vb::Error.
TEST(BasesFile, UnreadableFileIsAnErrorMissingOneIsEmpty) {
  const std::string folder = platform::dataFolder();
  EXPECT_TRUE(startup::leerBases(platform::joinPath(folder, "none.txt")).empty());
  const std::string dir = platform::joinPath(folder, "dir.txt");
  std::filesystem::create_directory(dir);
  EXPECT_THROW(startup::leerBases(dir), vb::Error);
}

}  // namespace
