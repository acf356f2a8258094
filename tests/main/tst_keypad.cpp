// The on-screen keypad: its buttons, placements, compact form, sizes and the decimal
// separator on its first button.
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <algorithm>

#include "InputFixture.h"
#include "main/Keypad.h"
#include "main/KeypadWindow.h"
#include "platform/SpeedButton.h"

using namespace input_test;
using State = TForm1::TKeypadState;

class TestKeypad : public QObject {
  Q_OBJECT

  TKeypad* keypad() const { return Form1->Keypad; }
  QDockWidget* dock() const { return Form1->Keypad->SpTBXToolWindow1; }
  QWidget* floating() const { return Form1->Keypad->FloatingWindow(); }
  QWidget* pad() const { return Form1->Keypad->Pad(); }
  TSpeedButton* button(int n) const { return Form1->Keypad->Buttons().at(n - 1); }
  // The mouse on the floating keypad's title strip, as the window system reports it: at a
  // screen position, whatever the program believes of the window's place.
  void sendToStrip(QEvent::Type type, QPoint screen, Qt::MouseButtons held) const {
    QWidget* strip = keypad()->FloatingWindow()->TitleStrip();
    QWidget* to = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : strip;
    const QPoint local = to->mapFromGlobal(screen);
    QMouseEvent e(type, local, to->mapTo(to->window(), local), screen, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  }
  // A drag of the title strip from its middle by `by`, in steps.
  void dragStrip(QPoint by) const {
    QWidget* strip = keypad()->FloatingWindow()->TitleStrip();
    const QPoint grab = strip->mapToGlobal(strip->rect().center());
    sendToStrip(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    for (int i = 1; i <= 6; ++i) sendToStrip(QEvent::MouseMove, grab + by * i / 6, Qt::LeftButton);
    sendToStrip(QEvent::MouseButtonRelease, grab + by, Qt::NoButton);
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
  void floatingKeypadStopsWithItsStripOnTheScreen();
  void floatingKeypadNeverTakesTheFocus();
  void contextMenuOffersTheItems();

  void compact();
  void sizes_data();
  void sizes();
  void sameSizeChangesNothing();
  void dockedPadIsNeverCutOff_data();
  void dockedPadIsNeverCutOff();
  void draggingTheStripMovesTheKeypad();
  void droppingOntoADockDocksItAndKeepsTheFloatingPosition_data();
  void droppingOntoADockDocksItAndKeepsTheFloatingPosition();
  void movesByTheWindowManagerAreKeptButNotTheCorner();
  void windowNarrowsBackWithTheKeypad();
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
    const QColor colour = n >= 15 && n <= 19   ? green
                          : n >= 20 && n <= 22 ? navy
                          : n == 28            ? maroon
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
    if (n == 13)
      expected += "\r";
    else if (n == 14)
      expected = "1";
    else if (n == 28)
      expected = "";
    else
      expected += typed.at(n - 1);
    QTest::addRow("%d %s", n, qPrintable(captions.mid(n - 1, 1))) << "12" << 2 << 2 << n << expected;
  }
  QTest::newRow("C with a selection") << "12\r34" << 1 << 4 << 28 << "";
  QTest::newRow("C with the caret inside") << "12\r34" << 2 << 2 << 28 << "";
  QTest::newRow("backspace deletes the selection") << "1234" << 1 << 3 << 14 << "14";
  QTest::newRow("digit replaces the selection") << "1234" << 1 << 3 << 6 << "154";
  QTest::newRow("new line inside") << "1234" << 2 << 2 << 13 << "12\r34";
  QTest::newRow("backspace takes a whole emoji") << u(u"1\U0001F44D\U0001F3FD") << 5 << 5 << 14 << "1";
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
  const struct {
    int n;
    const char* name;
  } named[] = {{1, "Decimal separator"},
               {12, "Minus"},
               {13, "New line"},
               {14, "Backspace"},
               {15, "Ruble"},
               {16, "Yen"},
               {17, "Pound"},
               {18, "Euro"},
               {19, "Dollar"},
               {23, "Times"},
               {26, "Divided by"},
               {27, "Plus"},
               {28, "Clear"}};
  for (const auto& e : named) QCOMPARE(button(e.n)->accessibleName(), QString(e.name));
  for (int n = 1; n <= 28; ++n)
    QVERIFY2(!button(n)->accessibleName().isEmpty(), qPrintable(QString::number(n)));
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
      QVERIFY(floating()->isVisible());
      QVERIFY(dock()->isHidden());
      QCOMPARE(pad()->window(), floating());
      QCOMPARE(pad()->width(), 14 * 24);
    } else {
      QVERIFY(floating()->isHidden());
      QCOMPARE(pad()->parentWidget(), static_cast<QWidget*>(dock()));
      QCOMPARE(Form1->dockWidgetArea(dock()),
               r.state == State::ksTop ? Qt::TopDockWidgetArea : Qt::BottomDockWidgetArea);
      QCOMPARE(dock()->width(), Form1->width());
    }
    const QPoint floatPos = floating()->pos();

    QTest::keyClick(memo(0), Qt::Key_F7);
    QCOMPARE(Form1->KeypadState(), State::ksNone);
    Form1->ActionList1Update();
    QVERIFY(keypad()->SpTBXItem51->isChecked());
    QVERIFY(!keypad()->KeypadAction->isChecked());

    QTest::keyClick(memo(0), Qt::Key_F7);
    QCOMPARE(Form1->KeypadState(), r.state);
    if (r.state == State::ksFloat) QCOMPARE(floating()->pos(), floatPos);
  }
  keypad()->SpTBXItem51->trigger();
  QCOMPARE(Form1->KeypadState(), State::ksNone);
  QVERIFY(dock()->isHidden());
  QVERIFY(floating()->isHidden());
}

void TestKeypad::firstFloatGoesToTheDockCorner() {
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksTop);
  QCoreApplication::processEvents();
  const QPoint corner = Form1->mapToGlobal(QPoint(0, dock()->geometry().top()));
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(Form1->KeypadPos(), corner);
  QCOMPARE(floating()->pos(), corner);

  // Later it comes back where it last floated, also after the user moved it.
  const QPoint moved = corner + QPoint(Form1->frameGeometry().width() + 40, 70);  // off the docks
  dragStrip(moved - corner);
  QCOMPARE(floating()->pos(), moved);
  Form1->SetKeypadState(State::ksBottom);
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(floating()->pos(), moved);
  QCOMPARE(Form1->KeypadPos(), moved);

  Form1->SetKeypadX(5);
  QCOMPARE(Form1->KeypadPos(), QPoint(5, moved.y()));
  Form1->SetKeypadY(6);
  QCOMPARE(floating()->pos(), QPoint(5, 6));
}

void TestKeypad::floatingKeypadTravelsWithTheWindow() {
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksFloat);
  const QPoint start = floating()->pos();
  const QPoint delta(30, 20);
  Form1->move(Form1->pos() + delta);
  QTRY_COMPARE(floating()->pos(), start + delta);

  // Docked, the remembered position moves all the same.
  Form1->SetKeypadState(State::ksBottom);
  Form1->move(Form1->pos() + delta);
  QTRY_COMPARE(Form1->KeypadPos(), start + 2 * delta);
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(floating()->pos(), start + 2 * delta);
}

// Dragged far past a corner of the screen, the main window leaves the keypad at the edge with
// its strip (the whole height, half of the width) on the screen; shown again, it is there.
void TestKeypad::floatingKeypadStopsWithItsStripOnTheScreen() {
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksFloat);
  const QRect screen = floating()->screen()->availableGeometry();
  QWidget* strip = keypad()->FloatingWindow()->TitleStrip();
  const auto inReach = [&] {
    const QRect r(strip->mapToGlobal(QPoint(0, 0)), strip->size());
    return screen.contains(QRect(r.topLeft(), QSize(r.width() / 2, r.height()))) ||
           screen.contains(QRect(QPoint(r.center().x(), r.top()), QSize(r.width() / 2, r.height())));
  };
  for (const QPoint by : {QPoint(3000, 2000), QPoint(-6000, -4000)}) {
    Form1->move(Form1->pos() + by);
    QTRY_VERIFY2(inReach(), qPrintable(QString("%1,%2 main %3,%4 screen %5x%6")
                                           .arg(floating()->x())
                                           .arg(floating()->y())
                                           .arg(Form1->x())
                                           .arg(Form1->y())
                                           .arg(screen.width())
                                           .arg(screen.height())));
    Form1->SetKeypadState(State::ksNone);
    Form1->SetKeypadState(State::ksFloat);
    QVERIFY(inReach());
  }
}

// The floating keypad asks never to be activated; where a window system gives it the keyboard
// all the same, what is typed reaches the Calc, and the main window's shortcuts still act.
void TestKeypad::floatingKeypadNeverTakesTheFocus() {
  QVERIFY(startWith({""}));
  keypad()->SpTBXItem49->trigger();
  QVERIFY(floating()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  QVERIFY(floating()->testAttribute(Qt::WA_ShowWithoutActivating));
  QTest::mouseClick(button(5), Qt::LeftButton);
  QCOMPARE(memo(0)->Text(), QString("4"));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(memo(0)));

  typeText(floating(), "+12");
  QCOMPARE(memo(0)->Text(), QString("4+12"));
  QTest::keyClick(floating(), Qt::Key_Backspace);
  QCOMPARE(memo(0)->Text(), QString("4+1"));
  QTest::keyClick(floating(), Qt::Key_F7);
  QCOMPARE(Form1->KeypadState(), State::ksNone);
  QTest::keyClick(memo(0), Qt::Key_F7);
  QCOMPARE(Form1->KeypadState(), State::ksFloat);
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

// Each drag moves the keypad by the mouse's way and is where it floats from then on.
void TestKeypad::draggingTheStripMovesTheKeypad() {
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksFloat);
  Form1->SetKeypadPos(Form1->frameGeometry().topRight() + QPoint(20, 0));
  for (const QPoint by : {QPoint(90, 60), QPoint(-40, 25), QPoint(15, -70)}) {
    const QPoint before = floating()->pos();
    dragStrip(by);
    QCOMPARE(floating()->pos(), before + by);
    QCOMPARE(Form1->KeypadPos(), before + by);
    QCOMPARE(Form1->KeypadState(), State::ksFloat);
  }
}

// Let go near the top or the bottom of the Calc area, the keypad docks there; where it passed
// on its way is no floating position. Let go in the middle, it floats on.
void TestKeypad::droppingOntoADockDocksItAndKeepsTheFloatingPosition_data() {
  QTest::addColumn<double>("fromTop");  // where over the Calc area, as a share of its height
  QTest::addColumn<int>("lands");
  QTest::newRow("near the top") << 0.05 << int(State::ksTop);
  QTest::newRow("near the bottom") << 0.95 << int(State::ksBottom);
  QTest::newRow("the middle") << 0.5 << int(State::ksFloat);
}

void TestKeypad::droppingOntoADockDocksItAndKeepsTheFloatingPosition() {
  QFETCH(double, fromTop);
  QFETCH(int, lands);
  QVERIFY(startWith({""}));
  Form1->resize(Form1->width(), 500);
  Form1->SetKeypadState(State::ksFloat);
  const QPoint rest = Form1->frameGeometry().topRight() + QPoint(30, 40);
  Form1->SetKeypadPos(rest);
  QCoreApplication::processEvents();
  QWidget* area = Form1->centralWidget();
  const QPoint target = area->mapToGlobal(QPoint(area->width() / 2, int(area->height() * fromTop)));
  QWidget* strip = keypad()->FloatingWindow()->TitleStrip();
  dragStrip(target - strip->mapToGlobal(strip->rect().center()));
  QCOMPARE(int(Form1->KeypadState()), lands);
  if (lands == int(State::ksFloat)) return;
  QVERIFY(floating()->isHidden());
  QCOMPARE(Form1->KeypadPos(), rest);
  Form1->SetKeypadState(State::ksFloat);
  QCOMPARE(floating()->pos(), rest);
}

// A window manager may move the floating keypad itself (the user drags it by a frame of the
// window manager's): that is where it floats. A new window reported at the screen's corner
// before the window manager placed it is no such move.
void TestKeypad::movesByTheWindowManagerAreKeptButNotTheCorner() {
  QVERIFY(startWith({""}));
  Form1->SetKeypadState(State::ksFloat);
  const QPoint at = Form1->KeypadPos() + QPoint(30, 40);
  Form1->SetKeypadPos(at);
  QCoreApplication::processEvents();
  floating()->windowHandle()->setPosition(0, 0);  // the report, as the window system gives it
  QCoreApplication::processEvents();
  QCOMPARE(Form1->KeypadPos(), at);
  floating()->windowHandle()->setPosition(at + QPoint(50, 5));
  QCoreApplication::processEvents();
  QTRY_COMPARE(Form1->KeypadPos(), at + QPoint(50, 5));
  // The program's own moves, confirmed late, change nothing.
  Form1->SetKeypadPos(at);
  floating()->windowHandle()->setPosition(at + QPoint(50, 5));
  Form1->SetKeypadPos(at + QPoint(7, 7));
  QCoreApplication::processEvents();
  QCOMPARE(Form1->KeypadPos(), at + QPoint(7, 7));
}

// A larger docked keypad widens the window; a smaller one gives the width back, down to the
// width the window had. A width the user chose in between is the user's.
void TestKeypad::windowNarrowsBackWithTheKeypad() {
  QVERIFY(startWith({""}));
  const int own = Form1->width();
  QVERIFY(own < 14 * 28);
  Form1->SetKeypadSize(28);
  QCOMPARE(Form1->width(), Form1->minimumWidth());
  QVERIFY(Form1->width() >= 14 * 28);
  Form1->SetKeypadSize(26);
  QCOMPARE(Form1->width(), std::max(own, Form1->minimumWidth()));
  Form1->SetKeypadSize(24);
  QCOMPARE(Form1->width(), own);

  Form1->SetKeypadSize(28);
  const int user = Form1->width() + 40;
  Form1->resize(user, Form1->height());
  Form1->SetKeypadSize(24);
  QCOMPARE(Form1->width(), user);

  // At the screen's right edge, the wider window moves left rather than past the edge.
  Form1->resize(own, Form1->height());
  const QRect screen = Form1->screen()->availableGeometry();
  Form1->move(screen.right() + 1 - Form1->frameGeometry().width(), Form1->y());
  QTRY_COMPARE(Form1->frameGeometry().right(), screen.right());
  Form1->SetKeypadSize(28);
  QVERIFY(Form1->width() >= 14 * 28);
  QTRY_VERIFY(screen.contains(Form1->frameGeometry()));
}

QTEST_MAIN(TestKeypad)
#include "tst_keypad.moc"
