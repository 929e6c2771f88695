#pragma once
// Exact amounts in ten-thousandths (the server's money scale).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace demodb {

using Raw = int64_t;  // 1 = 0.0001
constexpr Raw kUnit = 10000;

// "1234.5" style text: "." separator, trailing zeros dropped, "0" for zero.
std::string moneyText(Raw v);
// Plain decimal text ("-12.3456", "7", "1e3" is not accepted) -> raw; digits
// beyond the fourth decimal are rounded half away from zero.
std::optional<Raw> parseMoney(std::string_view s);

}  // namespace demodb
