#pragma once
// The grid picker's column and window arithmetic, in twips, and the
// column-width file CONSULTASLEN.KVR shared with the suite's other programs.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lookup {

// Width of a column in "X" letters: the defined size, 12 for money and
// numeric fields, at most 60; "@10" adds 10 after the cap on non-article lists.
int columnLetters(int adoType, int definedSize, bool articleList, bool plus10);
// Article list: the statement reads V_MA_ARTICULOS or STK_MA_ARTICULOS.
bool isArticleList(const std::string& sql);

struct GridSizes {
  std::vector<double> boxLeft, boxWidth;  // per column
  double listWidth = 0, stripWidth = 0, scrollWidth = 0;
  long scrollMax = 0;
  double windowWidth = 0;
};
// Boxes over their columns (width - 50, never below 0), list, strip, scroll
// bar and window from the column widths and the screen width.
GridSizes calcularAncho(const std::vector<double>& columnWidths, double screenWidth);

struct ButtonLayout {
  double aceptarLeft = 0, aceptarWidth = 0, cancelarLeft = 0, cancelarWidth = 0, nuevaLeft = 0;
};
// The button row of a frame `frameWidth` wide; a hidden "Nueva Busqueda"
// hands its place to Cancel, halving both buttons when they do not fit.
ButtonLayout layoutButtons(double frameWidth, double aceptarWidth, double cancelarWidth, bool nuevaVisible);

// ---- CONSULTASLEN.KVR
// Saved widths per table (upper-cased key), the later line winning; reading
// stops at the first line that is not two quoted fields.
std::map<std::string, std::vector<double>> readWidthsFile(const std::string& bytes);
// Path of the file in the data folder (an existing spelling when one matches).
std::string widthsPath();
// The name the file keys a table by ("Stk_ma_articulos" is saved as the view).
std::string widthsKey(const std::string& mTabla);
// The widths of `tabla` from the file; nullopt when there is none (no file,
// no line).
std::optional<std::vector<double>> leerAnchos(const std::string& tabla);
// The file's new bytes: every other table's line unchanged and in order, then
// this table's line.
std::string widthsFileWith(const std::string& oldBytes, const std::string& tabla,
                           const std::vector<double>& widths);
// Writes the work copy CONSULTASLEN.AUX and renames it over the file in one
// step; where the folder refuses the rename (another user's file in a
// sticky folder) the file is written in place, never left torn
// (platform::replaceWhole). Raises vb::Error 75 when it cannot be written.
void grabarAnchos(const std::string& tabla, const std::vector<double>& widths);

}  // namespace lookup
