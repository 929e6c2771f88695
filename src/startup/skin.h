#pragma once
// The suite's look for a window: the skin chosen per user and database in
// the machine's INI file, and the window icon. Both run with errors
// ignored: a failing step is skipped without a word.

#include <cstdint>
#include <string>

class QWidget;

namespace startup {

extern int16_t gEstiloSkin;  // 1..4 pick a skin; anything else the last one

// Skin path (relative to the application folder, "/" separators) and colour
// scheme file of a skin number.
struct SkinFile {
  std::string path;
  std::string scheme;
};
SkinFile skinFile(int16_t estilo);

void AplicarSkin(QWidget& Formulario);
void AplicarIconoForm(QWidget& Formulario);

}  // namespace startup
