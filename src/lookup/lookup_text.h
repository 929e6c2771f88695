#pragma once
// Small helpers the pickers share: one case fold (ASCII and Latin-1 letters,
// as the database collation compares), the collection type of the service's
// results, BGR colour numbers and window measures in twips.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trap.h"
#include "platform/twips.h"

namespace lookup {

// A collection that may be unset (null) as well as empty; readers treat
// unset as empty.
using Coleccion = std::shared_ptr<std::vector<std::string>>;
inline Coleccion nuevaColeccion() { return std::make_shared<std::vector<std::string>>(); }
inline size_t cuenta(const Coleccion& c) { return c ? c->size() : 0; }

std::string fold(std::string_view s);
bool sameText(std::string_view a, std::string_view b);
bool startsWithText(std::string_view s, std::string_view prefix);
bool containsText(std::string_view hay, std::string_view needle);

// Trap handler of the pickers: the shared error report under `rutina`,
// its answer deciding retry, next step or leave.
platform::Trap::Handler reportAs(const std::string& rutina);

// BGR colour number (0x00BBGGRR), decimal or "&H"/"&O" as Val reads it, as
// 0xRRGGBB; -1 when it is no number or a negative hex or octal one.
long bgrToRgb(const std::string& colour);

using platform::pxToTwips;
using platform::twipsToPx;

}  // namespace lookup
