/*
 * Reads and builds the semicolon-separated connection parameter string. valorToken finds one
 * token's value using 1-based VB string positions. ParseParametros runs it for each token under
 * one Trap, so a token that raises leaves its field as it was. ParametrosDesdeIni produces a
 * default string from INI values in the same format.
 */
#include "startup/param_string.h"

#include "platform/vb.h"

namespace startup {

namespace {
std::string sinCaracter(std::string s, char c) {
  std::erase(s, c);
  return s;
}
}  // namespace

std::optional<std::string> valorToken(const std::string& s, const std::string& token) {
  const size_t pos = vb::InStrCI(s, token);
  if (pos == 0) return std::nullopt;
  const size_t semi = vb::InStr(s, ";", pos);
  int64_t len;
  if (semi == 0) {
    if (!vb::EqualsCI(token, "@ParametroAdicional"))
      vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall));
    len = int64_t(token.size());
  } else {
    // The length runs from just after the token to just before the ';'. For "@Caja=1;", pos 1,
    // semi 8 and a 5-character token give 8 - 5 - 1 = 2, so Mid takes "=1" and the result is "1".
    len = int64_t(semi) - int64_t(token.size()) - int64_t(pos);
  }
  if (len < 0) vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall));
  std::string v = vb::Mid(s, int64_t(pos + token.size()), len);
  return vb::Trim(sinCaracter(v, '='));
}

void ParseParametros(const std::string& s, ParametrosConexion& out,
                     const platform::Trap::Handler& handler) {
  platform::Trap trap(handler);
  auto take = [&](const char* token, std::string& target, const std::string& absent) {
    trap([&] {
      auto v = valorToken(s, token);
      target = v ? *v : absent;
    });
  };
  take("@ParametroAdicional", out.parametroAdicional, "");
  take("@Menu", out.menu, "");
  take("@Server", out.servidor, "");
  take("@DbName", out.dbName, "");
  take("@Usuario", out.usuario, "");
  std::string logeado;
  take("@UsuarioLogeado", logeado, "");
  // A blank @UsuarioLogeado falls back to the trimmed @Usuario; a non-blank one is kept untrimmed.
  out.usuarioLogeado = vb::Trim(logeado).empty() ? vb::Trim(out.usuario) : logeado;
  trap([&] {
    auto v = valorToken(s, "@Password");
    if (!v) return;
    out.claveTexto = *v;
    // A password equal to the database name, or to the marker, sets claveEsMarcador and stores the
    // marker itself as clave. An absent token leaves clave, claveTexto and the flag untouched.
    out.claveEsMarcador = vb::EqualsCI(*v, out.dbName) || vb::EqualsCI(*v, kPasswordMarker);
    out.clave = out.claveEsMarcador ? std::string(kPasswordMarker) : *v;
  });
  take("@Caja", out.caja, "1");
}

std::string lineaComando(int argc, const char* const* argv) {
  std::string s;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) s += ' ';
    s += argv[i];
  }
  return s;
}

std::string ParametrosDesdeIni(const std::string& maquina, const std::string& usuarioSO,
                               const IniAccess& ini) {
  const std::string seccion = vb::UCase(maquina) + "|" + vb::UCase(usuarioSO) + "BaseDeDatos";
  std::string servidor = ini.leerIni(seccion, "Servidor", "");
  std::string db = ini.leerIni(seccion, "DbName", "");
  // The defaults are encrypted before being passed, so desencriptar returns them as plain text
  // when the key is absent.
  std::string usuario = ini.desencriptar(ini.leerIni(seccion, "Usuario", ini.encriptar("Kalvoro")));
  std::string clave =
      ini.desencriptar(ini.leerIni(seccion, "UserPassWord", ini.encriptar("pardelo")));
  servidor = sinCaracter(servidor, '|');
  db = sinCaracter(db, '|');
  usuario = sinCaracter(usuario, '|');
  clave = sinCaracter(clave, '|');
  return "@server=" + servidor + "; @dbname= " + db + "; @usuario= " + usuario +
         "; @Password= " + clave + "; @ParametroAdicional=; @Caja=1;zelt@";
}

std::string ExtraeServidor(const std::string& servidor) {
  std::string r = servidor;
  if (auto p = r.find('/'); p != std::string::npos) r = r.substr(p + 1);
  if (auto p = r.find(':'); p != std::string::npos) r = r.substr(0, p);
  return r;
}

}  // namespace startup
