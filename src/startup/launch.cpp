/*
 * Builds the parameter text for sibling programs and starts them as detached processes. MenuExes
 * trims the extra parameter, appends the parametrosHermano text, and chooses the folder: none for
 * a path holding a backslash, the application folder otherwise. It then hands the line to
 * arrancar, which finds the file, checks that it is executable, starts it and writes the process
 * id. Each step runs under one Trap whose handler shows the error, and a failed step ends
 * MenuExes.
 */
#include "startup/launch.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/folders.h"
#include "platform/process_launcher.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "platform/zeltnet.h"
#include "startup/error_report.h"
#include "startup/globals.h"

namespace startup {

std::string parametrosHermano(const std::string& extra) {
  const data::DB_Dll& b = data::gBase();
  // The plain password goes on the command line: the suite's programs read it there.
  return " ; @server=" + b.gServidor + "; @dbname=" + b.gDBName + "; @usuario=" + data::gUsuarioLogeado +
         "; @Password=" + data::gClaveUsuario + "; @ParametroAdicional=" + extra +
         "; zelt@ ; @UsuarioLogeado = " + data::gUsuarioLogeado + "; @Caja=" + gCaja + ";";
}

namespace {

// "folder + text" as a command line: the program is the text up to its first
// blank (found ignoring case, no ".exe"; "\" read as "/"), the rest one argument.
void arrancar(const std::string& folder, const std::string& linea, int32_t& tarea) {
  // Only the first blank splits, so "prog a b" gives the program "prog" and the single argument "a
  // b"; a line with no blank gets an empty argument.
  size_t blank = linea.find(' ');
  std::string prog = blank == std::string::npos ? linea : linea.substr(0, blank);
  std::string tail = blank == std::string::npos ? std::string() : linea.substr(blank + 1);
  const std::string full = platform::joinPath(folder, prog);
  const size_t slash = full.rfind('/');
  // With no slash in the joined path, the file is searched for in "./"; an empty name (a line
  // starting with a blank) skips the search and raises FileNotFound.
  const std::string dir = slash == std::string::npos ? std::string("./") : full.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  std::optional<std::string> found;
  if (!name.empty()) found = platform::findFile(dir, name);
  if (!found) throw vb::Error(vb::err::FileNotFound, vb::errorText(vb::err::FileNotFound), platform::exeName());
  const std::string path = *found;
  QFileInfo fi(QString::fromStdString(path));
  if (!fi.isFile() || !fi.isExecutable())
    throw vb::Error(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall), platform::exeName());
  int64_t pid = 0;
  // A failed start and a zero id both raise InvalidProcCall, so tarea is written only after a
  // start that returned an id.
  if (!platform::launcher().startDetached(path, tail, &pid) || pid == 0)
    throw vb::Error(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall), platform::exeName());
  tarea = int32_t(pid);
}

}  // namespace

void MenuExes(const std::string& programa, std::string& parametroAdicional, int32_t& tarea) {
  platform::Trap trap([](const vb::Error& e) {
    return platform::actionFromAnswer(MuestraError(e, std::nullopt, "MenuExes"));
  });
  std::string param;
  if (!trap([&] {
        // The caller's string is cut in place: "a b c" becomes "b c", and a text without a blank
        // stays whole.
        size_t blank = parametroAdicional.find(' ');
        if (blank != std::string::npos) parametroAdicional = parametroAdicional.substr(blank + 1);
      }))
    return;
  if (!trap([&] { param = parametrosHermano(parametroAdicional); })) return;
  if (programa.find('\\') != std::string::npos) {
    // A full path behind a six-character prefix.
    if (!trap([&] { arrancar("", vb::Mid(programa, 7) + param, tarea); })) return;
  } else {
    std::string folder = zeltnet::clsUtilidades().NormalizarRuta(platform::appFolder());
    // InStrCI finds "SHELL" anywhere in the text, ignoring case; when found, Mid from 7 drops the
    // first six characters, e.g. "shell:v_ma_articulos @x" becomes "v_ma_articulos @x".
    std::string texto = vb::InStrCI(programa, "SHELL") > 0 ? vb::Mid(programa, 7) : programa;
    if (!trap([&] { arrancar(folder, texto + param, tarea); })) return;
  }
  // Here tarea is still 0 only if arrancar never wrote a process id.
  if (tarea == 0)
    platform::ui().msgBox("Opcion no Implementada!\rComuniquese con su proveedor de sistemas", 16, "Atención");
}

bool esCodigoArticulo(std::string_view codigo) {
  if (codigo.empty()) return false;
  // Decoding to UTF-16 lets non-ASCII letters pass through isLetter, while ASCII is limited to the
  // listed set: "A-1.2/3" passes, "A;B" and "A=B" do not.
  const QString s = QString::fromUtf8(codigo.data(), qsizetype(codigo.size()));
  for (QChar ch : s) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' ||
                      u == '-' || u == '.' || u == '/';
      if (!ok) return false;
    } else if (!ch.isLetter()) {
      return false;  // also the replacement of a byte that is not UTF-8
    }
  }
  return true;
}

bool AbrirArticulo(const std::string& codigo) {
  if (!esCodigoArticulo(codigo)) return false;
  if (!platform::findFile(platform::appFolder(), "v_ma_articulos")) return false;  // not installed
  std::string extra;
  int32_t tarea = 0;
  // No "\" in the text: MenuExes takes the program from the application folder.
  MenuExes("shell:v_ma_articulos @idarticulo=" + gUtilidades().RellenarCeros(codigo, 25), extra, tarea);
  return tarea != 0;
}

void AbrirDocumento(const std::string& documento, const vb::Variant& minimizado) {
  std::string texto = documento;
  // Text with a blank and no quote is wrapped in quotes, so a b.pdf becomes "a b.pdf"; text that
  // already holds a quote is passed as it is.
  if (texto.find('"') == std::string::npos && texto.find(' ') != std::string::npos) texto = "\"" + texto + "\"";
  // A flag that CBool cannot convert counts as false.
  int estilo = vb::CBool(minimizado).value_or(false) ? 6 : 1;
  zeltnet::clsSistema().AbrirArchivoShell(vb::Variant(0), "", texto, "", "", estilo, vb::Variant());
}

}  // namespace startup
