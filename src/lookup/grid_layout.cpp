/*
 * Holds the grid picker's size arithmetic in twips, and the loading and saving of
 * CONSULTASLEN.KVR, a file of lines that pair a quoted table name with quoted widths separated by
 * bars. Reading runs leerAnchos → widthsPath → readReplaced → readWidthsFile, looked up by fold of
 * widthsKey. Saving runs grabarAnchos → replaceWhole, whose callback rebuilds the whole file
 * through widthsFileWith from the old bytes. The file is CP1252 text, decoded and encoded line by
 * line.
 */
#include "lookup/grid_layout.h"

#include <cmath>

#include "data/sql_tokens.h"
#include "lookup/lookup_text.h"
#include "platform/folders.h"
#include "platform/shared_file.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "startup/globals.h"

namespace lookup {

// Example on a non-article list with "@10": a text field of size 80 is capped to 60, then gives
// 70; type 131 of any size gives 12, then 22.
int columnLetters(int adoType, int definedSize, bool articleList, bool plus10) {
  int w = (adoType == 6 || adoType == 131) ? 12 : definedSize;
  if (w >= 60) w = 60;
  if (!articleList && plus10) w += 10;
  return w;
}

bool isArticleList(const std::string& sql) {
  return data::findInCode(sql, "V_MA_ARTICULOS") != std::string::npos ||
         data::findInCode(sql, "STK_MA_ARTICULOS") != std::string::npos;
}

// Example: widths 1000 and 2000 on a 19200 screen give boxes at 0 and 1000, 950 and 1950 wide,
// list 3360, strip 3360, scrollMax CLng(3840 × 0.6) = 2304 and window 3640. When the list width
// plus 360 reaches the screen width, the window takes the screen width less 480.
GridSizes calcularAncho(const std::vector<double>& widths, double screenWidth) {
  GridSizes g;
  double left = 0, total = 0;
  for (double w : widths) {
    g.boxLeft.push_back(left);
    // A column narrower than the box margin would give a negative box.
    g.boxWidth.push_back(std::max(0.0, w - 50));
    left += w;
    total += w;
  }
  g.listWidth = total + 360;
  g.stripWidth = double(vb::CLng(total)) + 360;
  g.scrollWidth = total;
  // A strip wider than 32700 pins scrollMax at 32700 instead of scaling it.
  g.scrollMax = g.stripWidth > 32700 ? 32700 : vb::CLng((g.stripWidth + 480) * 0.6);
  g.windowWidth = g.listWidth + 360 < screenWidth ? g.listWidth + 280 : screenWidth - 480;
  return g;
}

// Defaults: Accept at 100, Cancel centred, Nueva at the right edge less 150. Example with Nueva
// hidden: frame 2000, Accept 1200 and Cancel 1000 overflow (2600 > 2000). Both become 600, half of
// Accept's width rather than Cancel's own, and Cancel moves to 1250.
ButtonLayout layoutButtons(double frameWidth, double aceptarWidth, double cancelarWidth, bool nuevaVisible) {
  ButtonLayout b{100, aceptarWidth, (frameWidth - cancelarWidth) / 2, cancelarWidth,
                 frameWidth - (cancelarWidth + 150)};
  if (!nuevaVisible) {
    if (b.aceptarWidth + b.cancelarWidth + 400 > frameWidth) {
      b.aceptarWidth = b.aceptarWidth / 2;
      b.cancelarWidth = b.aceptarWidth;
      b.aceptarLeft = 100;
      b.cancelarLeft = frameWidth - (b.cancelarWidth + 150);
      b.nuevaLeft = b.cancelarLeft;
    } else {
      b.cancelarLeft = b.nuevaLeft;
    }
  }
  return b;
}

namespace {
// Two quoted fields separated by a comma; nullopt for anything else.
std::optional<std::pair<std::string, std::string>> splitLine(const std::string& line) {
  // Blanks are skipped around the fields and the comma. A field ends at its next quote, so it
  // cannot hold one, and any text after the second field is ignored.
  size_t i = 0;
  auto quoted = [&](std::string& out) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '"') return false;
    size_t e = line.find('"', i + 1);
    if (e == std::string::npos) return false;
    out = line.substr(i + 1, e - i - 1);
    i = e + 1;
    return true;
  };
  std::pair<std::string, std::string> f;
  if (!quoted(f.first)) return std::nullopt;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != ',') return std::nullopt;
  ++i;
  if (!quoted(f.second)) return std::nullopt;
  return f;
}

// Splits on CRLF, a lone CR or a lone LF. A final terminator adds no empty line, but a blank line
// inside the text comes out as "", and readWidthsFile stops there.
std::vector<std::string> lines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t e = bytes.find_first_of("\r\n", i);
    if (e == std::string::npos) e = bytes.size();
    out.push_back(bytes.substr(i, e - i));
    if (e < bytes.size() && bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') ++e;
    i = e + 1;
  }
  return out;
}

std::string widthText(double w) {
  // Whole twips, as the file is read back on any regional setting.
  return std::to_string(long(std::llround(w)));
}
}  // namespace

// Only pieces ended by "|" count, so "1000|2000|" gives two widths and "1000|2000" gives one. A
// piece that TextoAMoneda rejects is read by vb::Val instead.
std::map<std::string, std::vector<double>> readWidthsFile(const std::string& bytes) {
  std::map<std::string, std::vector<double>> out;
  for (const std::string& raw : lines(platform::fromCp1252(bytes))) {
    auto f = splitLine(raw);
    if (!f) break;  // a short line ends reading
    std::vector<double> ws;
    std::string rest = f->second;
    size_t bar;
    while ((bar = rest.find('|')) != std::string::npos) {
      std::string piece = rest.substr(0, bar);
      double w = 0;
      try {
        w = startup::gUtilidades().TextoAMoneda(piece).toDouble();
      } catch (const vb::Error&) {
        w = vb::Val(piece);
      }
      ws.push_back(w);
      rest.erase(0, bar + 1);
    }
    out[fold(f->first)] = ws;
  }
  return out;
}

std::string widthsPath() {
  const std::string folder = platform::dataFolder();
  if (auto f = platform::findFile(folder, "CONSULTASLEN.KVR")) return *f;
  return platform::joinPath(folder, "CONSULTASLEN.KVR");
}

std::string widthsKey(const std::string& mTabla) {
  return sameText(mTabla, "Stk_ma_articulos") ? "VT_MA_ARTICULOS" : mTabla;
}

std::optional<std::vector<double>> leerAnchos(const std::string& tabla) {
  auto bytes = platform::readReplaced(widthsPath());
  if (!bytes) return std::nullopt;
  auto all = readWidthsFile(*bytes);
  auto it = all.find(fold(widthsKey(tabla)));
  if (it == all.end()) return std::nullopt;
  return it->second;
}

// Lines are split before they are decoded. An unreadable line therefore goes back byte for byte,
// while blank lines are dropped.
std::string widthsFileWith(const std::string& oldBytes, const std::string& tabla,
                           const std::vector<double>& widths) {
  std::string out;
  for (const std::string& raw : lines(oldBytes)) {
    auto f = splitLine(platform::fromCp1252(raw));
    if (!f) {
      // Not ours to judge: a line we cannot read is kept as it is.
      if (!raw.empty()) out += raw + "\r\n";
      continue;
    }
    // Every existing line for the table is dropped, whatever its case.
    if (sameText(f->first, tabla)) continue;
    out += platform::toCp1252("\"" + f->first + "\",\"" + f->second + "\"") + "\r\n";
  }
  std::string ws;
  // Each width ends with "|", which readWidthsFile needs in order to take it.
  for (double w : widths) ws += widthText(w) + "|";
  out += platform::toCp1252("\"" + tabla + "\",\"" + ws + "\"") + "\r\n";
  return out;
}

void grabarAnchos(const std::string& tabla, const std::vector<double>& widths) {
  const std::string path = widthsPath();
  const std::string aux = platform::joinPath(platform::dataFolder(), "CONSULTASLEN.AUX");
  const platform::WriteOutcome w = platform::replaceWhole(path, aux, [&](const std::optional<std::string>& old) {
    // When there is no old file, the callback gets nullopt and the result is a file of this one
    // line.
    return widthsFileWith(old.value_or(""), widthsKey(tabla), widths);
  });
  if (!w) vb::raise(75, platform::writeRefusal("Path/File access error", path, w.error), "GrabarAnchosColumnas");
}

}  // namespace lookup
