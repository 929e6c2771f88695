/*
 * Holds two process-wide states: whether the last query failure was shown, and a steady-clock
 * deadline before which queries are refused.
 */
#include "platform/query_failure.h"

#include <chrono>

namespace platform {

namespace {
bool gFailureShown = false;
// The clock's epoch, so queries are not refused at the start.
std::chrono::steady_clock::time_point gRefusedUntil{};
}  // namespace

void noteQueryFailureShown(bool shown) { gFailureShown = shown; }

bool isEchoOfShownFailure(const vb::Error& e) { return gFailureShown && e.number == vb::err::ObjectClosed; }

void refuseQueriesForAWhile() { gRefusedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2); }

bool queriesRefused() { return std::chrono::steady_clock::now() < gRefusedUntil; }

void endQueryRefusal() { gRefusedUntil = {}; }

}  // namespace platform
