// The connection parameter string: one table of strings and the values the
// parse gives, plus the token rules that a table cannot show.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/vb.h"
#include "startup/param_string.h"
#include "startup/startup.h"

using startup::ParametrosConexion;

namespace {

// clave is nullopt when the string has no password token. marcador mirrors claveEsMarcador and
// defaults to false.
struct Case {
  const char* name;
  std::string s;
  std::string server, db, usuario, logeado;
  std::optional<std::string> clave;
  std::string caja, menu, adicional;
  bool marcador = false;
};

// The rows trace these rules. @Caja falls back to "1" only when the token is absent; "a=b" loses
// its '='; a password equal to the database name in any case, or both left empty, becomes the
// marker "% %". @usuario is also matched inside @UsuarioLogeado, giving "LogeadoANA". A last token
// without ';' leaves @Menu empty, while @ParametroAdicional takes up to 19 characters.
TEST(ParamString, ParseTable) {
  const std::vector<Case> cases = {
      {"full string from a sibling",
       " ; @server=SRV01; @dbname=EMP1; @usuario=ana; @Password=secreto; @ParametroAdicional=X1; "
       "zelt@ ; @UsuarioLogeado = ana ; @Caja=3;",
       "SRV01", "EMP1", "ana", "ana", "secreto", "3", "", "X1"},
      {"caja absent", "@server=S; @dbname=D; @usuario=U; @Password=P;", "S", "D", "U", "U", "P", "1", "", ""},
      {"caja present and empty", "@server=S; @dbname=D; @usuario=U; @Caja=;", "S", "D", "U", "U",
       std::nullopt, "", "", ""},
      {"capital tokens", "@SERVER=S; @DBNAME=D; @USUARIO=U; @PASSWORD=P;", "S", "D", "U", "U", "P", "1", "",
       ""},
      {"equals sign dropped", "@dbname=D; @usuario=U; @Password=a=b;", "", "D", "U", "U", "ab", "1", "", ""},
      {"password equal to db in other case", "@dbname=EMP1; @usuario=U; @Password=emp1;", "", "EMP1", "U",
       "U", "% %", "1", "", "", true},
      {"both empty give the marker", "@dbname=; @usuario=U; @Password=;", "", "", "U", "U", "% %", "1", "",
       "", true},
      {"marker written as such", "@dbname=D; @Password=% %;", "", "D", "", "", "% %", "1", "", "", true},
      {"logeado alone: user reads inside the token", "@UsuarioLogeado=ANA;", "", "", "LogeadoANA", "ANA",
       std::nullopt, "1", "", ""},
      {"menu last without ';' stays empty", "@dbname=D; @Menu X", "", "D", "", "", std::nullopt, "1", "", ""},
      {"adicional last without ';' takes 19 characters", "@dbname=D; @ParametroAdicional=X", "", "D", "",
       "", std::nullopt, "1", "", "X"},
      {"empty string", "", "", "", "", "", std::nullopt, "1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParametrosConexion p;
    // Called without a handler, so the missing ';' cases above go through the parse's default
    // error path.
    startup::ParseParametros(c.s, p);
    EXPECT_EQ(p.servidor, c.server);
    EXPECT_EQ(p.dbName, c.db);
    EXPECT_EQ(p.usuario, c.usuario);
    EXPECT_EQ(p.usuarioLogeado, c.logeado);
    EXPECT_EQ(p.clave, c.clave);
    EXPECT_EQ(p.caja, c.caja);
    EXPECT_EQ(p.menu, c.menu);
    EXPECT_EQ(p.parametroAdicional, c.adicional);
    EXPECT_EQ(p.claveEsMarcador, c.marcador);
  }
}

TEST(ParamString, MissingSemicolonRaisesFiveAndKeepsTarget) {
  ParametrosConexion p;
  p.menu = "antes";
  int errores = 0;
  // The @Menu token has no closing ';', which raises error 5. The handler answers Next, so the
  // parse goes on, @Menu keeps its earlier value, and the @dbname read before it is kept.
  startup::ParseParametros("@dbname=D; @Menu=X", p, [&](const vb::Error& e) {
    EXPECT_EQ(e.number, 5);
    ++errores;
    return platform::Action::Next;
  });
  EXPECT_EQ(errores, 1);
  EXPECT_EQ(p.menu, "antes");
  EXPECT_EQ(p.dbName, "D");
}

TEST(ParamString, IniDefaultString) {
  startup::IniAccess ini;
  std::vector<std::string> seen;
  // Records every read as section/key/default. With four reads in all, the test checks the order:
  // Servidor first, Usuario third.
  ini.leerIni = [&](const std::string& sec, const std::string& key, const std::string& def) {
    seen.push_back(sec + "/" + key + "/" + def);
    // The '|' in this server value does not reach the result, which reads "SRV01".
    if (key == "Servidor") return std::string("SRV|01");
    if (key == "DbName") return std::string("EMP1");
    return def;
  };
  ini.encriptar = [](const std::string& s) { return "E(" + s + ")"; };
  // Strips the "E(" and ")" added by encriptar, so an encrypted default comes back as the plain
  // text seen in the expected string.
  ini.desencriptar = [](const std::string& s) { return s.substr(2, s.size() - 3); };
  EXPECT_EQ(startup::ParametrosDesdeIni("pc1", "ana", ini),
            "@server=SRV01; @dbname= EMP1; @usuario= Kalvoro; @Password= pardelo; "
            "@ParametroAdicional=; @Caja=1;zelt@");
  ASSERT_EQ(seen.size(), 4u);
  // The section is machine and user upper-cased, joined by '|', followed by "BaseDeDatos": "pc1"
  // and "ana" give "PC1|ANABaseDeDatos".
  EXPECT_EQ(seen[0], "PC1|ANABaseDeDatos/Servidor/");
  EXPECT_EQ(seen[2], "PC1|ANABaseDeDatos/Usuario/E(Kalvoro)");
}

TEST(ParamString, ExtraeServidorAndCommandLine) {
  // A prefix up to '/' and a ":port" suffix are dropped, while a backslash instance name is kept.
  EXPECT_EQ(startup::ExtraeServidor("tcp/host1:1433"), "host1");
  EXPECT_EQ(startup::ExtraeServidor("host1"), "host1");
  EXPECT_EQ(startup::ExtraeServidor("SRV\\INST:1500"), "SRV\\INST");
  const char* argv[] = {"dsh60", "@server=S;", "@dbname=D;"};
  // Arguments after argv[0] are joined with single blanks, and argc 1 gives "".
  EXPECT_EQ(startup::lineaComando(3, argv), "@server=S; @dbname=D;");
  EXPECT_EQ(startup::lineaComando(1, argv), "");
}

// The command line start-up reads is the process's arguments joined as
// lineaComando joins them, a blank inside one argument and any letter kept.
TEST(ParamString, StartUpReadsTheProcessCommandLine) {
  // QCoreApplication keeps references to argc and argv, so these arrays must outlive app, which
  // they do as locals of the same scope.
  char name[] = "dsh60", a[] = "@server=S; @dbname=D;", b[] = "@usuario=Ñandú;";
  char* argv[] = {name, a, b};
  int argc = 3;
  QCoreApplication app(argc, argv);
  EXPECT_EQ(startup::defaultStartupServices().lineaComando(), "@server=S; @dbname=D; @usuario=Ñandú;");
}

}  // namespace
