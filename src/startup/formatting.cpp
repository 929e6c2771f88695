/*
 * Formats currency amounts and dates for display, and reads the database server's clock. FmtMoneda
 * resolves its decimals setting, parses the text into an exact Currency, hands it to formatAmount
 * and then optionally pads it to a width. FechaServidor queries the server and normalises the
 * value with fechaEnSegundos, falling back on the local clock.
 */
#include "startup/formatting.h"

#include <cmath>

#include "data/db_dll.h"
#include "platform/environment.h"
#include "platform/trap.h"
#include "startup/config.h"
#include "startup/error_report.h"
#include "startup/params.h"
#include "startup/globals.h"

namespace startup {

namespace {

constexpr int16_t kAnchoMaximo = 25;

}  // namespace

std::string formatAmount(vb::Currency c, int decimales, bool miles, const vb::Locale& loc) {
  if (decimales < 0) vb::raise(vb::err::InvalidProcCall, vb::errorText(vb::err::InvalidProcCall));
  // Currency holds four places, so only fewer decimals need rounding; more are padded with zeros
  // below.
  const vb::Currency r = decimales < 4 ? c.rounded(decimales) : c;
  const int64_t raw = r.raw();
  // |raw| without overflow on the most negative value.
  const uint64_t mag = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
  const uint64_t entero = mag / uint64_t(vb::Currency::Scale);
  const uint64_t frac = mag % uint64_t(vb::Currency::Scale);

  std::string digits = std::to_string(entero);
  std::string out;
  if (mag != 0 && raw < 0) out += '-';  // never "-0"
  for (size_t i = 0; i < digits.size(); ++i) {
    // Example: -1234.5678 at 2 decimals rounds to raw -12345700, giving entero 1234 and frac 5700;
    // a separator goes before index 1 because three digits follow, so the result is -1.234,57 with
    // a '.' group and ',' decimal locale.
    if (miles && i > 0 && (digits.size() - i) % 3 == 0) vb::appendUtf8(out, loc.group);
    out += digits[i];
  }
  if (decimales > 0) {
    vb::appendUtf8(out, loc.decimal);
    std::string f = std::to_string(frac);
    f.insert(0, 4 - f.size(), '0');  // four places
    if (decimales <= 4) out += f.substr(0, size_t(decimales));
    else out += f + std::string(size_t(decimales - 4), '0');
  }
  return out;
}

std::string FmtMoneda(const std::string& valor, int decimales, bool& miles, int16_t& ancho) {
  std::string resultado;
  if (decimales == -3) return valor;

  int lDecimales = 0;
  vb::Currency importe;
  std::string texto;
  const vb::Locale& loc = vb::Locale::current();
  platform::Trap trap([](const vb::Error& e) {
    return platform::actionFromAnswer(MuestraError(e, std::nullopt, "FmtMoneda"));
  });
  // The steps run in this order, so a -1 setting of 0 becomes the currency digits and one of -2
  // becomes none; a step whose trap does not continue returns the empty result.
  if (!trap([&] { lDecimales = decimales == -1 ? vb::CInt(vb::Val(gParametros.CantidadDecimales)) : decimales; }))
    return resultado;
  // 0 (passed, or a blank/"0" setting): the locale's currency digits.
  if (!trap([&] { if (lDecimales == 0) lDecimales = loc.currencyDigits; })) return resultado;
  if (!trap([&] { if (lDecimales == -2) lDecimales = 0; })) return resultado;
  if (!trap([&] { importe = gUtilidades().TextoAMoneda(valor); })) return resultado;
  if (!trap([&] { texto = formatAmount(importe, lDecimales, miles, loc); })) return resultado;
  if (!trap([&] {
        if (ancho > 0) {
          // The cap is written back through the reference, so the caller sees 25.
          if (ancho > kAnchoMaximo) ancho = kAnchoMaximo;
          texto = gUtilidades().AlinearTexto(texto, ancho);
        }
      }))
    return resultado;
  trap([&] { resultado = texto; });
  return resultado;
}

std::string FmtMoneda(const std::string& valor, int decimales) {
  bool miles = true;
  int16_t ancho = 0;
  return FmtMoneda(valor, decimales, miles, ancho);
}

std::string FormatoFechaHora() { return "dd/mm/yy hh:mm"; }
std::string FormatoFecha() { return "dd/mm/yy"; }
std::string FormatoHora() { return "hh:mm"; }

vb::Date fechaEnSegundos(const vb::Variant& v) {
  if (v.isDate()) return v.get<vb::Date>();
  if (v.isString()) {
    // The ISO reader drops a fraction of a second.
    if (auto d = vb::Date::parseIso(v.get<std::string>())) return *d;
  }
  if (v.isDouble()) {
    // A day serial: cut, not rounded, to the second (".873" must not become
    // the next second). The small margin absorbs the binary error of exact seconds.
    const double segundos = std::floor(v.get<double>() * 86400.0 + 1e-4);
    // Example: 0.25 days can multiply to just under 21600; the margin lifts it to 21600 before the
    // floor, so 6:00:00 does not read as 5:59:59.
    return vb::Date::fromSerial(segundos / 86400.0);
  }
  // Anything else goes through CDate; a value it cannot read raises Type mismatch.
  if (auto d = vb::CDate(v)) return *d;
  vb::raise(vb::err::TypeMismatch, vb::errorText(vb::err::TypeMismatch));
}

vb::Date FechaServidor() {
  // A failed query leaves the local clock, not the zero date.
  vb::Date resultado = platform::now();
  data::Recordset rs;
  std::string sql = "select  getDate() as fecha";
  platform::Trap trap(platform::ignoreAll);
  bool abierto = false;
  // Every step runs under ignoreAll, so a failure only skips that step, and resultado keeps the
  // local clock or the value already set.
  trap([&] {
    data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    abierto = rs.isOpen();
  });
  if (abierto) {
    bool hayFila = false;
    trap([&] { hayFila = !rs.EOF(); });
    if (hayFila) {
      trap([&] { resultado = fechaEnSegundos(rs["fecha"]); });
    } else if (gParametros.UtilizarFechaDia) {
      trap([&] {
        std::string hasta = Cfg("FECHAOPERHASTA");
        // The stored date keeps its time of day ("31/12/2024 10:30").
        if (auto d = vb::parseLocaleDate(vb::Trim(hasta))) resultado = *d;
      });
    }
  }
  // The recordset is closed only when the open succeeded.
  trap([&] { if (rs.isOpen()) data::gBase().CierraRecordset(rs); });
  return resultado;
}

}  // namespace startup
