#pragma once
// An exact Decimal: a sign, a 96-bit magnitude and a scale of 0 to
// 28 decimal places. Only what the JSON reader needs: exact construction,
// text in and out in the C locale (never the regional settings), equality.

#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

class Decimal {
 public:
  using Magnitude = unsigned __int128;
  static constexpr Magnitude MaxMagnitude = (Magnitude(1) << 96) - 1;  // 79228162514264337593543950335
  static constexpr int MaxScale = 28;

  Decimal() = default;
  // magnitude / 10^scale with a sign; error 6 when the magnitude or the scale is out of range.
  static Decimal fromParts(bool negative, Magnitude magnitude, int scale);
  static Decimal fromInt(int64_t v);
  // [+-](d+[.d*]|.d+)[(e|E)[+-]d+] with "." as separator. Digits beyond scale
  // 28 or 96 bits round half-even; error 13 when the text is not of that
  // form, 6 when the value is too large. The exponent is arithmetic, so
  // "1e-999999999" is 0 at once.
  static Decimal parse(std::string_view s);

  bool negative() const { return negative_; }
  Magnitude magnitude() const { return magnitude_; }
  int scale() const { return scale_; }
  bool isZero() const { return magnitude_ == 0; }
  // Digits with "." and no grouping, exponent or trailing fractional zeros: "-12.5", "0".
  std::string text() const;

  // Normalised on construction, so equal values have equal parts.
  friend bool operator==(const Decimal&, const Decimal&) = default;

 private:
  bool negative_ = false;
  Magnitude magnitude_ = 0;
  int scale_ = 0;
};

}  // namespace vb
