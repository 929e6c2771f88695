// Statements reach the security-views rewriter with user values inside:
// any text must be rewritten without crashing, for every user kind; the
// only refusal is the reader's error for a q'...' read two ways.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/security_views.h"
#include "platform/vb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  for (bool admin : {false, true})
    for (bool conf : {false, true}) {
      try {
        data::ssTSinonimos(sql, admin, conf, "dsh60");
      } catch (const vb::Error&) {
      }
    }
  return 0;
}
