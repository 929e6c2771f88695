#pragma once
#include "gen.h"

namespace demodb {

// Writes the demo company's rows (everything but the balances and indexes).
void generateDemo(Writer& w, int scale, uint64_t seed);
// Paths (relative to the data folder) of the scanned images the demo draws;
// the rows name them by share or drive path, mapped by [Escaneos].
std::vector<std::string> demoImageNames();

}  // namespace demodb
