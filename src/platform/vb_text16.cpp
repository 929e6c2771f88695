#include "platform/vb_text16.h"

#include <QChar>

#include "platform/vb.h"

namespace vb {

char16_t upperUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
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
    const unsigned char b = (unsigned char)s[i];
    int more = 0;
    char32_t c = 0, min = 0;
    if (b < 0x80) { out += char16_t(b); ++i; continue; }
    if (b >= 0xC2 && b <= 0xDF) { more = 1; c = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { more = 2; c = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { more = 3; c = b & 0x07; min = 0x10000; }
    else { out += u'\uFFFD'; ++i; continue; }
    size_t j = i + 1;
    for (int k = 0; k < more; ++k, ++j) {
      if (j >= s.size() || ((unsigned char)s[j] & 0xC0) != 0x80) break;
      c = (c << 6) | ((unsigned char)s[j] & 0x3F);
    }
    if (j != i + 1 + size_t(more) || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
    i = j;
  }
  return out;
}

std::string fromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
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
