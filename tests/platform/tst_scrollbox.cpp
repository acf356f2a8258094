#include "platform/ScrollBox.h"
#include "platform/SpeedButton.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

// A child of 1,000 widget rows standing for Full rows: row Y of the widget is row Y + Shown
// of the whole, and ShowPart centres the window on what it is asked to show.
class TTallFake : public QWidget, public TTallChild {
 public:
  explicit TTallFake(qint64 Full) : m_full(Full) { setFixedHeight(1000); }
  qint64 Shown = 0;
  qint64 FullHeight() const override { return m_full; }
  qint64 FullY(int Y) const override { return Y + Shown; }
  int WidgetY(qint64 Y) const override { return int(std::clamp<qint64>(Y - Shown, 0, 999)); }
  void ShowPart(qint64 Top, qint64 Bottom) override {
    if (Top < Shown || Bottom > Shown + 1000)
      Shown = std::clamp<qint64>((Top + Bottom) / 2 - 500, 0, m_full - 1000);
  }

 private:
  qint64 m_full;
};

class TestScrollBox : public QObject {
  Q_OBJECT

  // A box of ten 100 px tall editors in a 300 px high window.
  struct Fixture {
    QWidget Window;
    TScrollBox* Box;
    QList<QLineEdit*> Edits;
    Fixture() {
      auto* L = new QVBoxLayout(&Window);
      L->setContentsMargins(0, 0, 0, 0);
      Box = new TScrollBox;
      L->addWidget(Box);
      for (int I = 0; I < 10; ++I) {
        auto* E = new QLineEdit;
        E->setFixedHeight(100);
        Box->InsertChild(E);
        Edits << E;
      }
      Window.resize(300, 300);
      Window.show();
    }
  };

 private slots:
  void wheelScrollsEightPixelsPerStep() {
    Fixture F;
    QVERIFY(QTest::qWaitForWindowExposed(&F.Window));
    QCOMPARE(F.Box->ScrollRange(), 1000);
    const QPoint P = F.Box->viewport()->rect().center();
    for (int Steps : {-1, -3, 2}) {
      const int Before = F.Box->ScrollPos();
      QWheelEvent E(P, F.Box->viewport()->mapToGlobal(P), QPoint(), QPoint(0, 120 * Steps), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(F.Box->viewport(), &E);
      QVERIFY(E.isAccepted());
      QCOMPARE(F.Box->ScrollPos() - Before, -8 * Steps);
    }
  }

  // Children taller in all than an int counts: the bar counts in coarser steps, while
  // positions, the wheel and the end stay exact.
  void tallChildrenBeyondTwoGigapixels() {
    Fixture F;
    QVERIFY(QTest::qWaitForWindowExposed(&F.Window));
    constexpr qint64 Full = 3'000'000'000;
    auto* Tall = new TTallFake(Full);
    F.Box->InsertChild(Tall, 5);
    const int Client = F.Box->ClientHeight();
    const qint64 Range = 1000 + Full;
    QCOMPARE(F.Box->ScrollRange(), Range);
    QScrollBar* Bar = F.Box->verticalScrollBar();
    Bar->setValue(Bar->maximum());
    QCOMPARE(F.Box->ScrollPos(), Range - Client);
    QCOMPARE(F.Edits.at(9)->mapTo(F.Box->viewport(), QPoint()).y(), Client - 100);
    // In the tall child: the view's top shows the row the position stands for.
    const auto RowAtTop = [&] { return Tall->FullY(Tall->mapFrom(F.Box->viewport(), QPoint()).y()); };
    for (const qint64 Pos : {qint64(500) + Full / 2, qint64(500) + Full - 2000, qint64(490)}) {
      F.Box->SetScrollPos(Pos);
      QCOMPARE(F.Box->ScrollPos(), Pos);
      QCOMPARE(RowAtTop(), Pos - 500);  // above the child: its window starts at row 0
      QCOMPARE(Bar->value(), int(Pos * Bar->maximum() / (Range - Client)));
    }
    QCOMPARE(F.Edits.at(4)->mapTo(F.Box->viewport(), QPoint()).y(), -90);
    F.Box->SetScrollPos(500 + Full - 2000);
    QWheelEvent E(QPoint(5, 5), F.Box->viewport()->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(F.Box->viewport(), &E);
    QCOMPARE(F.Box->ScrollPos(), 500 + Full - 1992);
    QCOMPARE(RowAtTop(), Full - 1992);
    // Gone from the stack, it no longer counts.
    F.Box->RemoveChild(Tall);
    Tall->hide();
    QCOMPARE(F.Box->ScrollRange(), 1000);
    QCOMPARE(F.Box->ScrollPos(), 1000 - Client);
  }

  void focusDoesNotScroll() {
    Fixture F;
    F.Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&F.Window));
    F.Edits.first()->setFocus();
    QTest::keyClick(F.Edits.first(), Qt::Key_Tab);
    QTest::keyClick(F.Edits.at(1), Qt::Key_Tab);
    QTest::keyClick(F.Edits.at(2), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), F.Edits.at(3));
    F.Edits.at(8)->setFocus();
    QCOMPARE(F.Box->ScrollPos(), 0);
    F.Box->SetScrollPos(500);
    QCOMPARE(F.Box->ScrollPos(), 500);
  }

  void childOrderAndDoubleClickOnEmptyPart() {
    Fixture F;
    QVERIFY(QTest::qWaitForWindowExposed(&F.Window));
    F.Box->MoveChild(F.Edits.at(9), 0);
    QCOMPARE(F.Box->ChildAt(0), F.Edits.at(9));
    QCOMPARE(F.Box->IndexOfChild(F.Edits.at(0)), 1);
    QCOMPARE(F.Box->ChildCount(), 10);
    QVERIFY(!F.Box->ChildAt(10));
    int Clicks = 0;
    F.Box->OnDblClick = [&] { ++Clicks; };
    for (int I = 0; I < 8; ++I) delete F.Edits.at(I);
    QTest::mouseDClick(F.Box->Content(), Qt::LeftButton, {}, QPoint(10, 280));
    QCOMPARE(Clicks, 1);
  }

  // Hundreds of children inserted anywhere, moved and destroyed: the stack keeps its order and
  // shows them all, stacked without gaps; the focused child keeps the focus as it moves place
  // by place through the whole stack (children are kept in groups, which such moves cross).
  void manyChildrenKeepOrderPlacesAndFocus() {
    QWidget Window;
    auto* L = new QVBoxLayout(&Window);
    L->setContentsMargins(0, 0, 0, 0);
    auto* Box = new TScrollBox;
    L->addWidget(Box);
    Window.resize(300, 300);
    Window.show();
    Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window));
    std::vector<QWidget*> Model;
    const auto Add = [&](int Index) {
      auto* E = new QLineEdit;
      E->setFixedHeight(10 + int(Model.size() % 7));
      Box->InsertChild(E, Index);
      Model.insert(Index < 0 ? Model.end() : Model.begin() + Index, E);
    };
    // The first difference from the model, or nothing.
    const auto Differences = [&]() -> QString {
      QApplication::processEvents();
      if (Box->ChildCount() != int(Model.size())) return QStringLiteral("count %1").arg(Box->ChildCount());
      qint64 Y = 0;
      for (int I = 0; I < int(Model.size()); ++I) {
        if (Box->ChildAt(I) != Model[size_t(I)] || Box->IndexOfChild(Model[size_t(I)]) != I)
          return QStringLiteral("order at %1").arg(I);
        if (Box->ContentPos(Model[size_t(I)]) != Y || !Model[size_t(I)]->isVisible())
          return QStringLiteral("place of %1").arg(I);
        Y += Model[size_t(I)]->height();
      }
      if (Box->ScrollRange() != std::max<qint64>(Y, Box->ClientHeight())) return QStringLiteral("range");
      return {};
    };
    for (int I = 0; I < 200; ++I) Add(-1);
    for (int I = 0; I < 150; ++I) Add(100);  // one group outgrows its size and is split
    for (int I = 0; I < 20; ++I) Add(0);
    QString Error = Differences();
    QVERIFY2(Error.isEmpty(), qPrintable(Error));

    QWidget* Focused = Model[120];
    Focused->setFocus();
    int At = 120;
    for (const int Step : {-1, 1}) {
      for (int Moves = 0; Moves < 200 && At + Step >= 0 && At + Step < int(Model.size()); ++Moves) {
        Box->MoveChild(Focused, At + Step);
        std::swap(Model[size_t(At)], Model[size_t(At + Step)]);
        At += Step;
        QCOMPARE(QApplication::focusWidget(), Focused);
      }
      Error = Differences();
      QVERIFY2(Error.isEmpty(), qPrintable(Error));
    }
    // A child without the focus moves in one go, however far.
    QWidget* Far = Model[3];
    Box->MoveChild(Far, 300);
    Model.erase(Model.begin() + 3);
    Model.insert(Model.begin() + 300, Far);
    Error = Differences();
    QVERIFY2(Error.isEmpty(), qPrintable(Error));

    // Destroyed, or taken out and kept elsewhere.
    QWidget Store;
    for (int I = int(Model.size()) - 1; I >= 0; I -= 3) {
      if (Model[size_t(I)] == Focused) continue;
      if (I % 2) {
        delete Model[size_t(I)];
      } else {
        Box->RemoveChild(Model[size_t(I)]);
        Model[size_t(I)]->setParent(&Store);
      }
      Model.erase(Model.begin() + I);
    }
    Error = Differences();
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(QApplication::focusWidget(), Focused);
  }

  void speedButtonKeepsFocusAndRepeats() {
    QWidget W;
    auto* Edit = new QLineEdit(&W);
    auto* Button = new TSpeedButton(QStringLiteral("7"), &W);
    Button->SetButtonSize(40);
    Button->move(0, 40);
    W.resize(100, 100);
    W.show();
    W.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&W));
    Edit->setFocus();
    QCOMPARE(Button->sizeHint(), QSize(40, 40));
    QCOMPARE(Button->focusPolicy(), Qt::NoFocus);
    int Clicks = 0;
    connect(Button, &QAbstractButton::clicked, [&] { ++Clicks; });
    QTest::mouseClick(Button, Qt::LeftButton);
    QCOMPARE(Clicks, 1);
    QVERIFY(Edit->hasFocus());
    // Held down, it repeats.
    QVERIFY(Button->autoRepeat());
    QTest::mousePress(Button, Qt::LeftButton);
    QTRY_VERIFY(Clicks >= 3);
    QTest::mouseRelease(Button, Qt::LeftButton);
    QVERIFY(Edit->hasFocus());
  }
};

QTEST_MAIN(TestScrollBox)
#include "tst_scrollbox.moc"
