#pragma once
// Date boxes show dates in the desktop's regional form; every statement
// sends them day-first ("dd/mm/yyyy"), which the SQLite layer reads and an
// SQL Server session is set to read (SET DATEFORMAT dmy).

#include <optional>
#include <string>
#include <string_view>

#include "platform/vb.h"

namespace startup {

// The box text read in the locale's order as a real date, written
// "dd/mm/yyyy"; nullopt when the text is no date (the time of day is dropped).
std::optional<std::string> boxDateDayFirst(std::string_view boxText, const vb::Locale& loc = vb::Locale::current());

// What a request sends for a date box: the day-first date, or the text as
// it is when it is no date (as it always went, so the statement still shows it).
std::string sqlDateOfBox(std::string_view boxText, const vb::Locale& loc = vb::Locale::current());

}  // namespace startup
