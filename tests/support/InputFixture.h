// Shared helpers of the input tests: a fresh program per test and a few ways to reach it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "calc/Frame.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "editor/SyntaxMemo.h"

namespace input_test {

inline QString u(const char16_t* s) { return QString::fromUtf16(s); }

// Starts the program with the given Calcs (the first one comes from start-up) and focuses
// Calc `active`.
inline bool startWith(const QStringList& texts, int active = 0) {
  StartUp();
  if (!QTest::qWaitForWindowExposed(Form1)) return false;
  Form1->activateWindow();
  QApplication::setActiveWindow(Form1);
  if (!texts.isEmpty() && !texts.first().isEmpty())
    Form1->FrameByIndex(0)->SyntaxMemo1->SetText(texts.first());
  for (int i = 1; i < texts.size(); ++i) new TFrame1(Form1, texts[i], -1);
  QCoreApplication::processEvents();
  if (Form1->FrameCount() != qMax(1, int(texts.size()))) return false;
  Form1->FrameByIndex(active)->Activate();
  QCoreApplication::processEvents();
  return Form1->ActiveFrame() == Form1->FrameByIndex(active);
}

inline TSyntaxMemo* memo(int index) { return Form1->FrameByIndex(index)->SyntaxMemo1; }
inline TSyntaxMemo* activeMemo() {
  TFrame1* f = Form1->ActiveFrame();
  return f ? f->SyntaxMemo1 : nullptr;
}
inline int activeIndex() {
  TFrame1* f = Form1->ActiveFrame();
  return f ? f->Index() : -1;
}

// Types text as key presses carrying that text, the way a layout without dead keys does.
inline void typeText(QWidget* w, const QString& text) {
  for (QChar c : text) {
    const int key = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// A key press as the X server reports it: a keycode of the key's place plus the identity
// and text the active layout gives it.
inline void sendScanKey(QWidget* w, quint32 scanCode, int key, Qt::KeyboardModifiers mods,
                        const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, scanCode, 0, 0, text);
  QApplication::sendEvent(w, &release);
}

}  // namespace input_test
