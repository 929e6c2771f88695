// Amounts arrive as text from boxes, settings and links: Val and the
// locale readers (CCur, CDbl) must cope with any text, and an amount read
// exactly reads back the same from its plain text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/vb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  try {
    vb::Val(s);
  } catch (const vb::Error& e) {
    if (e.number != vb::err::Overflow) __builtin_trap();  // "&H" past 32 bits, 1e999
  }
  vb::Locale fr = vb::Locale::esAR();
  fr.group = U'\u202f';
  for (const vb::Locale& loc : {vb::Locale::esAR(), vb::Locale::enUS(), fr}) {
    try {
      if (auto c = vb::parseCurrency(s, loc)) {
        auto back = vb::Currency::parsePlain(c->plain());
        if (!back || *back != *c) __builtin_trap();
      }
    } catch (const vb::Error& e) {
      if (e.number != vb::err::Overflow) __builtin_trap();  // too big for money
    }
    try {
      vb::CCur(vb::Variant(s), loc);
    } catch (const vb::Error&) {
    }
    try {
      vb::CDbl(vb::Variant(s), loc);
    } catch (const vb::Error&) {
    }
    vb::IsNumeric(vb::Variant(s), loc);
  }
  return 0;
}
