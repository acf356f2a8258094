// The window-system rules that are plain arithmetic on rectangles.
#include <QtTest>

#include "platform/WindowRules.h"

class TestWindowRules : public QObject {
  Q_OBJECT

 private slots:
  void windowIsMovedOrShrunkOnlyToBeWhollyVisible_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    const QRect Big(0, 0, 1280, 900), Small(0, 0, 640, 450);
    QTest::newRow("fits: kept") << QRect(439, 165, 380, 420) << Big << QRect(439, 165, 380, 420);
    QTest::newRow("sticks out: moved") << QRect(439, 165, 380, 420) << Small << QRect(260, 30, 380, 420);
    QTest::newRow("too tall: moved and shrunk") << QRect(439, 165, 380, 500) << Small << QRect(260, 0, 380, 450);
    QTest::newRow("second screen") << QRect(439, 165, 380, 420) << QRect(1280, 0, 1280, 900)
                                   << QRect(1280, 165, 380, 420);
  }
  void windowIsMovedOrShrunkOnlyToBeWhollyVisible() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(FitOnScreen(frame, available), fitted);
  }

};

QTEST_APPLESS_MAIN(TestWindowRules)

#include "tst_windowrules.moc"
