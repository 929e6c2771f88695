#pragma once
// What the login and connection dialog does, without widgets: the boxes,
// their hints, the Enter chain, the registered-connections list and the
// registration of a connection. The Qt dialog (frmacceso.h) mirrors this
// state in its widgets and forwards its events here.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/vb.h"

namespace startup {

class AccesoLogic {
 public:
  enum Box { TxtUserId, TxtUserPassword, TxtDbName, TxtServidor, TxtPuerto, BoxCount };
  // Focus targets of the Enter chain.
  enum class Focus { TxtUserId, TxtUserPassword, TxtDbName, TxtServidor, CboPlataformaDB, bcAceptar,
                     bcCancelar, lstBases, CmdRegistrar, TxtPuerto, CmdLineaComando, Other };

  struct BoxState {
    std::string text;
    bool hintColour = false;     // RGB(2,0,0): the box shows (or showed) its hint
    int selStart = 0, selLength = 0;
  };

  AccesoLogic() { boxes_[TxtPuerto].text = "1433"; }  // the port box's initial text

  static std::string hintOf(Box b);

  // ---- hooks the dialog or a test installs
  std::function<void(Box)> onBoxChanged;           // refresh one widget
  std::function<void()> onListChanged;             // refresh the list widget
  std::function<void(Focus)> onFocus;              // move the focus
  std::function<void()> onHide;                    // close the dialog
  // Out of sight (true) while another login dialog is shown, then back
  // (false): one dialog on screen at a time, and this one stays open.
  std::function<void(bool)> onAside;
  std::function<void()> crearAccesoDirecto;        // "Crear Acceso Directo"
  std::function<void(const std::string&)> abrirDocumento;  // web label

  // ---- state
  const BoxState& box(Box b) const { return boxes_[b]; }
  const std::string& text(Box b) const { return boxes_[b].text; }
  int plataforma = 0;                  // 0 "SQL Server", 1 "ORACLE"
  std::vector<std::string> lista;      // lstBases
  int listIndex = -1;
  bool Aceptar = false;
  bool hidden = false;
  Focus focus = Focus::TxtUserId;

  // Remembered values of the last lookup by key, and the remembered port.
  std::string recServidor, recDbName, recUsuario, recPassword;
  std::string recPuerto;

  // ---- events
  void Form_Load();                              // list, first entry, hints
  // A change of a box's text (typed or set by code); runs the hint rule on
  // the password, database and server boxes.
  void setText(Box b, const std::string& text);
  void focusIn(Box b);                           // the user box's hint on focus
  void keyReturn(Box b);                         // Enter moves the focus along the chain
  void escape() { bcCancelar_Click(); }          // Esc and the close box
  void selectEntry(int index);                   // click, row change or key in the list
  void doubleClickEntry(int index);
  void bcAceptar_Click();
  void bcCancelar_Click();
  void CmdRegistrar_Click();
  void Label8_Click();
  void CmdLineaComando_Click();

  // ---- procedures
  void MensajeInicial(Box b);
  void llenarlist();
  void DatosBase(const std::string& Nombre);
  void AsignarDatosBase();
  void RegistrarBases();
  // The test connection: a connection of its own, never the shared one.
  bool ExisteBaseDeDatos(const std::string& Servidor, const std::string& Dbname,
                         const std::string& Usuario, const std::string& Password,
                         const std::string& Proveedor = "SQLOLEDB");
  // Runs a command line and waits for it to end while the window's events
  // go on. False, with "Error al ejecutar el comando" in *ErrDevuelto, when
  // it cannot be started; how it ended is not looked at.
  bool EjecutarCmdRegDB(const std::string& Archivo, std::string* ErrDevuelto = nullptr);

  static constexpr const char* kWebAddress = "https://www.zeltnet.example/";

 private:
  void registrar();
  BoxState boxes_[BoxCount];
  // The last registration stopped at the database file itself: a lock the
  // user would not wait for, or a state only a user who may write it mends.
  bool stoppedAtFile_ = false;
};

}  // namespace startup
