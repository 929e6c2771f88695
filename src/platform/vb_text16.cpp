/*
 * Converts between UTF-8 and UTF-16 and changes case one code unit at a time. ASCII is mapped
 * directly and other units go through Qt's QChar tables. A mapping that would need a surrogate
 * pair is dropped, so case changes keep the string's length. Invalid input becomes U+FFFD in both
 * directions.
 */
#include "platform/vb_text16.h"

#include <QChar>

#include "platform/text.h"
#include "platform/vb.h"

namespace vb {

char16_t upperUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  // Surrogate halves are left unchanged, so characters outside the BMP are never case-mapped.
  if (QChar::isSurrogate(c)) return c;
  const char32_t u = QChar::toUpper(char32_t(c));
  return u <= 0xFFFF ? char16_t(u) : c;
}

char16_t lowerUnit(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (QChar::isSurrogate(c)) return c;
  const char32_t u = QChar::toLower(char32_t(c));
  return u <= 0xFFFF ? char16_t(u) : c;
}

std::u16string UCase16(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = upperUnit(c);
  return out;
}

std::u16string LCase16(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = lowerUnit(c);
  return out;
}

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const size_t n = platform::utf8At(s, i, c);
    if (n == 0) {  // not UTF-8: one replacement character per byte
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // Code points above U+FFFF become a pair. U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D
    // and 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
    i += n;
  }
  return out;
}

std::string fromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // A pair combines only when a high surrogate is followed by a low one. A reversed or lone half
    // falls to the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

std::u16string widenAscii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

}  // namespace vb
