// The idle refresh: command states, the active Calc's colour, the status bar and the title.
#include "main/Main.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

#include "calc/Frame.h"
#include "main/Keypad.h"
#include "platform/PaletteColors.h"
#include "platform/StatusLabel.h"

void TForm1::ScheduleRefresh() {
  if (m_refreshPending) return;
  m_refreshPending = true;
  QTimer::singleShot(0, this, [this] {
    m_refreshPending = false;
    ActionList1Update();
  });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::Drop:
    case QEvent::InputMethod: ScheduleRefresh(); break;
    default: break;
  }
  // A command taken while the menu bar holds the keyboard (Alt+letter, then Esc) hands the
  // keyboard back to the active Calc first: the bar would keep every key that follows.
  if (event->type() == QEvent::Shortcut || (event->type() == QEvent::MouseButtonPress &&
                                            watched->isWidgetType() && !qobject_cast<QMenuBar*>(watched)))
    TakeKeyboardFromMenuBar();
  // The "&Keypad" item of the View menu has a submenu and can still be clicked itself.
  if (watched == ViewMenu && event->type() == QEvent::MouseButtonRelease && Keypad) {
    const auto* Mouse = static_cast<QMouseEvent*>(event);
    if (ViewMenu->actionAt(Mouse->position().toPoint()) == Keypad->KeypadAction) {
      ViewMenu->close();
      Keypad->KeypadAction->trigger();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::TakeKeyboardFromMenuBar() {
  if (!qobject_cast<QMenuBar*>(focusWidget()) || QApplication::activePopupWidget()) return;
  if (m_lastCalc && m_lastCalc->Index() >= 0) m_lastCalc->Activate();
}

void TForm1::SetStatusText(TStatusLabel* Field, const QString& Text) {
  // The formula of a pasted column can run to megabytes; laying out more than the status bar
  // can show would cost every refresh dearly.
  constexpr int MaxShown = TStatusLabel::MaxShown;
  const QString Shown = Text.size() > MaxShown ? Text.left(MaxShown - 1) + QChar(0x2026) : Text;
  if (Field->Caption() != Shown) Field->SetCaption(Shown);
}

void TForm1::UpdateEditActions(TFrame1* Active) {
  TSyntaxMemo* Editor = Active ? Active->SyntaxMemo1 : nullptr;
  const bool Selection = Editor && Editor->HasSelection();
  ecUndo1->setEnabled(Editor && Editor->document()->isUndoAvailable());
  ecRedo1->setEnabled(Editor && Editor->document()->isRedoAvailable());
  ecCut1->setEnabled(Selection && !Editor->isReadOnly());
  ecCopy1->setEnabled(Selection);
  ecPaste1->setEnabled(Editor && m_clipboardHasText);
  ecClear1->setEnabled(Selection);
  ecSelectAll1->setEnabled(Editor != nullptr);
}

void TForm1::ActionList1Update() {
  TFrame1* Active = ActiveFrame();
  const int Index = Active ? Active->Index() : -1;
  Action3->setEnabled(Active && Index > 0);
  Action4->setEnabled(Active && Index < FrameCount() - 1);
  Action5->setEnabled(!UndoBox.empty());
  Action2->setEnabled(Active);
  Action6->setEnabled(Active);
  Action7->setEnabled(Active);
  if (Keypad) Keypad->Refresh();
  UpdateEditActions(Active);
  if (!Active) return;

  Active->SetCalcColor(Action12->isChecked() ? CommentModeCalcColor() : ActiveCalcColor());
  Active->ShowActiveBar(true);
  // Comment Mode or the digit-row option may have changed what the editor takes directly.
  Active->SyntaxMemo1->UpdateInputMethod();
  SetStatusText(SpTBXLabelItem1, QString::asprintf("%d (%d)", Index + 1, FrameCount()));
  const bool Failed = !Active->Message.isEmpty();
  SpTBXLabelItem5->SetFontColor(Failed ? ErrorTextColor(SpTBXLabelItem5->palette()) : QColor());
  SetStatusText(SpTBXLabelItem5, Failed ? Active->Message : Active->Formula);
  const QString FieldName = Failed ? QStringLiteral("Message") : QStringLiteral("Formula");
  if (SpTBXLabelItem5->accessibleName() != FieldName) SpTBXLabelItem5->setAccessibleName(FieldName);
  const QString Title =
      !Active->Message.isEmpty() || Active->Output.isEmpty() ? QStringLiteral("Ventrel") : Active->Output;
  if (windowTitle() != Title) setWindowTitle(Title);
  SetStatusText(SpTBXLabelItem2, Decimals == -1 ? QStringLiteral("A") : QString::number(Decimals));
  SetStatusText(SpTBXLabelItem4, QString(QChar(Currency)));
  SetStatusText(SpTBXLabelItem3, QString(QChar(Metric)));
}
