// What a screen reader reads of the rates memo: each line with the currency sign its gutter
// shows ("€ 49.34"), since the signs are drawn, not written, and a bare rate says nothing.
#pragma once

void InstallRatesAccessible();
