#pragma once
// ClassHTML: the page writer. For one account, period, listing type and
// filter set it queries the accounting tables and writes one complete HTML
// page into a file, beside its style sheet. It owns no widget: the window
// that shows the pages is its IPageHost.

#include <optional>
#include <string>
#include <vector>

#include "report/page_host.h"
#include "report/page_request.h"
#include "report/page_size.h"
#include "startup/level_layout.h"

namespace report {

class PageContext;

class ClassHTML {
 public:
  // `host` may be null: the page is written without progress or cancel.
  explicit ClassHTML(IPageHost* host = nullptr);
  virtual ~ClassHTML();
  ClassHTML(const ClassHTML&) = delete;
  ClassHTML& operator=(const ClassHTML&) = delete;

  void setHost(IPageHost* host) { host_ = host; }
  IPageHost* host() const { return host_; }

  // Movement listings carry the VAT-book column; voucher links end in _CONCEPTO_.
  bool ColIVA = false;
  // How balance cells are read: one grouped statement per kind of cell and
  // page, or one statement per cell (the reference the batches must equal).
  enum class CellForm { Batched, PerCell };
  CellForm cellForm = CellForm::Batched;
  // Estimated bytes of a movements page above which the user is asked
  // whether to go on (it takes long to show, or is too big for the
  // browser); 0: never asked.
  double MaxPageBytes = kPageBytesAskedAbove;
  // Bytes above which a page is not written: a movements page estimated
  // above them is refused at once; any page whose file passes them is
  // dropped. A notice says so and the last page stays; 0: no bound.
  double RefusedPageBytes = kPageBytesRefusedAbove;
  const std::string& FicheroProyecto() const { return fichero_; }
  void setFicheroProyecto(const std::string& strNewFicheroProyecto) { fichero_ = strNewFicheroProyecto; }

  // Writes <folder>/Style.css (29 lines). Errors: a box naming the file, then
  // the error dialog "ClassHTML.WriteStyleCSS" (4 retry, 5 next, else leave).
  virtual void writeStyleCSS(const std::string& strDirectorioDocumentacion);

  // Writes the page of the request into r.strNombreArchivo. Returns false,
  // touching nothing, when the host is busy with another page: the caller
  // queues the request. A cancelled or failed page stays partial on disk;
  // a page over RefusedPageBytes is never put in place.
  virtual bool writeHTML(const PageRequest& r);

  // Level operations: row colour, child code length, parent code length.
  // Inside a page the layout is read once; otherwise on every call.
  std::string ObtenerColorNivel(const std::string& Cuenta);
  int ObtenerProximaCuenta(const std::string& Cuenta);
  int ObtenerAnteriorCuenta(const std::string& Cuenta);

  // Page-text builders. None of them escapes its arguments.
  std::string getCabeceraHTML(const std::string& Titulo, bool WithFrames) const;
  std::string getBarraNavegadorHTML(bool WithIndex, bool blnDescripcion, bool blnControles,
                                    bool blnVariables, bool blnRutinas) const;
  std::string getCierreHTML(bool WithFrames) const;
  static std::string getCadenaConColor(const std::string& Color, const std::string& Cadena);
  static std::string getCadenaNegrita(const std::string& Cadena);
  static std::string getHipertexto(const std::string& strURL, const std::string& strCaption,
                                   const std::string& strFrame);
  static std::string getAnchor(const std::string& strCaption);
  static std::string getTable(const std::string& strCaption, const std::string& strDescriptionRows,
                              bool blnConSalto);
  static std::string getCadenaVacia(const std::string& strCaption);

  // The 29 lines of Style.css, without line ends.
  static const std::vector<std::string>& styleSheetLines();
  // Product name and generator note of the head.
  static constexpr const char* kProducto = "Tablero de Control";
  static constexpr const char* kNotaGenerador = "Pagina generada por el Tablero de Control";

 private:
  friend class PageContext;
  static std::string getBotonHTML(bool enabled, const std::string& strURL, const std::string& strCaption);
  const startup::LevelLayout& layout();

  IPageHost* host_ = nullptr;
  std::string fichero_;
  bool inPage_ = false;
  std::optional<startup::LevelLayout> pageLayout_;
  startup::LevelLayout callLayout_;
};

}  // namespace report
