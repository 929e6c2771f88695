#pragma once
#include "sink.h"

namespace demodb {

struct BalanceCounts { long saldos = 0, saldosCc = 0; };
// Refills AC_SALDOSCTA and AC_SALDOSCTACC from the entry lines (see demodb.h).
BalanceCounts rebuildBalances(Sink& db);

}  // namespace demodb
