#include "main/Keypad.h"
#include "main/KeypadWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QLayout>

#include <algorithm>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "platform/PaletteColors.h"
#include "platform/SpeedButton.h"
#include "platform/WindowRules.h"
#include "editor/SyntaxMemo.h"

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

}  // namespace

TKeypad::TKeypad(TForm1* Form) : QObject(Form), m_form(Form) {
  SpTBXToolWindow1 = new QDockWidget(Form);
  SpTBXToolWindow1->setObjectName(QStringLiteral("SpTBXToolWindow1"));
  SpTBXToolWindow1->setWindowTitle(QStringLiteral("Keypad"));
  // It floats in a window of its own, not by the dock widget's undocking.
  SpTBXToolWindow1->setFeatures(QDockWidget::NoDockWidgetFeatures);
  SpTBXToolWindow1->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
  QFont windowFont(QStringLiteral("Tahoma"));
  windowFont.setStyleHint(QFont::SansSerif);
  windowFont.setPointSize(8);
  SpTBXToolWindow1->setFont(windowFont);
  SpTBXToolWindow1->setTitleBarWidget(new TNoTitle(SpTBXToolWindow1));

  m_pad = new QWidget(SpTBXToolWindow1);
  m_pad->setObjectName(QStringLiteral("KeypadPad"));
  SpTBXToolWindow1->setWidget(m_pad);
  SpTBXToolWindow1->setContextMenuPolicy(Qt::CustomContextMenu);

  m_floating = new TKeypadWindow(Form);
  m_floating->setFont(windowFont);
  m_floating->setContextMenuPolicy(Qt::CustomContextMenu);
  m_floating->KeyTarget = [this]() -> QWidget* {
    TFrame1* frame = m_form->ActiveFrame();
    return frame ? frame->SyntaxMemo1 : nullptr;
  };
  m_floating->OnUnhandledKey = [this](QKeyEvent* key) {
    QAction* command = m_form->ShortcutAction(key);
    if (command) command->trigger();
    return command != nullptr;
  };
  m_floating->OnDrop = [this](const QPoint& at) {
    const TForm1::TKeypadState dock = DockAt(at);
    if (dock != TForm1::TKeypadState::ksNone) SetKeypadState(dock);
    return dock != TForm1::TKeypadState::ksNone;
  };

  KeypadAction = new QAction(QStringLiteral("&Keypad"), Form);
  KeypadAction->setShortcut(Qt::Key_F7);
  KeypadAction->setCheckable(true);
  KeypadAction->setChecked(true);
  Form->addAction(KeypadAction);
  connect(KeypadAction, &QAction::triggered, this, [this] {
    setShown(KeypadState() == TForm1::TKeypadState::ksNone);
    KeypadAction->setChecked(KeypadState() != TForm1::TKeypadState::ksNone);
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

  for (QWidget* w : {static_cast<QWidget*>(SpTBXToolWindow1), static_cast<QWidget*>(m_floating)})
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& pos) { KeypadMenu->popup(PopupPlace(w->mapToGlobal(pos))); });

  Form->addDockWidget(Qt::BottomDockWidgetArea, SpTBXToolWindow1);
  m_clientWidth = 358;
  m_clientHeight = 44;
  SpTBXToolWindow1DockChanging(false);
}

TKeypad::~TKeypad() {
  if (!m_floating->parent()) delete m_floating;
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
    if (key.Command == TKeyCommand::DeleteLastChar && backspace.isNull())
      b->SetCaption(QStringLiteral("\u2190"));
    if (key.Command == TKeyCommand::DeleteLastChar && !backspace.isNull()) b->SetIcon(backspace);
    b->SetCaptionColor(captionColor(key.Tint));
    b->SetFaceColor(KeypadFaceColor());
    connect(b, &QAbstractButton::clicked, this, [this, b] { SpTBXSpeedButton1Click(b); });
    b->show();
    m_buttons.append(b);
  }
}

void TKeypad::ApplyCaptionColors() {
  // The face is part of the captions' contrast: under a light palette it is what moves.
  for (int i = 0; i < m_buttons.size(); ++i) {
    m_buttons[i]->SetCaptionColor(captionColor(Keys[i].Tint));
    m_buttons[i]->SetFaceColor(KeypadFaceColor());
  }
}

void TKeypad::placeButtons() {
  // Compact shows only the upper row, which then sits at the top of a one-row pad.
  for (int i = 0; i < RowLength && i < m_buttons.size(); ++i) m_buttons[i]->setVisible(!Compact());
}

bool TKeypad::Compact() const { return SpTBXItem50->isChecked(); }

TForm1::TKeypadState TKeypad::KeypadState() const {
  if (m_floats) return m_floating->isHidden() ? TForm1::TKeypadState::ksNone : TForm1::TKeypadState::ksFloat;
  if (SpTBXToolWindow1->isHidden()) return TForm1::TKeypadState::ksNone;
  switch (m_form->dockWidgetArea(SpTBXToolWindow1)) {
    case Qt::BottomDockWidgetArea: return TForm1::TKeypadState::ksBottom;
    case Qt::TopDockWidgetArea: return TForm1::TKeypadState::ksTop;
    default: return TForm1::TKeypadState::ksNone;
  }
}

void TKeypad::SetKeypadState(TForm1::TKeypadState s) {
  QDockWidget* w = SpTBXToolWindow1;
  switch (s) {
    case TForm1::TKeypadState::ksNone: setShown(false); break;
    case TForm1::TKeypadState::ksBottom:
    case TForm1::TKeypadState::ksTop: {
      const Qt::DockWidgetArea area =
          s == TForm1::TKeypadState::ksTop ? Qt::TopDockWidgetArea : Qt::BottomDockWidgetArea;
      m_floating->EndDrag();
      SpTBXToolWindow1DockChanging(false);
      m_floats = false;
      m_floating->hide();
      if (w->widget() != m_pad) w->setWidget(m_pad);
      if (m_form->dockWidgetArea(w) != area) m_form->addDockWidget(area, w);
      w->show();
      break;
    }
    case TForm1::TKeypadState::ksFloat: {
      // The top-left corner of the dock the keypad is in, as far as the keypad stays in reach there.
      const bool first = KeypadPos().isNull() && !m_floats;
      const QPoint corner = m_form->mapToGlobal(QPoint(0, w->geometry().top()));
      SpTBXToolWindow1DockChanging(true);
      m_floats = true;
      w->hide();
      m_floating->SetPad(m_pad);
      applyClientSize();
      if (first) m_floating->SetFloatingPos(m_floating->Reachable(corner));
      // Placed before it is shown: a window manager then takes the place as given instead of
      // choosing one, or asking the user for one.
      m_floating->MoveToFloatingPos();
      m_floating->show();
      break;
    }
  }
}

void TKeypad::setShown(bool shown) {
  if (!shown) {
    m_floating->EndDrag();
    m_floating->hide();
    SpTBXToolWindow1->hide();
    return;
  }
  if (m_floats) {
    SetKeypadState(TForm1::TKeypadState::ksFloat);
    return;
  }
  SpTBXToolWindow1->show();
}

QPoint TKeypad::KeypadPos() const { return m_floating->FloatingPos(); }

void TKeypad::SetKeypadPos(const QPoint& p) { m_floating->SetFloatingPos(p); }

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
  KeypadAction->setChecked(s != TForm1::TKeypadState::ksNone);
  if (!m_buttons.isEmpty()) {
    const QString sep(QChar(Parser::FormatSettings.DecimalSeparator));
    if (m_buttons.first()->Caption() != sep) m_buttons.first()->SetCaption(sep);
  }
}

void TKeypad::MainWindowMoved(const QPoint& delta) {
  // A position that was never set stays unset, so the first Float still lands on the dock.
  if (KeypadPos().isNull()) return;
  m_floating->Follow(delta);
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
  KeypadAction->setChecked(KeypadState() != TForm1::TKeypadState::ksNone);
}

void TKeypad::SpTBXToolWindow1DockChanging(bool Floating) {
  m_clientWidth = KeypadSize() * 28 / 2;
  if (m_buttons.isEmpty()) m_clientWidth = 358;
  applyClientSize(Floating);
}

void TKeypad::applyClientSize() { applyClientSize(m_floats); }

void TKeypad::applyClientSize(bool floating) {
  // Docked, the pad spans the whole dock, and a row wider than the window widens the window;
  // floating, it is exactly its client size.
  m_pad->setFixedHeight(m_clientHeight);
  if (floating) {
    m_pad->setFixedWidth(m_clientWidth);
    if (!m_floats) return;
    m_floating->adjustSize();
    // Where Qt has not heard yet where the window is, a resize goes out with the place it
    // believes in: keep the keypad where it floats.
    if (m_floating->isVisible() && !KeypadPos().isNull() && !m_floating->Dragging())
      m_floating->MoveToFloatingPos();
    return;
  }
  m_pad->setMinimumWidth(m_clientWidth);
  m_pad->setMaximumWidth(QWIDGETSIZE_MAX);
  if (!m_floats) followPadWidth();
}

void TKeypad::followPadWidth() {
  // The window widens for a wider docked pad; while it keeps that width, a narrower pad gives
  // back what was taken, down to the width the window had of its own.
  if (!m_form->isVisible() || !m_form->layout()) return;
  const int was = m_form->width();
  m_form->layout()->invalidate();
  m_form->layout()->activate();
  const int need = m_form->minimumWidth();
  const bool widened = m_widenedTo != 0 && was == m_widenedTo;  // still as the keypad made it
  const int own = widened ? m_widthBefore : was;
  const int width = std::max(own, need);
  m_widthBefore = own;
  m_widenedTo = width > own ? width : 0;
  if (width != m_form->width()) m_form->resize(width, m_form->height());
  if (width != was) m_form->KeepOnScreen();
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
    case TKeyCommand::Insert: memo->InsertText(QString::fromUtf16(key.Inserts)); break;
    case TKeyCommand::DecimalSeparator:
      memo->InsertText(QString(QChar(Parser::FormatSettings.DecimalSeparator)));
      break;
    case TKeyCommand::DeleteLastChar: memo->ExecCommand(TEditorCommand::DeleteLastChar); break;
    case TKeyCommand::NewLine: memo->ExecCommand(TEditorCommand::NewLine); break;
    case TKeyCommand::ClearAll: memo->ExecCommand(TEditorCommand::ClearAll); break;
  }
}

TForm1::TKeypadState TKeypad::DockAt(const QPoint& globalPos) const {
  // Over the main window, above the middle of the Calc area is the top dock and below it the
  // bottom one, as long as the pointer is near enough to the Calc area's edge.
  const QPoint at = m_form->mapFromGlobal(globalPos);
  if (!m_form->rect().contains(at)) return TForm1::TKeypadState::ksNone;
  const QWidget* area = m_form->centralWidget();
  const QRect calcs(area->mapTo(m_form, QPoint(0, 0)), area->size());
  const int reach = std::max(2 * KeypadSize(), 40);
  if (at.y() < calcs.top() + std::min(reach, calcs.height() / 2)) return TForm1::TKeypadState::ksTop;
  if (at.y() > calcs.bottom() - std::min(reach, calcs.height() / 2)) return TForm1::TKeypadState::ksBottom;
  return TForm1::TKeypadState::ksNone;
}
