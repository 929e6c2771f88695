/*
 * Turns a date box's regional text into the day-first form that statements send, and passes text
 * that reads as no date through unchanged.
 */
#include "startup/filter_dates.h"

namespace startup {

std::optional<std::string> boxDateDayFirst(std::string_view boxText, const vb::Locale& loc) {
  auto d = vb::parseLocaleDate(boxText, loc);
  if (!d) return std::nullopt;
  return vb::formatDate(*d, "dd/mm/yyyy");
}

std::string sqlDateOfBox(std::string_view boxText, const vb::Locale& loc) {
  return boxDateDayFirst(boxText, loc).value_or(std::string(boxText));
}

}  // namespace startup
