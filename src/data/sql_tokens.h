#pragma once
// The one reader of SQL Server statement text: where a literal ('' stands
// for one quote), a bracketed name (]] for one bracket), a double-quoted or
// back-quoted name and a -- or /* */ comment end. The SQLite rewriter works
// on its tokens, and every search or replacement of a keyword or table name
// inside a statement goes through findInCode / replaceInCode, so text that a
// user or the database put inside a literal is never taken for SQL.

#include <string>
#include <string_view>
#include <vector>

namespace data {

enum class SqlKind { Space, Comment, String, Quoted, Number, Word, Punct };

// The kind of the token that starts at sql[i] (i < sql.size()).
SqlKind sqlKindAt(std::string_view sql, size_t i);
// The end of the token of kind `k` that starts at sql[i]. An unclosed
// literal, name or comment runs to the end of the text. Words are ASCII
// letters, digits, "_", "@", "#", "$" and the bytes of non-ASCII characters,
// never starting with a digit or "$"; numbers are 12, 1.5, .5, 1e-3, 0x1F;
// an operator is one character or one of <> != <= >= || !< !> ==.
size_t sqlTokenEnd(SqlKind k, std::string_view sql, size_t i);

struct SqlSpan {
  SqlKind kind;
  size_t pos, len;
};
// Every token of `sql` in order; together they cover the text.
std::vector<SqlSpan> sqlSpans(std::string_view sql);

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
