#pragma once
// The utility classes every window uses (system, utilities, ...), built on
// the platform layer. The program-wide instances (gUtilidades, gSistema, ...)
// live in start-up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb.h"

class QWidget;

namespace zeltnet {

class clsUtilidades {
 public:
  // The text right-aligned in `ancho` characters; cut to its last `ancho`
  // characters when longer. ancho <= 0 leaves it unchanged.
  std::string AlinearTexto(const std::string& texto, int ancho) const;
  // The value as text, blanks added on the right, cut to `ancho` characters.
  // Without a width the text is unchanged. Null reads as "".
  std::string RellenarTexto(const vb::Variant& valor, std::optional<int> ancho = std::nullopt) const;
  // Key text as the database stores it: when the trimmed value is all ASCII
  // digits, zeros on the left up to `ancho` ("1", "   1" -> "0001" for 4);
  // otherwise RellenarTexto. Cut to `ancho` (its first characters). Without a
  // width the value's text is unchanged.
  std::string RellenarCeros(const vb::Variant& valor, std::optional<int> ancho = std::nullopt) const;
  // The locale's text as an exact amount: blank -> 0; not numeric -> error 13.
  vb::Currency TextoAMoneda(const std::string& texto) const;
  // The locale's text as a whole number (half-even): blank -> 0; not numeric
  // -> error 13; outside 32 bits -> error 6.
  int32_t TextoAEntero(const std::string& texto) const;
  // Null and Empty -> ""; anything else CStr under the current locale.
  std::string ValorATexto(const vb::Variant& valor) const;
  // Runs of characters other than blank, tab, CR and LF.
  int32_t ContarPalabras(const std::string& texto) const;
  // The text without any of the given characters (each argument is one
  // character, compared as a code point; empty arguments are skipped).
  std::string LimpiarTexto(const std::string& texto, std::string_view c1,
                           std::string_view c2 = {}, std::string_view c3 = {}) const;
  // Every occurrence replaced, left to right: case-sensitive / ignoring case.
  std::string Reemplazar(const std::string& texto, const std::string& buscar,
                         const std::string& reemplazo) const;
  std::string ReemplazarTexto(const std::string& texto, const std::string& buscar,
                              const std::string& reemplazo) const;
  // Per-window set-up at the end of a load: nothing to do on this platform.
  void ConfigurarFormulario(const void* ventana = nullptr, const vb::Variant& = {}) const {
    (void)ventana;
  }
  // Abort/Retry/Ignore dialog (critical) showing the error and the routine.
  // Returns the answer (3, 4 or 5) and also stores it in *respuesta. No log line.
  int MostrarError(const vb::Error& error, const vb::Variant& omitido, const std::string& rutina,
                   int16_t* respuesta = nullptr) const;
  int MostrarError(const vb::Error& error, const std::string& rutina) const {
    return MostrarError(error, vb::Variant(), rutina, nullptr);
  }
  // Through platform::passwordCodec(); Desencriptar never raises.
  std::string Encriptar(const std::string& texto) const;
  std::string Desencriptar(const std::string& texto) const;
  // "/" separators and exactly one "/" at the end.
  std::string NormalizarRuta(const std::string& ruta) const;
  // A date box's F5: an empty text becomes today's date (dd/mm/yyyy); a
  // day-first date is written back as dd/mm/yyyy; anything else is trimmed.
  void AjustarTexto(std::string& texto) const;
  // The amount in Spanish words, upper case, with the cents as "NN/100"
  // ("MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100"). Text is read with
  // TextoAMoneda; not numeric -> error 13.
  std::string ImporteEnLetras(const vb::Variant& importe) const;
};

class clsSistema {
 public:
  std::string NombreEquipo() const;
  std::string UsuarioWindows() const;
  // The private per-user temporary folder (ends with "/").
  std::string CarpetaTemporal() const;
  // Opens a document or address with its associated program through
  // platform::launcher(). Only `archivo` is used: one surrounding pair of
  // double quotes is removed; the window style has no meaning here.
  bool AbrirArchivoShell(const vb::Variant& ventana, const std::string& operacion,
                         const std::string& archivo, const std::string& parametros,
                         const std::string& carpeta, int estilo,
                         const vb::Variant& extra = {}) const;
  void AplicarIcono(const void* ventana = nullptr) const { (void)ventana; }
};

class clsCampos {
 public:
  static constexpr int KeyEnter = 13;
  // Enter (13) confirms a field.
  bool EsTeclaConfirmar(int codigoTecla) const { return codigoTecla == KeyEnter; }
  void EsTeclaConfirmar(int codigoTecla, bool& resultado) const {
    resultado = EsTeclaConfirmar(codigoTecla);
  }
  // After a confirming key, moves the focus to the next widget of the focus chain.
  void MoverFoco(int codigoTecla) const;
  // Lets every character through unchanged (the character code is by reference).
  void FiltrarTecla(QWidget* caja, int& codigoCaracter) const;
  // Index in `camposDeCajas` (each box's DataField) of `campo`, ignoring case; -1 when absent.
  int IndiceCampo(const std::string& campo, const std::vector<std::string>& camposDeCajas) const;
};

class clsIni {
 public:
  std::string LeerIni(const std::string& archivo, const std::string& seccion,
                      const std::string& clave, const std::string& defecto = "") const;
  bool EscribirIni(const std::string& archivo, const std::string& seccion,
                   const std::string& clave, const std::string& valor) const;
};

// A small modeless progress window (never kept on top). Every member may be
// called in any order and any number of times; without a GUI they only
// remember the texts.
class clsProgreso {
 public:
  clsProgreso();
  ~clsProgreso();
  clsProgreso(const clsProgreso&) = delete;
  clsProgreso& operator=(const clsProgreso&) = delete;

  void MostrarProgreso(const std::string& texto, int64_t handle = 0);
  void ActualizarProgreso(int64_t handle, const std::string& texto1, const std::string& texto2 = "",
                          const std::string& texto3 = "");
  void CerrarProgreso();

  bool visible() const;
  std::string titulo() const;                 // the text of MostrarProgreso
  std::vector<std::string> textos() const;    // the three texts of ActualizarProgreso

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

class clsDialogoArchivo {
 public:
  std::string TituloDialogo;
  // Either "Texto|*.a;*.b|..." or Qt's "Texto (*.a *.b);;..." form.
  std::string FiltroDialogo;
  std::string CarpetaInicial;
  // Shows the file-open dialog through platform::ui(); true when a file was chosen.
  bool MostrarAbrir();
  std::string ArchivoElegido;
  bool FueCancelado = false;
};

class clsAplicacion {
 public:
  // The application folder, told once at start-up (kept as given, normalised).
  void AsignarCarpeta(const std::string& carpeta);
  const std::string& Carpeta() const { return carpeta_; }

 private:
  std::string carpeta_;
};

}  // namespace zeltnet
