#pragma once
// The lookup service: turns a table name (through the masks file, a short
// built-in list or the table's own columns) or a statement into one lookup
// statement, shows a picker over it and keeps what the user chose. Its
// settings (connection string, masks path, stock marks) live in start-up's
// gConsulta(); this is the part that runs lookups.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lookup/grid_picker.h"
#include "lookup/lookup_service.h"
#include "lookup/lookup_text.h"
#include "lookup/tree_picker.h"
#include "platform/vb.h"

namespace lookup {

// How a picker is shown: production runs the dialog modally; tests run a
// script on the real logic. The picker is loaded before it is handed over.
class IPickerRunner {
 public:
  virtual ~IPickerRunner() = default;
  // Before the load: font and screen measures for the column widths.
  virtual void prepareGrid(GridPicker&) {}
  virtual void runGrid(GridPicker& picker) = 0;
  virtual void runTree(TreePicker& picker) = 0;
};
// The dialogs (Lib_FrmCons3, Lib_FrmCons3Tree), shown with exec().
std::unique_ptr<IPickerRunner> makeDialogRunner();
// A scripted pick on the loaded logic instead of a window (tests): e.g.
// grid = [](GridPicker& g) { g.setBox(0, "caja"); g.CmdAceptar(); }.
// Unset functions cancel.
class ScriptedRunner : public IPickerRunner {
 public:
  std::function<void(GridPicker&)> grid;
  std::function<void(TreePicker&)> tree;
  void runGrid(GridPicker& g) override {
    if (grid) grid(g);
    else g.CmdCancelar();
  }
  void runTree(TreePicker& t) override {
    if (tree) tree(t);
    else t.CmdCancelar();
  }
};

// ---- the statement, built without a database
struct StatementRequest {
  std::string SQL;                 // a statement or a bare name
  std::string CampoBusqueda;
  std::string Where;
  std::string SentenciaOpcional;
  bool usarMascaras = true;
  std::string rutaMascaras;
  std::string topConsArt;          // the configuration text
  // Field names of `name` in table order; nullopt when it cannot be read.
  std::function<std::optional<std::vector<std::string>>(const std::string&)> discover;
};
struct StatementResult {
  std::string statement;
  std::string CampoBusqueda;       // as handed back to the caller
  std::string Where;               // likewise
  bool aviso = false;              // "Debe configurar la consulta para esta tabla": no lookup
};
StatementResult buildLookupStatement(const StatementRequest& r);
// The row limit: the text as a whole number; 0, blank or not a number -> 1000.
long topConsArt(const std::string& cfgText);
// The fields of `name` from "select top 1 * from " name, through gBase.
std::optional<std::vector<std::string>> discoverColumns(const std::string& name);

class Lib_ClsCons3 : public ILookupService {
 public:
  explicit Lib_ClsCons3(std::unique_ptr<IPickerRunner> runner);

  Coleccion CmpsDevueltos = nuevaColeccion();
  Coleccion Valores = nuevaColeccion();
  Coleccion Cantidades;
  bool Checks = false;
  vb::Variant ValorDevuelto;
  bool UsaCantidades = false;
  std::string CampoDevuelto;
  // The next grid's columns are at least as wide as their captions and
  // values (set for one lookup; cleared by it).
  bool AnchoSegunValores = false;
  // gConnString, the masks path and switch, and the stock settings are
  // start-up's gConsulta() members.

  // Omitted texts are empty; pointers may be null.
  void ConsultaSearch(const std::string& SQL, Coleccion* CmpsDevueltos = nullptr, const std::string& Clave = {},
                      std::string* CampoBusqueda = nullptr, std::string* Where = nullptr,
                      const std::string& SentenciaOpcional = {}, bool TreeView = false,
                      const std::string& ValoresDefault = {});
  // Options "1Text" (checked) / "0Text"; the checked ones come back in Valores.
  std::string CheckOpciones(const std::string& Titulo, const std::vector<std::string>& Opc);
  std::string MenuOpciones(const std::string& Titulo, const std::vector<std::string>& Opc);
  std::string ConsultaDesdeArchivo(const std::string& Titulo, const std::string& QueArchivo,
                                   const std::string& Separador = {});
  void GrabaConsultaDefault() {}

  // ILookupService
  std::string search(const std::string& source, const std::string& campoDevuelto) override;
  std::optional<std::string> resolve(const std::string& tabla) override;
  // Over VT_V_TA_CPTE: NUMERO with TC, SUCURSAL and LETRA of the same row.
  std::optional<Voucher> pickVoucher() override;

  IPickerRunner& runner() { return *runner_; }

 private:
  std::string optionList(GridPicker& g, const std::string& titulo, bool checks,
                         const std::vector<std::string>& filas, const std::vector<bool>& marcas, size_t longest);
  std::unique_ptr<IPickerRunner> runner_;
};

// The service the main window's F5 calls, over the real dialogs.
std::unique_ptr<ILookupService> makeLookupService();
std::unique_ptr<Lib_ClsCons3> makeLookupService(std::unique_ptr<IPickerRunner> runner);

}  // namespace lookup
