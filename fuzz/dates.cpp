// Date text comes from date boxes, settings and the database: every reader
// must cope with any text, and a date read from a box reaches SQL as the
// same day whatever the regional order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/sqlite_dialect.h"
#include "platform/vb.h"
#include "startup/filter_dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  vb::Locale de = vb::Locale::esAR();
  de.dateSep = U'.';
  for (const vb::Locale& loc : {vb::Locale::esAR(), vb::Locale::enUS(), de}) {
    if (auto d = vb::parseLocaleDate(s, loc)) {
      if (!d->valid()) __builtin_trap();
      // The box's date, sent day-first, is read back by the SQLite layer as that day.
      const std::string sent = startup::sqlDateOfBox(s, loc);
      if (d->year >= 1753) {
        vb::Date day = *d;
        day.hour = day.minute = day.second = 0;
        if (data::dayFirstToIso(sent) != day.iso()) __builtin_trap();
      }
      vb::CStr(vb::Variant(*d), loc);
    }
    try {
      vb::CDate(vb::Variant(s), loc);
    } catch (const vb::Error&) {
    }
  }
  vb::parseDayFirst(s, true);
  vb::Date::parseIso(s);
  data::dayFirstToIso(s);
  if (size >= sizeof(double)) {
    double serial;
    __builtin_memcpy(&serial, data, sizeof serial);
    try {
      vb::Date d = vb::Date::fromSerial(serial);
      if (!d.valid()) __builtin_trap();
    } catch (const vb::Error&) {
    }
  }
  return 0;
}
