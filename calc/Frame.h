// One Calc: an editor whose lines are summed, its place in the main window's list, and the
// result drawn after its last line.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <memory>

#include "calc/CalcHost.h"
#include "engine/Parser.h"
#include "platform/ScrollBox.h"
#include "editor/SyntaxMemo.h"

class QKeyEvent;
class QPainter;
class QRect;

// Everything a Calc's result depends on besides its text.
struct TResultSettings {
  Parser::TEngineSettings Engine;
  TCalcHost::TDisplaySettings Display;
  bool operator==(const TResultSettings& O) const { return Engine == O.Engine && Display == O.Display; }
  bool operator!=(const TResultSettings& O) const { return !(*this == O); }
};

// What the undo store keeps of a deleted Calc: its text and state, without its widgets.
struct TCalcState {
  TSyntaxMemoState Editor;
  Parser::TValue Value;
  QString Output, Formula, Message;
  TResultSettings MadeUnder;  // the settings of Value, Output, Formula and Message
  int LastIndex = 0;
};

class TFrame1 : public QFrame, public TTallChild {
  Q_OBJECT
 public:
  // Create(AText, AIndex) in the list of Host, which outlives the Calc.
  TFrame1(TCalcHost* Host, const QString& AText, int AIndex);
  // A Calc taken before comes back at AIndex as it was; it is evaluated again only when the
  // settings changed since its result was made.
  TFrame1(TCalcHost* Host, TCalcState State, int AIndex);
  ~TFrame1() override;
  // Moves the text and state out, leaving the Calc empty: for a Calc about to be destroyed.
  TCalcState TakeState();

  TSyntaxMemo* SyntaxMemo1 = nullptr;
  QWidget* SpTBXPanel1 = nullptr;  // the dotted separator under the editor
  Parser::TValue Value;
  QString Output, Formula, Message;
  int LastIndex = 0;
  bool SkipChar = false;

  int Index() const;
  void SetIndex(int v);
  void SetCalcColor(const QColor& c);
  // The bar down the left edge that tells the active Calc from the others: its pale background
  // alone hardly differs from the window colour.
  void ShowActiveBar(bool On);
  void PaletteChanged();  // the application palette changed
  bool IsEmpty() const;
  void Activate();
  void SyntaxMemo1Change();  // re-evaluates; also called by the Options dialog
  const Parser::TParserState& Evaluation() const { return *m_evaluation; }

  // Evaluation and display (calc/FrameDisplay.cpp).
  void SyntaxMemo1AfterCalcLineInfo(TLineInfo& LineInfo);
  void SyntaxMemo1AfterLineDraw(QPainter& Canvas, const QRect& Rect, int Line);
  void SyntaxMemo1Resize();
  void SyntaxMemo1CaretPosChanged();
  void SyntaxMemo1Enter();
  void SyntaxMemo1Exit();
  void FrameDblClick();
  void SpTBXPanel1DblClick();
  void SpTBXPanel1DrawBackground(QPainter& Canvas, const QRect& Rect);

  // Input (calc/FrameInput.cpp).
  void SyntaxMemo1KeyDown(QKeyEvent* Key, bool& Consumed);
  void SyntaxMemo1KeyPress(char16_t& Key);
  void SyntaxMemo1CheckChar(char16_t C, bool& IsWord);
  void SyntaxMemo1BeforeInsert(int& Pos, QString& S, bool& Accept);
  void SyntaxMemo1ExecuteCommand(TEditorCommand Command, bool& Handled);
  // While the digit-row layout is in force the editor takes its keys before any dead-key or
  // input-method composition, which would swallow them or merge them with the next key.
  bool TakesDigitRowKey(quint32 NativeScanCode) const;

  // Where the top of line Line stands in the Calc area, Calcs above at their full heights.
  qint64 LineTop(int Line) const;

  // The whole Calc, of which a Calc taller than a widget shows a window.
  qint64 FullHeight() const override;
  qint64 FullY(int Y) const override;
  int WidgetY(qint64 Y) const override;
  void ShowPart(qint64 Top, qint64 Bottom) override;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool Next) override;

 private:
  // Names the editors for screen readers after their place in the list ("Calc 1" first),
  // from the Calc at From on: the ones before it kept their places.
  static void NameCalcs(TScrollBox* Box, int From);
  void Build(int AIndex);  // the widgets, hooks and place in the list
  void DescribeResult();   // for screen readers
  void RelayoutLastLine();
  TResultSettings CurrentSettings() const;
  void PlaceChildren();
  TCalcHost* m_host;
  QWidget* m_activeBar = nullptr;
  bool m_inEditorChange = false;
  // What an evaluation made of one version of the text.
  struct TEvaluated {
    std::unique_ptr<Parser::TParserState> State = std::make_unique<Parser::TParserState>();
    int Version = -1;  // the editor's TextVersion, -1 when unknown
    TResultSettings MadeUnder;
    Parser::TValue Value;
    QString Output, Formula, Message;
    int ErrorPos = 0, ErrorLen = 0;
  };
  // Swaps the evaluation of the Calc's text with what Kept holds.
  void SwapEvaluation(TEvaluated& Kept);
  // This Calc's last evaluation, which the engine takes the next edit into: kept per Calc, so
  // that a key in a long Calc after a turn in another costs no more than any other key.
  std::unique_ptr<Parser::TParserState> m_evaluation = std::make_unique<Parser::TParserState>();
  TResultSettings m_madeUnder;  // the settings of the last evaluation
  int m_version = -1;           // the text version of the last evaluation
  int m_errorPos = 0, m_errorLen = 0;
  // The evaluation of a long text an edit has just taken away (the Calc emptied): Undo brings
  // that very text back, and with it this, instead of evaluating it all again.
  std::unique_ptr<TEvaluated> m_before;
  qint64 m_fullHeight = 0;  // as the Calc area last learnt it
};
