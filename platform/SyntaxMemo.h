// TSyntaxMemo: the Calc editor. A QPlainTextEdit without line wrap and without a vertical
// scroll bar (it is as tall as its lines; the Calc area scrolls), whose lines all have one
// fixed height, highlighted lazily at paint time through a shared TSyntAnalyzer, with
// overlay ranges drawn in the shared TSyntStyles and hooks for the Calc frame.
//
// The editor paints, lays out and hit-tests itself with its fixed line height and handles
// keys and the mouse through its own command table; use its API (InsertText, ExecCommand,
// CaretStrPos, SetCaretPos, Text, ...) rather than QPlainTextEdit's cursor functions.
#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QString>
#include <QVector>

#include <functional>

class QKeyEvent;
class QPainter;
class TSyntAnalyzer;
class TSyntStyles;

enum class TEditorCommand {
  CharLeft,
  CharRight,
  LineUp,
  LineDown,
  WordLeft,
  WordRight,
  LineStart,
  LineEnd,
  PageUp,
  PageDown,
  DocStart,
  DocEnd,
  SelCharLeft,
  SelCharRight,
  SelLineUp,
  SelLineDown,
  SelWordLeft,
  SelWordRight,
  SelLineStart,
  SelLineEnd,
  SelPageUp,
  SelPageDown,
  SelDocStart,
  SelDocEnd,
  ScrollUp,        // one line; the caret stays
  ScrollDown,      // one line; the caret stays
  DeleteLastChar,  // Backspace: the selection, else the character before the caret
  DeleteChar,      // Delete: the selection, else the character after the caret
  DeleteWordLeft,
  DeleteWordRight,
  NewLine,
  ClearAll,  // caret to the start, whole text deleted, one undo step
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  ClearSelection,  // deletes the selected text
  SelectAll,
  SetMarker,
  GotoMarker,
  SwapMarker,
  GotoLine,
};

// The layout record of one line, given to the after-line-layout hook. No line wrap: a line
// is one visual row, whose width the hook may widen with AddWidth.
struct TLineInfo {
  int Line = 0;
  int TextWidth = 0;   // pixels of the highlighted text
  int ExtraWidth = 0;  // pixels added by the hook
  void AddWidth(int Pixels) { ExtraWidth += Pixels; }
  int Width() const { return TextWidth + ExtraWidth; }
};

class TSyntaxMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TSyntaxMemo(QWidget* Parent = nullptr);
  ~TSyntaxMemo() override;

  // Hooks, all optional.
  std::function<void()> OnChange;  // after every change of the text, however made
  std::function<void(TLineInfo& Info)> OnAfterCalcLineInfo;
  // After the line's text was painted; Rect is the line's rectangle in viewport coordinates.
  std::function<void(QPainter& Painter, const QRect& Rect, int Line)> OnAfterLineDraw;
  // Before the editor handles a key; set Consumed to keep the key from the editor.
  std::function<void(QKeyEvent* Event, bool& Consumed)> OnKeyDown;
  // One typed character about to be inserted; set Key to 0 to drop it.
  std::function<void(char16_t& Key)> OnKeyPress;
  // Is C a word character (word moves, word deletion, double-click selection).
  std::function<void(char16_t C, bool& IsWord)> OnCheckChar;
  // Before every insertion: typing, paste, drop, input-method commits, InsertText.
  std::function<void(int& Pos, QString& Text, bool& Accept)> OnBeforeInsert;
  // Before an enabled command runs; set Handled to keep the editor from running it.
  std::function<void(TEditorCommand Command, bool& Handled)> OnExecuteCommand;
  std::function<void()> OnCaretPosChanged;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;
  std::function<void()> OnResize;

  // Shared highlighter and overlay styles (not owned; may be null).
  void SetSyntAnalyzer(TSyntAnalyzer* Analyzer);
  TSyntAnalyzer* SyntAnalyzer() const { return m_analyzer; }
  void SetSyntStyles(TSyntStyles* Styles);
  TSyntStyles* SyntStyles() const { return m_styles; }

  // Commands.
  bool IsCommandEnabled(TEditorCommand Command) const;
  // Runs an enabled command after the execute-command hook; false when disabled or handled
  // by the hook.
  bool ExecCommand(TEditorCommand Command);

  // Text. Text() joins the lines with a carriage return (one code unit per line break), so
  // its offsets are the caret offsets.
  QString Text() const;
  void SetText(const QString& Text);  // same as setPlainText; "\r\n", "\r" and "\n" break lines
  QString LineText(int Line) const;   // without its line break; empty when out of range
  int LineCount() const;              // at least 1
  int TextLength() const;             // line breaks count one each
  bool IsTextEmpty() const { return TextLength() == 0; }

  // Caret. Offsets are clamped to 0..TextLength().
  int CaretStrPos() const;
  void SetCaretStrPos(int Offset);
  int CaretLine() const;
  int CaretCol() const;
  QPoint CaretPos() const { return QPoint(CaretCol(), CaretLine()); }
  // Negative values become 0; a line beyond the last is the last; the column is clamped to
  // the line's length.
  void SetCaretPos(int Col, int Line);
  int OffsetOf(int Col, int Line) const;  // clamped like SetCaretPos

  // Selection.
  bool HasSelection() const;
  int SelStart() const;
  int SelLength() const;
  QString SelText() const;
  void SetSelection(int Start, int End);  // the caret ends at End
  void ResetSelection();

  // Inserts at the caret, replacing the selection, through the before-insert hook.
  void InsertText(const QString& Text);

  // Overlay ranges: [Start, End) drawn in the named style of SyntStyles().
  void ClearUserRanges();
  void AddUserRange(int Start, int End, const QString& StyleName, bool Collapsible = true);
  int UserRangeCount() const { return m_ranges.size(); }

  // Geometry. All lines are LineHeight() tall; the text starts LeftMargin() px from the left.
  int LineHeight() const;
  int Baseline() const;  // y of the baseline within a line
  int LeftMargin() const { return 4; }
  // Viewport point of the top-left corner of text position (Col, Line).
  QPoint TextPosToPixels(int Col, int Line) const;
  // Text position nearest to a viewport point, as (col, line).
  QPoint PixelsToTextPos(const QPoint& Point) const;
  int LineWidth(int Line) const;  // text plus what the layout hook adds
  int MaxLineWidth() const;
  bool HorzScrollBarVisible() const;
  int HorzScrollBarHeight() const;  // 16
  // Lines × line height (at least one line) plus the scroll bar when it is shown.
  int ContentHeight() const;

  QColor Color() const;
  void SetColor(const QColor& C);

 signals:
  void Changed();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void insertFromMimeData(const QMimeData* Source) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;
  void wheelEvent(QWheelEvent* Event) override;
  bool event(QEvent* Event) override;
  void timerEvent(QTimerEvent* Event) override;

 private:
  struct TRange {
    int Start;
    int End;
    int Style;
    bool Collapsible;
  };
  struct TPrivate;
  friend struct TPrivate;

  void onContentsChange(int From, int Removed, int Added);
  void onContentsChanged();
  void onAnalyzerChanged();
  void runCommand(TEditorCommand Command);
  bool insertChecked(QString Text, bool Typed);
  bool isWordChar(char16_t C) const;
  int wordLeftOf(int Offset) const;
  int wordRightOf(int Offset) const;
  void moveCaret(int Offset, bool Select, bool KeepColumn = false);
  void caretMoved();
  void ensureWidths() const;
  void scheduleWidths();
  void updateHorzRange();
  qreal columnX(const QTextBlock& Block, int Col) const;
  int lineTop(int Line) const { return Line * LineHeight(); }
  QRect caretRect() const;
  int hitTest(const QPoint& Point) const;
  void paintLine(QPainter& Painter, const QTextBlock& Block, const QRect& LineRect);
  void hidePointer();
  void showPointer();

  TSyntAnalyzer* m_analyzer = nullptr;
  TSyntStyles* m_styles = nullptr;
  QVector<TRange> m_ranges;
  TPrivate* d = nullptr;
};
