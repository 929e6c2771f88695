#pragma once
// SQL literals and object-name text helpers. DB_Dll exposes each of these as
// a member of the same name; they keep no state.

#include <optional>
#include <string>

#include "platform/vb.h"

namespace data {

// ADO field type classifiers (ADO DataTypeEnum numbers).
bool adodate(int Qtype);
bool ADOText(int Qtype);
bool ADONumeric(int Qtype);
bool ADOCurrency(int Qtype);
bool ADOBoolean(int Qtype);
// "'" for date and text types, "" for everything else.
std::string ADOComilla(int Qtype);

// SQL literal of a value. Tipo "@": number with "." (Null -> 0; text the
// locale cannot read as an amount raises error 13). Tipo "'": quoted, inner
// quotes doubled. Anything else: the value unchanged. Null -> NULL unquoted
// (except under "@").
std::string SQLValue(const vb::Variant& Valor, const std::string& Tipo);

// One part of an owner-qualified name. With two or more dots returns the text
// after the first dot whatever rnPart says, and rewrites rsName to it.
std::string stSTF(std::string& rsName, bool rnPart);
std::string AddBrackets(const std::string& rObjName);
// Cuts at two characters before "->" (the blank before the arrow goes too);
// error 5 when the name starts with "->".
std::string StripConnect(const std::string& rsTblName);
// Drops the first and last characters of a "[...]" name; error 5 on "[".
std::string StripBrackets(const std::string& rsObjName);
// Text after the first "."; rewrites the argument when there is one.
std::string StripOwner(std::string& rsTblName);
// Folder part of a Windows path ("\" only); "" when there is none.
std::string StripFileName(const std::string& rsFileName);

// Value as the outside library shows it: Null and Empty -> "", else CStr
// under the current locale.
std::string valorATexto(const vb::Variant& v);

// A whole number as decimal digits, for SQL text that takes it unquoted;
// nullopt for anything else (Null, fractions, text that is no integer).
std::optional<std::string> wholeNumberText(const vb::Variant& v);

}  // namespace data
