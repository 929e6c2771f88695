#pragma once
// The connection parameter string the suite's programs hand each other:
// "@server=...; @dbname=...; @usuario=...; @Password=...; ...". Tokens are
// found by plain case-insensitive substring search (so "@Usuario" also
// matches inside "@UsuarioLogeado"; the suite's programs rely on it).

#include <functional>
#include <optional>
#include <string>

#include "platform/trap.h"

namespace startup {

constexpr const char* kPasswordMarker = "% %";

struct ParametrosConexion {
  std::string parametroAdicional;
  std::string menu;
  std::string servidor;
  std::string dbName;
  std::string usuario;
  std::string usuarioLogeado;
  std::optional<std::string> clave;  // nullopt: "@Password" absent, gClaveUsuario stays
  std::string claveTexto;            // the "@Password" value as written (Oracle login)
  std::string caja = "1";
  // The marker "% %" came from this parse (only then may start-up read the stored password).
  bool claveEsMarcador = false;
};

// Value of one token: text up to the next ";", every "=" removed, trimmed.
// Absent token -> nullopt. No ";" after it: "@ParametroAdicional" takes the
// next 19 characters, any other token raises vb::Error 5.
std::optional<std::string> valorToken(const std::string& s, const std::string& token);

// Parses every token in the fixed order. A token that raises runs through
// `handler` (start-up closes its progress window and goes on); its target
// keeps the value `out` held.
void ParseParametros(const std::string& s, ParametrosConexion& out,
                     const platform::Trap::Handler& handler = platform::ignoreAll);

// argv[1..] joined with single blanks.
std::string lineaComando(int argc, const char* const* argv);

// The default string built from the per-machine INI file. `leerIni(section,
// key, default)` reads QX000MN.INI; `encriptar`/`desencriptar` are the cipher.
struct IniAccess {
  std::function<std::string(const std::string& section, const std::string& key,
                            const std::string& def)> leerIni;
  std::function<std::string(const std::string&)> encriptar;
  std::function<std::string(const std::string&)> desencriptar;
};
std::string ParametrosDesdeIni(const std::string& maquina, const std::string& usuarioSO,
                               const IniAccess& ini);

// Server without a prefix up to "/" and without ":port" ("tcp/host1:1433" -> "host1").
std::string ExtraeServidor(const std::string& servidor);

}  // namespace startup
