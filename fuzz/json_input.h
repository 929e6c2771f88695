#pragma once
// How the JSON targets read their input: a first byte 0xFF means the rest is
// UTF-16LE (so lone surrogates and any unit are reached); otherwise every
// byte is widened to one unit, so seeds are plain JSON files and dictionary
// tokens work as written.
#include <cstddef>
#include <cstdint>
#include <string>

inline std::u16string fuzzText(const uint8_t* data, size_t size) {
  std::u16string text;
  if (size > 0 && data[0] == 0xFF) {
    for (size_t i = 1; i + 1 < size; i += 2) text += char16_t(data[i] | (data[i + 1] << 8));
  } else {
    text.assign(data, data + size);
  }
  return text;
}

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) __builtin_trap(); \
  } while (0)
