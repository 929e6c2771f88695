#pragma once
// The number of the vb::Error a call raises, 0 when it raises none.
#include <functional>

#include "platform/vb.h"

inline int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number;
  }
  return 0;
}
