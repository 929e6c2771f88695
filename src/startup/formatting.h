#pragma once
// Number and date formatting shared by the pages and the log rows, and the
// database server's clock.

#include <cstdint>
#include <string>

#include "platform/vb.h"

namespace startup {

// Formats an amount given as the locale's plain text.
// decimales: -3 the text untouched; -1 the configured
// gParametros.CantidadDecimales; 0 the locale's currency digits; -2 none;
// other n that many.
// miles: group thousands. ancho > 0: fit to that width (capped at 25, the cap
// written back). Exact decimal arithmetic, halves to even. Trapped through
// MuestraError("FmtMoneda"): an answer other than Retry/Ignore returns the
// result reached so far ("" before the last step).
std::string FmtMoneda(const std::string& valor, int decimales, bool& miles, int16_t& ancho);
// The page writer's call: thousands on, no width.
std::string FmtMoneda(const std::string& valor, int decimales = -1);

// Formats an exact amount: all integer digits (grouped in threes with the
// locale's separator when miles), "0" before the decimal separator, "-" in
// front, never "-0", no trailing separator at 0 decimals. Rounds half-even.
std::string formatAmount(vb::Currency c, int decimales, bool miles,
                         const vb::Locale& loc = vb::Locale::current());

// Date masks ("mm" after "hh" means minutes): use with vb::formatDate.
std::string FormatoFechaHora();  // "dd/mm/yy hh:mm"
std::string FormatoFecha();      // "dd/mm/yy"
std::string FormatoHora();       // "hh:mm"

// The server's current date and time, in whole seconds. With no row: the
// FECHAOPERHASTA date (at midnight) when gParametros.UtilizarFechaDia is set
// and it holds a valid date, else the local clock. A failed query gives the
// local clock.
vb::Date FechaServidor();
// A date field's value cut to whole seconds on the value itself (a Date, an
// ISO text with or without a fraction, or a day serial); never through
// regional text, which could swap day and month.
vb::Date fechaEnSegundos(const vb::Variant& v);

}  // namespace startup
