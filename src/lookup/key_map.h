#pragma once
// Qt key events as the Windows key codes the pickers' rules are written in:
// letters 65-90, digits 48-57, keypad digits 96-105, F1.. 112..., and the
// punctuation keys at their Windows codes 186-222 (Qt puts "/", ";", "=", "[",
// "\" and "]" among the typing codes 47-93, which would type them twice).

class QKeyEvent;

namespace lookup {

struct OldKey {
  int code = 0;        // 0: no old code
  int shift = 0;       // Shift 1, Ctrl 2, Alt 4
  bool keypad = false;
};

// Windows key codes the rules compare with.
inline constexpr int kKeyEnter = 13, kKeyEsc = 27, kKeyF5 = 116;

OldKey mapKey(const QKeyEvent& e);
// The same from Qt's key number and modifiers (tests).
OldKey mapKey(int qtKey, unsigned modifiers);

}  // namespace lookup
