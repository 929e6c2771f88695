#pragma once
// A small scanner for the lookup statements: it tells the SQL code apart from
// quoted literals ('...'), bracketed or double-quoted names and comments, so
// a search for a clause keyword never finds a word inside a value.

#include <string>
#include <string_view>
#include <vector>

namespace lookup {

struct SqlToken {
  enum Kind { Space, Comment, Literal, Name, Word, Punct };
  Kind kind;
  size_t pos, len;
  int depth;  // parentheses open before the token
};

// The tokens of `sql` in order; an unclosed literal, name or comment runs to
// the end of the text. Words are letters, digits, "_", "@", "#", "$" and the
// bytes of non-ASCII characters.
std::vector<SqlToken> scanSql(std::string_view sql);

// Offset of the first `first second` clause (e.g. "order", "by") outside
// parentheses, literals, names and comments; blanks and comments may stand
// between the two words. npos when there is none.
size_t findClause(std::string_view sql, std::string_view first, std::string_view second);
// The word stands outside parentheses, literals, names and comments.
bool hasClauseWord(std::string_view sql, std::string_view word);
// `name.` qualifies a column somewhere in the code of `sql`.
bool qualifiesWith(std::string_view sql, std::string_view name);

}  // namespace lookup
