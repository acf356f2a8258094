// The keypad's settings as properties of the main window; the keypad keeps them.
#include "main/Keypad.h"
#include "main/Main.h"

// Exposes the keypad's size, state and position as properties of the main window by forwarding
// each getter and setter to the keypad tool window. While there is no keypad, the getters return 0
// or an empty point and the setters drop the value.
int TForm1::KeypadSize() const { return Keypad ? Keypad->KeypadSize() : 0; }
void TForm1::SetKeypadSize(int v) {
  if (Keypad) Keypad->SetKeypadSize(v);
}

// With no keypad the state reads as ksNone.
TForm1::TKeypadState TForm1::KeypadState() const {
  return Keypad ? Keypad->KeypadState() : TKeypadState::ksNone;
}
void TForm1::SetKeypadState(TKeypadState s) {
  if (Keypad) Keypad->SetKeypadState(s);
}

QPoint TForm1::KeypadPos() const { return Keypad ? Keypad->KeypadPos() : QPoint(); }
void TForm1::SetKeypadPos(const QPoint& p) {
  if (Keypad) Keypad->SetKeypadPos(p);
}
int TForm1::KeypadX() const { return Keypad ? Keypad->KeypadX() : 0; }
void TForm1::SetKeypadX(int x) {
  if (Keypad) Keypad->SetKeypadX(x);
}
int TForm1::KeypadY() const { return Keypad ? Keypad->KeypadY() : 0; }
void TForm1::SetKeypadY(int y) {
  if (Keypad) Keypad->SetKeypadY(y);
}
