#pragma once
// Text as 16-bit code units, for the parts of the program defined on them
// (the JSON reader and script interpreter), and the conversions at their edge.

#include <string>
#include <string_view>

namespace vb {

// Simple Unicode case mapping of one code unit, independent of any locale;
// surrogates and units without a mapping stay as they are.
char16_t upperUnit(char16_t c);
char16_t lowerUnit(char16_t c);
std::u16string UCase16(std::u16string_view s);
std::u16string LCase16(std::u16string_view s);

// UTF-8 -> UTF-16; each invalid byte becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// UTF-16 -> UTF-8; a lone surrogate becomes U+FFFD.
std::string fromUtf16(std::u16string_view s);
// Digits and ASCII text widened unit by unit (no conversion).
std::u16string widenAscii(std::string_view s);

}  // namespace vb
