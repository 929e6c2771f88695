#pragma once
// Rewriting of our SQL Server statement text into Oracle syntax: a fixed
// sequence of text rules (row limit, function names, identifier quoting,
// date literals, conversions, comparisons with ''), not a parser. The rules
// search and replace only in the statement's code: literals and comments
// keep their text, whatever words or brackets they hold.
//
// Whether the connection is an Oracle one is the caller's business; this
// function always rewrites. Not exercised against an Oracle server here: the
// rules are checked as text only.

#include <string>

namespace data {

// The Oracle form of one statement. A single word changes only when it is
// "LEN". Raises vb::Error 5 on an unpaired quote, or a "top " count that is
// the last word of the text.
std::string oracleDicc(const std::string& sql);

}  // namespace data
