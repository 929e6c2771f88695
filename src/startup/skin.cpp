/*
 * Reads a skin number for the current OS user and database from qx000mn.ini and keeps it in
 * gEstiloSkin. It then loads and applies that skin through the window's SkinFramework1 child, and
 * separately gives the window an icon and its toolbars a style. Every step runs inside an
 * ignore-all trap, so a failure skips only that step and the steps after it still run.
 */
#include "startup/skin.h"

#include <QCoreApplication>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <vector>

#include "data/db_dll.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/skin_control.h"
#include "platform/trap.h"
#include "platform/vb.h"
#include "startup/globals.h"

namespace startup {

// Kept between calls. When the read fails, the previous number stays; at start that is 0, which
// selects the Office2007 skin.
int16_t gEstiloSkin = 0;

namespace {

// All steps share one ignore-all trap, and a throw ends only the step it came from.
void ignoredSteps(const std::vector<std::function<void()>>& steps) {
  platform::Trap trap(platform::ignoreAll);
  for (const auto& s : steps) trap(s);
}

}  // namespace

// Only skin 4 has a colour scheme file. An absent INI key reads "4", which gives Styles/iTunes
// with Normalitunes.ini; 0, negative numbers and 5 or more fall to Office2007.
SkinFile skinFile(int16_t estilo) {
  switch (estilo) {
    case 1: return {"Styles/Vista.cjstyles", ""};
    case 2: return {"Styles/WinXP.Luna.cjstyles", ""};
    case 3: return {"Styles/WinXP.Royale.cjstyles", ""};
    case 4: return {"Styles/iTunes", "Normalitunes.ini"};
    default: return {"Styles/Office2007.cjstyles", ""};
  }
}

void AplicarSkin(QWidget& Formulario) {
  std::string seccion;
  // This can be null. Each skin step below tests for it and throws error 91, so the trap skips
  // that step.
  auto* skin = Formulario.findChild<platform::SkinControl*>("SkinFramework1");
  ignoredSteps({
      [&] {
        // For example, OS user u1 on database db1 gives the section "U1_DB1Styles".
        seccion = vb::UCase(platform::osUserName()) + "_" + vb::UCase(data::gBase().gDBName) + "Styles";
      },
      // The leading number, as a 16-bit integer: "x" reads 0, "5abc" 5; an
      // overflow is a failing step and keeps the value it had.
      [&] { gEstiloSkin = vb::CInt(vb::Val(platform::LeerIni("qx000mn.ini", seccion, "Styles", "4"))); },
      [&] {
        if (!skin) throw vb::Error(91, "Object variable not set", "AplicarSkin");
        SkinFile f = skinFile(gEstiloSkin);
        skin->LoadSkin(platform::joinPath(platform::appFolder(), f.path), f.scheme);
      },
      [&] {
        if (!skin) throw vb::Error(91, "Object variable not set", "AplicarSkin");
        skin->ApplyWindow(Formulario);
      },
      [&] {
        if (!skin) throw vb::Error(91, "Object variable not set", "AplicarSkin");
        // Sets bit 1 and keeps the option bits already set.
        skin->setApplyOptions(skin->ApplyOptions() | 1);
      },
  });
}

void AplicarIconoForm(QWidget& Formulario) {
  ignoredSteps({
      // No "ICONKALVORO" resource is shipped: the designed icon stays, and
      // the file is loaded only for a window that has none.
      [&] {
        if (Formulario.windowIcon().isNull()) Formulario.setWindowIcon(QIcon("kalvoro.ico"));
      },
      [&] {
        // The class name is taken without its namespace and compared ignoring case, so a window of
        // class FRMMDI gets no toolbar style.
        std::string type = Formulario.metaObject()->className();
        if (auto p = type.rfind("::"); p != std::string::npos) type = type.substr(p + 2);
        if (vb::EqualsCI(type, "FRMMDI")) return;
        for (const char* name : {"UtilNet1", "TBarRep1", "Util0011"})
          if (QObject* bar = Formulario.findChild<QObject*>(name))
            bar->setProperty("StyleBar", QString::fromStdString(vb::CStr(gFlatToolbars)));
        // Runs pending events so the new style is handled before the routine returns.
        QCoreApplication::processEvents();
      },
  });
}

}  // namespace startup
