#pragma once
// Qt key events as the Windows key codes the pickers' rules are written in:
// letters 65-90, digits 48-57, keypad digits 96-105, F1.. 112..., and the
// punctuation keys at their Windows codes 186-222 (Qt puts "/", ";", "=", "[",
// "\" and "]" among the typing codes 47-93, which would type them twice).

class QKeyEvent;

namespace lookup {

struct WindowsKey {
  int code = 0;        // 0: no Windows key code
  int shift = 0;       // Shift 1, Ctrl 2, Alt 4
  bool keypad = false;
};

// Windows key codes the pickers and the filter fields compare with.
inline constexpr int kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27, kKeySpace = 32;
inline constexpr int kKeyPageUp = 33, kKeyPageDown = 34, kKeyEnd = 35, kKeyHome = 36;
inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
inline constexpr int kKeyInsert = 45, kKeyDelete = 46;
inline constexpr int kKeyNumpad0 = 96, kKeyF1 = 112, kKeyF5 = 116, kKeyF12 = 123;

// Up, Down, Page Up and Page Down: the keys a search box hands to the list.
inline constexpr bool movesInList(int code) {
  return code == kKeyUp || code == kKeyDown || code == kKeyPageUp || code == kKeyPageDown;
}

// The codes a picker's list passes to its search box as the character of
// the same code: 47-93 (the digits 48-57 and capitals 65-90 among them) and
// 97-125 (keypad 1-9 as "a".."i", its operators, F1-F14). 94-96, keypad 0
// among them, type nothing.
inline constexpr int kKeyTypedFirst = 47, kKeyTypedLast = 125;
inline constexpr bool typesItsCode(int code) {
  return code >= kKeyTypedFirst && code <= kKeyTypedLast && (code <= 93 || code > kKeyNumpad0);
}

WindowsKey mapKey(const QKeyEvent& e);
// The same from Qt's key number and modifiers (tests).
WindowsKey mapKey(int qtKey, unsigned modifiers);

}  // namespace lookup
