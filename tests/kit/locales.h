#pragma once
// Regional settings the page and data tests run under besides Spanish
// (Argentina) and English (United States).

#include "platform/vb.h"

namespace kit {

// German (Germany): "," decimals, "." groups, day first with "." between.
inline vb::Locale deDE() {
  vb::Locale l = vb::Locale::esAR();
  l.dateSep = U'.';
  return l;
}

}  // namespace kit
