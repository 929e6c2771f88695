// Link addresses come from pages (and whatever a page could be made to ask
// for): the parser must cut any text without crashing, for both windows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/link_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  for (auto w : {report::LinkParser::Window::Account, report::LinkParser::Window::Detail}) {
    report::LinkParser p("file:///tmp/dsh60-0/", w);
    p.parse(url);
    p.parse("file:///tmp/dsh60-0/" + url);
  }
  report::linkDecode(url);
  report::linkField(url);
  return 0;
}
