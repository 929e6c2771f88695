#pragma once
// The value rules the suite's programs share: a Variant
// with Empty and Null, an exact Currency, the conversion functions with
// their exact rules, and the error object every trapped procedure hands on.
// Text is UTF-8 everywhere; "character" functions count code points.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vb {

// ---------------------------------------------------------------- errors
namespace err {
constexpr int32_t InvalidProcCall = 5;      // "Invalid procedure call or argument"
constexpr int32_t Overflow = 6;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t OutOfStackSpace = 28;
constexpr int32_t BadFileMode = 52;         // also "bad file name or number"
constexpr int32_t FileNotFound = 53;
constexpr int32_t InvalidUseOfNull = 94;
constexpr int32_t InvalidPropertyValue = 380;
constexpr int32_t KeyAlreadyAssociated = 457;  // Collection/Dictionary Add of an existing key
constexpr int32_t NoCurrentRecord = 3021;   // BOF or EOF is true
constexpr int32_t OperationNotAllowedInContext = 3219;
constexpr int32_t ItemNotFound = 3265;
constexpr int32_t ObjectClosed = 3704;
constexpr int32_t ObjectOpen = 3705;
constexpr int32_t ElementNotFound = 32811;  // Dictionary Remove of a missing key
constexpr int32_t ConnectionClosed = 3709;  // connection cannot be used
constexpr int32_t E_FAIL = -2147467259;     // &H80004005
constexpr int32_t DB_E_ERRORSINCOMMAND = -2147217900;  // &H80040E14
constexpr int32_t DB_E_NOTABLE = -2147217865;          // &H80040E37
constexpr int32_t DB_E_INTEGRITYVIOLATION = -2147217873;  // &H80040E2F (duplicate key, reference, null)
}  // namespace err

// The runtime's error object. Everything our code raises carries a source.
struct Error : std::exception {
  int32_t number = 0;
  std::string description;
  std::string source;
  Error() = default;
  Error(int32_t n, std::string d, std::string s = {})
      : number(n), description(std::move(d)), source(std::move(s)) {}
  const char* what() const noexcept override { return description.c_str(); }
};

// Standard runtime message for an error number ("Overflow", "Type mismatch"...).
std::string errorText(int32_t number);
// The text every error dialog of the program shows:
// "Ha ocurrido el Siguiente Error (" number ") " description trimmed of blanks.
std::string reportMessage(const Error& e);
[[noreturn]] void raise(int32_t number, std::string description = {}, std::string source = {});

// ---------------------------------------------------------------- locale
// Regional settings, injectable: production reads the system's, tests pin one.
struct Locale {
  enum class DateOrder { DMY, MDY, YMD };
  char32_t decimal = U',';
  char32_t group = U'.';
  DateOrder dateOrder = DateOrder::DMY;
  char32_t dateSep = U'/';
  int currencyDigits = 2;

  static Locale esAR();
  static Locale enUS();
  static Locale system();
  static const Locale& current();
  static void setCurrent(const Locale& l);
};

// ---------------------------------------------------------------- currency
// Fixed point with four decimals, as the server's money type.
class Currency {
 public:
  static constexpr int64_t Scale = 10000;
  constexpr Currency() = default;
  static constexpr Currency fromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }
  static Currency fromInt(int64_t v);
  static Currency fromDouble(double d);       // half-even to 4 places; error 6 on overflow
  // Exact decimal text with "." as separator ("-1234.56789" -> half-even to 4 places).
  static std::optional<Currency> parsePlain(std::string_view s);
  int64_t raw() const { return raw_; }
  double toDouble() const { return double(raw_) / Scale; }
  // Rounds half-even to `decimals` (0..4) places.
  Currency rounded(int decimals) const;
  // Plain text, "." separator, trailing zeros dropped ("1234.5", "-0.25", "0").
  std::string plain() const;
  Currency abs() const { return fromRaw(raw_ < 0 ? -raw_ : raw_); }
  friend bool operator==(Currency a, Currency b) { return a.raw_ == b.raw_; }
  friend auto operator<=>(Currency a, Currency b) { return a.raw_ <=> b.raw_; }
  Currency operator-() const { return fromRaw(-raw_); }
  friend Currency operator+(Currency a, Currency b);
  friend Currency operator-(Currency a, Currency b);
  friend Currency operator*(Currency a, Currency b);  // half-even
  Currency& operator+=(Currency b) { return *this = *this + b; }
  Currency& operator-=(Currency b) { return *this = *this - b; }

 private:
  int64_t raw_ = 0;
};

// ---------------------------------------------------------------- dates
// A date-time to the second (the runtime's Date; sub-second parts are cut).
struct Date {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
  bool isMidnight() const { return hour == 0 && minute == 0 && second == 0; }
  bool valid() const;
  // 'YYYY-MM-DD HH:MM:SS', the form the SQLite files store.
  std::string iso() const;
  static std::optional<Date> parseIso(std::string_view s);  // date, optional time, optional fraction
  double serial() const;                                     // days since 1899-12-30
  static Date fromSerial(double d);
};

// Day-first regional date text: d/m/yyyy or dd/mm/yyyy with "/" or "-",
// optionally followed by " hh:mm[:ss]" when allowTime. Real dates only.
std::optional<Date> parseDayFirst(std::string_view s, bool allowTime);
// Date text in the locale's order (as CDate reads it): used for box contents.
std::optional<Date> parseLocaleDate(std::string_view s, const Locale& loc = Locale::current());
// Date masks: dd, mm (minutes after hh), yy, yyyy, hh, nn, ss; other text literal.
std::string formatDate(const Date& d, std::string_view mask);

// ---------------------------------------------------------------- variant
struct Empty { friend bool operator==(Empty, Empty) { return true; } };
struct Null { friend bool operator==(Null, Null) { return true; } };

class Variant {
 public:
  using Storage = std::variant<Empty, Null, bool, int64_t, double, Currency, Date, std::string>;
  Variant() = default;
  Variant(Empty) {}
  Variant(Null n) : v_(n) {}
  Variant(bool b) : v_(b) {}
  Variant(int i) : v_(int64_t(i)) {}
  Variant(int64_t i) : v_(i) {}
  // long long where it is not int64_t (sqlite3_int64, qint64).
  template <class T>
    requires(std::is_same_v<T, long long> && !std::is_same_v<long long, int64_t>)
  Variant(T i) : v_(int64_t(i)) {}
  Variant(double d) : v_(d) {}
  Variant(Currency c) : v_(c) {}
  Variant(Date d) : v_(d) {}
  Variant(std::string s) : v_(std::move(s)) {}
  Variant(const char* s) : v_(std::string(s)) {}
  Variant(std::string_view s) : v_(std::string(s)) {}

  bool isEmpty() const { return std::holds_alternative<Empty>(v_); }
  bool isNull() const { return std::holds_alternative<Null>(v_); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isInteger() const { return std::holds_alternative<int64_t>(v_); }
  bool isDouble() const { return std::holds_alternative<double>(v_); }
  bool isCurrency() const { return std::holds_alternative<Currency>(v_); }
  bool isDate() const { return std::holds_alternative<Date>(v_); }
  bool isNumber() const { return isInteger() || isDouble() || isCurrency() || isBool(); }
  const Storage& storage() const { return v_; }
  template <class T> const T& get() const { return std::get<T>(v_); }
  friend bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }

 private:
  Storage v_;
};

// ---------------------------------------------------------------- conversions
// CStr: signed integers; Double to 15 significant digits; Currency to 4 places
// with trailing zeros dropped; locale decimal separator, no grouping;
// "True"/"False"; dates in the locale's short form (time only when not
// midnight); Empty -> ""; Null -> error 94.
std::string CStr(const Variant& v, const Locale& loc = Locale::current());
// strtod with "." as the decimal point whatever the C library's locale.
double plainDouble(const std::string& s, char** end = nullptr);
// Val: no locale, only "."; skips blanks, tabs and LF; stops at the first
// character that cannot continue a number; hex "&H"; exponent allowed.
double Val(std::string_view s);
// Locale-aware numeric parse as CCur/CDbl/IsNumeric read text: trims blanks,
// group separators skipped, one decimal separator, sign in front, optional
// exponent. nullopt when not numeric. Exact (never through double).
std::optional<Currency> parseCurrency(std::string_view s, const Locale& loc = Locale::current());
Currency CCur(const Variant& v, const Locale& loc = Locale::current());  // error 13 / 94 / 6
double CDbl(const Variant& v, const Locale& loc = Locale::current());
int16_t CInt(double d);   // half-even, error 6 outside int16
int32_t CLng(double d);   // half-even, error 6 outside int32
int16_t CInt(const Variant& v, const Locale& loc = Locale::current());
int32_t CLng(const Variant& v, const Locale& loc = Locale::current());
bool IsNumeric(const Variant& v, const Locale& loc = Locale::current());
// CBool of text: numbers (non-zero true), "True"/"False" in any case; anything else none.
std::optional<bool> CBool(const Variant& v, const Locale& loc = Locale::current());
std::optional<Date> CDate(const Variant& v, const Locale& loc = Locale::current());
// Half-even rounding of a double to an integer (the runtime's CInt/CLng rule).
double roundHalfEven(double d);

// ---------------------------------------------------------------- text
// Appends code point `c` encoded as UTF-8.
void appendUtf8(std::string& out, char32_t c);
std::string Trim(std::string_view s);   // blanks (0x20) only
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string UCase(std::string_view s);  // ASCII and Latin-1 letters
std::string LCase(std::string_view s);
size_t Len(std::string_view s);         // code points
std::string Left(std::string_view s, size_t n);
std::string Right(std::string_view s, size_t n);
// Mid with 1-based start; start < 1 raises error 5 as the runtime does.
std::string Mid(std::string_view s, int64_t start, std::optional<int64_t> length = std::nullopt);
std::string Space(size_t n);
// Case-insensitive InStr (ASCII fold), 1-based, 0 when absent; start is 1-based.
size_t InStrCI(std::string_view hay, std::string_view needle, size_t start = 1);
size_t InStr(std::string_view hay, std::string_view needle, size_t start = 1);
// Replace every occurrence, left to right, non-overlapping, inserted text never
// rescanned; an empty needle changes nothing.
std::string ReplaceCI(std::string_view s, std::string_view find, std::string_view repl);
std::string Replace(std::string_view s, std::string_view find, std::string_view repl);
bool EqualsCI(std::string_view a, std::string_view b);
bool StartsWithCI(std::string_view s, std::string_view prefix);

// ---------------------------------------------------------------- misc
// Mid-level helpers used across the program.
std::string answerWord(int answer);  // 2 "Cancelar" ... 7 "No"; others ""

}  // namespace vb
