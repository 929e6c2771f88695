#include "startup/shortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

#include "platform/folders.h"
#include "platform/ui.h"
#include "platform/vb.h"

namespace startup {
namespace {

std::string gDesktop;

// Inside a double-quoted Exec argument, " ` $ \ take a backslash; then the
// desktop-entry string escape doubles every backslash; % is written %%.
std::string quoteExecArg(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
    q += c;
  }
  q += '"';
  std::string out;
  for (char c : q) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";  // a line break in data must not start a new key
    else if (c == '\r') out += "\\r";
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out;
}

// A plain string value of a desktop entry: backslash and line breaks escaped.
std::string entryString(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

}  // namespace

std::string desktopFolder() {
  if (!gDesktop.empty()) return gDesktop;
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

void setDesktopFolder(const std::string& folder) { gDesktop = folder; }

std::string shortcutArguments(const std::string& servidor, const std::string& dbName,
                              const std::string& userId) {
  return " ; @server=" + servidor + "; @dbname=" + dbName + "; @usuario=" + userId +
         "; @Password=; @ParametroAdicional=; zelt@ ; @UsuarioLogeado = ; @Caja=;";
}

std::string desktopExec(const std::string& target, const std::string& arguments) {
  return quoteExecArg(target) + " " + quoteExecArg(arguments);
}

bool CrearAccesoDirecto(const std::string& TxtServidor, const std::string& TxtDbName,
                        const std::string& TxtUserId) {
  using namespace platform;
  try {
    std::string desktop = desktopFolder();
    std::string nombre = vb::Trim(appTitle());
    if (nombre.empty()) nombre = exeName();
    std::string path = joinPath(desktop, nombre + ".desktop");
    std::string target = joinPath(appFolder(), exeName());

    if (QFileInfo::exists(QString::fromStdString(path))) {
      ui().msgBox("El acceso directo ya existe.", mb::Information, "Acceso Directo");
      return false;
    }
    // A missing desktop folder is an error, not something to create.
    if (!QFileInfo(QString::fromStdString(desktop)).isDir())
      throw vb::Error(76, "No se encontró la carpeta del escritorio: " + desktop, exeName());

    std::string text = "[Desktop Entry]\nType=Application\nName=" + entryString(nombre) + "\nExec=" +
                       desktopExec(target, shortcutArguments(TxtServidor, TxtDbName, TxtUserId)) +
                       "\nTerminal=false\n";
    std::string icon = joinPath(appFolder(), "dsh60.png");
    if (QFileInfo::exists(QString::fromStdString(icon))) text += "Icon=" + entryString(icon) + "\n";

    // Written under a temporary name, then renamed: never a half-written entry.
    std::string tmp = path + ".tmp";
    QFile f(QString::fromStdString(tmp));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw vb::Error(75, f.errorString().toStdString(), exeName());
    if (f.write(text.data(), qint64(text.size())) != qint64(text.size()) || !f.flush()) {
      f.close();
      QFile::remove(QString::fromStdString(tmp));
      throw vb::Error(75, "No se pudo escribir " + tmp, exeName());
    }
    f.close();
    ::chmod(tmp.c_str(), 0755);
    if (!QFile::rename(QString::fromStdString(tmp), QString::fromStdString(path))) {
      QFile::remove(QString::fromStdString(tmp));
      throw vb::Error(75, "No se pudo crear " + path, exeName());
    }
  } catch (const vb::Error& e) {
    // Stop after the error: the success message would be a lie.
    ui().msgBox("Se ha producido un error: " + e.description, mb::Critical, "Error");
    return false;
  }
  ui().msgBox("Acceso directo creado correctamente en el escritorio.", mb::Information, "Acceso Directo");
  return true;
}

}  // namespace startup
