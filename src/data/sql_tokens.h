#pragma once
// The one reader of SQL Server statement text: where a literal ('' stands
// for one quote), a bracketed name (]] for one bracket), a double-quoted or
// back-quoted name and a -- or /* */ comment end (block comments nest, as
// SQL Server nests them). The SQLite rewriter works on its tokens, and every
// search or replacement of a keyword or table name inside a statement goes
// through findInCode / replaceInCode, so text that a user or the database
// put inside a literal is never taken for SQL.
//
// Oracle's q'[...]' literals (any delimiter; also nq'...') are read as one
// literal where SQL Server could not run the text read its own way; where
// both servers could run it and would read it differently, the reader raises
// rather than guess which server it is for.

#include <string>
#include <string_view>
#include <vector>

namespace data {

enum class SqlKind { Space, Comment, String, Quoted, Number, Word, Punct };

// Words are ASCII letters, digits, "_", "@", "#", "$" and the bytes of
// non-ASCII characters, never starting with a digit or "$"; numbers are 12,
// 1.5, .5, 1e-3, 0x1F; an operator is one character or one of
// <> != <= >= || !< !> ==. An unclosed literal, name or comment runs to the
// end of the text.
struct SqlSpan {
  SqlKind kind;
  size_t pos, len;
};
// Every token of `sql` in order; together they cover the text. Raises
// vb::Error when a q'...' reads as a whole statement both as Oracle and as
// SQL Server reads it, with different literals.
std::vector<SqlSpan> sqlSpans(std::string_view sql);
// A String token that is an Oracle q'...' literal.
bool isQLiteral(std::string_view token);
// A block comment holding another: servers that do not nest comments end it
// at its first "*/".
bool isNestedComment(std::string_view token);

// Blanks, numbers, words and operators: the statement's own code, as against
// literals, quoted names and comments.
inline bool isSqlCode(SqlKind k) { return k != SqlKind::Comment && k != SqlKind::String && k != SqlKind::Quoted; }

// First offset >= `from` where `needle` (ASCII letters in any case) stands
// in the code: the match neither starts nor ends inside a literal, quoted
// name or comment (it may hold whole ones, as "= ''" does). npos if none.
size_t findInCode(std::string_view sql, std::string_view needle, size_t from = 0);
// Every such match replaced, left to right, as a plain case-insensitive
// replacement would where the text holds no literal, name or comment.
std::string replaceInCode(std::string_view sql, std::string_view find, std::string_view repl);

// Offset of the first `first second` clause (e.g. "order", "by") outside
// parentheses, literals, names and comments; blanks and comments may stand
// between the two words. npos when there is none.
size_t findClause(std::string_view sql, std::string_view first, std::string_view second);
// The word stands outside parentheses, literals, names and comments.
bool hasClauseWord(std::string_view sql, std::string_view word);
// `name.` qualifies a column somewhere in the code of `sql`.
bool qualifiesWith(std::string_view sql, std::string_view name);

}  // namespace data
