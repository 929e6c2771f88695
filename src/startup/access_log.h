#pragma once
// Access log: one Control_Acceso row per run of the start-up routine (which
// machine, user, program and menu task, and when), and the exit stamp on
// the row written last at shutdown.

#include <cstdint>
#include <string>

namespace startup {

// Id of the row ControlAcceso wrote last (0 before any); read by RegistraEgreso.
extern int32_t gIdControlAcceso;

// Writes the row for pFormulario (the executable's name when empty). Never
// shows a message of its own; a failed insert is reported, logged and rolled
// back by the transactional runner and leaves gIdControlAcceso as it was.
void ControlAcceso(const std::string& pFormulario = {});

// Stamps EGRESO on the last row while it is still open; runs nothing when
// this run wrote no row.
void RegistraEgreso();

// Statement texts, for the log and the tests.
std::string sqlTareaAcceso(const std::string& usuario, const std::string& programa);
std::string sqlRegistraEgreso(const std::string& egreso, int32_t id);

}  // namespace startup
