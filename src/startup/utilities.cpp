/*
 * Small helpers shared by the windows. ExisteCuenta looks an account up by its main code and its
 * optional code; every step runs under a platform::Trap whose handler turns the user's answer to
 * MuestraError into an action, and a failed step leaves through fin. ExisteArchivo checks a path
 * through the platform file finder. ListaSeleccionados and MarcaLista read and set the row
 * selection of a Qt item view. textoProgreso builds the bar's text, imagenProgreso draws the text
 * and the bar into a QImage, and DibujaProgreso turns the Variant into a number and puts the image
 * into a label.
 */
#include "startup/utilities.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "data/db_dll.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "startup/error_report.h"
#include "startup/globals.h"

namespace startup {

bool ExisteCuenta(std::string& codigo, data::Recordset* rs, bool soloLectura, bool& opcional) {
  data::Recordset propio;
  // With no recordset passed, a local one is used and fin closes it; a passed one is left open for
  // the caller.
  data::Recordset& r = rs ? *rs : propio;
  data::DB_Dll& base = data::gBase();
  // Read-only asks for a forward-only, read-only cursor; otherwise a dynamic, optimistic one, so
  // the caller can edit the found row.
  const int cursor = soloLectura ? data::ado::adOpenForwardOnly : data::ado::adOpenDynamic;
  const int lock = soloLectura ? data::ado::adLockReadOnly : data::ado::adLockOptimistic;
  bool encontrado = false;

  platform::Trap trap([](const vb::Error& e) {
    return platform::actionFromAnswer(MuestraError(e, std::nullopt, "ExisteCuenta"));
  });
  // The same recordset serves both lookups, so the earlier result is closed before each reopen.
  auto abre = [&](const char* campo) {
    if (r.isOpen()) r.Close();
    // The code is typed by the user: quoted.
    std::string sql = std::string("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE ") + campo +
                      " =  '" + platform::sqlQuote(codigo) + "'";
    base.AbrirRecordset(sql, r, nullptr, cursor, lock, -1, true);
  };
  auto fin = [&] {
    if (!rs) {
      // Errors while closing the local recordset are ignored, so the result already decided
      // stands.
      platform::Trap ignored(platform::ignoreAll);
      ignored([&] {
        if (propio.isOpen()) propio.Close();
      });
    }
    return encontrado;
  };

  if (!trap([&] { abre(opcional ? "CodigoOpcional" : "Codigo"); })) return fin();
  // Empty when the EOF test itself was trapped, else whether a row was found.
  auto hay = trap.test([&] { return !r.EOF(); });
  if (!hay) return fin();
  if (*hay) {
    // A hit by the first column replaces codigo with the row's main Codigo, so a typed optional
    // code comes back as the main code.
    if (!trap([&] { codigo = gUtilidades().ValorATexto(r["Codigo"]); })) return fin();
    encontrado = true;
    return fin();
  }
  if (opcional) {
    // Typed as an optional code but it is a main code: found, nothing changes.
    if (!trap([&] { abre("Codigo"); })) return fin();
    auto otro = trap.test([&] { return !r.EOF(); });
    if (!otro) return fin();
    // Here codigo and opcional stay as typed; the recordset stays on the Codigo row.
    encontrado = *otro;
    return fin();
  }
  // A main code with no row: tried as an optional code; on a hit opcional turns true and codigo
  // becomes that row's main Codigo.
  if (!trap([&] { abre("CodigoOpcional"); })) return fin();
  auto otro = trap.test([&] { return !r.EOF(); });
  if (!otro) return fin();
  if (*otro) {
    if (!trap([&] {
          opcional = true;
          codigo = gUtilidades().ValorATexto(r["Codigo"]);
        }))
      return fin();
    encontrado = true;
  }
  return fin();
}

bool ExisteArchivo(const std::string& ruta) {
  namespace fs = std::filesystem;
  // Example: "\"C:\\dir\\a.txt\"" becomes C:/dir/a.txt, searched as a.txt in C:/dir/; a bare name
  // is searched in ./ and a trailing slash leaves an empty name, so false.
  std::string limpia = vb::Replace(ruta, "\"", "");
  if (limpia.empty()) return false;
  std::string normal = vb::Replace(limpia, "\\", "/");
  size_t barra = normal.find_last_of('/');
  std::string carpeta = barra == std::string::npos ? std::string("./") : normal.substr(0, barra + 1);
  std::string nombre = barra == std::string::npos ? normal : normal.substr(barra + 1);
  if (nombre.empty()) return false;
  auto hallado = platform::findFile(carpeta, nombre);
  if (!hallado) return false;
  std::error_code ec;
  // A folder opens on this system; only a regular file counts.
  if (!fs::is_regular_file(*hallado, ec)) return false;
  // The last test opens the file, so a file that cannot be read gives false.
  std::ifstream f(*hallado, std::ios::binary);
  return f.is_open();
}

int16_t ListaSeleccionados(const QAbstractItemView& lista, std::vector<std::string>& seleccion,
                           int16_t derecha, bool recortar) {
  const QAbstractItemModel* modelo = lista.model();
  const QItemSelectionModel* sel = lista.selectionModel();
  if (!modelo || !sel) return 0;
  std::vector<std::string> items;
  const QModelIndex raiz = lista.rootIndex();
  // Only rows under the view's root index are read, through the display text of column 0.
  for (int i = 0; i < modelo->rowCount(raiz); ++i) {
    if (!sel->isRowSelected(i, raiz)) continue;
    std::string texto = modelo->index(i, 0, raiz).data(Qt::DisplayRole).toString().toStdString();
    if (derecha == -1) items.push_back(vb::Trim(texto));
    else {
      // Any negative length other than -1 raises InvalidProcCall, but only once a selected row is
      // reached.
      if (derecha < 0) vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall));
      std::string parte = vb::Right(texto, size_t(derecha));
      items.push_back(recortar ? vb::Trim(parte) : parte);
    }
  }
  const auto n = int16_t(items.size());
  // The vector is replaced only when something was selected.
  if (n > 0) seleccion = std::move(items);
  return n;
}

void MarcaLista(QAbstractItemView& lista, bool estado, int16_t actual) {
  QAbstractItemModel* modelo = lista.model();
  QItemSelectionModel* sel = lista.selectionModel();
  if (!modelo || !sel) return;
  const QModelIndex raiz = lista.rootIndex();
  // Remembered before the selection changes, for the -1 case.
  const int recordado = lista.currentIndex().row();
  const auto modo = (estado ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                    QItemSelectionModel::Rows;
  // Rows makes the whole row follow the selection change, not only column 0.
  for (int i = 0; i < modelo->rowCount(raiz); ++i) sel->select(modelo->index(i, 0, raiz), modo);
  const int fila = actual == -1 ? recordado : actual;
  // NoUpdate keeps the selection just made; a negative row clears the current index, as when
  // actual is -1 and no row was current.
  sel->setCurrentIndex(fila >= 0 ? modelo->index(fila, 0, raiz) : QModelIndex(),
                       QItemSelectionModel::NoUpdate);
}

std::string textoProgreso(const std::string& caption, double porcentaje) {
  // Format "###": halves away from zero, nothing at all for zero.
  double r = std::round(porcentaje);
  // Traces: 12.5 gives "Cap 13%", 0.4 rounds to 0 and gives "Cap %", -0.4 rounds to -0, which
  // equals 0, so also "Cap %".
  std::string numero = r == 0 ? std::string() : std::to_string(int64_t(r));
  return caption + " " + numero + "%";
}

QImage imagenProgreso(QSize tamano, const QFont& fuente, double porcentaje, int32_t colorBGR,
                      const std::string& caption) {
  QImage img(tamano, QImage::Format_RGB32);
  img.fill(Qt::white);
  // One percent is one hundredth of the width: a 200-pixel label at 37.5 draws a 75-pixel bar.
  const double escala = tamano.width() / 100.0;  // ScaleWidth 100
  QPainter p(&img);
  p.setFont(fuente);
  const QString texto = QString::fromStdString(textoProgreso(caption, porcentaje));
  const QFontMetrics fm(fuente);
  const int ancho = fm.horizontalAdvance(texto);
  const int alto = fm.height();
  // 50 units is the middle of the width, so the text is centred on it.
  const double x = 50.0 * escala - ancho / 2.0;
  const double y = (tamano.height() - alto) / 2.0;
  p.setPen(Qt::black);
  // drawText takes the baseline, so the ascent is added to the top of the centred text.
  p.drawText(QPointF(x, y + fm.ascent()), texto);
  const double largo = porcentaje * escala;
  // Zero or a negative percentage draws no bar.
  if (largo > 0) {
    // Red is the low byte, green the next, blue the third: 0xFF0000 gives blue.
    const QColor color(colorBGR & 0xFF, (colorBGR >> 8) & 0xFF, (colorBGR >> 16) & 0xFF);
    // Not-xor pen: each pixel becomes NOT(pen XOR screen).
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.fillRect(QRectF(0, 0, largo, tamano.height()), color);
  }
  // Painting must end before the image is handed back.
  p.end();
  return img;
}

void DibujaProgreso(QLabel& picture, const vb::Variant& porcentaje, int32_t colorBGR,
                    const std::string& caption) {
  const double pct = vb::CDbl(porcentaje);
  QSize tamano = picture.size();
  // An empty label size would give an empty image, so 1x1 is used instead.
  if (tamano.isEmpty()) tamano = QSize(1, 1);
  picture.setPixmap(QPixmap::fromImage(imagenProgreso(tamano, picture.font(), pct, colorBGR, caption)));
  // repaint paints at once instead of waiting for the event loop.
  picture.repaint();
}

}  // namespace startup
