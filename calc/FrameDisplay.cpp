// Evaluation on every change, and the marks drawn after the lines.
#include "calc/Frame.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QtMath>

#include "platform/PaletteColors.h"
#include "platform/StatusLabel.h"
#include "editor/SyntAnalyzer.h"

namespace {

const QString SumMark = QStringLiteral("\u2009+\u2009");
const QString SumMarkCounted = QStringLiteral("\u2009+");  // the trailing thin space is not laid out
const QString ResultMark = QStringLiteral("\u2009=\u2009");

QString FromEngine(const Parser::String& S) {
  return QString(reinterpret_cast<const QChar*>(S.data()), qsizetype(S.size()));
}

}  // namespace

void TFrame1::SyntaxMemo1Change() {
  SyntaxMemo1->ClearUserRanges();
  // What changed since this Calc's evaluation before: the engine redoes only that part.
  const TSyntaxMemo::TTextChange Change = SyntaxMemo1->TakeChange();
  const int Version = SyntaxMemo1->TextVersion();
  const TResultSettings Settings = CurrentSettings();
  if (m_before && m_before->Version == Version && m_before->MadeUnder == Settings) {
    // Undo brought back the text this Calc evaluated before an edit took it away: what it
    // made of it then holds, and the text it leaves is kept in turn for Redo.
    SwapEvaluation(*m_before);
    if (!Message.isEmpty())
      SyntaxMemo1->AddUserRange(m_errorPos, m_errorPos + m_errorLen, QStringLiteral("Error"), false);
  } else {
    // An edit that takes a long text away keeps its evaluation; any other edit, or a change of
    // settings, leaves nothing worth keeping. A shorter text is evaluated again in no time.
    constexpr int LongRemoval = 4096;
    const bool Keep = Change.Removed >= LongRemoval && m_version >= 0 && m_madeUnder == Settings;
    if (Keep) {
      if (!m_before) m_before = std::make_unique<TEvaluated>();
      m_before->State->Clear();
      SwapEvaluation(*m_before);
      // A failed evaluation leaves the value and formula of the last good one.
      Value = m_before->Value;
      Formula = m_before->Formula;
    } else {
      m_before.reset();
    }
    Message.clear();
    m_madeUnder = Settings;
    m_version = Version;
    // A Calc's evaluation just handed over has nothing to take the edit into.
    const Parser::TTextEdit Edit{Keep ? 0 : m_evaluation->Stamp, size_t(Change.Pos), size_t(Change.Removed),
                                 size_t(Change.Inserted)};
    try {
      // The editor's own text, each break one code unit read as "+": the engine's spans are
      // editor offsets, and a long Calc is not copied on every key.
      Value = Parser::Evaluate(*m_evaluation, SyntaxMemo1->TextView(), u'\n', Edit);
      const TCalcHost::TDisplaySettings& Display = m_madeUnder.Display;
      Output = FromEngine(Parser::FormatValue(Value, Display.Decimals, Display.Currency, Display.Metric));
      // Only the status bar shows the formula: one character more than it can show is enough
      // for it to end the text in "…", and writing all of a long Calc's would cost every key.
      Formula = FromEngine(Parser::FormulaText(*m_evaluation, true, TStatusLabel::MaxShown + 1));
    } catch (const Parser::ECalcError& E) {
      Message = QString::fromLatin1(E.Message.c_str());
      m_errorPos = E.Pos;
      m_errorLen = E.Len;
      SyntaxMemo1->AddUserRange(E.Pos, E.Pos + E.Len, QStringLiteral("Error"), false);
      Output = QStringLiteral("?");
    }
  }
  DescribeResult();
  // The result mark widens the last line.
  RelayoutLastLine();
  SyntaxMemo1Resize();
  SyntaxMemo1->viewport()->update();
  m_host->ScheduleRefresh();
}

void TFrame1::SwapEvaluation(TEvaluated& Kept) {
  std::swap(m_evaluation, Kept.State);
  std::swap(m_version, Kept.Version);
  std::swap(m_madeUnder, Kept.MadeUnder);
  std::swap(Value, Kept.Value);
  std::swap(Output, Kept.Output);
  std::swap(Formula, Kept.Formula);
  std::swap(Message, Kept.Message);
  std::swap(m_errorPos, Kept.ErrorPos);
  std::swap(m_errorLen, Kept.ErrorLen);
}

TResultSettings TFrame1::CurrentSettings() const {
  return TResultSettings{Parser::TEngineSettings::Current(), m_host->DisplaySettings()};
}

void TFrame1::DescribeResult() {
  // A screen reader hears what follows the last line: the result, or why there is none.
  const QString Description =
      Message.isEmpty() ? (Output.isEmpty() ? QString() : QStringLiteral("= ") + Output) : Message;
  if (SyntaxMemo1->accessibleDescription() == Description) return;
  SyntaxMemo1->setAccessibleDescription(Description);
  // Orca cannot speak a description change; only the user's own edits are announced, not a
  // re-evaluation for new options.
  if (m_inEditorChange && SyntaxMemo1->hasFocus()) m_host->AnnounceAfterPause(Description);
}

void TFrame1::RelayoutLastLine() {
  // An edit makes the editor measure its lines again by itself; a re-evaluation without one
  // (new display settings) changes the result's width too.
  if (!m_inEditorChange) SyntaxMemo1->UpdateScrollRange();
}

void TFrame1::SyntaxMemo1AfterCalcLineInfo(TLineInfo& LineInfo) {
  // Runs for every line of a pasted block: the analyzer's cached widths avoid shaping text.
  const TSyntAnalyzer* Analyzer = m_host->SharedAnalyzer();
  const bool Last = LineInfo.Line == SyntaxMemo1->LineCount() - 1;
  LineInfo.AddWidth(
      qCeil(Analyzer->TextWidth(TSyntAnalyzer::Value, Last ? ResultMark + Output : SumMarkCounted)));
  // The amount is what End must show whole: cut short it reads as another.
  if (Last) LineInfo.WholeWidth = qCeil(Analyzer->TextWidth(TSyntAnalyzer::Value, Output));
}

void TFrame1::SyntaxMemo1AfterLineDraw(QPainter& Canvas, const QRect& Rect, int Line) {
  const QPoint P = SyntaxMemo1->TextPosToPixels(SyntaxMemo1->LineLength(Line), Line);
  const int Baseline = P.y() + SyntaxMemo1->Baseline();
  Canvas.save();
  if (!SyntaxMemo1->hasFocus() && SyntaxMemo1->IsTextEmpty()) {
    m_host->SharedStyles()->Style(TSyntStyles::Empty).ApplyTo(Canvas);
    Canvas.drawText(QPoint(P.x(), Baseline), QStringLiteral("Drop a line here"));
    Canvas.restore();
    return;
  }
  m_host->SharedAnalyzer()->Format(TSyntAnalyzer::Value).ApplyTo(Canvas);
  Canvas.setPen(ButtonShadowColor());
  Canvas.setBackgroundMode(Qt::TransparentMode);
  if (Line < SyntaxMemo1->LineCount() - 1) {
    Canvas.drawText(QPoint(P.x(), Baseline), SumMark);
    const int After = P.x() + Canvas.fontMetrics().horizontalAdvance(SumMark);
    Canvas.fillRect(QRect(QPoint(After, P.y()), QPoint(Rect.right(), Rect.bottom())), SyntaxMemo1->Color());
  } else {
    // The result is text to read: darker than the marks, lighter than what was typed.
    Canvas.drawText(QPoint(P.x(), Baseline), ResultMark);
    Canvas.setPen(ResultTextColor());
    Canvas.drawText(QPoint(P.x() + Canvas.fontMetrics().horizontalAdvance(ResultMark), Baseline), Output);
  }
  Canvas.restore();
}
