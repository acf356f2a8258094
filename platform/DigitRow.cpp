#include "platform/DigitRow.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

int placeFromScanCode(quint32 Code) {
  if (QGuiApplication::platformName() == QLatin1String("windows")) {
    if (Code == 0x29) return 0;
    if (Code >= 0x02 && Code <= 0x0E) return int(Code) - 1;  // 1..0, minus, equals, Backspace
    return -1;
  }
  // X11 and Wayland report X keycodes (evdev codes + 8).
  if (Code == 49) return 0;
  if (Code >= 10 && Code <= 22) return int(Code) - 9;
  return -1;
}

// Without a scan code (synthetic events, macOS) fall back to the key identities of a US layout,
// including its shifted symbols, which only count with Shift held.
int placeFromKey(int Key, bool Shift) {
  switch (Key) {
    case Qt::Key_QuoteLeft: return 0;
    case Qt::Key_Minus: return 11;
    case Qt::Key_Equal: return 12;
    case Qt::Key_Backspace: return 13;
    default: break;
  }
  if (Key >= Qt::Key_1 && Key <= Qt::Key_9) return Key - Qt::Key_1 + 1;
  if (Key == Qt::Key_0) return 10;
  if (!Shift) return -1;
  static const int shifted[13] = {
      Qt::Key_AsciiTilde, Qt::Key_Exclam,      Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,
      Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,   Qt::Key_ParenLeft,
      Qt::Key_ParenRight, Qt::Key_Underscore,  Qt::Key_Plus};
  for (int i = 0; i < 13; ++i)
    if (shifted[i] == Key) return i;
  return -1;
}

}  // namespace

int DigitRowPlaceOfScanCode(quint32 NativeScanCode) { return placeFromScanCode(NativeScanCode); }

int DigitRowPlace(const QKeyEvent& Event) {
  if (Event.modifiers() & Qt::KeypadModifier) return -1;
  // macOS reports no usable scan codes.
  const bool cocoa = QGuiApplication::platformName() == QLatin1String("cocoa");
  if (Event.nativeScanCode() != 0 && !cocoa) return placeFromScanCode(Event.nativeScanCode());
  return placeFromKey(Event.key(), Event.modifiers() & Qt::ShiftModifier);
}
