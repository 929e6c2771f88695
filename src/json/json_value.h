#pragma once
// A value read from JSON text: Empty (a missing value), Null, Boolean, a
// Decimal number, text in 16-bit code units, an object (Dictionary) or an
// array (Collection). The tree owns its values: no sharing, no cycles.

#include <string>
#include <variant>

#include "platform/vb.h"
#include "platform/vb_collections.h"
#include "platform/vb_decimal.h"

namespace json {

struct Value;
using Dictionary = vb::Dictionary<std::u16string, Value>;
using Collection = vb::Collection<Value>;

struct Value {
  using Storage =
      std::variant<vb::Empty, vb::Null, bool, vb::Decimal, std::u16string, Dictionary, Collection>;

  Value() = default;
  Value(vb::Null n) : v(n) {}
  Value(bool b) : v(b) {}
  Value(vb::Decimal d) : v(d) {}
  Value(std::u16string s) : v(std::move(s)) {}
  Value(const char16_t* s) : v(std::u16string(s)) {}
  Value(Dictionary d) : v(std::move(d)) {}
  Value(Collection c) : v(std::move(c)) {}

  template <class T> bool is() const { return std::holds_alternative<T>(v); }
  template <class T> const T* get_if() const { return std::get_if<T>(&v); }
  bool isEmpty() const { return is<vb::Empty>(); }
  bool isNull() const { return is<vb::Null>(); }

  friend bool operator==(const Value& a, const Value& b) { return a.v == b.v; }

  Storage v;
};

}  // namespace json
