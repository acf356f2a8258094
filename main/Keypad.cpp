#include "main/Keypad.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMoveEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "platform/PaletteColors.h"
#include "platform/SpeedButton.h"
#include "platform/SyntaxMemo.h"

namespace {

constexpr int ButtonCount = 28;
constexpr int RowLength = 14;

enum class TKeyCommand { Insert, DecimalSeparator, DeleteLastChar, NewLine, ClearAll };
enum class TKeyTint { None, Green, Navy, Maroon };

// The 28 buttons in keypad order: the lower row, then the upper one. What a button does is
// fixed here; its caption is only what it shows.
struct TKeyDef {
  const char16_t* Caption;
  TKeyCommand Command;
  const char16_t* Inserts;
  TKeyTint Tint;
  const char* SpokenName;
};
const TKeyDef Keys[ButtonCount] = {
    {u".", TKeyCommand::DecimalSeparator, u"", TKeyTint::None, "Decimal separator"},
    {u"1", TKeyCommand::Insert, u"1", TKeyTint::None, "1"},
    {u"2", TKeyCommand::Insert, u"2", TKeyTint::None, "2"},
    {u"3", TKeyCommand::Insert, u"3", TKeyTint::None, "3"},
    {u"4", TKeyCommand::Insert, u"4", TKeyTint::None, "4"},
    {u"5", TKeyCommand::Insert, u"5", TKeyTint::None, "5"},
    {u"6", TKeyCommand::Insert, u"6", TKeyTint::None, "6"},
    {u"7", TKeyCommand::Insert, u"7", TKeyTint::None, "7"},
    {u"8", TKeyCommand::Insert, u"8", TKeyTint::None, "8"},
    {u"9", TKeyCommand::Insert, u"9", TKeyTint::None, "9"},
    {u"0", TKeyCommand::Insert, u"0", TKeyTint::None, "0"},
    {u"\u2212", TKeyCommand::Insert, u"-", TKeyTint::None, "Minus"},
    {u"\u00B6", TKeyCommand::NewLine, u"", TKeyTint::None, "New line"},
    {u"", TKeyCommand::DeleteLastChar, u"", TKeyTint::None, "Backspace"},
    {u"\u20BD", TKeyCommand::Insert, u"\u20BD", TKeyTint::Green, "Ruble"},
    {u"\u00A5", TKeyCommand::Insert, u"\u00A5", TKeyTint::Green, "Yen"},
    {u"\u00A3", TKeyCommand::Insert, u"\u00A3", TKeyTint::Green, "Pound"},
    {u"\u20AC", TKeyCommand::Insert, u"\u20AC", TKeyTint::Green, "Euro"},
    {u"$", TKeyCommand::Insert, u"$", TKeyTint::Green, "Dollar"},
    {u"%", TKeyCommand::Insert, u"%", TKeyTint::Navy, "Percent"},
    {u"k", TKeyCommand::Insert, u"k", TKeyTint::Navy, "Thousand"},
    {u"M", TKeyCommand::Insert, u"M", TKeyTint::Navy, "Million"},
    {u"\u00D7", TKeyCommand::Insert, u"*", TKeyTint::None, "Times"},
    {u"(", TKeyCommand::Insert, u"(", TKeyTint::None, "Opening bracket"},
    {u")", TKeyCommand::Insert, u")", TKeyTint::None, "Closing bracket"},
    {u"\u00F7", TKeyCommand::Insert, u"/", TKeyTint::None, "Divided by"},
    {u"+", TKeyCommand::Insert, u"+", TKeyTint::None, "Plus"},
    {u"C", TKeyCommand::ClearAll, u"", TKeyTint::Maroon, "Clear"},
};

QColor captionColor(TKeyTint Tint) {
  switch (Tint) {
    case TKeyTint::Green: return KeypadCaptionColor(QColor(0, 128, 0));
    case TKeyTint::Navy: return KeypadCaptionColor(QColor(0, 0, 128));
    case TKeyTint::Maroon: return KeypadCaptionColor(QColor(128, 0, 0));
    case TKeyTint::None: break;
  }
  return QColor();
}

// Buttons (0-based) that use Tahoma and the smaller font size: minus, "¶" and the operators.
bool isOperatorButton(int i) { return i == 11 || i == 12 || (i >= 22 && i <= 26); }

// No drag handle while docked. A plain widget has no size hint, which the dock takes as a
// title one pixel high less than nothing, cutting off the pad's bottom row of pixels.
class TNoTitle : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return QSize(0, 0); }
};

// The floating keypad's title strip: something to grab, so it can be dragged onto a dock.
class TKeypadTitle : public QWidget {
 public:
  explicit TKeypadTitle(QWidget* parent) : QWidget(parent) {}
  QSize sizeHint() const override { return QSize(0, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(palette().color(QPalette::Light));
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               parentWidget() ? parentWidget()->windowTitle() : QString());
  }
};

}  // namespace

TKeypad::TKeypad(TForm1* Form) : QObject(Form), m_form(Form) {
  SpTBXToolWindow1 = new QDockWidget(Form);
  SpTBXToolWindow1->setObjectName(QStringLiteral("SpTBXToolWindow1"));
  SpTBXToolWindow1->setWindowTitle(QStringLiteral("Keypad"));
  SpTBXToolWindow1->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  SpTBXToolWindow1->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
  QFont windowFont(QStringLiteral("Tahoma"));
  windowFont.setStyleHint(QFont::SansSerif);
  windowFont.setPointSize(8);
  SpTBXToolWindow1->setFont(windowFont);

  m_dockedTitle = new TNoTitle(SpTBXToolWindow1);
  m_floatingTitle = new TKeypadTitle(SpTBXToolWindow1);
  SpTBXToolWindow1->setTitleBarWidget(m_dockedTitle);

  m_pad = new QWidget(SpTBXToolWindow1);
  m_pad->setObjectName(QStringLiteral("KeypadPad"));
  SpTBXToolWindow1->setWidget(m_pad);
  SpTBXToolWindow1->installEventFilter(this);
  m_floatingTitle->installEventFilter(this);
  SpTBXToolWindow1->setContextMenuPolicy(Qt::CustomContextMenu);

  KeypadAction = new QAction(QStringLiteral("&Keypad"), Form);
  KeypadAction->setShortcut(Qt::Key_F7);
  KeypadAction->setCheckable(true);
  KeypadAction->setChecked(true);
  Form->addAction(KeypadAction);
  connect(KeypadAction, &QAction::triggered, this, [this] {
    SpTBXToolWindow1->setVisible(SpTBXToolWindow1->isHidden());
    KeypadAction->setChecked(!SpTBXToolWindow1->isHidden());
  });

  KeypadMenu = new QMenu(QStringLiteral("&Keypad"), Form);
  auto* placements = new QActionGroup(this);
  auto addItem = [this, placements](const QString& caption) {
    QAction* a = KeypadMenu->addAction(caption);
    a->setCheckable(true);
    placements->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { SpTBXItem47Click(a); });
    return a;
  };
  SpTBXItem51 = addItem(QStringLiteral("&None"));
  SpTBXItem48 = addItem(QStringLiteral("&Top"));
  SpTBXItem47 = addItem(QStringLiteral("&Bottom"));
  SpTBXItem49 = addItem(QStringLiteral("&Float"));
  SpTBXItem47->setChecked(true);
  KeypadMenu->addSeparator();
  SpTBXItem50 = KeypadMenu->addAction(QStringLiteral("&Compact"));
  SpTBXItem50->setCheckable(true);
  connect(SpTBXItem50, &QAction::triggered, this, [this] { SpTBXItem47Click(SpTBXItem50); });

  connect(SpTBXToolWindow1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { KeypadMenu->popup(SpTBXToolWindow1->mapToGlobal(pos)); });
  // A floating keypad dragged onto a dock by the user.
  connect(SpTBXToolWindow1, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    // Whatever it passed on its way into the dock was no place it rested.
    if (!floating) m_restTimer->stop();
    SpTBXToolWindow1DockChanging(floating);
  });
  // A drag that ends over a dock lets go of the keypad floating and slides it into the dock
  // before docking it; so a position counts only once the keypad has kept it a while.
  m_restTimer = new QTimer(this);
  m_restTimer->setSingleShot(true);
  m_restTimer->setInterval(600);
  connect(m_restTimer, &QTimer::timeout, this, [this] { recordRest(); });

  Form->addDockWidget(Qt::BottomDockWidgetArea, SpTBXToolWindow1);
  m_clientWidth = 358;
  m_clientHeight = 44;
  SpTBXToolWindow1DockChanging(false);
}

int TKeypad::KeypadSize() const { return m_buttons.isEmpty() ? 0 : m_buttons.first()->width(); }

void TKeypad::SetKeypadSize(int v) {
  if (v == KeypadSize()) return;
  if (m_buttons.isEmpty()) createButtons();
  m_clientHeight = Compact() ? v : 2 * v;
  m_clientWidth = RowLength * v;
  for (int i = 0; i < ButtonCount; ++i) {
    TSpeedButton* b = m_buttons[i];
    b->SetButtonSize(v);
    b->setGeometry((i % RowLength) * v, i < RowLength ? v : 0, v, v);
    QFont f = b->CaptionFont();
    f.setPointSize(qMax(1, isOperatorButton(i) ? v - 12 : v - 10));
    b->SetCaptionFont(f);
  }
  placeButtons();
  applyClientSize();
}

void TKeypad::createButtons() {
  const QIcon backspace = QFile::exists(QStringLiteral(":/icons/backspace.svg"))
                              ? QIcon(QStringLiteral(":/icons/backspace.svg"))
                              : QIcon();
  for (int i = 0; i < ButtonCount; ++i) {
    const TKeyDef& key = Keys[i];
    auto* b = new TSpeedButton(QString::fromUtf16(key.Caption), m_pad);
    b->setObjectName(QStringLiteral("SpTBXSpeedButton%1").arg(i + 1));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setAccessibleName(QString::fromLatin1(key.SpokenName));
    QFont captionFont(isOperatorButton(i) ? QStringLiteral("Tahoma") : QStringLiteral("Arial"));
    captionFont.setStyleHint(QFont::SansSerif);
    b->SetCaptionFont(captionFont);
    if (key.Command == TKeyCommand::DeleteLastChar && backspace.isNull()) b->SetCaption(QStringLiteral("\u2190"));
    if (key.Command == TKeyCommand::DeleteLastChar && !backspace.isNull()) b->SetIcon(backspace);
    b->SetCaptionColor(captionColor(key.Tint));
    connect(b, &QAbstractButton::clicked, this, [this, b] { SpTBXSpeedButton1Click(b); });
    b->show();
    m_buttons.append(b);
  }
}

void TKeypad::ApplyCaptionColors() {
  for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->SetCaptionColor(captionColor(Keys[i].Tint));
}

void TKeypad::placeButtons() {
  // Compact shows only the upper row, which then sits at the top of a one-row pad.
  for (int i = 0; i < RowLength && i < m_buttons.size(); ++i) m_buttons[i]->setVisible(!Compact());
}

bool TKeypad::Compact() const { return SpTBXItem50->isChecked(); }

void TKeypad::SetCompact(bool v) {
  SpTBXItem50->setChecked(v);
  SpTBXItem47Click(SpTBXItem50);
}

TForm1::TKeypadState TKeypad::KeypadState() const {
  if (SpTBXToolWindow1->isHidden()) return TForm1::TKeypadState::ksNone;
  if (SpTBXToolWindow1->isFloating()) return TForm1::TKeypadState::ksFloat;
  switch (m_form->dockWidgetArea(SpTBXToolWindow1)) {
    case Qt::BottomDockWidgetArea:
      return TForm1::TKeypadState::ksBottom;
    case Qt::TopDockWidgetArea:
      return TForm1::TKeypadState::ksTop;
    default:
      return TForm1::TKeypadState::ksNone;
  }
}

void TKeypad::SetKeypadState(TForm1::TKeypadState s) {
  QDockWidget* w = SpTBXToolWindow1;
  // Chosen from a menu, so the floating keypad rests where it is.
  if (m_restTimer->isActive()) recordRest();
  switch (s) {
    case TForm1::TKeypadState::ksNone:
      w->hide();
      break;
    case TForm1::TKeypadState::ksBottom:
    case TForm1::TKeypadState::ksTop: {
      const Qt::DockWidgetArea area = s == TForm1::TKeypadState::ksTop ? Qt::TopDockWidgetArea
                                                                         : Qt::BottomDockWidgetArea;
      SpTBXToolWindow1DockChanging(false);
      if (w->isFloating()) w->setFloating(false);
      if (m_form->dockWidgetArea(w) != area) m_form->addDockWidget(area, w);
      w->show();
      break;
    }
    case TForm1::TKeypadState::ksFloat: {
      if (m_pos.isNull() && !w->isFloating()) {
        // The top-left corner of the dock the keypad is in.
        m_pos = m_form->mapToGlobal(QPoint(0, w->geometry().top()));
      }
      SpTBXToolWindow1DockChanging(true);
      if (!w->isFloating()) w->setFloating(true);
      moveFloating(m_pos);
      w->show();
      break;
    }
  }
}

QPoint TKeypad::KeypadPos() const {
  // Asked for (to be saved, say) while it settles: where it is now is where it rests.
  if (m_restTimer->isActive() && !m_dragging && SpTBXToolWindow1->isFloating() && !SpTBXToolWindow1->pos().isNull())
    return SpTBXToolWindow1->pos();
  return m_pos;
}

void TKeypad::SetKeypadPos(const QPoint& p) {
  m_restTimer->stop();
  m_pos = p;
  if (SpTBXToolWindow1->isFloating() && !m_dragging) moveFloating(m_pos);
}

void TKeypad::moveFloating(const QPoint& p) {
  // The window manager confirms each move later, possibly after newer ones were asked for;
  // those confirmations must not be taken for the user's moves.
  if (m_requested.size() > 32) m_requested.removeFirst();
  m_requested.append(p);
  SpTBXToolWindow1->move(p);
}

void TKeypad::floatingMoved(const QPoint& from) {
  const QPoint now = SpTBXToolWindow1->pos();
  const int ours = m_requested.indexOf(now);
  if (ours >= 0) {
    m_requested.remove(0, ours + 1);
    return;
  }
  // While the user drags the keypad, maybe onto a dock, only where it comes to rest counts.
  if (m_dragging) return;
  if (now.isNull()) {
    // A new floating window is reported at (0,0) when Qt asks the X server where it is after
    // the window manager has framed it but before it has placed the frame; the window manager
    // then places it without a word, since in its view the window never moved. Qt would go on
    // mapping the mouse through (0,0), and the floating dock's resize grip would take every
    // drag of the strip for a hover beyond the window's edge and swallow it. So say again
    // where the window is. Neither we nor a drag ever put it at (0,0) unasked.
    if (!from.isNull())
      QTimer::singleShot(0, this, [this, from] {
        if (SpTBXToolWindow1->isFloating() && !m_dragging && SpTBXToolWindow1->pos().isNull()) moveFloating(from);
      });
    return;
  }
  m_restTimer->start();
}

void TKeypad::recordRest() {
  m_restTimer->stop();
  if (m_dragging || !SpTBXToolWindow1->isFloating() || !SpTBXToolWindow1->isVisible()) return;
  const QPoint now = SpTBXToolWindow1->pos();
  if (now.isNull()) return;
  m_requested.clear();
  m_pos = now;
}

void TKeypad::dragEnded() {
  m_dragging = false;
  // The dock widget handles the release after this filter and may dock the keypad then.
  m_restTimer->start();
}

int TKeypad::KeypadX() const { return KeypadPos().x(); }
void TKeypad::SetKeypadX(int x) { SetKeypadPos(QPoint(x, KeypadPos().y())); }
int TKeypad::KeypadY() const { return KeypadPos().y(); }
void TKeypad::SetKeypadY(int y) { SetKeypadPos(QPoint(KeypadPos().x(), y)); }

void TKeypad::Refresh() {
  const TForm1::TKeypadState s = KeypadState();
  SpTBXItem51->setChecked(s == TForm1::TKeypadState::ksNone);
  SpTBXItem48->setChecked(s == TForm1::TKeypadState::ksTop);
  SpTBXItem47->setChecked(s == TForm1::TKeypadState::ksBottom);
  SpTBXItem49->setChecked(s == TForm1::TKeypadState::ksFloat);
  KeypadAction->setChecked(!SpTBXToolWindow1->isHidden());
  if (!m_buttons.isEmpty()) {
    const QString sep(QChar(Parser::FormatSettings.DecimalSeparator));
    if (m_buttons.first()->Caption() != sep) m_buttons.first()->SetCaption(sep);
  }
}

void TKeypad::MainWindowMoved(const QPoint& delta) {
  // A position that was never set stays unset, so the first Float still lands on the dock.
  if (m_pos.isNull()) return;
  SetKeypadPos(KeypadPos() + delta);
}

void TKeypad::SpTBXItem47Click(QAction* Sender) {
  if (Sender == SpTBXItem51) {
    SetKeypadState(TForm1::TKeypadState::ksNone);
  } else if (Sender == SpTBXItem48) {
    SetKeypadState(TForm1::TKeypadState::ksTop);
  } else if (Sender == SpTBXItem47) {
    SetKeypadState(TForm1::TKeypadState::ksBottom);
  } else if (Sender == SpTBXItem49) {
    SetKeypadState(TForm1::TKeypadState::ksFloat);
  } else if (Sender == SpTBXItem50) {
    placeButtons();
    const int size = KeypadSize();
    m_clientHeight = Compact() ? size : 2 * size;
    applyClientSize();
  }
  KeypadAction->setChecked(!SpTBXToolWindow1->isHidden());
}

void TKeypad::SpTBXToolWindow1DockChanging(bool Floating) {
  SpTBXToolWindow1->setTitleBarWidget(Floating ? m_floatingTitle : m_dockedTitle);
  m_clientWidth = KeypadSize() * 28 / 2;
  if (m_buttons.isEmpty()) m_clientWidth = 358;
  applyClientSize(Floating);
}

void TKeypad::applyClientSize() { applyClientSize(SpTBXToolWindow1->isFloating()); }

void TKeypad::applyClientSize(bool floating) {
  // Docked, the pad spans the whole dock, and a row wider than the window widens the window;
  // floating, it is exactly its client size.
  m_pad->setFixedHeight(m_clientHeight);
  if (floating) {
    m_pad->setFixedWidth(m_clientWidth);
  } else {
    m_pad->setMinimumWidth(m_clientWidth);
    m_pad->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  if (!SpTBXToolWindow1->isFloating()) return;
  SpTBXToolWindow1->adjustSize();
  // Qt may not know where the window manager has put the window yet, and a resize then goes
  // out with the position it believes in, (0,0): keep a resting keypad where it rests.
  const bool resting = !m_dragging && !(m_restTimer && m_restTimer->isActive());
  if (!m_pos.isNull() && resting && SpTBXToolWindow1->isVisible()) moveFloating(m_pos);
}

void TKeypad::SpTBXSpeedButton1Click(TSpeedButton* Sender) {
  // The Calc's input handling tells keypad input from typing by this flag.
  struct Pressed {
    TForm1* form;
    explicit Pressed(TForm1* f) : form(f) { form->KeypadPressed = true; }
    ~Pressed() { form->KeypadPressed = false; }
  } pressed(m_form);

  TFrame1* frame = m_form->ActiveFrame();
  const int n = m_buttons.indexOf(Sender);
  if (!frame || n < 0) return;
  TSyntaxMemo* memo = frame->SyntaxMemo1;
  const TKeyDef& key = Keys[n];
  switch (key.Command) {
    case TKeyCommand::Insert:
      memo->InsertText(QString::fromUtf16(key.Inserts));
      break;
    case TKeyCommand::DecimalSeparator:
      memo->InsertText(QString(QChar(Parser::FormatSettings.DecimalSeparator)));
      break;
    case TKeyCommand::DeleteLastChar:
      memo->ExecCommand(TEditorCommand::DeleteLastChar);
      break;
    case TKeyCommand::NewLine:
      memo->ExecCommand(TEditorCommand::NewLine);
      break;
    case TKeyCommand::ClearAll:
      memo->ExecCommand(TEditorCommand::ClearAll);
      break;
  }
}

bool TKeypad::eventFilter(QObject* watched, QEvent* event) {
  // A floating keypad is a window of its own: a click on it would make it the active window
  // and take the keyboard away from the Calc. Docking rebuilds the window flags, so this is
  // set again at every show, before the window is mapped.
  if (watched == SpTBXToolWindow1 && event->type() == QEvent::Show && SpTBXToolWindow1->isFloating()) {
    SpTBXToolWindow1->setAttribute(Qt::WA_ShowWithoutActivating);
    if (QWindow* window = SpTBXToolWindow1->windowHandle())
      window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
  }
  if (watched == SpTBXToolWindow1 && event->type() == QEvent::Move && SpTBXToolWindow1->isFloating() &&
      SpTBXToolWindow1->isVisible())
    floatingMoved(static_cast<QMoveEvent*>(event)->oldPos());
  // The user drags the floating keypad by its title strip.
  if (event->type() == QEvent::MouseButtonPress && watched == m_floatingTitle) {
    // Grabbing it again: it rests where the user found it.
    if (m_restTimer->isActive()) recordRest();
    m_dragging = true;
  }
  if (event->type() == QEvent::MouseButtonRelease && m_dragging &&
      (watched == SpTBXToolWindow1 || watched == m_floatingTitle))
    dragEnded();
  return QObject::eventFilter(watched, event);
}
