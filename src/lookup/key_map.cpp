/*
 * Translates a Qt key number and modifier flags into a WindowsKey. Modifier bits are set first,
 * then keypad keys when the keypad flag is on, then letters, digits and function keys by range,
 * and then a table of named and punctuation keys. The QKeyEvent overload only unpacks the event
 * into that same path. A key it does not know comes back with code 0 and only its modifier bits
 * set.
 */
#include "lookup/key_map.h"

#include <QKeyEvent>

namespace lookup {

WindowsKey mapKey(int k, unsigned mods) {
  WindowsKey o;
  const Qt::KeyboardModifiers m(mods);
  // The bits add up: Shift with Ctrl gives shift 3, and all three modifiers give 7.
  if (m & Qt::ShiftModifier) o.shift |= 1;
  if (m & Qt::ControlModifier) o.shift |= 2;
  if (m & Qt::AltModifier) o.shift |= 4;
  o.keypad = bool(m & Qt::KeypadModifier);
  // A keypad key not listed below falls through to the general mapping, and keypad stays true.
  if (o.keypad) {
    // Keypad 7, for example, gives 96 + 7 = 103.
    if (k >= Qt::Key_0 && k <= Qt::Key_9) { o.code = kKeyNumpad0 + (k - Qt::Key_0); return o; }
    switch (k) {
      case Qt::Key_Asterisk: o.code = 106; return o;
      case Qt::Key_Plus: o.code = 107; return o;
      case Qt::Key_Minus: o.code = 109; return o;
      // Keypad comma and keypad period share the one decimal-key code.
      case Qt::Key_Period: case Qt::Key_Comma: o.code = 110; return o;
      case Qt::Key_Slash: o.code = 111; return o;
      case Qt::Key_Enter: case Qt::Key_Return: o.code = kKeyEnter; return o;
      default: break;
    }
  }
  // Qt numbers letters and digits as their ASCII capitals and digits (A is 65, 0 is 48), which
  // equal the Windows codes, so they pass through unchanged.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) { o.code = k; return o; }
  if (k >= Qt::Key_0 && k <= Qt::Key_9) { o.code = k; return o; }
  // F3 gives 112 + 2 = 114, and F13-F24 continue the same run up to 135.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) { o.code = kKeyF1 + (k - Qt::Key_F1); return o; }
  switch (k) {
    case Qt::Key_Backspace: o.code = kKeyBackspace; break;
    case Qt::Key_Tab: o.code = kKeyTab; break;
    case Qt::Key_Return: case Qt::Key_Enter: o.code = kKeyEnter; break;
    case Qt::Key_Escape: o.code = kKeyEsc; break;
    case Qt::Key_Space: o.code = kKeySpace; break;
    case Qt::Key_PageUp: o.code = kKeyPageUp; break;
    case Qt::Key_PageDown: o.code = kKeyPageDown; break;
    case Qt::Key_End: o.code = kKeyEnd; break;
    case Qt::Key_Home: o.code = kKeyHome; break;
    case Qt::Key_Left: o.code = kKeyLeft; break;
    case Qt::Key_Up: o.code = kKeyUp; break;
    case Qt::Key_Right: o.code = kKeyRight; break;
    case Qt::Key_Down: o.code = kKeyDown; break;
    case Qt::Key_Insert: o.code = kKeyInsert; break;
    case Qt::Key_Delete: o.code = kKeyDelete; break;
    case Qt::Key_Semicolon: o.code = 186; break;
    case Qt::Key_Equal: o.code = 187; break;
    case Qt::Key_Comma: o.code = 188; break;
    case Qt::Key_Minus: o.code = 189; break;
    case Qt::Key_Period: o.code = 190; break;
    case Qt::Key_Slash: o.code = 191; break;
    case Qt::Key_QuoteLeft: o.code = 192; break;
    case Qt::Key_BracketLeft: o.code = 219; break;
    case Qt::Key_Backslash: o.code = 220; break;
    case Qt::Key_BracketRight: o.code = 221; break;
    case Qt::Key_Apostrophe: o.code = 222; break;
    default: break;
  }
  return o;
}

WindowsKey mapKey(const QKeyEvent& e) { return mapKey(e.key(), unsigned(e.modifiers())); }

}  // namespace lookup
