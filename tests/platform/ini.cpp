// Reading and writing INI files with the Windows profile rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "platform/ini.h"

using namespace platform;

namespace {

class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::string(std::getenv("HOME")) + "/";
    data_ = root_ + "data/";
    app_ = root_ + "app/";
    mkdir(data_.c_str(), 0755);
    mkdir(app_.c_str(), 0755);
    setDataFolder(data_);
    setAppFolder(app_);
    // Windows-1252 with CR LF, names in another case than the callers use.
    write(data_ + "QX000MN.INI",
          "; comment line\r\n"
          "[Conexion]\r\n"
          "Servidor =  SRV01  \r\n"
          "Base=\"DEMO\"\r\n"
          "Vacia=\r\n"
          "Comillas=\"\"\r\n"
          "Nota=a;b\r\n"
          ";Oculta=1\r\n"
          "Usuario=Jos\xE9\r\n"
          "[Otra]\r\n"
          "Servidor=OTRO\r\n"
          "[conexion]\r\n"
          "Tarde=no\r\n");
    write(app_ + "Solo.ini", "[S]\nK=app\n");
    std::remove((data_ + "solo.ini").c_str());
    std::remove((data_ + "Solo.ini").c_str());
  }
  void TearDown() override {
    setDataFolder("");
    setAppFolder("");
  }
  static void write(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string root_, data_, app_;
};

}  // namespace

TEST_F(Ini, ReadsWithProfileRules) {
  struct Case { const char* file; const char* section; const char* key; const char* want; };
  const Case cases[] = {
      {"qx000mn.ini", "CONEXION", "servidor", "SRV01"},  // any case, trimmed
      {"QX000MN.INI", "Conexion", "Base", "DEMO"},       // one pair of quotes removed
      {"QX000MN.INI", "Conexion", "Vacia", ""},          // present but empty: not the default
      {"QX000MN.INI", "Conexion", "Comillas", ""},
      {"QX000MN.INI", "Conexion", "Nota", "a;b"},        // ";" only comments at line start
      {"QX000MN.INI", "Conexion", ";Oculta", "def"},
      {"QX000MN.INI", "Conexion", "Usuario", "José"},    // Windows-1252
      {"QX000MN.INI", "Conexion", "Falta", "def"},       // missing key
      {"QX000MN.INI", "Otra", "Servidor", "OTRO"},
      {"QX000MN.INI", "Conexion", "Tarde", "def"},       // only the first section counts
      {"QX000MN.INI", "Nada", "Servidor", "def"},
      {"missing.ini", "Conexion", "Servidor", "def"},
      {"solo.INI", "s", "k", "app"},                     // application folder second
  };
  for (const auto& c : cases)
    EXPECT_EQ(LeerIni(c.file, c.section, c.key, "def"), c.want) << c.section << "/" << c.key;
  write(data_ + "solo.ini", "[S]\r\nK=data\r\n");
  EXPECT_EQ(LeerIni("Solo.ini", "S", "K"), "data");  // data folder first
  EXPECT_EQ(LeerIni(app_ + "SOLO.ini", "S", "K"), "app");  // a path names its folder
}

TEST_F(Ini, WritesIntoTheDataFolder) {
  EXPECT_TRUE(EscribirIni("qx000mn.ini", "conexion", "SERVIDOR", "SRV02"));
  EXPECT_TRUE(EscribirIni("qx000mn.ini", "Conexion", "Nueva", "Año"));
  EXPECT_TRUE(EscribirIni("qx000mn.ini", "Tercera", "K", "v"));
  EXPECT_EQ(LeerIni("QX000MN.INI", "Conexion", "Servidor"), "SRV02");
  EXPECT_EQ(LeerIni("QX000MN.INI", "Conexion", "Nueva"), "Año");
  EXPECT_EQ(LeerIni("QX000MN.INI", "Tercera", "K"), "v");
  EXPECT_EQ(LeerIni("QX000MN.INI", "Conexion", "Usuario"), "José");
  EXPECT_NE(slurp(data_ + "QX000MN.INI").find("Nueva=A\xF1o\r\n"), std::string::npos);
  // Only the application folder has it: the data folder gets a copy with the change.
  EXPECT_TRUE(EscribirIni("Solo.ini", "S", "Otra", "1"));
  EXPECT_EQ(LeerIni("Solo.ini", "S", "K"), "app");
  EXPECT_EQ(LeerIni("Solo.ini", "S", "Otra"), "1");
  EXPECT_EQ(slurp(app_ + "Solo.ini"), "[S]\nK=app\n");
}
