#pragma once
// The default lookup masks file: eleven definitions written when
// consultas.kvr is missing, so the common lookups work on a fresh install.

#include <string>
#include <vector>

#include "startup/lookup_state.h"

namespace startup {

// The eleven default records, in the order written.
const std::vector<MaskRecord>& defaultMasks();

// Appends the defaults to `path`, each at record size / 1202 + 1 (so a
// trailing partial record is overwritten). Raises vb::Error on failure; a
// file this call created is removed again.
void writeDefaultMasks(const std::string& path);

// Writes the defaults at gConsulta().gRutaMascaraConsultas.
void GrabaConsultasDefault();

}  // namespace startup
