#pragma once
// What a movements page will weigh, estimated before it is written from one
// cheap count of its lines and of their concept text, so the user is asked
// before a page the browser would take long to show, or could not show.

#include <string>

#include "report/page_request.h"

namespace report {

// The bytes this browser shows within about 10 s of the click. Measured
// with bench_window_pages --page on the busiest leaf's page cut to size, on
// a busy 8-core machine: 2.5 MB shown in 1.3 s, 12 MB in 14-15 s; 8 MB stays
// within about 10 s.
constexpr double kPageBytesAskedAbove = 8.0 * 1024 * 1024;

struct PageSizeInput {
  ListingType tipoListado = ListingType::Consolidated;
  bool colIva = false;  // the VAT-book column (types 0 and 1)
  long lines = 0;       // movement lines the page lists
  long detailChars = 0; // characters of their concepts, summed
  long centres = 0;     // cost centres each movement is split into (type 3)
};

// Estimated bytes of the page: rows (a type-3 movement brings one row per
// cost centre) times the markup of a row, plus the concept of each line,
// written twice (as text and percent-encoded in the voucher link).
double estimatedPageBytes(const PageSizeInput& in);

// The question put before such a page: its estimated size in MB (one
// decimal, grouped in the user's settings) and its movements, the reason,
// and "¿Desea continuar?".
std::string pageSizeQuestion(double bytes, long lines);

}  // namespace report
