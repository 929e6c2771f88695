/*
 * Reads and writes INI values held as Windows-1252 text. A name without a folder is looked for,
 * ignoring case, in the data folder and then in the application folder. Reading scans the lines
 * for the first matching section and key, ignoring case. Writing rebuilds the whole file with the
 * entry replaced or inserted and hands it to replaceWhole with a ".tmp" companion. LeerIni and
 * EscribirIni catch exceptions and return the default or false.
 */
#include "platform/ini.h"

#include <vector>

#include "platform/folders.h"
#include "platform/shared_file.h"
#include "platform/text.h"
#include "platform/vb.h"

namespace platform {

namespace {

bool hasFolder(const std::string& name) {
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
}

// Splits at CR LF, lone CR or lone LF.
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      cur += s[i];
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// "[name]" -> name, trimmed; nullopt for other lines.
std::optional<std::string> sectionOf(const std::string& line) {
  std::string t = trimBlanks(line);
  if (t.size() < 2 || t[0] != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return trimBlanks(std::string_view(t).substr(1, close - 1));
}

bool isComment(const std::string& line) {
  std::string t = trimBlanks(line);
  return !t.empty() && t[0] == ';';
}

std::string unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// A name with a folder keeps the spelling of an existing file found there, else the path as given.
// A bare name is always written in the data folder, never in the application folder.
std::string writeTarget(const std::string& archivo) {
  if (hasFolder(archivo)) {
    std::string path = joinPath("", archivo);
    size_t slash = path.rfind('/');
    std::string folder = path.substr(0, slash + 1);
    std::string name = path.substr(slash + 1);
    if (auto f = findFile(folder, name)) return *f;
    return path;
  }
  const std::string data = dataFolder();
  if (auto f = findFile(data, archivo)) return *f;
  return joinPath(data, archivo);
}

}  // namespace

std::optional<std::string> findIniFile(const std::string& archivo) {
  if (archivo.empty()) return std::nullopt;
  if (hasFolder(archivo)) {
    std::string path = joinPath("", archivo);
    size_t slash = path.rfind('/');
    return findFile(path.substr(0, slash + 1), path.substr(slash + 1));
  }
  if (auto f = findFile(dataFolder(), archivo)) return f;
  return findFile(appFolder(), archivo);
}

// Comment lines are skipped anywhere, and lines without "=" are ignored. The value is trimmed,
// then one pair of matching quotes is removed: key = "a b" gives a b.
std::optional<std::string> readIniValue(const std::string& path, const std::string& seccion,
                                        const std::string& clave) {
  auto bytes = readReplaced(path);
  if (!bytes) return std::nullopt;
  const std::string wantSection = trimBlanks(seccion);
  const std::string wantKey = trimBlanks(clave);
  bool inSection = false;
  for (const std::string& raw : splitLines(fromCp1252(*bytes))) {
    if (isComment(raw)) continue;
    if (auto s = sectionOf(raw)) {
      // Only the first section of that name counts, as with the profile functions.
      if (inSection) return std::nullopt;
      inSection = vb::EqualsCI(*s, wantSection);
      continue;
    }
    if (!inSection) continue;
    size_t eq = raw.find('=');
    if (eq == std::string::npos) continue;
    if (!vb::EqualsCI(trimBlanks(std::string_view(raw).substr(0, eq)), wantKey)) continue;
    return unquote(trimBlanks(std::string_view(raw).substr(eq + 1)));
  }
  return std::nullopt;
}

std::string LeerIni(const std::string& archivo, const std::string& seccion,
                    const std::string& clave, const std::string& defecto) {
  try {
    auto path = findIniFile(archivo);
    if (!path) return defecto;
    auto v = readIniValue(*path, seccion, clave);
    return v ? *v : defecto;
  } catch (const std::exception&) {
    return defecto;
  }
}

bool EscribirIni(const std::string& archivo, const std::string& seccion, const std::string& clave,
                 const std::string& valor) {
  try {
    const std::string target = writeTarget(archivo);
    // When no current bytes come in and the name has no folder, the application folder's copy
    // supplies the starting lines, so the first write keeps its other entries.
    auto withEntry = [&](std::optional<std::string> bytes) {
      if (!bytes && !hasFolder(archivo)) {
        if (auto fromApp = findFile(appFolder(), archivo)) bytes = readFileBytes(*fromApp);
      }
      std::vector<std::string> lines = bytes ? splitLines(fromCp1252(*bytes)) : std::vector<std::string>{};
      const std::string entry = clave + "=" + valor;
      bool inSection = false, done = false;
      size_t sectionEnd = std::string::npos;
      for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (isComment(lines[i])) continue;
        if (auto s = sectionOf(lines[i])) {
          if (inSection) break;
          inSection = vb::EqualsCI(*s, trimBlanks(seccion));
          if (inSection) sectionEnd = i + 1;
          continue;
        }
        if (!inSection) continue;
        // sectionEnd follows the section's last non-blank, non-comment line. With "[S]", "a=1",
        // "", "[T]", a new b=2 goes right after a=1. The next header ends the scan, so later
        // duplicate sections stay untouched.
        if (!trimBlanks(lines[i]).empty()) sectionEnd = i + 1;
        size_t eq = lines[i].find('=');
        if (eq != std::string::npos &&
            vb::EqualsCI(trimBlanks(std::string_view(lines[i]).substr(0, eq)), trimBlanks(clave))) {
          // The whole line is replaced, so the key takes the spelling of clave.
          lines[i] = entry;
          done = true;
        }
      }
      if (!done) {
        if (sectionEnd == std::string::npos) {
          // A missing section is appended at the end, its header written as given, untrimmed.
          lines.push_back("[" + seccion + "]");
          lines.push_back(entry);
        } else {
          lines.insert(lines.begin() + long(sectionEnd), entry);
        }
      }
      std::string out;
      // Every line, the last included, ends in CR LF.
      for (const auto& l : lines) out += toCp1252(l) + "\r\n";
      return out;
    };
    return bool(replaceWhole(target, target + ".tmp", withEntry));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace platform
