#pragma once
// What the user was just told about a failed query. A query that failed
// leaves its recordset closed; the "object is closed" error (3704) that
// reading it then raises is no news to the user and gets no dialog of its
// own: the report answers Abort at once, so the procedure leaves.
// And after the user cancels the wait for another program's lock, the
// queries that follow in the same action are dropped for a moment instead
// of each waiting and asking again.

#include "platform/vb.h"

namespace platform {

void noteQueryFailureShown(bool shown);
// 3704 while the last query's failure was shown.
bool isEchoOfShownFailure(const vb::Error& e);

void refuseQueriesForAWhile();  // about two seconds
bool queriesRefused();
void endQueryRefusal();

}  // namespace platform
