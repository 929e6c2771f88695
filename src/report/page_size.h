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

// The bytes above which a page is not written at all: this browser's
// renderer runs out of memory on larger ones after minutes. Measured with
// bench_window_pages --page: movement pages with the VAT column (the most
// memory per byte) showed at 30.7 MB (renderer at 4.6 GB) and 33 MB, and
// failed from 34.1 MB; type-3 pages showed at 36 MB and failed at 40 MB.
// A movements page estimated above it is refused before it is written; any
// page is dropped when its writer passes it.
constexpr double kPageBytesRefusedAbove = 32.0 * 1024 * 1024;

struct PageSizeInput {
  ListingType tipoListado = ListingType::Consolidated;
  bool colIva = false;  // the VAT-book column (types 0 and 1)
  long lines = 0;       // movement lines the page lists
  // Their concepts, summed: bytes as the database keeps them (a letter
  // outside ASCII is more than one), characters with trailing blanks, and
  // the signs the writer expands, by their ConceptSign.
  long detailBytes = 0;
  long detailChars = 0;
  long linkSigns = 0;     // ConceptSign::Linked: blanks, % # ? / \ and control characters
  long quotes = 0;        // ConceptSign::Quote: '"'
  long escapedSigns = 0;  // ConceptSign::Escaped: & ' < >
  long centres = 0;     // cost centres each movement is split into (type 3)
  long centreChars = 0; // characters of those centres' codes and descriptions, summed
  long accountChars = 0; // bytes of the page's account code as a link writes it (in every row of types 0 and 1)
  long titleChars = 0;  // characters of the page's two titles
};

// What the writer makes of an ASCII byte of a concept, read off the
// escaper and the link encoder themselves so that the count cannot miss a
// sign they expand: a plain character; one only the voucher link expands
// (percent-encoded: blanks, control characters, % # ? / \); one the escaper
// expands as well, the quote apart as the widest. A byte past ASCII belongs
// to a letter and is weighed by the letter's bytes.
enum class ConceptSign { Plain, Linked, Escaped, Quote };
ConceptSign conceptSign(unsigned char c);

// Estimated bytes of the page, a forecast meant to be above what is
// written: the frame, then rows (a type-3 movement brings one row per cost
// centre) with every field at its widest, and the concepts as the writer
// writes them: escaped where shown and, in types 0 and 1, percent-encoded
// again in the voucher link. Windows-1252 text is counted in full; a
// character outside it (written as "&#NNNN;") can take a page beyond the
// estimate, and the writer's own bound then stops it.
double estimatedPageBytes(const PageSizeInput& in);

// What a page offers to make it smaller: the size messages advise only
// that, so that none sends the user to a filter the page does not have.
struct PageShape {
  // One of the writer's account pages: its units to choose, and the cost
  // centres of the types split by them. Any other page: the period only.
  bool accountPage = false;
  ListingType tipo = ListingType::Consolidated;
  bool movements = false;      // a movements page: the voucher and amount filter
  bool accountsBelow = false;  // its account has accounts below it: a lower-level one
};

// The ways to a smaller page, as one list: the period always ("acorte el
// período (Fecha desde / Fecha hasta)"), then a lower-level account, the
// voucher and amount filter, and fewer units (or cost centres) where the
// page has them; without a final stop.
std::string smallerPageAdvice(const PageShape& page);

// The question put before such a page: its estimated size in MB (one
// decimal, grouped in the user's settings) and its movements, the reason,
// the advice for a movements page of the type, and "¿Desea continuar?".
std::string pageSizeQuestion(double bytes, long lines, ListingType tipo = ListingType::Consolidated,
                             bool accountsBelow = false);

// The notice in place of a page over kPageBytesRefusedAbove: its size and
// movements (left out when `lines` is negative: a page of balances), and
// what to narrow among the filters such a page has (smallerPageAdvice).
std::string pageTooLargeNotice(double bytes, long lines, ListingType tipo, bool accountsBelow = false);

}  // namespace report
