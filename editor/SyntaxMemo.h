// TSyntaxMemo: the Calc editor. A scroll area without line wrap and without a vertical
// scroll bar (it is as tall as its lines; the Calc area scrolls), whose lines all have one
// fixed height, highlighted lazily at paint time through a shared TSyntAnalyzer, with
// overlay ranges drawn in the shared TSyntStyles.
//
// The text is kept in one buffer with a line index and its own undo stack, so a paste of many
// lines costs what copying them costs, and painting touches only the exposed lines. The few
// QPlainTextEdit members that callers use (setPlainText, toPlainText, document() with its
// undo state, undo/redo/cut/copy/paste/selectAll) keep their meaning. The owner hears of
// everything through the On... hooks below; the three signals report the undo, redo and
// copy state to whatever enables actions by it.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <string_view>

class QKeyEvent;
class QPainter;
class TSyntAnalyzer;
class TSyntStyles;
struct TSyntLine;
struct TLineWidths;
struct TMemoStep;
class TSyntaxMemoAccessible;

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
  int WholeWidth = 0;  // of those, the last ones that End brings into view whole where they fit
  void AddWidth(int Pixels) { ExtraWidth += Pixels; }
  int Width() const { return TextWidth + ExtraWidth; }
};

class TSyntaxMemo;

// What document() offers: the undo state and a few counts, as QTextDocument names them.
class TSyntaxMemoDocument {
 public:
  bool isUndoAvailable() const;
  bool isRedoAvailable() const;
  bool isEmpty() const;
  int blockCount() const;
  int characterCount() const;  // with one more for the final paragraph separator
  QString toPlainText() const;

 private:
  friend class TSyntaxMemo;
  explicit TSyntaxMemoDocument(const TSyntaxMemo* Memo) : m_memo(Memo) {}
  const TSyntaxMemo* m_memo;
};

// What an editor that is put away keeps, without the widget: the text with its undo history,
// the caret and selection, the scroll and the overlay ranges (a deleted Calc in the undo
// store). Taken from one editor, it can be put into another.
class TSyntaxMemoState {
 public:
  TSyntaxMemoState();
  ~TSyntaxMemoState();
  TSyntaxMemoState(TSyntaxMemoState&&) noexcept;
  TSyntaxMemoState& operator=(TSyntaxMemoState&&) noexcept;

 private:
  friend class TSyntaxMemo;
  struct TData;
  std::unique_ptr<TData> m_data;
};

class TSyntaxMemo : public QAbstractScrollArea {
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
  // The editor wants Rect (its own coordinates) scrolled into view by whatever scrolls it:
  // the one-line scroll commands ask this way.
  std::function<void(const QRect& Rect)> OnEnsureVisible;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;
  // Does the owner take the key of this native scan code as it is pressed, before any dead-key
  // or input-method composition? The editor then declines input methods for that key alone,
  // and every other key composes. Where the editor cannot see a key before the input method
  // does (any platform but X11), it asks with 0 whether the owner takes any key, and then
  // declines input methods for all.
  std::function<bool(quint32 NativeScanCode)> OnDirectKey;
  std::function<void()> OnResize;

  // Shared highlighter and overlay styles (not owned; may be null).
  void SetSyntAnalyzer(TSyntAnalyzer* Analyzer);
  TSyntAnalyzer* SyntAnalyzer() const { return m_analyzer; }
  void SetSyntStyles(TSyntStyles* Styles);

  // Commands.
  bool IsCommandEnabled(TEditorCommand Command) const;
  // Runs an enabled command after the execute-command hook; false when disabled or handled
  // by the hook.
  bool ExecCommand(TEditorCommand Command);

  // Text. Text() joins the lines with a carriage return (one code unit per line break), so
  // its offsets are the caret offsets.
  QString Text() const;
  // The text with '\n' breaks, not copied: for reading a long text whole. Valid until the
  // next edit.
  std::u16string_view TextView() const;
  void SetText(const QString& Text);  // same as setPlainText; "\r\n", "\r" and "\n" break lines
  QString LineText(int Line) const;   // without its line break; empty when out of range
  int LineLength(int Line) const;     // LineText(Line).size(), without copying the line
  QString PlainText(int Start, int Length) const;  // a part of the text, breaks as "\n"
  int LineOf(int Offset) const;       // the line holding the offset (a break is its line's)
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

  // The part of the text changed since the last call: the text before Pos and the last
  // TextLength() - Pos - Inserted code units are as they were then, when the Removed code units
  // at Pos stood in place of the Inserted ones. Lets the owner redo only what an edit touched.
  struct TTextChange {
    int Pos = 0;
    int Removed = 0;
    int Inserted = 0;
  };
  TTextChange TakeChange();
  // Names the text as it stands: the same number comes back only with the same text, when
  // Undo or Redo brings it back. Lets the owner keep what it made of a text it may see again.
  int TextVersion() const;

  // Inserts at the caret, replacing the selection, through the before-insert hook. Like
  // typed characters, a run of such insertions within a line undoes in one step.
  void InsertText(const QString& Text);

  // Tells the input method when the answer of OnDirectKey has changed while focused.
  void UpdateInputMethod();

  // Overlay ranges: [Start, End) drawn in the named style of the shared styles.
  void ClearUserRanges();
  void AddUserRange(int Start, int End, const QString& StyleName, bool Collapsible = true);
  int UserRangeCount() const;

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
  // Measures the last line again and updates the horizontal range at once: for a hook whose
  // added width changed without an edit (a new result after a settings change).
  void UpdateScrollRange() { updateHorzRange(); }
  int HorzScrollBarHeight() const;  // 16
  // The height the editor asks for: its lines' height plus the scroll bar when it is shown.
  // A Calc too tall for that (more than about a million pixels) gets a window of
  // WindowLines() lines starting at FirstLine(), which moves to keep the caret inside.
  int ContentHeight() const;
  int WindowLines() const;
  int FirstLine() const;
  // The height of all lines plus the scroll bar: ContentHeight() for a text that fits.
  qint64 FullHeight() const;
  // The y within all lines of the widget's row Y, and back (a row the window leaves out
  // gives the nearest shown row).
  qint64 FullY(int Y) const;
  int WidgetY(qint64 Y) const;
  // For the owner that scrolls the editor: when the rows Top to Bottom (of all lines) are not
  // all in the window, the window moves to centre them.
  void ShowLines(qint64 Top, qint64 Bottom);

  // Frees what can be measured again (line index, widths, spare capacity); the text and
  // history stay.
  void ReleaseCaches();
  // Moves the text, history, caret, selection, scroll and overlay ranges out, leaving the
  // editor empty without a change notice: for an editor about to be destroyed.
  TSyntaxMemoState TakeState();
  // Puts a state taken from an editor of the same settings into this empty one. No change
  // notice either: whatever the owner made of that text still holds.
  void RestoreState(TSyntaxMemoState State);

  QColor Color() const;
  void SetColor(const QColor& C);

  // QPlainTextEdit's names. Line breaks read back as "\n" here.
  QString toPlainText() const;
  void setPlainText(const QString& Text);  // clears the undo history
  TSyntaxMemoDocument* document() const { return m_document; }
  bool isReadOnly() const { return m_readOnly; }
  void setReadOnly(bool ReadOnly);
  QRect cursorRect() const { return caretRect(); }

 public slots:
  // Each runs the editor command of the same name (through the execute-command hook).
  void undo();
  void redo();
  void cut();
  void copy();
  void paste();
  void selectAll();
  void clear();

 signals:
  void undoAvailable(bool Available);
  void redoAvailable(bool Available);
  void copyAvailable(bool Available);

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
  void changeEvent(QEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;
  void wheelEvent(QWheelEvent* Event) override;
  bool event(QEvent* Event) override;
  bool acceptsInputMethod() const;
  void timerEvent(QTimerEvent* Event) override;

 private:
  struct TPrivate;
  friend struct TPrivate;
  friend class TSyntaxMemoAccessible;
  friend class TSyntaxMemoDocument;
  friend class TSyntaxMemoState;
  friend class TDirectKeyFilter;

  // Edits: every change of the text goes through replaceText inside one change bracket,
  // which records the undo step and fires the change hooks once at its end.
  void beginChange();
  void endChange();
  // TextWidths, when given, are the widths of Text's whole lines; returned are those of the
  // whole lines taken out, when there are enough of them to be worth keeping. Taken, when
  // given, receives the text taken out.
  std::shared_ptr<const TLineWidths> replaceText(int Pos, int Length, const QString& Text,
                                                 const TLineWidths* TextWidths = nullptr,
                                                 QString* Taken = nullptr);
  std::shared_ptr<const TLineWidths> keepLineWidths(int First, int Count) const;
  void putLineWidths(int First, int Count, const TLineWidths& Widths);
  void leaveInsertedInText(TMemoStep& Step);
  // The same text of an earlier step of the history, shared rather than held again.
  const QString* textInHistory(std::u16string_view Text) const;
  void applyUndo(bool Redo);
  void onAnalyzerChanged();
  void runCommand(TEditorCommand Command);
  bool insertChecked(QString Text, bool Typed, bool Joinable = false);
  bool isWordChar(char16_t C) const;
  int wordLeftOf(int Offset) const;
  int wordRightOf(int Offset) const;
  int charLeftOf(int Offset) const;
  int charRightOf(int Offset) const;
  int wholeCharAt(int Offset) const;
  void moveCaret(int Offset, bool Select, bool KeepColumn = false);
  void setCaretAndAnchor(int Caret, int Anchor);
  void caretMoved();
  void ensureCaretVisible();
  void showLineTail();
  TLineInfo lineInfo(int Line) const;
  void keepCaretInWindow();
  void ensureWidths() const;
  int measureLine(int Line) const;
  void scheduleWidths();
  void updateHorzRange();
  // The one measurement of a line (tokens and character x from the text's left edge).
  void layoutLine(int Line, TSyntLine& Out) const;
  // The line's layout from the cache of the last lines laid out; laid out when missing.
  const TSyntLine& lineLayout(int Line) const;
  qreal columnX(int Line, int Col) const;
  int textLeft() const;  // viewport x of the text's left edge
  int lineTop(int Line) const;
  QRect caretRect() const;
  int hitTest(const QPoint& Point) const;
  void paintLine(QPainter& Painter, int Line, const QRect& LineRect);
  void hidePointer();
  void showPointer();
  void emitUndoState();
  static void installAccessibleFactory();
  static void installDirectKeyFilter();
  // A key press on its way, seen before the input method: declines input methods for it alone
  // when the owner takes it.
  void directKeyComing(quint32 NativeScanCode, quint32 NativeModifiers);
  void notifyAccessibleEdit(int Pos, const QString& Removed, const QString& Inserted);
  void notifyAccessibleCaret();
  void notifyAccessibleSelection(int From, int To);

  TSyntAnalyzer* m_analyzer = nullptr;
  TSyntStyles* m_styles = nullptr;
  bool m_readOnly = false;
  mutable bool m_imAccepted = true;  // the last answer the input method was given
  bool m_directKey = false;          // the key on its way is the owner's
  TPrivate* d = nullptr;
  TSyntaxMemoDocument* m_document = nullptr;
};
