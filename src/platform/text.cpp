/*
 * Converts text between UTF-8 and Windows-1252 and quotes values for SQL, LIKE patterns and HTML.
 * utf8At checks one UTF-8 sequence. encode1252 walks its input with utf8At, copies plain ASCII
 * runs straight through and maps each decoded code point to a byte through cp1252Byte. The three
 * public encoders differ only in the html flag and in whether they build a new string. fromCp1252
 * goes the other way through the same kHigh table, so any byte string survives fromCp1252 followed
 * by toCp1252.
 */
#include "platform/text.h"

#include <cstdint>

#include "platform/vb.h"

namespace platform {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; the five unassigned bytes
// keep their C1 code point so every byte survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Inverse of kHigh. Code points below U+0080 and from U+00A0 to U+00FF are their own byte, and the
// others are searched among the 32 entries, so U+20AC gives 0x80. -1 means there is no byte.
int cp1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == c) return 0x80 + k;
  return -1;
}

}  // namespace

size_t utf8At(std::string_view s, size_t i, char32_t& c) {
  unsigned char b = (unsigned char)s[i];
  // n is the number of continuation bytes the lead byte announces. Leads 0x80..0xC1 (stray
  // continuations and overlong two-byte leads) and leads from 0xF5 up get -1.
  int n = b < 0x80 ? 0 : (b >= 0xC2 && b < 0xE0) ? 1 : (b >= 0xE0 && b < 0xF0) ? 2
                                                    : (b >= 0xF0 && b < 0xF5) ? 3 : -1;
  if (n < 0) return 0;
  c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= n; ++k) {
    // A sequence cut off by the end of the view, or broken by a byte that is not a continuation,
    // is rejected whole with 0.
    if (i + size_t(k) >= s.size() || ((unsigned char)s[i + k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | ((unsigned char)s[i + k] & 0x3F);
  }
  static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Catches overlong forms the lead check let through: E0 80 80 decodes to 0, which is below
  // kMin[2] = 0x800. Surrogates and values past U+10FFFF are rejected as well.
  if (c < kMin[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return size_t(n) + 1;
}

// UTF-8 -> Windows-1252. `html`: a character without a byte becomes a
// reference and stray bytes are kept (NUL dropped); else both become "?".
static void encode1252(std::string& out, std::string_view s, bool html) {
  for (size_t i = 0; i < s.size();) {
    // Subtracting 1 in unsigned arithmetic turns NUL into a huge value, so only bytes 0x01..0x7F
    // pass. NUL goes to the decoder, which lets html mode drop it.
    if ((unsigned char)s[i] - 1u < 0x7Fu) {  // a run of plain ASCII, most of a page, goes as it is
      size_t j = i + 1;
      while (j < s.size() && (unsigned char)s[j] - 1u < 0x7Fu) ++j;
      out.append(s.data() + i, j - i);
      i = j;
      continue;
    }
    char32_t c = 0;
    size_t n = utf8At(s, i, c);
    if (n == 0) {
      // Not UTF-8: for a page, a byte from a Windows-1252 text, kept as that character.
      if (!html) out += '?';
      else if (s[i] != 0) out += s[i];
      ++i;
      continue;
    }
    i += n;
    // A NUL that decodes as a valid one-byte sequence is dropped in html mode, the same as a stray
    // one.
    if (html && c == 0) continue;
    int byte = cp1252Byte(c);
    // U+00E9 gives byte 0xE9. U+4E2D has no byte, so it becomes "&#20013;" in html mode and "?"
    // otherwise.
    if (byte >= 0) out += char(byte);
    else out += html ? "&#" + std::to_string(uint32_t(c)) + ";" : std::string("?");
  }
}

std::string toCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  encode1252(out, s, false);
  return out;
}

std::string toCp1252Html(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  encode1252(out, s, true);
  return out;
}

void appendCp1252Html(std::string& out, std::string_view s) { encode1252(out, s, true); }

std::string fromCp1252(std::string_view bytes) {
  std::string out;
  // Extra room is reserved because bytes from 0x80 up grow to two or three UTF-8 bytes.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    unsigned char b = (unsigned char)ch;
    // Bytes 0xA0..0xFF have the same number as their code point, so only 0x80..0x9F needs the
    // table.
    if (b < 0x80) out += ch;
    else if (b < 0xA0) vb::appendUtf8(out, kHigh[b - 0x80]);
    else vb::appendUtf8(out, b);
  }
  return out;
}

std::string sqlQuote(std::string_view s) {
  // Only doubles each single quote; the surrounding quotes are left to the caller, so O'Neil
  // becomes O''Neil.
  std::string out;
  out.reserve(s.size() + 2);
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string likeText(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  // Each special is wrapped, so "50%_a" becomes "50[%][_]a". Quotes are doubled afterwards by
  // sqlQuote.
  for (char c : s) {
    if (c == '_' || c == '%' || c == '[') out += std::string("[") + c + "]";
    else out += c;
  }
  return sqlQuote(out);
}

std::string htmlText(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string trimBlanks(std::string_view s, std::string_view chars) {
  size_t b = s.find_first_not_of(chars);
  // An empty s, or one made only of characters in chars, gives an empty string. Because this is
  // checked first, e can never be npos.
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(chars);
  return std::string(s.substr(b, e - b + 1));
}

size_t findNoCase(std::string_view hay, std::string_view needle, size_t from) {
  // Only ASCII letters fold, so multibyte UTF-8 sequences compare byte for byte.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  // An empty needle gives npos. A from value so large that the needle no longer fits makes the
  // loop run zero times.
  if (needle.empty() || needle.size() > hay.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == lower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace platform
