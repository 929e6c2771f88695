#pragma once
// Test-only helpers shared by the JSON tests and fuzz targets: the regional
// settings the tests run under, and text forms of a parsed tree:
//  - show(): a compact notation for tables (Empty "~", units outside
//    printable ASCII as \uXXXX, keys quoted the same way);
//  - write(): JSON that the parser reads back to an equal tree (keys raw in
//    double quotes, since parsed keys hold no quote or blank).

#include <cstdio>
#include <string>
#include <vector>

#include "json/json_value.h"
#include "platform/vb_text16.h"

namespace jsontest {

// es-AR, en-US and de-DE: the reader and the interpreter never depend on them.
inline std::vector<vb::Locale> locales() {
  vb::Locale de = vb::Locale::esAR();
  de.dateSep = U'.';
  return {vb::Locale::esAR(), vb::Locale::enUS(), de};
}

struct LocaleScope {
  vb::Locale saved = vb::Locale::current();
  ~LocaleScope() { vb::Locale::setCurrent(saved); }
};

inline std::u16string quoted(const std::u16string& s, bool raw = false) {
  std::u16string out = u"\"";
  for (char16_t c : s) {
    if (!raw && (c == u'"' || c == u'\\')) {
      out += u'\\';
      out += c;
    } else if (!raw && (c < 0x20 || c >= 0x7F)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
      out += vb::widenAscii(buf);
    } else {
      out += c;
    }
  }
  return out + u"\"";
}

template <bool Show>
std::u16string text(const json::Value& v) {
  if (v.isEmpty()) return u"~";
  if (v.isNull()) return u"null";
  if (const bool* b = v.get_if<bool>()) return *b ? u"true" : u"false";
  if (const auto* d = v.get_if<vb::Decimal>()) return vb::widenAscii(d->text());
  if (const auto* s = v.get_if<std::u16string>()) return quoted(*s);
  std::u16string out;
  if (const auto* list = v.get_if<json::Collection>()) {
    out = u"[";
    for (const auto& item : *list) out += (out.size() > 1 ? u"," : u"") + text<Show>(item);
    return out + u"]";
  }
  out = u"{";
  for (const auto& [k, item] : *v.get_if<json::Dictionary>())
    out += (out.size() > 1 ? u"," : u"") + quoted(k, !Show) + u":" + text<Show>(item);
  return out + u"}";
}

inline std::string show(const json::Value& v) { return vb::fromUtf16(text<true>(v)); }
inline std::u16string write(const json::Value& v) { return text<false>(v); }

}  // namespace jsontest
