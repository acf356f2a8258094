// The Calc list: the commands on it, the update bracket and the caret counted over all Calcs.
#include "main/Main.h"

#include <QAction>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "platform/Announcer.h"
#include "platform/ScrollBox.h"

int TForm1::FrameCount() const { return ScrollBox1->ChildCount(); }

TFrame1* TForm1::FrameByIndex(int Index) const { return qobject_cast<TFrame1*>(ScrollBox1->ChildAt(Index)); }

// The Calc whose editor has the window's focus. While the menu bar holds the keyboard that
// Calc stays the active one: the window's focus is then on the menu bar.
TFrame1* TForm1::ActiveFrame() const {
  TFrame1* Frame = m_lastCalc;
  if (auto* Editor = qobject_cast<TSyntaxMemo*>(focusWidget()))
    Frame = qobject_cast<TFrame1*>(Editor->parentWidget());
  return Frame && ScrollBox1->IndexOfChild(Frame) >= 0 ? Frame : nullptr;
}

void TForm1::FocusChanged(QWidget* Now) {
  if (auto* Editor = qobject_cast<TSyntaxMemo*>(Now))
    if (auto* Frame = qobject_cast<TFrame1*>(Editor->parentWidget()); Frame && Frame->window() == this)
      m_lastCalc = Frame;
}

// Nothing is drawn while an event handler runs, so the bracket needs no switch on every widget
// (that would cost a walk over all Calcs): EndUpdate lays the area out and has it redrawn once.
void TForm1::BeginUpdate() {}

// Deliberately not counted: every EndUpdate resumes drawing and repaints the whole area, even
// inside an outer bracket (the apply of the Options dialog relies on one repaint at its end).
void TForm1::EndUpdate() {
  // The area lays itself out again until nothing changes (a Calc's height or the scroll bar
  // may change under a pass).
  ScrollBox1->UpdateLayout();
  RestoreViewPlace();
  ScrollBox1->viewport()->update();
  ScrollBox1->update();
}

// The caret line when it is in view, else the line at the view's top.
void TForm1::KeepViewPlace() {
  if (m_viewPlace || !isVisible()) return;
  TScrollBox* Box = ScrollBox1;
  const qint64 Pos = Box->ScrollPos();
  if (TFrame1* Active = ActiveFrame()) {
    const int Line = Active->SyntaxMemo1->CaretLine();
    const qint64 Top = Active->LineTop(Line);
    if (Top >= Pos && Top + Active->SyntaxMemo1->LineHeight() <= Pos + Box->ClientHeight()) {
      m_viewPlace = TViewPlace{Active, Line, Top - Pos};
      return;
    }
  }
  QWidget* At = Box->Content()->childAt(Box->Content()->mapFrom(Box->viewport(), QPoint(0, 0)));
  while (At && !qobject_cast<TFrame1*>(At)) At = At->parentWidget();
  auto* Frame = qobject_cast<TFrame1*>(At);
  if (!Frame || Box->IndexOfChild(Frame) < 0) return;
  const qint64 Line = (Pos - Frame->LineTop(0)) / std::max(1, Frame->SyntaxMemo1->LineHeight());
  const int Clamped = int(std::clamp<qint64>(Line, 0, Frame->SyntaxMemo1->LineCount() - 1));
  m_viewPlace = TViewPlace{Frame, Clamped, Frame->LineTop(Clamped) - Pos};
}

void TForm1::RestoreViewPlace() {
  if (!m_viewPlace) return;
  const TViewPlace Place = *m_viewPlace;
  m_viewPlace.reset();
  if (!Place.Calc || ScrollBox1->IndexOfChild(Place.Calc) < 0) return;
  // A taller line still ends above the view's bottom.
  const qint64 FromTop =
      std::min<qint64>(Place.FromTop, ScrollBox1->ClientHeight() - Place.Calc->SyntaxMemo1->LineHeight());
  ScrollBox1->SetScrollPos(Place.Calc->LineTop(Place.Line) - FromTop);
}

void TForm1::SyncScrollRange() { ScrollBox1->UpdateLayout(); }

void TForm1::MoveFrame(int NewIndex) {
  TFrame1* Frame = ActiveFrame();
  if (!Frame) return;
  BeginUpdate();
  Frame->SetIndex(NewIndex);
  SyncScrollRange();
  ScrollBox1->EnsureChildVisible(Frame);
  EndUpdate();
  Frame->Activate();
}

void TForm1::ScrollBox1DblClick() {
  (new TFrame1(this, QString(), -1))->Activate();
  ScheduleRefresh();
}

void TForm1::Action1Execute(QAction* Sender) {
  // There is no active Calc only before the window is first activated; then the commands
  // on the active Calc do nothing.
  TFrame1* Active = ActiveFrame();
  if (Sender == Action1) {
    (new TFrame1(this, QString(), -1))->Activate();
  } else if (Sender == Action6) {
    if (Active) (new TFrame1(this, QString(), Active->Index()))->Activate();
  } else if (Sender == Action7) {
    if (Active) (new TFrame1(this, QString(), Active->Index() + 1))->Activate();
  } else if (Sender == Action2) {
    if (!Active) return;
    const int I = Active->Index();
    Active->LastIndex = I;
    // Only the text and state of a Calc with text are kept: its widgets would cost far more.
    if (!Active->IsEmpty()) UndoBox.push_back(Active->TakeState());
    ScrollBox1->RemoveChild(Active);  // tells the Calcs after it where it stood
    delete Active;
    // The engine's buffers are sized for the Calc evaluated last, which may be this one.
    Parser::ReleaseMemory();
    if (FrameCount() == 0)
      (new TFrame1(this, QString(), -1))->Activate();
    else
      FrameByIndex(std::min(I, FrameCount() - 1))->Activate();
    // The focus lands on a Calc of the same name or a neighbour: without this the deletion
    // itself goes unheard.
    Announcer->Say(QStringLiteral("Calc %1 deleted").arg(I + 1));
  } else if (Sender == Action5) {
    if (UndoBox.empty()) return;
    TCalcState State = std::move(UndoBox.back());
    UndoBox.pop_back();
    // Straight back to its place (beyond the end: last).
    BeginUpdate();
    const int Place = State.LastIndex;
    auto* Frame = new TFrame1(this, std::move(State), Place);
    SyncScrollRange();
    ScrollBox1->EnsureChildVisible(Frame);
    EndUpdate();
    Frame->Activate();
  } else if (Sender == Action3) {
    if (Active && Active->Index() > 0) MoveFrame(Active->Index() - 1);
  } else if (Sender == Action4) {
    if (Active && Active->Index() < FrameCount() - 1) MoveFrame(Active->Index() + 1);
  }
  ScheduleRefresh();
}

int TForm1::CurrentLine() const {
  TFrame1* Active = ActiveFrame();
  if (!Active) return 0;
  int Line = 0;
  const int Own = Active->Index();
  for (int I = 0; I < Own; ++I) Line += std::max(FrameByIndex(I)->SyntaxMemo1->LineCount(), 1);
  return Line + Active->SyntaxMemo1->CaretLine();
}

void TForm1::SetCurrentLine(int v) {
  TFrame1* Active = ActiveFrame();
  const int Col = Active ? Active->SyntaxMemo1->CaretCol() : 0;
  for (int I = 0; I < FrameCount(); ++I) {
    TFrame1* Frame = FrameByIndex(I);
    const int Lines = std::max(Frame->SyntaxMemo1->LineCount(), 1);
    if (v <= Lines - 1) {
      Frame->SyntaxMemo1->SetCaretPos(Col, v);
      Frame->Activate();
      return;
    }
    v -= Lines;
  }
}

int TForm1::CaretStrPos() const {
  TFrame1* Active = ActiveFrame();
  if (!Active) return 0;
  int Pos = 0;
  const int Own = Active->Index();
  for (int I = 0; I < Own; ++I) Pos += FrameByIndex(I)->SyntaxMemo1->TextLength() + 1;
  return Pos + Active->SyntaxMemo1->CaretStrPos();
}

void TForm1::SetCaretStrPos(int v) {
  for (int I = 0; I < FrameCount(); ++I) {
    TFrame1* Frame = FrameByIndex(I);
    const int Length = Frame->SyntaxMemo1->TextLength();
    if (Length >= v) {
      Frame->SyntaxMemo1->SetCaretStrPos(v);
      Frame->Activate();
      return;
    }
    v -= Length + 1;
  }
}
