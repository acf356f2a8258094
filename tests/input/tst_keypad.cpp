// The on-screen keypad: its buttons, placements, compact form, sizes and the decimal
// separator on its first button.
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QWindow>
#include <QtTest>

#include "InputFixture.h"
#include "main/Keypad.h"
#include "platform/SpeedButton.h"

using namespace input_test;
using State = TForm1::TKeypadState;

class TestKeypad : public QObject {
  Q_OBJECT

  TKeypad* keypad() const { return Form1->Keypad; }
  QDockWidget* dock() const { return Form1->Keypad->SpTBXToolWindow1; }
  QWidget* pad() const { return dock()->widget(); }
  TSpeedButton* button(int n) const { return Form1->Keypad->Buttons().at(n - 1); }
  // Floats the keypad at a place of its own, then presses its title strip and drags it 150 px
  // down, as the dock widget's own drag moves it; returns where it rested.
  QPoint floatAndStartDraggingDown() const {
    Form1->SetKeypadState(State::ksFloat);
    const QPoint rest = Form1->KeypadPos() + QPoint(30, 40);
    Form1->SetKeypadPos(rest);
    QCoreApplication::processEvents();
    QTest::mousePress(dock()->titleBarWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    dock()->move(rest + QPoint(0, 150));
    return rest;
  }

 private slots:
  void cleanup() { ShutDown(); }

  void startsDockedAtTheBottom();
  void buttonsLookAsDesigned();
  void buttonsAct_data();
  void buttonsAct();
  void buttonsActByWhatTheyAreNotTheirCaption();
  void buttonsHaveSpokenNames();
  void heldButtonRepeats();
  void firstButtonFollowsDecimalSeparator();

  void placements();
  void firstFloatGoesToTheDockCorner();
  void floatingKeypadTravelsWithTheWindow();
  void floatingKeypadNeverTakesTheFocus();
  void contextMenuOffersTheItems();

  void compact();
  void sizes_data();
  void sizes();
  void sameSizeChangesNothing();
  void dockedPadIsNeverCutOff_data();
  void dockedPadIsNeverCutOff();
  void droppingOntoADockKeepsTheFloatingPosition();
  void slidingIntoTheDockAfterTheDropIsNoRest();
  void strayReportOfTheCornerDoesNotStopTheDrag();
};

void TestKeypad::startsDockedAtTheBottom() {
  QVERIFY(startWith({""}));
  Form1->ActionList1Update();
  QCOMPARE(Form1->KeypadState(), State::ksBottom);
  QCOMPARE(Form1->dockWidgetArea(dock()), Qt::BottomDockWidgetArea);
  QVERIFY(keypad()->SpTBXItem47->isChecked());
  QVERIFY(keypad()->KeypadAction->isChecked());
  QVERIFY(!keypad()->Compact());
  QCOMPARE(Form1->KeypadPos(), QPoint(0, 0));
  QCOMPARE(Form1->KeypadSize(), 24);
  QCOMPARE(keypad()->Buttons().size(), 28);
  QCOMPARE(pad()->height(), 48);
  QCOMPARE(dock()->width(), Form1->width());  // full width while docked
  QCOMPARE(button(1)->Caption(), QString(QChar(Parser::FormatSettings.DecimalSeparator)));
}

void TestKeypad::buttonsLookAsDesigned() {
  QVERIFY(startWith({""}));
  const QString captions = u(u".1234567890−¶←₽¥£€$%kM×()÷+C");
  const QColor green(0, 128, 0), navy(0, 0, 128), maroon(128, 0, 0);
  for (int n = 2; n <= 28; ++n) {
    TSpeedButton* b = button(n);
    const bool tahoma = n == 12 || n == 13 || (n >= 23 && n <= 27);
    QCOMPARE(b->CaptionFont().family(), tahoma ? QString("Tahoma") : QString("Arial"));
    QCOMPARE(b->CaptionFont().pointSize(), tahoma ? 12 : 14);
    const QColor colour = n >= 15 && n <= 19 ? green
                          : n >= 20 && n <= 22 ? navy
                          : n == 28           ? maroon
                                              : QColor();
    QCOMPARE(b->CaptionColor(), colour);
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QVERIFY(b->autoRepeat());
    if (n != 14) QCOMPARE(b->Caption(), captions.mid(n - 1, 1));
  }
  // The backspace button shows its icon and no caption.
  QVERIFY(button(14)->Caption().isEmpty());
  QVERIFY(!button(14)->icon().isNull());
}

// A click on button n in a Calc holding `text` with [selStart, selEnd) selected ("#" in
// `expected` is the decimal separator).
void TestKeypad::buttonsAct_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("selStart");
  QTest::addColumn<int>("selEnd");
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("expected");
  const QString captions = u(u".1234567890−¶←₽¥£€$%kM×()÷+C");
  const QString typed = u(u"#1234567890-\r\b₽¥£€$%kM*()/+");
  for (int n = 1; n <= 28; ++n) {
    QString expected = "12";
    if (n == 13) expected += "\r";
    else if (n == 14) expected = "1";
    else if (n == 28) expected = "";
    else expected += typed.at(n - 1);
    QTest::addRow("%d %s", n, qPrintable(captions.mid(n - 1, 1))) << "12" << 2 << 2 << n << expected;
  }
  QTest::newRow("C with a selection") << "12\r34" << 1 << 4 << 28 << "";
  QTest::newRow("C with the caret inside") << "12\r34" << 2 << 2 << 28 << "";
  QTest::newRow("backspace deletes the selection") << "1234" << 1 << 3 << 14 << "14";
  QTest::newRow("digit replaces the selection") << "1234" << 1 << 3 << 6 << "154";
  QTest::newRow("new line inside") << "1234" << 2 << 2 << 13 << "12\r34";
}

void TestKeypad::buttonsAct() {
  QFETCH(QString, text);
  QFETCH(int, selStart);
  QFETCH(int, selEnd);
  QFETCH(int, n);
  QFETCH(QString, expected);
  QVERIFY(startWith({text}));
  TSyntaxMemo* m = memo(0);
  m->SetSelection(selStart, selEnd);
  QTest::mouseClick(button(n), Qt::LeftButton);
  expected.replace('#', QChar(Parser::FormatSettings.DecimalSeparator));
  QCOMPARE(m->Text(), expected);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m));  // the Calc keeps the focus
  QVERIFY(!Form1->KeypadPressed);
}

void TestKeypad::buttonsActByWhatTheyAreNotTheirCaption() {
  QVERIFY(startWith({"12"}));
  memo(0)->SetCaretStrPos(2);
  button(28)->SetCaption("X");  // still "C": clears
  button(23)->SetCaption("+");  // still "×": types "*"
  button(1)->SetCaption("?");   // types the separator in effect
  QTest::mouseClick(button(23), Qt::LeftButton);
  QTest::mouseClick(button(1), Qt::LeftButton);
  QCOMPARE(memo(0)->Text(), QString("12*") + QChar(Parser::FormatSettings.DecimalSeparator));
  QTest::mouseClick(button(28), Qt::LeftButton);
  QCOMPARE(memo(0)->Text(), QString());
}

void TestKeypad::buttonsHaveSpokenNames() {
  QVERIFY(startWith({""}));
  const struct { int n; const char* name; } named[] = {
      {1, "Decimal separator"}, {12, "Minus"}, {13, "New line"}, {14, "Backspace"},
      {15, "Ruble"}, {16, "Yen"}, {17, "Pound"}, {18, "Euro"}, {19, "Dollar"},
      {23, "Times"}, {26, "Divided by"}, {27, "Plus"}, {28, "Clear"}};
  for (const auto& e : named) QCOMPARE(button(e.n)->accessibleName(), QString(e.name));
  for (int n = 1; n <= 28; ++n) QVERIFY2(!button(n)->accessibleName().isEmpty(), qPrintable(QString::number(n)));
}

void TestKeypad::heldButtonRepeats() {
  QVERIFY(startWith({""}));
  QTest::mousePress(button(8), Qt::LeftButton);
  QTRY_VERIFY(memo(0)->Text().size() >= 3);
  QTest::mouseRelease(button(8), Qt::LeftButton);
  QCOMPARE(memo(0)->Text(), QString(memo(0)->Text().size(), '7'));
}

void TestKeypad::firstButtonFollowsDecimalSeparator() {
  QVERIFY(startWith({"1"}));
  const char16_t saved = Parser::FormatSettings.DecimalSeparator;
  for (char16_t sep : {u',', u'.'}) {
    Parser::FormatSettings.DecimalSeparator = sep;
    Form1->ActionList1Update();
    QCOMPARE(button(1)->Caption(), QString(QChar(sep)));
    memo(0)->SetText("1");
    memo(0)->SetCaretStrPos(1);
    QTest::mouseClick(button(1), Qt::LeftButton);
    QCOMPARE(memo(0)->Text(), QString("1") + QChar(sep));
  }
  Parser::FormatSettings.DecimalSeparator = saved;
}

// Every placement, read back as the state, the dock and the checked item; F7 hides and
// shows the keypad where it was.
void TestKeypad::placements() {
  QVERIFY(startWith({""}));
  struct Row {
    State state;
    QAction* item;
  };
  const Row rows[] = {{State::ksTop, keypad()->SpTBXItem48},
                      {State::ksFloat, keypad()->SpTBXItem49},
                      {State::ksBottom, keypad()->SpTBXItem47},
                      {State::ksFloat, keypad()->SpTBXItem49},
                      {State::ksTop, keypad()->SpTBXItem48}};
  for (const Row& r : rows) {
    r.item->trigger();
    QCOMPARE(Form1->KeypadState(), r.state);
    Form1->ActionList1Update();
    QVERIFY(r.item->isChecked());
    QVERIFY(keypad()->KeypadAction->isChecked());
    if (r.state == State::ksFloat) {
      QVERIFY(dock()->isFloating());
      QCOMPARE(pad()->width(), 14 * 24);
    } else {
      QCOMPARE(Form1->dockWidgetArea(dock()),
               r.state == State::ksTop ? Qt::TopDockWidgetArea : Qt::BottomDockWidgetArea);
      QCOMPARE(dock()->width(), Form1->width());
    }
    const QPoint floatPos = dock()->pos();

    QTest::keyClick(memo(0), Qt::Key_F7);
    QCOMPARE(Form1->KeypadState(), State::ksNone);
    Form1->ActionList1Update();
    QVERIFY(keypad()->SpTBXItem51->isChecked());
    QVERIFY(!keypad()->KeypadAction->isChecked());

    QTest::keyClick(memo(0), Qt::Key_F7);
    QCOMPARE(Form1->KeypadState(), r.state);
    if (r.state == State::ksFloat) QCOMPARE(dock()->pos(), floatPos);
  }
  keypad()->SpTBXItem51->trigger();
  QCOMPARE(Form1->KeypadState(), State::ksNone);
  QVERIFY(dock()->isHidden());
}

void TestKeypad::firstFloatGoesToTheDockCorner() {
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksTop);
  QCoreApplication::processEvents();
  const QPoint corner = Form1->mapToGlobal(QPoint(0, dock()->geometry().top()));
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(Form1->KeypadPos(), corner);
  QCOMPARE(dock()->pos(), corner);

  // Later it comes back where it last floated, also after the user moved it.
  const QPoint moved = corner + QPoint(40, 70);
  dock()->move(moved);
  QCoreApplication::processEvents();
  Form1->SetKeypadState(State::ksBottom);
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(dock()->pos(), moved);
  QCOMPARE(Form1->KeypadPos(), moved);

  Form1->SetKeypadX(5);
  QCOMPARE(Form1->KeypadPos(), QPoint(5, moved.y()));
  Form1->SetKeypadY(6);
  QCOMPARE(dock()->pos(), QPoint(5, 6));
}

void TestKeypad::floatingKeypadTravelsWithTheWindow() {
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksFloat);
  const QPoint start = dock()->pos();
  const QPoint delta(30, 20);
  Form1->move(Form1->pos() + delta);
  QTRY_COMPARE(dock()->pos(), start + delta);

  // Docked, the remembered position moves all the same.
  Form1->SetKeypadState(State::ksBottom);
  Form1->move(Form1->pos() + delta);
  QTRY_COMPARE(Form1->KeypadPos(), start + 2 * delta);
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(dock()->pos(), start + 2 * delta);
}

// A click on a floating keypad must not activate its window, or the typing after it would
// go to the keypad instead of the Calc. Checked after every way the floating window appears.
void TestKeypad::floatingKeypadNeverTakesTheFocus() {
  QVERIFY(startWith({""}));
  const auto refusesFocus = [this] {
    return dock()->isFloating() && dock()->isVisible() && dock()->windowHandle() &&
           dock()->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
  };
  keypad()->SpTBXItem49->trigger();
  QVERIFY(refusesFocus());
  QTest::keyClick(memo(0), Qt::Key_F7);
  QTest::keyClick(memo(0), Qt::Key_F7);
  QVERIFY(refusesFocus());
  keypad()->SpTBXItem48->trigger();
  keypad()->SpTBXItem49->trigger();
  QVERIFY(refusesFocus());
  QTest::mouseClick(button(5), Qt::LeftButton);
  QCOMPARE(memo(0)->Text(), QString("4"));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(memo(0)));
}

void TestKeypad::contextMenuOffersTheItems() {
  QVERIFY(startWith({""}));
  QMenu* menu = keypad()->KeypadMenu;
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
  QCOMPARE(texts, QStringList({"&None", "&Top", "&Bottom", "&Float", "-", "&Compact"}));
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), button(20)->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(button(20), &ev);
  QTRY_VERIFY(menu->isVisible());
  menu->close();
}

void TestKeypad::compact() {
  QVERIFY(startWith({""}));
  for (bool on : {true, false, true}) {
    keypad()->SpTBXItem50->trigger();
    QCOMPARE(keypad()->Compact(), on);
    for (int n = 1; n <= 28; ++n) QCOMPARE(button(n)->isHidden(), on && n <= 14);
    QCOMPARE(pad()->height(), on ? 24 : 48);
  }
  // A new size keeps the compact form.
  Form1->SetKeypadSize(28);
  QCOMPARE(pad()->height(), 28);
  QVERIFY(button(1)->isHidden());
  QCOMPARE(button(15)->geometry(), QRect(0, 0, 28, 28));
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(pad()->size(), QSize(392, 28));
}

void TestKeypad::sizes_data() {
  QTest::addColumn<int>("v");
  QTest::addColumn<QSize>("padSize");
  QTest::addColumn<int>("bigFont");
  QTest::addColumn<int>("smallFont");
  QTest::newRow("Extra Small") << 20 << QSize(280, 40) << 10 << 8;
  QTest::newRow("Small") << 22 << QSize(308, 44) << 12 << 10;
  QTest::newRow("Medium") << 24 << QSize(336, 48) << 14 << 12;
  QTest::newRow("Large") << 26 << QSize(364, 52) << 16 << 14;
  QTest::newRow("Extra Large") << 28 << QSize(392, 56) << 18 << 16;
}

void TestKeypad::sizes() {
  QFETCH(int, v);
  QFETCH(QSize, padSize);
  QFETCH(int, bigFont);
  QFETCH(int, smallFont);
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksFloat);
  Form1->SetKeypadSize(v == 24 ? 20 : 24);  // from another size, so that this one applies
  Form1->SetKeypadSize(v);
  QCOMPARE(Form1->KeypadSize(), v);
  QCOMPARE(pad()->size(), padSize);
  for (int n = 1; n <= 28; ++n) {
    QCOMPARE(button(n)->geometry(), QRect(((n - 1) % 14) * v, n <= 14 ? v : 0, v, v));
    const bool small = n == 12 || n == 13 || (n >= 23 && n <= 27);
    QCOMPARE(button(n)->CaptionFont().pointSize(), small ? smallFont : bigFont);
  }
}

void TestKeypad::sameSizeChangesNothing() {
  QVERIFY(startWith({""}));
  const QVector<TSpeedButton*> before = keypad()->Buttons();
  button(3)->move(1, 1);  // a stray change that a real re-layout would undo
  Form1->SetKeypadSize(24);
  QCOMPARE(keypad()->Buttons(), before);
  QCOMPARE(button(3)->pos(), QPoint(1, 1));
}

// A docked pad wider than the window widens the window; no button loses a pixel row to the
// dock's edge.
void TestKeypad::dockedPadIsNeverCutOff_data() {
  QTest::addColumn<int>("v");
  QTest::addColumn<bool>("top");
  for (int v : {20, 24, 26, 28}) {
    QTest::addRow("%d bottom", v) << v << false;
    QTest::addRow("%d top", v) << v << true;
  }
}

void TestKeypad::dockedPadIsNeverCutOff() {
  QFETCH(int, v);
  QFETCH(bool, top);
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(top ? State::ksTop : State::ksBottom);
  Form1->SetKeypadSize(v);
  QTRY_VERIFY(Form1->width() >= 14 * v);
  QTRY_COMPARE(dock()->height(), 2 * v);
  for (int n : {1, 14, 15, 28}) {
    const QRect r(button(n)->mapTo(Form1, QPoint(0, 0)), button(n)->size());
    QVERIFY2(Form1->rect().contains(r), qPrintable(QString::number(n)));
    QVERIFY(QRect(dock()->mapTo(Form1, QPoint(0, 0)), dock()->size()).contains(r));
  }
}

// The user drags the floating keypad by its title strip onto a dock: the drag's positions
// are no floating position, and Float brings it back where it rested before.
void TestKeypad::droppingOntoADockKeepsTheFloatingPosition() {
  QVERIFY(startWith({""}));
  const QPoint rest = floatAndStartDraggingDown();
  QWidget* strip = dock()->titleBarWidget();
  QCoreApplication::processEvents();
  dock()->setFloating(false);  // dropped onto the dock
  QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(5, 5));
  QCoreApplication::processEvents();
  QCOMPARE(Form1->KeypadPos(), rest);
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(dock()->pos(), rest);

  // A drag that ends floating is where it rests from then on.
  QTest::mousePress(dock()->titleBarWidget(), Qt::LeftButton, {}, QPoint(5, 5));
  dock()->move(rest + QPoint(20, 10));
  QCoreApplication::processEvents();
  QTest::mouseRelease(dock()->titleBarWidget(), Qt::LeftButton, {}, QPoint(5, 5));
  QTRY_COMPARE(Form1->KeypadPos(), rest + QPoint(20, 10));
}

// Let go over a dock, the keypad is still floating while it slides into the dock; none of
// those places is where it rested.
void TestKeypad::slidingIntoTheDockAfterTheDropIsNoRest() {
  QVERIFY(startWith({""}));
  const QPoint rest = floatAndStartDraggingDown();
  QWidget* strip = dock()->titleBarWidget();
  QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(5, 5));
  QCoreApplication::processEvents();
  for (int i = 1; i <= 3; ++i) {
    dock()->move(rest + QPoint(0, 150 + 5 * i));
    QCoreApplication::processEvents();
  }
  dock()->setFloating(false);
  QCoreApplication::processEvents();
  QTest::qWait(800);  // longer than a move takes to count as a rest
  QCOMPARE(Form1->KeypadPos(), rest);
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(dock()->pos(), rest);
}

// Just after the keypad starts floating, the window system may report its new window at the
// screen's corner (where the window manager framed it before placing it) and never correct
// that. The window is still where it was put; a drag of the strip, with the mouse positions
// the screen gives, must move it from there.
void TestKeypad::strayReportOfTheCornerDoesNotStopTheDrag() {
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksFloat);
  const QPoint at = Form1->KeypadPos() + QPoint(30, 40);
  Form1->SetKeypadPos(at);
  QCoreApplication::processEvents();
  dock()->windowHandle()->setPosition(0, 0);  // the report, as the window system gives it
  QCoreApplication::processEvents();
  QTRY_COMPARE(dock()->pos(), at);

  // The mouse as the server reports it: over the window where it really is. After the press
  // the dock widget may grab the mouse, and then gets the events itself.
  QWidget* strip = dock()->titleBarWidget();
  const QPoint grab = at + strip->geometry().center();
  const auto send = [&](QEvent::Type type, QPoint screen, Qt::MouseButtons held) {
    QWidget* to = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : strip;
    const QPoint inWindow = screen - at;
    QMouseEvent e(type, to->mapFrom(dock(), inWindow), inWindow, screen, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  };
  const QPoint by(90, 60);
  send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
  for (int i = 1; i <= 6; ++i) send(QEvent::MouseMove, grab + by * i / 6, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, grab + by, Qt::NoButton);
  QCOMPARE(dock()->pos(), at + by);
  QTRY_COMPARE(Form1->KeypadPos(), at + by);
}

QTEST_MAIN(TestKeypad)
#include "tst_keypad.moc"
