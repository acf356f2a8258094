// The physical keys of the main keyboard's digit row, whatever the layout prints on them.
#pragma once

#include <QtGlobal>

class QKeyEvent;

// Place of the key in the digit row, left to right: 0 the key left of 1, 1 to 9 the digits,
// 10 the zero, 11 the key right of it (minus on a US layout), 12 the next one (equals), 13
// Backspace. -1 for any other key, the numeric keypad included.
int DigitRowPlace(const QKeyEvent& Event);
// The same for a native scan code of this platform, before any key event is made of it.
int DigitRowPlaceOfScanCode(quint32 NativeScanCode);
