#pragma once
// Windows-1252 at the file boundary, HTML and SQL quoting, and small text
// helpers shared by every layer.

#include <string>
#include <string_view>

namespace platform {

// UTF-8 -> Windows-1252; characters without a mapping become "?".
std::string toCp1252(std::string_view utf8);
// Windows-1252 -> UTF-8 (the five unassigned bytes map to U+0081 etc.).
std::string fromCp1252(std::string_view bytes);
// UTF-8 -> Windows-1252 for pages: a character without a byte becomes the
// reference "&#NNNN;", bytes that are no UTF-8 are taken as Windows-1252
// already, NUL is dropped.
std::string toCp1252Html(std::string_view utf8);
// The same, appended to `out`.
void appendCp1252Html(std::string& out, std::string_view utf8);

// The code point of the UTF-8 sequence at `i` (i < s.size()) and its length
// in bytes; 0 when the bytes there are no UTF-8 (overlong forms, surrogates
// and values past U+10FFFF included).
size_t utf8At(std::string_view s, size_t i, char32_t& c);

// Doubles single quotes: every value from users, links or the database that
// goes into SQL text passes here.
std::string sqlQuote(std::string_view s);
// A value that goes inside a LIKE pattern as plain text: "_", "%" and "["
// in the server's bracket form ("[_]", "[%]", "[[]"), then quotes doubled.
std::string likeText(std::string_view s);
// & < > " ' escaped for HTML text.
std::string htmlText(std::string_view s);

// `s` without the leading and trailing characters found in `chars` (vb::Trim
// strips blanks only).
std::string trimBlanks(std::string_view s, std::string_view chars = " \t");

// Byte offset of `needle` in `hay` from byte `from`, ignoring ASCII letter
// case; npos when absent or when `needle` is empty.
size_t findNoCase(std::string_view hay, std::string_view needle, size_t from = 0);

}  // namespace platform
