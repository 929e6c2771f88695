// Database text on its way into a page: escaped, then written single-byte.
// Any bytes must convert, the result never holds a NUL or live markup.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  const std::string page = platform::toCp1252Html(platform::htmlText(s));
  if (page.find('\0') != std::string::npos || page.find('<') != std::string::npos ||
      page.find('"') != std::string::npos)
    __builtin_trap();
  platform::toCp1252Html(s);
  platform::fromCp1252(s);
  platform::likeText(s);
  return 0;
}
