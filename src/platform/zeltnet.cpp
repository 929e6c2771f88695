/*
 * Implements the utility classes on the platform layer: padding and parsing of text, replacement,
 * amounts in Spanish words, error dialogs, focus movement, INI access, a progress window and a
 * file-open dialog. Many members only forward to a platform function. The amount spelling is built
 * by words() and below1000() from the unit, ten and hundred tables. clsProgreso keeps its texts in
 * an Impl and creates the Qt window lazily, only when a QApplication exists, so the same calls
 * also work without a GUI.
 */
#include "platform/zeltnet.h"

#include "platform/query_failure.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/password_codec.h"
#include "platform/process_launcher.h"
#include "platform/ui.h"

namespace zeltnet {

namespace {

// An empty string does not count as digits, so blank keys take the RellenarTexto path.
bool allAsciiDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Null and Empty read as ""; every other value goes through vb::CStr.
std::string textOf(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return "";
  return vb::CStr(v);
}

// ---- amount in words
const char* const kUnits[] = {"",          "UN",        "DOS",        "TRES",      "CUATRO",
                              "CINCO",     "SEIS",      "SIETE",      "OCHO",      "NUEVE",
                              "DIEZ",      "ONCE",      "DOCE",       "TRECE",     "CATORCE",
                              "QUINCE",    "DIECISÉIS", "DIECISIETE", "DIECIOCHO", "DIECINUEVE",
                              "VEINTE",    "VEINTIÚN",  "VEINTIDÓS",  "VEINTITRÉS", "VEINTICUATRO",
                              "VEINTICINCO", "VEINTISÉIS", "VEINTISIETE", "VEINTIOCHO",
                              "VEINTINUEVE"};
// Tens below thirty are spelt whole in kUnits, so the first three slots are never read.
const char* const kTens[] = {"", "", "", "TREINTA", "CUARENTA", "CINCUENTA", "SESENTA", "SETENTA",
                             "OCHENTA", "NOVENTA"};
// Slot 1 serves 101..199; exactly 100 is handled as CIEN by below1000.
const char* const kHundreds[] = {"",            "CIENTO",     "DOSCIENTOS", "TRESCIENTOS",
                                 "CUATROCIENTOS", "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS",
                                 "OCHOCIENTOS", "NOVECIENTOS"};

// An empty side is skipped, so zero parts such as the remainder of 2000 leave no stray blanks.
std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

// Spells 0..999: 0 gives "", 21 gives VEINTIÚN, and 345 gives TRESCIENTOS CUARENTA Y CINCO.
std::string below1000(int n) {
  if (n == 100) return "CIEN";
  std::string s = kHundreds[n / 100];
  int r = n % 100;
  if (r < 30) return join(s, kUnits[r]);
  std::string t = kTens[r / 10];
  if (r % 10) t += std::string(" Y ") + kUnits[r % 10];
  return join(s, t);
}

// Splits at billón (10^12), millón and mil, recursing on the count and on the remainder. A count
// of one is written UN BILLÓN, UN MILLÓN or plain MIL. Example: 2001500 gives DOS MILLONES joined
// with words(1500), which is MIL QUINIENTOS.
std::string words(uint64_t n) {
  if (n == 0) return "";
  const uint64_t billion = 1000000000000ull, million = 1000000ull;
  if (n >= billion) {
    uint64_t b = n / billion;
    return join(b == 1 ? "UN BILLÓN" : words(b) + " BILLONES", words(n % billion));
  }
  if (n >= million) {
    uint64_t m = n / million;
    return join(m == 1 ? "UN MILLÓN" : words(m) + " MILLONES", words(n % million));
  }
  if (n >= 1000) {
    uint64_t k = n / 1000;
    return join(k == 1 ? "MIL" : below1000(int(k)) + " MIL", words(n % 1000));
  }
  return below1000(int(n));
}

}  // namespace

// ---------------------------------------------------------------- clsUtilidades

std::string clsUtilidades::AlinearTexto(const std::string& texto, int ancho) const {
  if (ancho <= 0) return texto;
  size_t len = vb::Len(texto);
  // An over-long text keeps its last `ancho` characters, not its first.
  if (len >= size_t(ancho)) return vb::Right(texto, size_t(ancho));
  return vb::Space(size_t(ancho) - len) + texto;
}

std::string clsUtilidades::RellenarTexto(const vb::Variant& valor, std::optional<int> ancho) const {
  std::string s = textOf(valor);
  if (!ancho) return s;
  // A negative width counts as 0, which cuts the text to "".
  size_t w = size_t(std::max(0, *ancho));
  size_t len = vb::Len(s);
  if (len >= w) return vb::Left(s, w);
  return s + vb::Space(w - len);
}

std::string clsUtilidades::RellenarCeros(const vb::Variant& valor, std::optional<int> ancho) const {
  std::string s = textOf(valor);
  if (!ancho) return s;
  std::string t = vb::Trim(s);
  // Non-digit values are blank-padded from the untrimmed text, so "AB" with width 4 gives "AB  ".
  if (!allAsciiDigits(t)) return RellenarTexto(s, ancho);
  size_t w = size_t(std::max(0, *ancho));
  // The trimmed digits are what get padded or cut, so "   1" with width 4 becomes "0001".
  if (t.size() >= w) return t.substr(0, w);
  return std::string(w - t.size(), '0') + t;
}

vb::Currency clsUtilidades::TextoAMoneda(const std::string& texto) const {
  std::string t = vb::Trim(texto);
  // Blank text is 0 rather than an error; only a failed parseCurrency raises 13.
  if (t.empty()) return vb::Currency();
  auto c = vb::parseCurrency(t);
  if (!c) vb::raise(vb::err::TypeMismatch);
  return *c;
}

int32_t clsUtilidades::TextoAEntero(const std::string& texto) const {
  std::string t = vb::Trim(texto);
  if (t.empty()) return 0;
  // IsNumeric rejects non-numeric text with 13 before CLng is reached. CLng then applies its own
  // rounding and range check.
  if (!vb::IsNumeric(t)) vb::raise(vb::err::TypeMismatch);
  return vb::CLng(vb::Variant(t));
}

std::string clsUtilidades::ValorATexto(const vb::Variant& valor) const { return textOf(valor); }

int32_t clsUtilidades::ContarPalabras(const std::string& texto) const {
  int32_t n = 0;
  bool inWord = false;
  for (char c : texto) {
    // A word is counted at its first character after a separator, so "  a  b " gives 2.
    bool sep = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!sep && !inWord) ++n;
    inWord = !sep;
  }
  return n;
}

std::string clsUtilidades::LimpiarTexto(const std::string& texto, std::string_view c1,
                                        std::string_view c2, std::string_view c3) const {
  std::string out = texto;
  // Each argument is one character in UTF-8: removing its byte sequence
  // removes exactly that code point.
  for (std::string_view c : {c1, c2, c3}) {
    // Empty arguments are skipped. For every other argument, all occurrences of its first
    // character are removed.
    if (c.empty()) continue;
    std::string one = vb::Left(c, 1);
    out = vb::Replace(out, one, "");
  }
  return out;
}

std::string clsUtilidades::Reemplazar(const std::string& texto, const std::string& buscar,
                                      const std::string& reemplazo) const {
  return vb::Replace(texto, buscar, reemplazo);
}

std::string clsUtilidades::ReemplazarTexto(const std::string& texto, const std::string& buscar,
                                           const std::string& reemplazo) const {
  return vb::ReplaceCI(texto, buscar, reemplazo);
}

int clsUtilidades::MostrarError(const vb::Error& error, const vb::Variant&, const std::string& rutina,
                                int16_t* respuesta) const {
  // An error that platform::isEchoOfShownFailure recognises gets no dialog. It is answered as
  // Abort, just as if the user had chosen it.
  if (platform::isEchoOfShownFailure(error)) {
    if (respuesta) *respuesta = int16_t(platform::mb::Abort);
    return platform::mb::Abort;
  }
  std::string prompt = vb::reportMessage(error);
  if (!rutina.empty()) prompt += "\r\nRutina: " + rutina;
  // The error's source titles the dialog when it is set; otherwise the application title is used.
  std::string title = error.source.empty() ? platform::appTitle() : error.source;
  int answer = platform::ui().msgBox(prompt, platform::mb::AbortRetryIgnore | platform::mb::Critical,
                                     title);
  if (respuesta) *respuesta = int16_t(answer);
  return answer;
}

std::string clsUtilidades::Encriptar(const std::string& texto) const {
  return platform::Encriptar(texto);
}

std::string clsUtilidades::Desencriptar(const std::string& texto) const {
  return platform::Desencriptar(texto);
}

std::string clsUtilidades::NormalizarRuta(const std::string& ruta) const {
  if (ruta.empty()) return "/";
  return platform::normalizeFolder(ruta);
}

void clsUtilidades::AjustarTexto(std::string& texto) const {
  std::string t = vb::Trim(texto);
  // Blank text becomes today. Text that parses day-first is rewritten as dd/mm/yyyy, and anything
  // else is kept trimmed, not rejected.
  if (t.empty()) {
    texto = vb::formatDate(platform::now(), "dd/mm/yyyy");
  } else if (auto d = vb::parseDayFirst(t, false)) {
    texto = vb::formatDate(*d, "dd/mm/yyyy");
  } else {
    texto = t;
  }
}

std::string clsUtilidades::ImporteEnLetras(const vb::Variant& importe) const {
  // Strings go through TextoAMoneda, so blank is 0 and non-numeric text raises 13. Any other
  // Variant goes through CCur.
  vb::Currency c = importe.isString() ? TextoAMoneda(importe.get<std::string>())
                                      : vb::CCur(importe);
  // The amount is rounded to two places first, so the cents below are whole.
  c = c.rounded(2);
  bool negative = c.raw() < 0;
  // Negating as -(raw+1)+1 keeps the most negative raw value from overflowing.
  uint64_t raw = negative ? uint64_t(-(c.raw() + 1)) + 1 : uint64_t(c.raw());
  uint64_t whole = raw / uint64_t(vb::Currency::Scale);
  // The remainder below one whole unit, scaled down by 100, is the cents figure printed with two
  // digits.
  int cents = int(raw % uint64_t(vb::Currency::Scale) / 100);
  // words(0) is empty, so a zero whole part is written CERO explicitly.
  std::string w = whole == 0 ? "CERO" : words(whole);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", cents);
  // MENOS is added only when the rounded raw value is negative, so an amount that rounds to zero
  // has no sign.
  return (negative ? "MENOS " : "") + w + " CON " + buf + "/100";
}

// ---------------------------------------------------------------- clsSistema

std::string clsSistema::NombreEquipo() const { return platform::machineName(); }
std::string clsSistema::UsuarioWindows() const { return platform::osUserName(); }
std::string clsSistema::CarpetaTemporal() const { return platform::tempFolder(); }

bool clsSistema::AbrirArchivoShell(const vb::Variant&, const std::string&,
                                   const std::string& archivo, const std::string&,
                                   const std::string&, int, const vb::Variant&) const {
  std::string t = archivo;
  // Only one pair of quotes around the whole text is removed; a lone quote or inner quotes stay.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return platform::launcher().openDocument(t);
}

// ---------------------------------------------------------------- clsCampos

void clsCampos::MoverFoco(int codigoTecla) const {
  if (!EsTeclaConfirmar(codigoTecla)) return;
  // Without a QApplication there are no widgets to move between, so the call does nothing.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QWidget* w = QApplication::focusWidget();
  if (!w) return;
  // Walks the focus chain once round, stopping on returning to the start. It takes the first
  // widget that is tab-focusable, enabled, visible and in the same top-level window.
  for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
    if ((n->focusPolicy() & Qt::TabFocus) && n->isEnabled() && n->isVisible() &&
        n->window() == w->window()) {
      n->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void clsCampos::FiltrarTecla(QWidget*, int&) const {}

int clsCampos::IndiceCampo(const std::string& campo, const std::vector<std::string>& camposDeCajas) const {
  // When a field name appears twice, the first match wins.
  for (size_t i = 0; i < camposDeCajas.size(); ++i)
    if (vb::EqualsCI(camposDeCajas[i], campo)) return int(i);
  return -1;
}

// ---------------------------------------------------------------- clsIni

std::string clsIni::LeerIni(const std::string& archivo, const std::string& seccion,
                            const std::string& clave, const std::string& defecto) const {
  return platform::LeerIni(archivo, seccion, clave, defecto);
}

bool clsIni::EscribirIni(const std::string& archivo, const std::string& seccion,
                         const std::string& clave, const std::string& valor) const {
  return platform::EscribirIni(archivo, seccion, clave, valor);
}

// ---------------------------------------------------------------- clsProgreso

struct clsProgreso::Impl {
  // Shown in the bold first label. Kept even with no window, so the accessors also work without a
  // GUI.
  std::string titulo;
  // Always three entries, matching the labels 1..3 that refresh fills.
  std::vector<std::string> textos = std::vector<std::string>(3);
  bool shown = false;
  // QPointer goes null if Qt deletes the window elsewhere, and ensureWindow then builds a new one.
  QPointer<QWidget> window;
  QLabel* labels[4] = {};

  void ensureWindow() {
    // Builds the window once. Without a QApplication, window stays null and refresh does nothing.
    if (window || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // A plain top-level window: modeless and never kept above the others.
    window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setWindowTitle(QString::fromStdString(platform::appTitle()));
    // The window appears without taking focus from the one the user is typing in.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(window);
    for (auto*& l : labels) {
      l = new QLabel(window);
      l->setTextFormat(Qt::PlainText);
      layout->addWidget(l);
    }
    QFont f = labels[0]->font();
    f.setBold(true);
    labels[0]->setFont(f);
    window->setMinimumWidth(360);
  }

  void refresh() {
    if (!window) return;
    labels[0]->setText(QString::fromStdString(titulo));
    for (int i = 0; i < 3; ++i) labels[i + 1]->setText(QString::fromStdString(textos[size_t(i)]));
    if (!window->isVisible()) window->show();
    // Paints the new texts during a long loop. User input is excluded, so clicks cannot re-enter
    // the caller.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
};

clsProgreso::clsProgreso() : d_(std::make_unique<Impl>()) {}

clsProgreso::~clsProgreso() {
  // Top-level widgets may only be deleted while the application object lives.
  if (d_->window && QCoreApplication::instance()) delete d_->window.data();
}

// The handle is ignored; only the text is used.
void clsProgreso::MostrarProgreso(const std::string& texto, int64_t) {
  d_->titulo = texto;
  d_->shown = true;
  d_->ensureWindow();
  d_->refresh();
}

void clsProgreso::ActualizarProgreso(int64_t, const std::string& texto1, const std::string& texto2,
                                     const std::string& texto3) {
  // All three texts are replaced, so omitted ones become empty.
  d_->textos = {texto1, texto2, texto3};
  d_->shown = true;
  d_->ensureWindow();
  d_->refresh();
}

void clsProgreso::CerrarProgreso() {
  // hide keeps the window for reuse; the next Mostrar or Actualizar shows it again through
  // refresh.
  d_->shown = false;
  if (d_->window) d_->window->hide();
}

// Reports the requested state, not whether a window actually exists.
bool clsProgreso::visible() const { return d_->shown; }
std::string clsProgreso::titulo() const { return d_->titulo; }
std::vector<std::string> clsProgreso::textos() const { return d_->textos; }

// ---------------------------------------------------------------- clsDialogoArchivo

bool clsDialogoArchivo::MostrarAbrir() {
  auto r = platform::ui().openFile(TituloDialogo, FiltroDialogo, CarpetaInicial);
  // A cancel clears ArchivoElegido, so an earlier choice is not left behind.
  FueCancelado = !r.has_value();
  ArchivoElegido = r ? *r : std::string();
  return r.has_value();
}

// ---------------------------------------------------------------- clsAplicacion

void clsAplicacion::AsignarCarpeta(const std::string& carpeta) {
  // An empty folder stays empty; only non-empty text goes through normalizeFolder.
  carpeta_ = carpeta.empty() ? carpeta : platform::normalizeFolder(carpeta);
}

}  // namespace zeltnet
